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

#include "communication/serialex.h"
#include "e2e/sim_process.h"
#include "e2e_ui/window_sim_support.h"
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

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  return done();
}

TEST(StationWindowSim, SearchReadWriteDownloadAndClearLog) {
  App();
  BusyCounter() = 0;
  TempDir home;
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
  RegisterCoreModels();
  SimProcess sim({"--family", "5", "--sn", "STN000000005", "--station-records", "40"});
  ASSERT_TRUE(sim.Running());
  auto links = std::make_shared<Links>();
  const auto port = home.path() / "ttySIM0";
  std::filesystem::create_symlink(sim.Link(), port);
  links->ports.push_back(port.string());
  SettingsStore portCache(home.path() / "settings");

  ProductOperations models;
  ProductLogDevices logDevices(models);
  FakePrompt prompt;
  std::vector<StationView*> views;
  SetDeviceViewFactory([&](ViewSlot, QWidget* parent) -> DeviceView* {
    views.push_back(new StationView(parent));
    return views.back();
  });
  {
    CVorneDlg window(nullptr, &prompt);
    SetDeviceViewFactory({});
    window.SetModelOperations(&models);
    window.SetDatalogDeviceProvider(&logDevices);
    window.SetDeviceLinkFactory(links);
    window.Search().SetSetupProvider([&] {
      SearchWorkerSetup setup;
      setup.portCache = &portCache;
      return setup;
    });
    auto* tree = window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
    auto* status = window.findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus));
    const auto button = [&](int id) { return window.findChild<QPushButton*>(QString::number(id)); };
    const auto search = [&] {
      button(VorneCtrl::kSearch)->click();
      return WaitFor([&] {
        return window.Search().Accounting().AllReported() && window.Search().RunningWorkers() == 0;
      }, 60000);
    };
    const auto press = [&](int id) {
      button(id)->setEnabled(true);
      button(id)->click();
      WaitFor([&] { return window.Workers().Running() == 0; }, 60000);
      return status->text().toStdString();
    };

    ASSERT_TRUE(search());
    ASSERT_EQ(window.RootItem()->childCount(), 1);
    QTreeWidgetItem* item = window.RootItem()->child(0);
    EXPECT_NE(item->text(0).toStdString().find("BENCH"), std::string::npos) << item->text(0).toStdString();
    tree->setCurrentItem(item);
    WaitFor([&] { return window.Workers().Running() == 0; }, 60000);
    auto* station = window.Search().Devices().Records().empty()
                        ? nullptr
                        : dynamic_cast<CalStation*>(window.Search().Devices().Records()[0].model);
    ASSERT_NE(station, nullptr);

    EXPECT_EQ(press(VorneCtrl::kRead), "Get configurations completed.");
    EXPECT_TRUE(station->IsInfoRead());
    EXPECT_EQ(station->GetChannelGasCount(1), 2);
    EXPECT_EQ(station->GetChannelGasId(2, 0), 0xBB0);

    EXPECT_EQ(press(VorneCtrl::kWrite), "Configuration was written successfully.");

    EXPECT_EQ(press(VorneCtrl::kDownload), UiText(153).toStdString());
    ASSERT_EQ(station->StationLogRecords().size(), 40u);
    EXPECT_EQ(station->StationLogRecords()[0].header, "Bump test 000000 2024-03-05 08:09:10");
    EXPECT_EQ(station->StationLogRecords()[39].header, "Bump test 000039 2024-03-05 08:09:10");
    EXPECT_TRUE(station->IsLogDownloaded());

    prompt.ExpectMessage(Prompt::Answer::kOk, UiText(135));  // "Do you want to clear device log data?"
    EXPECT_EQ(press(VorneCtrl::kClear), UiText(155).toStdString());
    EXPECT_EQ(press(VorneCtrl::kDownload), UiText(153).toStdString());
    EXPECT_TRUE(station->StationLogRecords().empty());
    window.close();
  }
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_EQ(prompt.messages.size(), 1);  // the confirmation of the clear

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
  BusyCounter() = 0;
  TempDir home;
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
  RegisterCoreModels();
  SimProcess sim({"--family", "16", "--sn", "STN000000016"});
  ASSERT_TRUE(sim.Running());
  auto links = std::make_shared<Links>();
  const auto port = home.path() / "ttySIM0";
  std::filesystem::create_symlink(sim.Link(), port);
  links->ports.push_back(port.string());
  SettingsStore portCache(home.path() / "settings");
  ProductOperations models;
  ProductLogDevices logDevices(models);
  FakePrompt prompt;
  std::vector<StationView*> views;
  SetDeviceViewFactory([&](ViewSlot, QWidget* parent) -> DeviceView* {
    views.push_back(new StationView(parent));
    return views.back();
  });
  {
    CVorneDlg window(nullptr, &prompt);
    SetDeviceViewFactory({});
    window.SetModelOperations(&models);
    window.SetDatalogDeviceProvider(&logDevices);
    window.SetDeviceLinkFactory(links);
    window.Search().SetSetupProvider([&] {
      SearchWorkerSetup setup;
      setup.portCache = &portCache;
      return setup;
    });
    auto* tree = window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
    auto* status = window.findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus));
    const auto button = [&](int id) { return window.findChild<QPushButton*>(QString::number(id)); };
    button(VorneCtrl::kSearch)->click();
    ASSERT_TRUE(WaitFor([&] {
      return window.Search().Accounting().AllReported() && window.Search().RunningWorkers() == 0;
    }, 60000));
    ASSERT_EQ(window.RootItem()->childCount(), 1);
    tree->setCurrentItem(window.RootItem()->child(0));
    WaitFor([&] { return window.Workers().Running() == 0; }, 60000);
    auto* station = dynamic_cast<CalStation*>(window.Search().Devices().Records().at(0).model);
    ASSERT_NE(station, nullptr);
    int refreshedBefore = 0;
    for (const StationView* view : views) refreshedBefore += view->pagesRefreshed;
    const std::size_t requestsBefore = sim.JournalLines("request").size();

    button(VorneCtrl::kRead)->setEnabled(true);
    button(VorneCtrl::kRead)->click();
    ASSERT_TRUE(WaitFor([&] { return window.Workers().Running() == 0 && button(VorneCtrl::kSearch)->isEnabled(); },
                        20000))
        << window.Workers().Running() << " " << status->text().toStdString();
    EXPECT_EQ(status->text().toStdString(), "Get configurations completed.");
    EXPECT_TRUE(station->IsInfoRead());
    int refreshed = 0;
    for (const StationView* view : views) refreshed += view->pagesRefreshed;
    EXPECT_EQ(refreshed, refreshedBefore + 1);
    EXPECT_GT(sim.JournalLines("request").size(), requestsBefore);
    EXPECT_TRUE(button(VorneCtrl::kRead)->isEnabled());
    window.close();
  }
  EXPECT_EQ(BusyCounter().load(), 0);
}

// A family-7 station with a docked single-gas detector: Search lists the detector under the
// station, and its Read goes through the station's relay.
TEST(StationWindowSim, DockedDetectorIsListedAndReadThroughTheRelay) {
  App();
  BusyCounter() = 0;
  TempDir home;
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
  RegisterCoreModels();
  SimProcess sim({"--family", "7", "--sn", "STN000000007", "--docked", "1"});
  ASSERT_TRUE(sim.Running());
  auto links = std::make_shared<Links>();
  const auto port = home.path() / "ttySIM0";
  std::filesystem::create_symlink(sim.Link(), port);
  links->ports.push_back(port.string());
  SettingsStore portCache(home.path() / "settings");

  ProductOperations models;
  ProductLogDevices logDevices(models);
  FakePrompt prompt;
  SetDeviceViewFactory([&](ViewSlot, QWidget* parent) -> DeviceView* { return new StationView(parent); });
  {
    CVorneDlg window(nullptr, &prompt);
    SetDeviceViewFactory({});
    window.SetModelOperations(&models);
    window.SetDatalogDeviceProvider(&logDevices);
    window.SetDeviceLinkFactory(links);
    window.Search().SetSetupProvider([&] {
      SearchWorkerSetup setup;
      setup.portCache = &portCache;
      return setup;
    });
    auto* tree = window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
    auto* status = window.findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus));
    const auto button = [&](int id) { return window.findChild<QPushButton*>(QString::number(id)); };
    button(VorneCtrl::kSearch)->click();
    ASSERT_TRUE(WaitFor([&] {
      return window.Search().Accounting().AllReported() && window.Search().RunningWorkers() == 0;
    }, 60000));
    ASSERT_EQ(window.RootItem()->childCount(), 1);
    QTreeWidgetItem* stationItem = window.RootItem()->child(0);
    ASSERT_EQ(stationItem->childCount(), 1);
    QTreeWidgetItem* docked = stationItem->child(0);
    EXPECT_NE(docked->text(0).toStdString().find("DOCKED000001"), std::string::npos) << docked->text(0).toStdString();
    tree->setCurrentItem(docked);
    WaitFor([&] { return window.Workers().Running() == 0; }, 60000);

    button(VorneCtrl::kRead)->setEnabled(true);
    button(VorneCtrl::kRead)->click();
    WaitFor([&] { return window.Workers().Running() == 0; }, 60000);
    EXPECT_EQ(status->text().toStdString(), "Get configurations completed.");
    window.close();
  }
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_FALSE(sim.JournalLines("request FFF501 0000").empty());  // the relay switched to position 0
}

}  // namespace
