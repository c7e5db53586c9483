// The main window end to end against dorod-instrument-sim as a family-5 docking station on a
// listed serial port: Search lists it, Read fills its gas channels, Write changes its location,
// Download Log decodes its test records into the station's log, Clear Log empties it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "communication/serialex.h"
#include "e2e/sim_process.h"
#include "e2e_ui/window_sim_rig.h"
#include "utils/kivrel/instrument_codes.h"
#include "model/product/model_factory.h"
#include "model/station/cal_station.h"
#include "platform/app_registry.h"
#include "support/temp_dir.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "views/device_view.h"
#include "vornedlg/device_search.h"
#include "vornedlg/product_log_devices.h"
#include "vornedlg/product_operations.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"
#include "support/fake_prompt.h"
#include "support/sim_station_records.h"

namespace {


// The station view's part: the write changes the location; the rest only counts.
class StationView : public DeviceView {
 public:
  using DeviceView::DeviceView;
  void AttachProduct(Product* station, Product*) override { product_ = station; }
  Product* GetProduct() const override { return product_; }
  bool ApplyToProduct(std::string&) override {
    auto* station = dynamic_cast<CalStation*>(product_);
    if (station == nullptr) return false;
    station->SetLocationText("Yard", 4);
    return true;
  }
  void ShowStationDatalog() override { ++datalogShown; }
  void RefreshPages() override { ++pagesRefreshed; }
  void SetDatalogOption(int state) override { option_ = state; }
  int GetDatalogOption() const override { return option_; }
  int datalogShown = 0;
  int pagesRefreshed = 0;

 private:
  Product* product_ = nullptr;
  int option_ = 0;
};


TEST(StationWindowSim, SearchReadWriteDownloadAndClearLog) {
  App();
  const std::string recordDate = SimRecordDate();
  WindowSimRig rig({"--family", "5", "--sn", "STN000000005", "--station-records", "40", "--record-date", recordDate});
  std::vector<StationView*> views;
  ASSERT_TRUE(rig.Open([&](ViewSlot, QWidget* parent) -> DeviceView* {
    views.push_back(new StationView(parent));
    return views.back();
  }));
  FakePrompt& prompt = rig.Prompt();
  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
  QTreeWidgetItem* item = rig.Window().RootItem()->child(0);
  EXPECT_NE(item->text(0).toStdString().find("BENCH"), std::string::npos) << item->text(0).toStdString();
  rig.Select(item);
  auto* station = rig.FirstModel<CalStation>();
  ASSERT_NE(station, nullptr);

  EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
  EXPECT_TRUE(station->IsInfoRead());
  EXPECT_EQ(station->GetChannelGasCount(1), 2);
  EXPECT_EQ(station->GetGasChannelBitmap(), 0x0002) << "a family-5 station has one gas inlet";

  EXPECT_EQ(rig.Press(VorneCtrl::kWrite), "Configuration was written successfully.");

  EXPECT_EQ(rig.Press(VorneCtrl::kDownload), UiText(153).toStdString());
  ASSERT_EQ(station->StationLogRecords().size(), 40u);
  EXPECT_EQ(station->StationLogRecords()[0].header, SimStationRecordName(0, recordDate));
  EXPECT_EQ(station->StationLogRecords()[39].header, SimStationRecordName(39, recordDate));
  EXPECT_TRUE(station->IsLogDownloaded());

  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(135));  // "Do you want to clear device log data?"
  EXPECT_EQ(rig.Press(VorneCtrl::kClear), UiText(155).toStdString());
  EXPECT_EQ(rig.Press(VorneCtrl::kDownload), UiText(153).toStdString());
  EXPECT_TRUE(station->StationLogRecords().empty());
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_EQ(prompt.messages.size(), 1);  // the confirmation of the clear
  SimProcess& sim = rig.Sim();

  // What the write left in the station.
  CommonCom com(std::make_shared<SimLinkFactory>(sim.Link()));
  ASSERT_EQ(com.EnumerateDevices(), 1);
  CalStation fresh;
  fresh.SetDeviceManager(&com);
  fresh.SetDeviceIndex(0);
  fresh.BindDeviceEntry();
  fresh.SetBaudRate(9600);
  ASSERT_TRUE(fresh.OpenPort());
  ASSERT_TRUE(fresh.ReadProductInfo());
  EXPECT_STREQ(fresh.GetLocationText(), "Yard");
  fresh.ClosePort();
}

// A family-16 station is read once more before its pages show; that read runs on a worker, and
// the window's controls come back once the pages are shown.
TEST(StationWindowSim, Family16StationIsReadAgainOnAWorkerBeforeItsPagesShow) {
  App();
  WindowSimRig rig({"--family", "16", "--sn", "STN000000016"});
  std::vector<StationView*> views;
  ASSERT_TRUE(rig.Open([&](ViewSlot, QWidget* parent) -> DeviceView* {
    views.push_back(new StationView(parent));
    return views.back();
  }));
  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
  rig.Select(rig.Window().RootItem()->child(0));
  auto* station = rig.FirstModel<CalStation>();
  ASSERT_NE(station, nullptr);
  const auto refreshedPages = [&] {
    int refreshed = 0;
    for (const StationView* view : views) refreshed += view->pagesRefreshed;
    return refreshed;
  };
  const int refreshedBefore = refreshedPages();
  const std::size_t requestsBefore = rig.Sim().JournalLines("request").size();

  rig.Button(VorneCtrl::kRead)->setEnabled(true);
  rig.Button(VorneCtrl::kRead)->click();
  ASSERT_TRUE(WaitFor([&] {
    return rig.Window().Workers().Running() == 0 && rig.Button(VorneCtrl::kSearch)->isEnabled();
  })) << rig.StatusText();
  EXPECT_EQ(rig.StatusText(), "Get configurations completed.");
  EXPECT_TRUE(station->IsInfoRead());
  EXPECT_EQ(refreshedPages(), refreshedBefore + 1);
  EXPECT_GT(rig.Sim().JournalLines("request").size(), requestsBefore);
  EXPECT_TRUE(rig.Button(VorneCtrl::kRead)->isEnabled());
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

// The docked detector selected again after its read is shown as after the read: its Download
// button stays Power Off, shown and enabled, also after the station was selected in between.
TEST(StationWindowSim, DockedDetectorSelectedAgainKeepsItsPowerOffButton) {
  App();
  WindowSimRig rig({"--family", "7", "--sn", "STN000000007", "--docked", "1"});
  ASSERT_TRUE(rig.Open([](ViewSlot, QWidget* parent) -> DeviceView* { return new StationView(parent); }));
  ASSERT_TRUE(rig.Search());
  QTreeWidgetItem* stationItem = rig.Window().RootItem()->child(0);
  ASSERT_EQ(stationItem->childCount(), 1);
  QTreeWidgetItem* docked = stationItem->child(0);
  rig.Select(docked);
  ASSERT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
  QPushButton* download = rig.Button(VorneCtrl::kDownload);
  const auto expectPowerOff = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(download->text(), UiText(144));
    EXPECT_FALSE(download->isHidden());
    EXPECT_TRUE(download->isEnabled());
  };
  expectPowerOff("after the read");
  rig.Select(stationItem);
  rig.Select(docked);
  expectPowerOff("selected again");
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

// A station lists the instrument docked in it under its own item, and a Read of the docked
// instrument goes through the station's relay: a single-gas detector in a family-7 station, a
// multi-gas one in family 12, diffusion ones in families 15 and 16.
TEST(StationWindowSim, DockedInstrumentsAreListedAndReadThroughTheRelay) {
  App();
  struct Case {
    const char* family;
    const char* serial;
    std::optional<std::string> accessCode;  // the multi-gas and diffusion reads unlock with it
  };
  const Case cases[] = {{"7", "DOCKED000001", std::nullopt},
                        {"12", "DOCKMG000001", "KDOCKING"},
                        {"15", "DOCKDF000001", "KDOCKING"},
                        {"16", "DOCKDF000001", "KDOCKING"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    std::vector<std::string> args = {"--family", c.family, "--sn", "STN000000012", "--docked", "1"};
    if (c.accessCode) args.insert(args.end(), {"--access-code", *c.accessCode});
    WindowSimRig rig(args, c.accessCode);
    ASSERT_TRUE(rig.Open([](ViewSlot, QWidget* parent) -> DeviceView* { return new StationView(parent); }));
    ASSERT_TRUE(rig.Search());
    ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
    QTreeWidgetItem* stationItem = rig.Window().RootItem()->child(0);
    ASSERT_EQ(stationItem->childCount(), 1);
    QTreeWidgetItem* docked = stationItem->child(0);
    EXPECT_NE(docked->text(0).toStdString().find(c.serial), std::string::npos) << docked->text(0).toStdString();
    rig.Select(docked);
    EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
    rig.CloseWindow();
    EXPECT_EQ(BusyCounter().load(), 0);
    EXPECT_FALSE(rig.Sim().JournalLines("request FFF501 0000").empty());  // the relay switched to position 0
  }
}

}  // namespace

