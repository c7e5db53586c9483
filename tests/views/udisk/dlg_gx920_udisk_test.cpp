// The docking-box disk view: the remembered tabs (stored as 0 on a first load, the instrument
// tab and its sensor tab back after a new load), a disk pulled while its reports are listed
// (the datalog page hidden and the listing stopped; after the listing, nothing), ClearView and
// the images of both tabs.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "controls/chanel_grid_ctrl.h"
#include "model/udisk/config_doxa.h"
#include "model/udisk/config_doxa_dock.h"
#include "support/fake_report_disk.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/udisk/dlg_gx920_tu.h"
#include "views/udisk/dlg_gx920_tucfg.h"
#include "views/udisk/dlg_gx920_ucfg.h"
#include "views/udisk/dlg_gx920_udisk.h"

namespace {

struct TabKeys {
  int disk, sensor, channel;
  bool operator==(const TabKeys&) const = default;
};

TabKeys StoredTabKeys() {
  const SettingsStore& settings = GetSettingsStore();
  return {settings.GetGx920UDiskTabId(), settings.GetGx920UCfgTabId(), settings.GetGx920TUChannelTabId()};
}

void ClickTab(QTabBar* bar, int index) { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center()); }

int Succeeded(const RecordingViewHost& host) {
  const auto calls = host.Calls();
  return static_cast<int>(std::count(calls.begin(), calls.end(), "OperationSucceeded"));
}

class Gx920DiskView : public testing::Test {
 protected:
  Gx920DiskView() {
    view.SetHost(&host);
    GetSettingsStore().SetLogDays("All");
    GetSettingsStore().SetLogFilter("0");
    // As in settings that never held them.
    GetSettingsStore().SetGx920UDiskTabId(-1);
    GetSettingsStore().SetGx920UCfgTabId(-1);
    GetSettingsStore().SetGx920TUChannelTabId(-1);
    disk.Csv("AB12CD34", "202403", "05101530.CSV", "\r\nCP,CO,50\r\n");
    view.resize(1000, 760);
    view.show();
  }
  // As the window loads a disk: the busy count raised, the disk given, the load started.
  void StartLoad() {
    host.RaiseBusy();
    view.SetDriveLetter('E');
    view.SetDiskFolder(disk.Root().string());
    EXPECT_TRUE(view.LoadDisk());
  }
  bool Load() {
    const int before = Succeeded(host);
    StartLoad();
    return ProcessEventsUntil([&] { return Succeeded(host) == before + 1; }) && host.BusyCount() == 0;
  }
  QTabBar* HostTabs() const { return view.Tabs()->tabBar(); }
  CDlgGX920UCfg& Instrument() const { return *view.InstrumentPage(); }
  CDlgDeviceDatalog& Datalog() const { return *view.UnitView()->DatalogPage(); }

  bool app = (TestApp(), true);
  FakeReportDisk disk{0x30002};
  RecordingViewHost host;
  CDlgGX920UDisk view;
};

TEST_F(Gx920DiskView, AFirstLoadShowsTheUnitAndStoresTheTabKeysAsZero) {
  ASSERT_TRUE(Load());
  EXPECT_EQ(StoredTabKeys(), (TabKeys{0, 0, 0}));
  EXPECT_EQ(view.Tabs()->currentIndex(), CDlgGX920UDisk::kUnitTab);
  EXPECT_EQ(view.UnitView()->Tabs()->currentIndex(), CDlgGX920TU::kConfigTab);
  EXPECT_TRUE(view.UnitView()->ConfigPage()->isVisible());
  EXPECT_NE(view.UnitView()->ConfigPage()->Model(), nullptr);
  EXPECT_NE(Instrument().Model(), nullptr);
  EXPECT_EQ(Instrument().SelectedSensorTab(), 0);
  EXPECT_EQ(Datalog().Tree()->topLevelItemCount(), 1);
  EXPECT_TRUE(host.prompt.messages.isEmpty()) << host.prompt.messages.join('|').toStdString();
}

TEST_F(Gx920DiskView, TheChosenTabAndSensorTabComeBackAfterANewLoad) {
  ASSERT_TRUE(Load());
  ClickTab(HostTabs(), CDlgGX920UDisk::kInstrumentTab);
  ClickTab(Instrument().SensorTabs(), 5);
  EXPECT_EQ(StoredTabKeys(), (TabKeys{1, 5, 0}));
  Instrument().SelectSensorTab(2);  // shown, not chosen: the next load goes back to 5
  ClickTab(HostTabs(), CDlgGX920UDisk::kUnitTab);
  ClickTab(HostTabs(), CDlgGX920UDisk::kInstrumentTab);
  EXPECT_EQ(Instrument().SelectedSensorTab(), 5);

  Instrument().SelectSensorTab(2);
  ASSERT_TRUE(Load());
  EXPECT_EQ(view.Tabs()->currentIndex(), CDlgGX920UDisk::kInstrumentTab);
  EXPECT_TRUE(Instrument().isVisible());
  EXPECT_EQ(Instrument().SelectedSensorTab(), 5);
  EXPECT_EQ(StoredTabKeys(), (TabKeys{1, 5, 0}));

  // Back to the unit, and a stored tab that the view does not have shows the unit too.
  ClickTab(HostTabs(), CDlgGX920UDisk::kUnitTab);
  EXPECT_EQ(StoredTabKeys().disk, 0);
  GetSettingsStore().SetGx920UDiskTabId(7);
  ASSERT_TRUE(Load());
  EXPECT_EQ(view.Tabs()->currentIndex(), CDlgGX920UDisk::kUnitTab);
}

TEST_F(Gx920DiskView, ADiskPulledWhileItsReportsAreListedStopsTheListing) {
  GetSettingsStore().SetLogFilter("1");  // every report file is read: a long listing
  for (int i = 0; i < 3000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d%06d.CSV", 1 + i % 28, i);
    disk.Csv("SN" + std::to_string(100000 + i / 500), "202403", name, "\r\nCP\r\n");
  }
  // The listing is held at its tenth entry until it is told to stop, however fast it runs.
  auto held = std::make_shared<std::atomic<bool>>(false);
  Datalog().SetDiskListingGate([held](std::size_t n, const std::atomic<bool>& stop) {
    if (n < 10) return;
    *held = true;
    stop.wait(false);
  });
  view.UnitView()->Tabs()->setCurrentIndex(CDlgGX920TU::kReportsTab);
  StartLoad();
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return *held && view.UnitView()->GetLoaderState() == CDlgDeviceDatalog::kLoaderListing; }));
  view.StopDiskLoad();
  EXPECT_TRUE(Datalog().isHidden());
  ASSERT_TRUE(ProcessEventsUntil([&] { return Succeeded(host) == 1; }));
  EXPECT_EQ(host.BusyCount(), 0);
  EXPECT_LT(Datalog().Tree()->topLevelItemCount(), 3001);
  Datalog().SetDiskListingGate({});

  // The next load shows the page again; a removal once it has listed everything does nothing.
  GetSettingsStore().SetLogFilter("0");
  ASSERT_TRUE(Load());
  EXPECT_TRUE(Datalog().isVisible());
  EXPECT_EQ(Datalog().Tree()->topLevelItemCount(), 3001);
  host.ClearCalls();
  view.StopDiskLoad();
  EXPECT_TRUE(Datalog().isVisible());
  EXPECT_EQ(Datalog().Tree()->topLevelItemCount(), 3001);
  WaitForQueuedCalls();
  EXPECT_TRUE(host.Calls().empty());
}

TEST_F(Gx920DiskView, ClearViewLeavesTheUnitPageWithoutModel) {
  ASSERT_TRUE(Load());
  view.ClearView();
  EXPECT_EQ(view.UnitView()->ConfigPage()->Model(), nullptr);
  EXPECT_EQ(Datalog().Tree()->topLevelItemCount(), 0);
  EXPECT_TRUE(Instrument().Serials().empty());
}

TEST_F(Gx920DiskView, Images) {
  view.hide();
  ASSERT_TRUE(Load());
  RenderPage(&view, "gx920_udisk_unit");
  view.UnitView()->Tabs()->setCurrentIndex(CDlgGX920TU::kReportsTab);
  RenderPage(&view, "gx920_udisk_unit_reports");
  ClickTab(HostTabs(), CDlgGX920UDisk::kInstrumentTab);
  RenderPage(&view, "gx920_udisk_instrument");
}

}  // namespace
