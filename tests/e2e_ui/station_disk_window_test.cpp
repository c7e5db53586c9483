// A station's USB disk in the real main window with the program's own views: Search lists the
// disk, selecting it (and Load) shows the view with its report tab and the alarms of its event
// files, and the window is ready again with the busy count at rest.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "e2e_ui/window_sim_support.h"
#include "support/fake_device_links.h"
#include "support/fake_prompt.h"
#include "support/fake_report_disk.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/station/alarm_event_list_model.h"
#include "views/station/dlg_gx800_t1u.h"
#include "views/station/dlg_gx800_u_event.h"
#include "vornedlg/device_search.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

// Builds a main window on a fake device link factory, with a fake prompt in place of real message
// boxes, and drives it by clicking its buttons and selecting in its tree. A test first puts its
// disk into `links`, then calls Search(), selects the listed item and waits with LoadEnded()
// before it looks at the view. The window borrows the prompt and the port cache, so both have to
// outlive it. The busy counter and the environment belong to the whole process, so the constructor
// sets them again for each test.
class StationDiskWindowTest : public testing::Test {
 protected:
  StationDiskWindowTest() {
    TestApp();
    BusyCounter() = 0;
    // The three XDG folders point into the temporary home before the settings store is used, which
    // keeps the user's own folders out of the test.
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
    GetSettingsStore().SetLogDays("All");
    GetSettingsStore().SetLogFilter("0");
    window = std::make_unique<CVorneDlg>(nullptr, &prompt);
    window->SetDeviceLinkFactory(links);
    // The lambda keeps `this` and hands out a pointer to portCache, so it may only run while the
    // fixture is alive.
    window->Search().SetSetupProvider([this] {
      SearchWorkerSetup setup;
      setup.portCache = &portCache;
      return setup;
    });
    window->resize(1100, 700);
    window->show();
  }
  ~StationDiskWindowTest() override { window.reset(); }

  // Child widgets carry their control id in decimal as object name; findChild gives null when none
  // matches.
  QPushButton* Button(int id) { return window->findChild<QPushButton*>(QString::number(id)); }
  QTreeWidget* DeviceTree() { return window->findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree)); }
  CDlgGX800T1U* View() { return window->findChild<CDlgGX800T1U*>(QStringLiteral("CDlgGX800T1U")); }
  bool Search() {
    Button(VorneCtrl::kSearch)->click();
    // Both conditions must hold: each search is accounted for and no worker is still running.
    return WaitFor([&] { return window->Search().Accounting().AllReported() && window->Search().RunningWorkers() == 0; },
                   20000);
  }
  // Dereferences View(), so call it only once a search has made the view. A finished listing alone
  // is not enough: the busy count must be zero and Search enabled again.
  bool LoadEnded() {
    return WaitFor([&] { return View()->DatalogPage()->GetLoaderState() != CDlgDeviceDatalog::kLoaderListing &&
                                BusyCounter().load() == 0 && Button(VorneCtrl::kSearch)->isEnabled(); },
                   20000);
  }

  TempDir home;
  std::shared_ptr<FakeDeviceLinkFactory> links = std::make_shared<FakeDeviceLinkFactory>();
  SettingsStore portCache{home.path() / "settings"};
  FakePrompt prompt;
  // Declared last, so that it would be destroyed before the members it points to even without the
  // reset in the destructor.
  std::unique_ptr<CVorneDlg> window;
};

TEST_F(StationDiskWindowTest, SearchAndLoadShowReportsAndAlarms) {
  FakeReportDisk card(0x30001);
  // The name holds day and time, 05 and 10:15:30, which with the month 202403 match the time in
  // the report text.
  card.Txt("GX800T1_202403", StationReportName("ABCDEFGHIJKL", "202403", "05101530"),
           StationReportText("ABCDEFGHIJKL", "2024-03-05 10:15:30", "Bump Result:Pass\r\n"));
  // The serial is split here, ABCD and EFGHIJKL; the alarm list shows it whole again.
  card.StationEvent("ABCD", "EFGHIJKL", "202403.EVT",
                    EventFileBytes(0x00010001, "ABCDEFGHIJKL",
                                   {AlarmEvent(1, 0x71, {2024, 3, 4, 9, 0, 0}, 30, 52000),
                                    AlarmEvent(9, 0x73, {2024, 3, 5, 9, 0, 0}, 30, 195000000, 42, 0x03)}));
  links->disks = {UDiskInfo{card.Root().string(), "0781", "SN2"}};

  ASSERT_TRUE(Search());
  ASSERT_NE(View(), nullptr) << "the window made the station disk view";
  QTreeWidgetItem* cardItem = nullptr;
  for (int i = 0; i < window->RootItem()->childCount(); ++i) {
    if (window->RootItem()->child(i)->text(0).startsWith("Tessavar TF Card")) cardItem = window->RootItem()->child(i);
  }
  ASSERT_NE(cardItem, nullptr);

  // Selecting is enough to start the load; no button is pressed yet.
  DeviceTree()->setCurrentItem(cardItem);
  ASSERT_TRUE(LoadEnded());
  CDlgGX800T1U& view = *View();
  EXPECT_TRUE(view.isVisible());
  EXPECT_EQ(view.Tabs()->count(), 2);
  EXPECT_TRUE(view.DatalogPage()->isVisible());
  ASSERT_EQ(view.DatalogPage()->Tree()->topLevelItemCount(), 1);
  EXPECT_TRUE(view.DatalogPage()->Tree()->topLevelItem(0)->text(0).startsWith("1 ABCDEFGHIJKL "));
  const AlarmEventListModel& alarms = view.EventPage()->ListModel();
  ASSERT_EQ(alarms.rowCount(), 2);
  // The later event, second in the file, is expected in the first row, its 195000000 shown as
  // 19.5.
  EXPECT_EQ(alarms.CellText(0, 4), "19.5 (%)");
  EXPECT_EQ(alarms.CellText(1, 7), "ABCDEFGHIJKL");
  RenderPage(window.get(), "station_disk_window_reports");

  // Load again from the button; then the user picks the alarm tab.
  Button(VorneCtrl::kLoad)->click();
  ASSERT_TRUE(LoadEnded());
  view.Tabs()->setCurrentIndex(CDlgGX800T1U::kAlarmTab);
  EXPECT_TRUE(view.EventPage()->isVisible());
  // Still two rows, not four: the second load replaces the alarms instead of adding to them.
  EXPECT_EQ(alarms.rowCount(), 2);
  EXPECT_TRUE(view.EventPage()->ExportButton()->isEnabled());
  RenderPage(window.get(), "station_disk_window_alarms");

  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_TRUE(Button(VorneCtrl::kSearch)->isEnabled());
  EXPECT_TRUE(DeviceTree()->isEnabled());
  EXPECT_TRUE(prompt.messages.isEmpty());
}

}  // namespace
