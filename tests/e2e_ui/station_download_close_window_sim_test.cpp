// Closing the main window while a station's Download Log runs, against dorod-instrument-sim with
// a long test log on a line paced as a real one: the window asks as it does for a detector's
// download, but of the station's test records. No keeps downloading; Yes stops the station's
// worker at its next record, the worker closes its own link, and the download ends as stopped
// with the records read kept and counted; nothing more is asked of the station, and the next
// close closes. While the records come, the progress bar shows how many of them were read.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProgressBar>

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

// The records asked for: a record asked again after a missed reply counts once.
std::size_t RecordRequests(const std::vector<std::string>& journal, std::size_t from = 0) {
  std::set<std::string> records;
  for (std::size_t i = from; i < journal.size(); ++i) {
    if (journal[i].rfind(kRecordRequest, 0) == 0) records.insert(journal[i]);
  }
  return records.size();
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
    // Paced so that the download runs for minutes (the station's own link is faster): a whole
    // report of a family-12 station still comes within its reply wait.
    WindowSimRig rig({"--family", family, "--sn", "STN000000042", "--station-records", std::to_string(kRecords),
                      "--pace", "57600"});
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
    ASSERT_TRUE(WaitFor([&] { return asked() >= 100; }, 120000));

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
    ASSERT_TRUE(WaitFor([&] { return asked() >= atNo + 20; }, 120000)) << "No keeps downloading";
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
