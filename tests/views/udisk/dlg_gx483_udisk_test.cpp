// The GX483 disk view: its event log read into the filter grid on a worker, no grid for a disk
// without a readable log, a file that cannot be read or longer than an instrument writes named
// in a box, a new load replacing the rows of the last one, and a load stopped or dropped while
// it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/filter_grid_ctrl.h"
#include "support/fake_prompt.h"
#include "support/gx483_log_file.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_test_app.h"
#include "views/udisk/dlg_gx483_udisk.h"
#include "vornedlg/revolv_dlg.h"

namespace {

namespace fs = std::filesystem;

class Gx483DiskView : public testing::Test {
 protected:
  Gx483DiskView() { view.SetHost(&host); }
  // What the main window does on Load: busy count up, hand over, load; a load that runs in the
  // background gives the count back when it ends.
  bool Start() {
    host.RaiseBusy();
    view.SetDriveLetter('G');
    view.SetDiskFolder(disk.path().string());
    const bool background = view.LoadDisk();
    if (!background) host.LowerBusy();
    return background;
  }
  void Load() {
    Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return host.BusyCount() == 0; }));
    EXPECT_FALSE(view.IsLoading());
    WaitForQueuedCalls();
  }
  int Ends() const {
    const std::vector<std::string> calls = host.Calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), "OperationSucceeded"));
  }
  fs::path LogPath() const { return disk.path() / "GX483.LOG"; }
  std::vector<QString> Row(int row) const {
    std::vector<QString> cells;
    for (int column = 0; column < EventGridModel::kColumnCount; ++column) {
      cells.push_back(view.LogGrid()->GetVisibleText(row, column));
    }
    return cells;
  }

  bool app = (TestApp(), true);
  TempDir disk;
  RecordingViewHost host;
  CDlgGX483UDisk view;
};

TEST_F(Gx483DiskView, ThreeRecordsGiveThreeRowsWithTheirFields) {
  Gx483LogEntry first;
  Gx483LogEntry second{.code = 23, .serial = "SN0000000002", .second = 31, .channel = 1, .alarmType = 1, .reading = 50.25f,
                       .notes = "N2"};
  Gx483LogEntry third{.code = 29, .serial = "SN0000000003", .month = 13, .reading = 0.5f, .notes = ""};
  Gx483LogFile::Write(LogPath(), {first, second, third});
  Load();

  ASSERT_NE(view.LogGrid(), nullptr);
  EXPECT_FALSE(view.LogGrid()->isHidden());
  ASSERT_EQ(view.LogGrid()->GetVisibleRowCount(), 3);
  EXPECT_EQ(view.LogGrid()->Model().rowCount(), 3);
  // The cells as the grid shows them: each record's own serial, notes and reading, in file order.
  std::vector<QString> serials, notes;
  for (int row = 0; row < 3; ++row) {
    serials.push_back(Row(row)[EventGridModel::kSerialNumber]);
    notes.push_back(Row(row)[EventGridModel::kNotes]);
  }
  EXPECT_EQ(serials, (std::vector<QString>{"SN1234567890", "SN0000000002", "SN0000000003"}));
  EXPECT_EQ(notes, (std::vector<QString>{"ABCDE", "N2", ""}));
  EXPECT_EQ(Row(1)[EventGridModel::kEvent], QString::fromStdString(EventGridModel::GetEventName(23)));
  EXPECT_EQ(Row(1)[EventGridModel::kTime], "13:45:31");
  // A month the calendar does not have shows no date rather than a wrong one.
  EXPECT_TRUE(Row(2)[EventGridModel::kDate].isEmpty());
  EXPECT_FALSE(Row(0)[EventGridModel::kDate].isEmpty());
  EXPECT_TRUE(host.prompt.messages.empty());
}

// Records that differ only in their event code share everything else the grid keeps once; each
// still shows its own event, and a reading only where its code carries one.
TEST_F(Gx483DiskView, RecordsThatDifferOnlyInTheirCodeShowTheirOwnEvent) {
  const std::uint8_t codes[] = {23, 18, 23, 21, 0x92};
  std::vector<Gx483LogEntry> entries;
  for (std::uint8_t code : codes) entries.push_back(Gx483LogEntry{.code = code, .reading = 2.5f});
  Gx483LogFile::Write(LogPath(), entries);
  Load();
  ASSERT_EQ(view.LogGrid()->GetVisibleRowCount(), 5);
  std::vector<QString> events, readings;
  for (int row = 0; row < 5; ++row) {
    events.push_back(Row(row)[EventGridModel::kEvent]);
    readings.push_back(Row(row)[EventGridModel::kReading]);
  }
  EXPECT_EQ(events, (std::vector<QString>{"Alarm Start", "Power On", "Alarm Start", "Cal Start", "-110"}));
  EXPECT_EQ(readings, (std::vector<QString>{"2.50", "---", "2.50", "2.50", "---"}));
}

TEST_F(Gx483DiskView, NoGridWithoutAReadableLog) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;  // none: no file
    bool file;
  };
  const auto one = [](std::uint8_t code) { return Gx483LogEntry{.code = code}.Bytes(); };
  const Case cases[] = {
      {"no log", {}, false},
      {"empty log", {}, true},
      {"cut record", std::vector<std::uint8_t>(20, 18), true},
      {"code 17", one(17), true},
      {"code 30", one(30), true},
      {"negative code", one(0x92), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(LogPath());
    if (c.file) std::ofstream(LogPath(), std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                               static_cast<std::streamsize>(c.bytes.size()));
    Load();
    ASSERT_NE(view.LogGrid(), nullptr);
    EXPECT_TRUE(view.LogGrid()->isHidden());
    EXPECT_EQ(view.LogGrid()->Model().rowCount(), 0);
  }
  EXPECT_TRUE(host.prompt.messages.empty());
}

TEST_F(Gx483DiskView, ALogThatCannotBeOpenedIsNamedInABox) {
  fs::create_directory(LogPath());
  host.prompt.ExpectMessage(Prompt::Answer::kOk, QString::fromStdString("Open file '" + LogPath().string() + "' failed"));
  Load();
  EXPECT_TRUE(view.LogGrid()->isHidden());
  EXPECT_TRUE(host.prompt.Done());
}

// A log longer than an instrument can write (here a sparse file of 1 GiB) is refused with a
// message naming its size, before a record is read and without a load in the background.
TEST_F(Gx483DiskView, ALogLongerThanAnInstrumentWritesIsRefused) {
  Gx483LogFile::Write(LogPath(), {Gx483LogEntry{}});
  fs::resize_file(LogPath(), 1ull << 30);
  host.prompt.ExpectMessage(Prompt::Answer::kOk,
                            QString::fromStdString("File '" + LogPath().string() +
                                                   "' is 1073741824 bytes long, more than the 33554432 bytes "
                                                   "(1048576 records) an instrument writes; it is not read"));
  EXPECT_FALSE(Start());
  EXPECT_TRUE(view.LogGrid()->isHidden());
  EXPECT_EQ(view.LogGrid()->Model().rowCount(), 0);
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_EQ(Ends(), 0);
}

// The longest log an instrument writes is read on the worker behind the please-wait window:
// every record becomes a row, the last one as written, and the load ends once.
TEST_F(Gx483DiskView, TheLongestLogLoadsInTheBackgroundWithEveryRecord) {
  constexpr std::uint32_t kRecords = 1u << 20;
  {
    std::vector<Gx483LogEntry> entries(1);
    Gx483LogFile::Write(LogPath(), entries);
    // Records alike but the last, written as one block.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t{kRecords} * 32);
    const std::vector<std::uint8_t> one = Gx483LogEntry{.code = 23, .reading = 1.5f}.Bytes();
    for (std::uint32_t k = 1; k + 1 < kRecords; ++k) bytes.insert(bytes.end(), one.begin(), one.end());
    const std::vector<std::uint8_t> last = Gx483LogEntry{.code = 29, .serial = "LAST", .notes = "END"}.Bytes();
    bytes.insert(bytes.end(), last.begin(), last.end());
    std::ofstream(LogPath(), std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_EQ(fs::file_size(LogPath()), std::uintmax_t{kRecords} * 32);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(view.IsLoading());
  EXPECT_TRUE(view.BusyWindow()->isVisible()) << "the user sees the load";
  EXPECT_TRUE(view.LogGrid()->isHidden());
  ASSERT_TRUE(ProcessEventsUntil([&] { return host.BusyCount() == 0; }));
  WaitForQueuedCalls();
  EXPECT_FALSE(view.IsLoading());
  EXPECT_FALSE(view.BusyWindow()->isVisible());
  ASSERT_FALSE(view.LogGrid()->isHidden());
  ASSERT_EQ(view.LogGrid()->GetVisibleRowCount(), static_cast<int>(kRecords));
  EXPECT_EQ(Row(static_cast<int>(kRecords) - 1)[EventGridModel::kSerialNumber], "LAST");
  EXPECT_EQ(Row(static_cast<int>(kRecords) - 1)[EventGridModel::kNotes], "END");
  EXPECT_EQ(Row(1)[EventGridModel::kReading], "1.50");
  EXPECT_EQ(Ends(), 1);
  EXPECT_TRUE(host.prompt.messages.empty());
}

// A load ended while it runs (cleared, loaded again, or its view dropped) shows nothing of the
// old log and still gives the busy count back once for every load begun.
TEST_F(Gx483DiskView, ALoadEndedWhileItRunsShowsNothingAndGivesTheCountBack) {
  std::vector<Gx483LogEntry> entries(200000, Gx483LogEntry{.code = 19});
  Gx483LogFile::Write(LogPath(), entries);
  ASSERT_TRUE(Start());
  view.ClearView();
  EXPECT_EQ(view.LogGrid(), nullptr);
  EXPECT_FALSE(view.BusyWindow()->isVisible());
  ASSERT_TRUE(ProcessEventsUntil([&] { return host.BusyCount() == 0; }));
  WaitForQueuedCalls();
  EXPECT_EQ(view.LogGrid(), nullptr);
  EXPECT_EQ(Ends(), 1);

  // Loaded again while the first load runs: only the second log's rows show.
  ASSERT_TRUE(Start());
  Gx483LogFile::Write(LogPath(), {Gx483LogEntry{.code = 20}, Gx483LogEntry{.code = 21}});
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ProcessEventsUntil([&] { return host.BusyCount() == 0; }));
  WaitForQueuedCalls();
  EXPECT_EQ(view.LogGrid()->GetVisibleRowCount(), 2);
  EXPECT_EQ(Ends(), 3);

  // A view dropped while its log is read gives its count back as it goes.
  Gx483LogFile::Write(LogPath(), entries);
  {
    CDlgGX483UDisk dropped;
    dropped.SetHost(&host);
    host.RaiseBusy();
    dropped.SetDiskFolder(disk.path().string());
    ASSERT_TRUE(dropped.LoadDisk());
  }
  EXPECT_EQ(host.BusyCount(), 0);
  WaitForQueuedCalls();
  EXPECT_EQ(host.BusyCount(), 0);
}

TEST_F(Gx483DiskView, ANewLoadReplacesTheRowsAndClearViewDropsTheGrid) {
  Gx483LogFile::Write(LogPath(), {Gx483LogEntry{}, Gx483LogEntry{}, Gx483LogEntry{}});
  Load();
  ASSERT_EQ(view.LogGrid()->GetVisibleRowCount(), 3);
  Gx483LogFile::Write(LogPath(), {Gx483LogEntry{.code = 20}, Gx483LogEntry{.code = 21}});
  Load();
  EXPECT_EQ(view.LogGrid()->GetVisibleRowCount(), 2);
  EXPECT_EQ(view.findChildren<CFilterGridCtrl*>().size(), 1);
  view.ClearView();
  EXPECT_EQ(view.LogGrid(), nullptr);
}

TEST_F(Gx483DiskView, Image) {
  std::vector<Gx483LogEntry> entries;
  for (std::uint8_t code = 18; code <= 29; ++code) {
    entries.push_back(Gx483LogEntry{.code = code, .serial = "SN00000000" + std::to_string(code), .second = code,
                                    .channel = static_cast<std::uint8_t>(code % 3),
                                    .alarmType = static_cast<std::uint8_t>(code % 4), .reading = code * 1.5f});
  }
  Gx483LogFile::Write(LogPath(), entries);
  Load();
  const fs::path image = RenderPage(&view, "gx483_udisk", QSize(900, 500));
  EXPECT_TRUE(fs::exists(image));
  EXPECT_EQ(view.LogGrid()->GetVisibleRowCount(), 12);
}

}  // namespace
