// Closing the main window while a station's Download Log runs, against dorod-instrument-sim with
// a long test log on a slow line (19200 bit/s behind a port at 115200): each record is read to its
// end however long it takes to arrive, at close to the line's pace. The window asks as it does for a
// detector's download, but of the station's test records. No keeps downloading; Yes stops the
// station's worker at its next record, the worker closes its own link, and the download ends as
// stopped with the records read kept and counted; nothing more is asked of the station, and the
// next close closes. While the records come, the progress bar shows how many of them were read.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProgressBar>

#include <cctype>
#include <chrono>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "e2e_ui/operation_run.h"
#include "e2e_ui/plain_view.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/product/product.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kTextCloseDuringDownload = 7853;
constexpr int kTextRecordsStopped = 7850;
constexpr int kTextRecordsRead = 7851;
constexpr std::uint32_t kRecords = 2000;
// The station's test record request.
constexpr char kRecordRequest[] = "request FFF301 ";
constexpr std::uint32_t kPaceBitsPerSecond = 19200;
// A station's bytes on the line: a start bit, 8 data bits and a stop bit each.
constexpr std::uint32_t kBitsPerByte = 10;
// A packet's bytes beside its payload: header, length and CRC.
constexpr std::size_t kPacketOverhead = 6;
// Yes ends the download within this, on the program's own clock.
constexpr long long kYesToEndLimitMs = 2000;

// The records asked for: a record asked again after a missed reply counts once.
std::size_t RecordRequests(const std::vector<std::string>& journal, std::size_t from = 0) {
  std::set<std::string> records;
  for (std::size_t i = from; i < journal.size(); ++i) {
    if (journal[i].rfind(kRecordRequest, 0) == 0) records.insert(journal[i]);
  }
  return records.size();
}

// The bytes on the line of one record: its request and its reply, as the journal shows their
// payloads in hexadecimal.
std::size_t RecordLineBytes(const std::vector<std::string>& journal) {
  for (std::size_t i = 0; i + 1 < journal.size(); ++i) {
    if (journal[i].rfind(kRecordRequest, 0) != 0 || journal[i + 1].rfind("reply ", 0) != 0) continue;
    const std::string& reply = journal[i + 1];
    const std::size_t hex = reply.find(' ', 6) + 1;
    std::size_t requestHex = 0;
    for (const char c : journal[i].substr(8, journal[i].find(" baud") - 8)) requestHex += std::isxdigit(static_cast<unsigned char>(c)) ? 1 : 0;
    return (reply.size() - hex) / 2 + requestHex / 2 + 2 * kPacketOverhead;
  }
  return 0;
}

std::vector<std::string> RequestsFrom(const std::vector<std::string>& journal, std::size_t from) {
  std::vector<std::string> requests;
  for (std::size_t i = from; i < journal.size(); ++i) {
    if (journal[i].rfind("request ", 0) == 0) requests.push_back(journal[i]);
  }
  return requests;
}

TEST(StationDownloadCloseWindowSim, ClosingAsksThenStopsAtTheNextRecordAndKeepsWhatWasRead) {
  App();
  const QString question = UiText(kTextCloseDuringDownload);
  for (const char* family : {"5", "12"}) {
    SCOPED_TRACE(std::string("family ") + family);
    // A whole report of a family-12 station takes far longer than a reply's wait for its first byte.
    WindowSimRig rig({"--family", family, "--sn", "STN000000042", "--station-records", std::to_string(kRecords),
                      "--pace", std::to_string(kPaceBitsPerSecond)});
    ASSERT_TRUE(rig.Open(&PlainView::Make));
    ASSERT_TRUE(rig.Search());
    ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
    rig.Select(rig.Window().RootItem()->child(0));
    auto* station = rig.FirstModel<Product>();
    ASSERT_NE(station, nullptr);
    // The selection reads the station's first records for its pages: only the download's count.
    const std::size_t atPress = rig.Sim().Journal().size();
    const auto asked = [&] { return RecordRequests(rig.Sim().Journal(), atPress); };
    rig.Button(VorneCtrl::kDownload)->click();
    ASSERT_TRUE(WaitFor([&] { return asked() >= 2; }, 120000));
    const auto firstRecords = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return asked() >= 12; }, 120000)) << "the records are read";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - firstRecords).count();
    // At least a third of what the line can carry.
    const std::size_t lineBytes = RecordLineBytes(rig.Sim().Journal());
    ASSERT_GT(lineBytes, 0u);
    const double linePerSecond = static_cast<double>(kPaceBitsPerSecond) / kBitsPerByte / static_cast<double>(lineBytes);
    const double perSecond = 10 / seconds;
    EXPECT_GE(perSecond, linePerSecond / 3) << lineBytes << " bytes a record";
    std::cout << "[ slow station download ] family " << family << ": " << perSecond << " records a second, the line carries "
              << linePerSecond << " of " << lineBytes << " bytes\n";

    // The bar shows the records read of the whole log: the worker asks for a record only once
    // the bar shows the one before it.
    auto* bar = rig.Window().findChild<QProgressBar*>(QString::number(VorneCtrl::kProgressBar));
    const std::size_t before = asked();
    const int shown = bar->value();
    const std::size_t after = asked();
    EXPECT_TRUE(bar->isVisibleTo(&rig.Window()));
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_GE(shown, static_cast<int>((before - 1) * 100 / kRecords));
    EXPECT_LE(shown, static_cast<int>(after * 100 / kRecords));

    rig.Prompt().ExpectMessage(Prompt::Answer::kNo, question);
    EXPECT_FALSE(rig.Window().close());
    EXPECT_TRUE(rig.Prompt().Done());
    const std::size_t atNo = asked();
    ASSERT_TRUE(WaitFor([&] { return asked() >= atNo + 3; }, 120000)) << "No keeps downloading";
    EXPECT_GT(BusyCounter().load(), 0);

    rig.Prompt().ExpectMessage(Prompt::Answer::kYes, question);
    const std::size_t atYes = asked();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(rig.Window().close()) << "Yes stops the download and leaves the window open";
    EXPECT_TRUE(rig.Prompt().Done());
    ASSERT_TRUE(
        WaitFor([&] { return rig.Window().Workers().Running() == 0 && BusyCounter().load() == 0; }, 120000));
    const long long yesToEndMs = clock.elapsed();
    const std::vector<std::string> atEnd = rig.Sim().Journal();
    const std::size_t records = RecordRequests(atEnd, atPress);
    // The record in flight at Yes, and at most the one the worker was about to ask for.
    EXPECT_LE(records, atYes + 1) << "the worker stopped at its next record";
    EXPECT_LT(records, kRecords);
    EXPECT_EQ(RecordsRead(*station), records) << "what was read stays";
    EXPECT_FALSE(station->IsLinkOpen()) << "the worker closed its link";
    const std::string status = rig.StatusText();
    EXPECT_EQ(status.rfind(UiText(kTextRecordsStopped).toStdString(), 0), 0u) << status;
    EXPECT_NE(status.find(UiText(kTextRecordsRead).toStdString() + " " + std::to_string(records) + "/" +
                          std::to_string(kRecords) + "."),
              std::string::npos)
        << status;
    EXPECT_LT(yesToEndMs, kYesToEndLimitMs);
    std::cout << "[ closed station download ] family " << family << ": " << yesToEndMs << " ms from Yes to the end, "
              << records << " of " << kRecords << " records kept\n";

    // The next close closes, and asks nothing more of the station.
    EXPECT_TRUE(rig.Window().close());
    EXPECT_TRUE(RequestsFrom(rig.Sim().Journal(), atEnd.size()).empty())
        << Joined(RequestsFrom(rig.Sim().Journal(), atEnd.size()), "; ");
    rig.CloseWindow();
    EXPECT_EQ(BusyCounter().load(), 0) << "one end for the one start";
  }
}

}  // namespace
