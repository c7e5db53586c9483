// The USB-disk views in the real main window, as the program builds them: Search lists a
// docking-box disk, a GX483 disk and a station disk made in temporary folders, Load shows each in
// its own view, and the busy count is back at rest after every load.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "controls/chanel_grid_ctrl.h"
#include "model/udisk/config_doxa.h"
#include "model/udisk/config_doxa_dock.h"
#include "controls/filter_grid_ctrl.h"
#include "e2e_ui/window_sim_support.h"
#include "support/fake_device_links.h"
#include "support/fake_prompt.h"
#include "support/fake_report_disk.h"
#include "support/gx483_log_file.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/station/alarm_event_list_model.h"
#include "views/station/dlg_gx800_t1u.h"
#include "views/station/dlg_gx800_u_event.h"
#include "views/udisk/dlg_gx483_udisk.h"
#include "views/udisk/dlg_gx920_tu.h"
#include "views/udisk/dlg_gx920_tucfg.h"
#include "views/udisk/dlg_gx920_ucfg.h"
#include "views/udisk/dlg_gx920_udisk.h"
#include "views/view_factory.h"
#include "vornedlg/device_search.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

class UDiskViewsWindowTest : public testing::Test {
 protected:
  UDiskViewsWindowTest() {
    TestApp();
    BusyCounter() = 0;
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
    GetSettingsStore().SetLogDays("All");
    GetSettingsStore().SetLogFilter("0");
    window = std::make_unique<CVorneDlg>(nullptr, &prompt);
    window->SetDeviceLinkFactory(links);
    window->Search().SetSetupProvider([this] {
      SearchWorkerSetup setup;
      setup.portCache = &portCache;
      return setup;
    });
    window->resize(1100, 700);
    window->show();
  }
  ~UDiskViewsWindowTest() override { window.reset(); }

  QPushButton* Button(int id) { return window->findChild<QPushButton*>(QString::number(id)); }
  QTreeWidget* DeviceTree() { return window->findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree)); }
  bool Search() {
    Button(VorneCtrl::kSearch)->click();
    return WaitFor(
        [&] { return window->Search().Accounting().AllReported() && window->Search().RunningWorkers() == 0 && !window->OperationHeld(); });
  }
  QTreeWidgetItem* Item(const QString& prefix) {
    QTreeWidgetItem* root = window->RootItem();
    for (int i = 0; i < root->childCount(); ++i) {
      if (root->child(i)->text(0).startsWith(prefix)) return root->child(i);
    }
    return nullptr;
  }
  // Selects a disk item (the window loads it; selected already, it is selected anew) and waits
  // until the window is at rest again.
  bool LoadByClick(QTreeWidgetItem* item) {
    if (DeviceTree()->currentItem() == item) DeviceTree()->setCurrentItem(nullptr);
    DeviceTree()->setCurrentItem(item);
    return WaitFor([&] { return BusyCounter().load() == 0 && Button(VorneCtrl::kSearch)->isEnabled(); });
  }

  CDlgGX920UDisk* DockingView() { return dynamic_cast<CDlgGX920UDisk*>(window->View(ViewSlot::kGX920UDisk)); }
  // Presses a page's Write and answers its message; the message's text.
  QString Write(QWidget* page) {
    prompt.ExpectMessage(Prompt::Answer::kOk);
    page->findChild<QPushButton*>(QStringLiteral("1498"))->click();
    return prompt.messages.isEmpty() ? QString() : prompt.messages.back();
  }

  TempDir home;
  std::shared_ptr<FakeDeviceLinkFactory> links = std::make_shared<FakeDeviceLinkFactory>();
  SettingsStore portCache{home.path() / "settings"};
  FakePrompt prompt;
  std::unique_ptr<CVorneDlg> window;
};

TEST_F(UDiskViewsWindowTest, Gx483DiskShowsItsLogInItsView) {
  FakeReportDisk card(std::nullopt);
  Gx483LogFile::Write(card.Root() / "GX483.LOG",
                      {Gx483LogEntry{.code = 18}, Gx483LogEntry{.code = 23, .reading = 40.0f}, Gx483LogEntry{.code = 19}});
  links->disks = {UDiskInfo{card.Root().string(), "0781", "SN3"}};

  ASSERT_TRUE(Search());
  QTreeWidgetItem* cardItem = Item("GX483 SD Card");
  ASSERT_NE(cardItem, nullptr);
  ASSERT_TRUE(LoadByClick(cardItem));
  auto* view = dynamic_cast<CDlgGX483UDisk*>(window->View(ViewSlot::kGX483UDisk));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  ASSERT_NE(view->LogGrid(), nullptr);
  EXPECT_TRUE(view->LogGrid()->isVisible());
  EXPECT_EQ(view->LogGrid()->GetVisibleRowCount(), 3);
  EXPECT_EQ(BusyCounter().load(), 0);

  // Loaded again after the log grew: the rows of this load only.
  Gx483LogFile::Write(card.Root() / "GX483.LOG", {Gx483LogEntry{}, Gx483LogEntry{}, Gx483LogEntry{}, Gx483LogEntry{}});
  ASSERT_TRUE(LoadByClick(cardItem));
  EXPECT_EQ(view->LogGrid()->GetVisibleRowCount(), 4);
  RenderPage(window.get(), "udisk_views_window_gx483");
  EXPECT_TRUE(prompt.messages.isEmpty());
}

// A station disk: its report in the first tab, the alarms of its event files in the second, read
// again by the next load.
TEST_F(UDiskViewsWindowTest, StationDiskShowsReportsAndAlarms) {
  FakeReportDisk card(0x30001);
  card.Txt("GX800T1_202403", StationReportName("ABCDEFGHIJKL", "202403", "05101530"),
           StationReportText("ABCDEFGHIJKL", "2024-03-05 10:15:30", "Bump Result:Pass\r\n"));
  card.StationEvent("ABCD", "EFGHIJKL", "202403.EVT",
                    EventFileBytes(0x00010001, "ABCDEFGHIJKL",
                                   {AlarmEvent(1, 0x71, {2024, 3, 4, 9, 0, 0}, 30, 52000),
                                    AlarmEvent(9, 0x73, {2024, 3, 5, 9, 0, 0}, 30, 195000000, 42, 0x03)}));
  links->disks = {UDiskInfo{card.Root().string(), "0781", "SN2"}};

  ASSERT_TRUE(Search());
  QTreeWidgetItem* cardItem = Item("Tessavar TF Card");
  ASSERT_NE(cardItem, nullptr);
  ASSERT_TRUE(LoadByClick(cardItem));
  auto* view = dynamic_cast<CDlgGX800T1U*>(window->View(ViewSlot::kGX800T1U));
  ASSERT_NE(view, nullptr) << "the program's station disk view";
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->Tabs()->count(), 2);
  EXPECT_TRUE(view->DatalogPage()->isVisible());
  ASSERT_EQ(view->DatalogPage()->Tree()->topLevelItemCount(), 1);
  EXPECT_TRUE(view->DatalogPage()->Tree()->topLevelItem(0)->text(0).startsWith("1 ABCDEFGHIJKL "));
  const AlarmEventListModel& alarms = view->EventPage()->ListModel();
  ASSERT_EQ(alarms.rowCount(), 2);
  EXPECT_EQ(alarms.CellText(0, 4), "19.5 (%)");
  EXPECT_EQ(alarms.CellText(1, 7), "ABCDEFGHIJKL");
  RenderPage(window.get(), "udisk_views_window_station_reports");

  card.StationEvent("WXYZ", "00000001", "202404.EVT",
                    EventFileBytes(0x00010001, "WXYZ00000001", {AlarmEvent(1, 0x71, {2024, 4, 1, 9, 0, 0}, 30, 52000)}));
  ASSERT_TRUE(LoadByClick(cardItem));
  EXPECT_EQ(view->Tabs()->currentIndex(), CDlgGX800T1U::kDatalogTab);
  view->Tabs()->setCurrentIndex(CDlgGX800T1U::kAlarmTab);
  EXPECT_TRUE(view->EventPage()->isVisible());
  ASSERT_EQ(alarms.rowCount(), 3);
  EXPECT_EQ(alarms.CellText(0, 7), "WXYZ00000001");
  EXPECT_TRUE(view->EventPage()->ExportButton()->isEnabled());
  RenderPage(window.get(), "udisk_views_window_station_alarms");
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_TRUE(DeviceTree()->isEnabled());
  EXPECT_TRUE(prompt.messages.isEmpty());
}

// Both disk kinds side by side: each shows in its own view; what Write puts on the docking disk
// is what a new load shows.
TEST_F(UDiskViewsWindowTest, DockingDiskShowsItsPagesAndWhatWasWritten) {
  FakeReportDisk dock(0x30002);
  dock.Csv("AB12CD34", "202403", "05101530.CSV", "\r\nCP,CO,50\r\n");
  FakeReportDisk card(std::nullopt);
  Gx483LogFile::Write(card.Root() / "GX483.LOG", {Gx483LogEntry{}, Gx483LogEntry{.code = 21}, Gx483LogEntry{.code = 22}});
  links->disks = {UDiskInfo{dock.Root().string(), "0781", "SN1"}, UDiskInfo{card.Root().string(), "0781", "SN3"}};

  ASSERT_TRUE(Search());
  QTreeWidgetItem* dockItem = Item("TESSAVAR DOXA UDisk");
  QTreeWidgetItem* cardItem = Item("GX483 SD Card");
  ASSERT_NE(dockItem, nullptr);
  ASSERT_NE(cardItem, nullptr);

  ASSERT_TRUE(LoadByClick(dockItem));
  CDlgGX920UDisk* view = DockingView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  CDlgGX920TUCfg* unit = view->UnitView()->ConfigPage();
  EXPECT_TRUE(unit->isVisible());
  EXPECT_EQ(view->UnitView()->DatalogPage()->Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(BusyCounter().load(), 0);
  RenderPage(window.get(), "udisk_views_window_docking");

  // The unit's maximum bump time and an instrument function box, each written by its page's
  // Write.
  auto* bumpTime = unit->findChild<QLineEdit*>(QStringLiteral("1028"));
  ASSERT_NE(bumpTime, nullptr);
  ASSERT_TRUE(bumpTime->isVisible());
  bumpTime->selectAll();
  QTest::keyClicks(bumpTime, QStringLiteral("45"));
  // The default bottles have expired; the user gives both a date a year ahead.
  for (int column : {1, 2}) {
    QAbstractItemModel* grid = unit->ChannelGrid()->model();
    grid->setData(grid->index(CChanelGridCtrl::kExpiryRow, column), QDate::currentDate().addYears(1), Qt::EditRole);
  }
  EXPECT_FALSE(Write(unit).isEmpty());
  EXPECT_TRUE(std::filesystem::exists(dock.Root() / "CONFIG" / "DOCK" / "DCFG.BIN"));
  view->Tabs()->setCurrentIndex(CDlgGX920UDisk::kInstrumentTab);
  CDlgGX920UCfg* instrument = view->InstrumentPage();
  auto* stel = instrument->findChild<QCheckBox*>(QStringLiteral("1232"));
  ASSERT_NE(stel, nullptr);
  ASSERT_TRUE(stel->isChecked());
  stel->click();
  EXPECT_FALSE(Write(instrument).isEmpty());
  EXPECT_TRUE(std::filesystem::exists(dock.Root() / "CONFIG" / "DOXA" / "MCFG.BIN"));

  // Another disk in between, then the docking disk loaded anew from what it holds.
  ASSERT_TRUE(LoadByClick(cardItem));
  EXPECT_FALSE(view->isVisible());
  auto* cardView = dynamic_cast<CDlgGX483UDisk*>(window->View(ViewSlot::kGX483UDisk));
  ASSERT_NE(cardView, nullptr);
  EXPECT_EQ(cardView->LogGrid()->GetVisibleRowCount(), 3);
  EXPECT_EQ(BusyCounter().load(), 0);

  ASSERT_TRUE(LoadByClick(dockItem));
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->Tabs()->currentIndex(), CDlgGX920UDisk::kInstrumentTab);
  EXPECT_EQ(bumpTime->text(), "45");
  EXPECT_FALSE(stel->isChecked());
  EXPECT_EQ(view->UnitView()->DatalogPage()->Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_TRUE(prompt.Done());
}

// A docking disk pulled (0x827) while its reports are listed: the listing stops, its page hides,
// and the count comes back; the disk's item is gone.
TEST_F(UDiskViewsWindowTest, PullingTheDockingDiskWhileItsReportsAreListedStopsTheListing) {
  GetSettingsStore().SetLogFilter("1");  // every report file is read: a long listing
  FakeReportDisk dock(0x30002);
  for (int i = 0; i < 3000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d%06d.CSV", 1 + i % 28, i);
    dock.Csv("SN" + std::to_string(100000 + i / 500), "202403", name, "\r\nCP\r\n");
  }
  const UDiskInfo disk{dock.Root().string(), "0781", "SN1"};
  links->disks = {disk};
  ASSERT_TRUE(Search());
  QTreeWidgetItem* dockItem = Item("TESSAVAR DOXA UDisk");
  ASSERT_NE(dockItem, nullptr);
  CDlgGX920UDisk* view = DockingView();
  ASSERT_NE(view, nullptr);
  // The listing is held at its tenth entry until it is told to stop, however fast it runs.
  auto held = std::make_shared<std::atomic<bool>>(false);
  view->UnitView()->DatalogPage()->SetDiskListingGate([held](std::size_t n, const std::atomic<bool>& stop) {
    if (n < 10) return;
    *held = true;
    stop.wait(false);
  });
  DeviceTree()->setCurrentItem(dockItem);
  ASSERT_TRUE(WaitFor([&] {
    return *held && view->UnitView()->GetLoaderState() == CDlgDeviceDatalog::kLoaderListing;
  }));

  window->Send(VorneMsg::kUDiskRemoved, 0, reinterpret_cast<std::intptr_t>(&disk));
  EXPECT_TRUE(view->UnitView()->DatalogPage()->isHidden());
  EXPECT_TRUE(WaitFor([] { return BusyCounter().load() == 0; }));
  EXPECT_LT(view->UnitView()->DatalogPage()->Tree()->topLevelItemCount(), 3000);
  EXPECT_EQ(Item("TESSAVAR DOXA UDisk"), nullptr);
}

}  // namespace
