// The station disk view: the two tabs and the hand-over of a disk, the alarm page reading the
// event files at every switch to its tab, clearing, the keys the page swallows, the export of
// the list and the pages as a user sees them.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/fake_report_disk.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/station/alarm_event_list_model.h"
#include "views/station/dlg_gx800_t1u.h"
#include "views/station/dlg_gx800_u_event.h"
#include "views/view_factory.h"
#include "vornedlg/ui_text.h"

namespace {

namespace fs = std::filesystem;

// Builds disk folders with event files and text reports, loads them into a real view and checks
// tabs, alarm rows and exported bytes. Loading follows a fixed order: raise the busy count, clear,
// hand over the disk, load, then wait until the count is back at 0. Alarm rows are read through
// the list model as text, newest first. The export tests answer the save dialog in advance and
// then compare the file and the recorded message. The view's settings are put in a known state
// before it is built up, as the store is shared.
constexpr std::uint32_t kSingleGas = 0x00010001;
constexpr std::uint16_t kO2 = 0x03;

// Makes one alarm at 08:00 for each given day of March 2024, whatever month the file's name
// carries. The events differ only in the day: duration 75, raw reading 195000000 and user 42 stay
// the same, which is what the expected cell texts are worked out from.
std::string Alarms(const char* serial, std::initializer_list<int> days, std::uint16_t sensor = 0x01) {
  EventRecords records;
  for (int day : days) records.push_back(AlarmEvent(9, 0x71, {2024, 3, day, 8, 0, 0}, 75, 195000000, 42, sensor));
  return EventFileBytes(kSingleGas, serial, records);
}

// Binary mode keeps each "\r\n" as written. A file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int Count(const std::vector<std::string>& calls, const std::string& call) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// The host is declared before the view that points to it and so outlives it; the application comes
// before both.
struct View {
  View() {
    // The store outlives a single test, so both log settings are set here rather than left as
    // another test had them.
    GetSettingsStore().SetLogDays("All");
    GetSettingsStore().SetLogFilter("0");
    host.prompt.AllowMessages();
    view.SetHost(&host);
    view.resize(900, 600);
    view.show();
  }
  // As the main window loads a station disk: busy count up, clear, hand over, load.
  void Load(const FakeReportDisk& disk) {
    // LoadDisk lowers the count raised here, and the wait below ends once it is 0.
    host.RaiseBusy();
    view.ClearView();
    view.SetDriveLetter('F');
    view.SetDiskFolder(disk.Root().string());
    // A failed ASSERT leaves only this function; the calling test goes on with its own checks.
    ASSERT_TRUE(view.LoadDisk());
    ASSERT_TRUE(ProcessEventsUntil([&] { return host.BusyCount() == 0; }));
    // The count can reach 0 with calls still queued, so these run before a test reads the pages.
    WaitForQueuedCalls();
  }
  CDlgGX800UEvent& Page() { return *view.EventPage(); }
  int Rows() { return Page().ListModel().rowCount(); }
  QString Cell(int row, int column) { return Page().ListModel().CellText(row, column); }

  bool app = (TestApp(), true);
  RecordingViewHost host;
  CDlgGX800T1U view;
};

TEST(Gx800T1UView, FactoryTabsColumnsAndControls) {
  TestApp();
  QWidget parent;
  DeviceView* made = CreateDeviceView(ViewSlot::kGX800T1U, &parent);
  ASSERT_NE(dynamic_cast<CDlgGX800T1U*>(made), nullptr) << "the real view, not a stand-in";
  EXPECT_EQ(made->objectName(), "CDlgGX800T1U");

  View v;
  ASSERT_EQ(v.view.Tabs()->objectName(), "1141");
  EXPECT_EQ(v.view.Tabs()->tabText(0), UiText(237));
  EXPECT_EQ(v.view.Tabs()->tabText(1), UiText(653));
  CDlgGX800UEvent& page = v.Page();
  QTableView* list = FindById<QTableView>(&page, CDlgGX800UEvent::kListId);
  ASSERT_NE(list, nullptr);
  // The fourth title is put together from two texts, 653 and 278; 653 alone is the alarm tab's
  // label.
  const QStringList titles = {UiText(277), UiText(284), UiText(425), UiText(653) + UiText(278),
                              UiText(879), UiText(188), UiText(283), UiText(383)};
  for (int column = 0; column < 8; ++column) {
    EXPECT_EQ(list->model()->headerData(column, Qt::Horizontal).toString(), titles[column]) << column;
  }
  QPushButton* exportButton = FindById<QPushButton>(&page, CDlgGX800UEvent::kExportButton);
  ASSERT_NE(exportButton, nullptr);
  EXPECT_EQ(exportButton->text(), UiText(703));
  EXPECT_FALSE(exportButton->isEnabled()) << "nothing to export before a disk";
  for (int id : {1191, 1194, 1196, 1199, 1081}) {
    EXPECT_TRUE(HasId(&page, id)) << id;
    EXPECT_FALSE(page.findChild<QWidget*>(QString::number(id))->isVisible()) << id;
  }
  // Each column takes its share of the list's width, as the list resizes.
  v.view.Tabs()->setCurrentIndex(1);
  for (int width : {900, 1300}) {
    v.view.resize(width, 600);
    WaitForQueuedCalls();
    // The shares are taken of the viewport, which leaves out the frame and any vertical scroll
    // bar.
    const int w = list->viewport()->width();
    // Adding 0.5 before the cast rounds to the nearest pixel: a viewport of 895 gives 44.75, then
    // 45.25, and so 45.
    EXPECT_EQ(list->columnWidth(0), static_cast<int>(w * 0.05 + 0.5)) << width;
    EXPECT_EQ(list->columnWidth(5), static_cast<int>(w * 0.155 + 0.5)) << width;
  }
}

TEST(Gx800T1UView, LoadShowsReportsAndReadsAlarmsAtEverySwitch) {
  View v;
  FakeReportDisk disk(0x30001);
  disk.StationEvent("ABCD", "12345678", "202403.EVT", Alarms("ABCD12345678", {1, 3}, kO2));
  v.Load(disk);
  EXPECT_EQ(v.view.Tabs()->currentIndex(), CDlgGX800T1U::kDatalogTab);
  EXPECT_TRUE(v.view.DatalogPage()->isVisible());
  EXPECT_FALSE(v.Page().isVisible());
  EXPECT_EQ(Count(v.host.Calls(), "LowerBusy"), 1) << "the load lowers the count once";
  ASSERT_EQ(v.Rows(), 2);
  EXPECT_EQ(v.Cell(0, 0), "1");
  // User 42 is padded with zeros to ten digits.
  EXPECT_EQ(v.Cell(0, 1), "0000000042");
  EXPECT_EQ(v.Cell(0, 4), "19.5 (%)") << "an O2 alarm in % with one decimal";
  EXPECT_EQ(v.Cell(0, 5), "03/03/2024 08:00:00") << "newest first";
  // The event's 75 seconds as hours, minutes and seconds.
  EXPECT_EQ(v.Cell(0, 6), "0:01:15");
  EXPECT_EQ(v.Cell(0, 7), "ABCD12345678");
  EXPECT_TRUE(v.Page().ExportButton()->isEnabled());

  // A file added while the view is open is read when the user picks the tab, every time.
  disk.StationEvent("WXYZ", "00000001", "202404.EVT", Alarms("WXYZ00000001", {9}));
  v.view.Tabs()->tabBar()->setCurrentIndex(CDlgGX800T1U::kAlarmTab);
  EXPECT_TRUE(v.Page().isVisible());
  ASSERT_EQ(v.Rows(), 3);
  EXPECT_EQ(v.Cell(0, 7), "WXYZ00000001");
  // The tab has to be left first: a tab bar reports a change only when the index differs, so
  // picking the alarm tab twice would not read the disk again.
  v.view.Tabs()->tabBar()->setCurrentIndex(CDlgGX800T1U::kDatalogTab);
  fs::remove(disk.Root() / "LOGS" / "WXYZ" / "00000001" / "202404.EVT");
  v.view.Tabs()->tabBar()->setCurrentIndex(CDlgGX800T1U::kAlarmTab);
  // The removed file's row is gone, so a switch rebuilds the list from the disk instead of adding
  // to it.
  EXPECT_EQ(v.Rows(), 2);
  RenderPage(&v.view, "gx800_t1u_alarm_tab");
  v.view.ShowPage(CDlgGX800T1U::kDatalogTab);
  RenderPage(&v.view, "gx800_t1u_report_tab");
  v.view.ShowPage(7);
  EXPECT_EQ(v.view.Tabs()->currentIndex(), CDlgGX800T1U::kDatalogTab) << "no such tab";

  // Both pages are emptied, and Export goes back to disabled as before the first disk.
  v.view.ClearView();
  EXPECT_EQ(v.Rows(), 0);
  EXPECT_FALSE(v.Page().ExportButton()->isEnabled());
  EXPECT_EQ(v.view.DatalogPage()->Tree()->topLevelItemCount(), 0);
}

TEST(Gx800T1UView, DiskWithoutEventFilesShowsTheReportsOnly) {
  View v;
  FakeReportDisk disk(0x30001);
  disk.Txt("GX800T1_202403", StationReportName("ABCDEFGHIJKL", "202403", "05101530"),
           StationReportText("ABCDEFGHIJKL", "2024-03-05 10:15:30", "Bump Result:Pass\r\n"));
  v.Load(disk);
  EXPECT_TRUE(fs::is_directory(disk.Root() / "LOGS")) << "the scan makes the folder";
  // Tells the two cases apart: the LOGS folder exists by now but holds no event file.
  EXPECT_FALSE(v.view.HasEventFiles());
  EXPECT_EQ(v.view.Tabs()->currentIndex(), CDlgGX800T1U::kDatalogTab);
  EXPECT_TRUE(v.view.DatalogPage()->isVisible());
  EXPECT_EQ(v.view.DatalogPage()->Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(v.host.BusyCount(), 0);
  EXPECT_EQ(v.Rows(), 0);
  EXPECT_FALSE(v.Page().ExportButton()->isEnabled());
  EXPECT_TRUE(v.host.prompt.messages.isEmpty());

  // A LOGS folder that cannot be made (here the mount folder is a file): the list stays empty
  // and nothing is said.
  const fs::path notAFolder = disk.Root() / "KIVREL.DAT";
  // Setting the folder is separate from reading it, so LoadEvents has to follow.
  v.Page().SetDiskFolder(notAFolder);
  v.Page().LoadEvents();
  EXPECT_FALSE(fs::exists(notAFolder / "LOGS"));
  EXPECT_EQ(v.Rows(), 0);
  EXPECT_FALSE(v.Page().ExportButton()->isEnabled());
  EXPECT_TRUE(v.host.prompt.messages.isEmpty());
}

// Enter, Escape and Tab neither move the focus nor reach the window; other keys go on.
TEST(Gx800T1UView, AlarmPageSwallowsEnterTabAndEscape) {
  View v;
  v.view.ShowPage(CDlgGX800T1U::kAlarmTab);
  v.view.activateWindow();
  // A widget has the keyboard focus only while its window is active, so without this wait the
  // focus checks would fail.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&v.view));
  QTableView* list = v.Page().List();
  list->setFocus();
  ASSERT_TRUE(list->hasFocus());
  for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Backtab}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent gives true when the key was consumed; the focus check after it shows that Tab did
    // not move on.
    EXPECT_TRUE(QApplication::sendEvent(list, &press)) << key;
    EXPECT_TRUE(list->hasFocus()) << key;
  }
  // A click on the page's own background while nothing has the focus gives the page the focus.
  QApplication::focusWidget()->clearFocus();
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  // The point is 2 pixels from the left edge and 2 above the bottom, on the page itself rather
  // than on a child.
  QTest::mouseClick(&v.Page(), Qt::LeftButton, Qt::NoModifier, QPoint(2, v.Page().height() - 2));
  EXPECT_EQ(QApplication::focusWidget(), &v.Page());
}

class AlarmExportTest : public testing::Test {
 protected:
  AlarmExportTest() {
    // The folder names spell a plain serial, while the file's bytes carry one of the same 12
    // characters' length with a comma and a quote, so the export has to escape it.
    disk.StationEvent("ABCD", "12345678", "202403.EVT", Alarms("AB,D\"1234567", {1, 2}));
    // Language 0 gives the spaced title "Alarm Type"; the export test switches it later.
    v.Page().SetSystemLanguage(0);
  }
  void Export(const fs::path& target) {
    // The answer is queued before the click, because the save dialog is asked for while the click
    // is handled.
    v.host.prompt.ExpectSaveFile(QString::fromStdString(target.string()));
    v.Page().ExportButton()->click();
  }
  View v;
  FakeReportDisk disk{0x30001};
  TempDir out;
};

TEST_F(AlarmExportTest, WritesTheListAndRemembersTheFolder) {
  v.Load(disk);
  // The file exists with other content beforehand, so a successful export has to replace it. The
  // stream that writes it is closed before the export starts.
  const fs::path file = out.path() / "alarms.csv";
  { std::ofstream(file, std::ios::binary) << "old"; }
  Export(file);
  EXPECT_EQ(v.host.prompt.messages.back(), UiText(190));
  const std::string csv = ReadBytes(file);
  // Cuts out the first two lines. The first "\r\n" is at 24, the search goes on from 26 and finds
  // the next at 40, and the last + 2 keeps that line end: 42 characters.
  EXPECT_EQ(csv.substr(0, csv.find("\r\n", csv.find("\r\n") + 2) + 2), "Log Type,Alarm Event Log\r\nTotal Number,2\r\n");
  EXPECT_NE(csv.find("NO.,User ID,Sensor,Alarm Type,Peak Reading,Start Time,Duration,Serial No\r\n"), std::string::npos);
  // The field is put in quotes and the quote inside it is doubled, so AB,D"1234567 becomes
  // "AB,D""1234567".
  EXPECT_NE(csv.find(",\"AB,D\"\"1234567\"\r\n"), std::string::npos) << "the serial's comma stays in its field";
  std::string folder;
  ASSERT_TRUE(GetSettingsStore().GetEventFolder(folder));
  // The folder is remembered, not the file's full path.
  EXPECT_EQ(fs::path(folder), out.path());

  // Under a Chinese system the title joins "Alarm" and "Type".
  v.Page().SetSystemLanguage(CDlgGX800UEvent::kChineseLanguage);
  Export(file);
  EXPECT_NE(ReadBytes(file).find(",AlarmType,"), std::string::npos);
}

TEST_F(AlarmExportTest, EmptyListWritesAnEmptyFileAndAFailureKeepsTheOldOne) {
  // Event files without alarms: Export is offered and writes nothing.
  FakeReportDisk quiet(0x30001);
  // A gas test is an event but no alarm, so the list has no rows although an event file is
  // present.
  quiet.StationEvent("ABCD", "12345678", "202403.EVT",
                     EventFileBytes(kSingleGas, "ABCD12345678", {GasTestEvent(13, {2024, 3, 1, 8, 0, 0}, true, 50000)}));
  v.Load(quiet);
  ASSERT_EQ(v.Rows(), 0);
  const fs::path file = out.path() / "empty.csv";
  { std::ofstream(file, std::ios::binary) << "old"; }
  Export(file);
  EXPECT_EQ(v.host.prompt.messages.back(), UiText(190)) << "an empty list still reports success";
  EXPECT_TRUE(fs::exists(file));
  // Zero bytes means that not even the title lines are written and that the old content is gone.
  EXPECT_EQ(fs::file_size(file), 0u);

  // Back to the disk with alarms, so the failures below come from writing and not from an empty
  // list.
  v.Load(disk);
  { std::ofstream(file, std::ios::binary) << "old"; }
  // The target's folder is gone: nothing can be written.
  const fs::path unwritable = out.path() / "gone" / "alarms.csv";
  Export(unwritable);
  EXPECT_EQ(v.host.prompt.messages.back(), UiText(189) + " '" + QString::fromStdString(unwritable.string()) + "'");
  EXPECT_EQ(v.host.prompt.prompts.back().icon, Prompt::Icon::kError);
  EXPECT_EQ(ReadBytes(file), "old");
  // A long name: the file is there but its temporary beside it cannot be made.
  const fs::path longName = out.path() / (std::string(250, 'a') + ".csv");
  { std::ofstream(longName, std::ios::binary) << "old"; }
  // The name has 250 + 4 = 254 characters. File systems commonly allow 255 bytes for one name,
  // which leaves no room for a longer temporary name.
  Export(longName);
  EXPECT_EQ(v.host.prompt.messages.back(), UiText(189) + " '" + QString::fromStdString(longName.string()) + "'");
  EXPECT_EQ(ReadBytes(longName), "old") << "a failed export keeps the old file";

  v.host.prompt.ExpectSaveFile(QString());  // cancelled: nothing written, nothing shown
  const auto shown = v.host.prompt.messages.size();
  v.Page().ExportButton()->click();
  EXPECT_EQ(v.host.prompt.messages.size(), shown);
}

}  // namespace
