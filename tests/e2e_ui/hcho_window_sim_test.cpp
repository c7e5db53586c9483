// The main window end to end against dorod-instrument-sim as a formaldehyde detector (family 9)
// on a listed serial port: Search lists it, Read and Write reach it, Download Log brings its
// sampling records and its datalog, and Clear Log empties the simulator's log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <optional>

#include "communication/serialex.h"
#include "e2e/sim_process.h"
#include "e2e_ui/window_sim_support.h"
#include "support/datalog_journal.h"
#include "model/hcho/hcho_gas.h"
#include "utils/kivrel/instrument_codes.h"
#include "model/product/model_factory.h"
#include "platform/app_registry.h"
#include "support/temp_dir.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "views/device_view.h"
#include "vornedlg/device_search.h"
#include "support/fake_prompt.h"
#include "vornedlg/product_log_devices.h"
#include "vornedlg/product_operations.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

// The test drives a real CVorneDlg by clicking its buttons, while the simulator's serial link is
// listed to it as an ordinary port. EditingView supplies two fixed settings for the write, and the
// simulator's journal supplies the sessions the download must match. After the window is gone, a
// fresh HchoGas opens its own link and reads the settings and log counts back, so the last checks
// rest on the instrument's state and not on the window's model.
constexpr char kAccessCode[] = "QWERTYUI";


// The formaldehyde view's part in a write: a new LCD contrast and datalog interval.
class EditingView : public DeviceView {
 public:
  using DeviceView::DeviceView;
  void AttachProduct(Product*, Product* device) override { product_ = device; }
  Product* GetProduct() const override { return product_; }
  // A null product or one of another family fails the cast, and the result is then false with
  // nothing set. The values 25 and 15 are the ones the fresh model must read back at the end of
  // the test.
  bool ApplyToProduct(std::string&) override {
    auto* gas = dynamic_cast<HchoGas*>(product_);
    if (gas == nullptr) return false;
    gas->SetLcdContrast(25);
    gas->SetDatalogInterval(15);
    return true;
  }
  void SetDatalogOption(int state) override { state_ = state; }
  int GetDatalogOption() const override { return state_; }

 private:
  Product* product_ = nullptr;
  int state_ = 0;
};

TEST(HchoWindowSim, SearchReadWriteDownloadAndClearLog) {
  App();
  // The counter is shared by the whole process; it starts from zero here because the checks below
  // compare it with exactly zero.
  BusyCounter() = 0;
  TempDir home;
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
  AppRegistry registry(AppRegistry::DefaultPath());
  ASSERT_TRUE(registry.Set(std::string(InstrumentCodes::kGroup), std::string(InstrumentCodes::kAccessCodeKey),
                           kAccessCode));
  RegisterCoreModels();
  const ZoneGuard zone("UTC");  // the decoder reads the instrument's times as local time
  // 40 sessions: the download decodes the newest 30 and the parse worker the rest; records of
  // three packets each.
  SimProcess sim({"--family", "9", "--sn", "HCSIM0000009", "--access-code", kAccessCode, "--datalog-records",
                  "6000", "--datalog-sessions", "40", "--log-packet", "400"});
  ASSERT_TRUE(sim.Running());
  // The expected sessions are taken from the journal before the window exists, so they do not
  // depend on anything the program decodes.
  const auto expected = ParseJournalSessions(sim.JournalLines("datalog-session"));
  ASSERT_EQ(expected.size(), 40u);
  auto links = std::make_shared<Links>();
  const auto port = home.path() / "ttySIM0";
  std::filesystem::create_symlink(sim.Link(), port);
  links->ports.push_back(port.string());
  SettingsStore portCache(home.path() / "settings");

  ProductOperations models;
  ProductLogDevices logDevices(models);
  bool intraMode = true;
  // The lambda holds intraMode by reference, so changing the variable later changes the answer
  // without installing a new reader.
  logDevices.SetSysParaFlagReader([&intraMode](std::string_view name) { return intraMode && name == "GX670IntraMode"; });
  FakePrompt prompt;
  // The factory has to be in place before the window is built and is emptied right after, so that
  // a later window in this process does not get an EditingView.
  SetDeviceViewFactory([](ViewSlot, QWidget* parent) -> DeviceView* { return new EditingView(parent); });
  {
    // The inner block destroys the window before the models, log devices, prompt and port cache
    // declared above, which it uses through pointers.
    CVorneDlg window(nullptr, &prompt);
    SetDeviceViewFactory({});
    window.SetModelOperations(&models);
    window.SetDatalogDeviceProvider(&logDevices);
    // The callback refers to the window, so logDevices must not report progress once this block
    // has ended.
    logDevices.SetDownloadProgress([&window](std::uint32_t total, std::uint32_t done) {
      window.StartDownloadTimer(total, done);
    });
    window.SetDeviceLinkFactory(links);
    window.Search().SetSetupProvider([&] {
      SearchWorkerSetup setup;
      setup.portCache = &portCache;
      return setup;
    });
    auto* tree = window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
    auto* status = window.findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus));
    const auto button = [&](int id) { return window.findChild<QPushButton*>(QString::number(id)); };
    const auto press = [&](int id) {
      // A click on a disabled button does nothing, so the button is enabled first whatever state
      // the window left it in.
      button(id)->setEnabled(true);
      button(id)->click();
      WaitFor([&] { return window.Workers().Running() == 0; });
      return status->text().toStdString();
    };

    button(VorneCtrl::kSearch)->click();
    // The search counts as over only when all three hold: every port accounted for, no worker
    // running and the operation released.
    ASSERT_TRUE(WaitFor([&] {
      return window.Search().Accounting().AllReported() && window.Search().RunningWorkers() == 0 && !window.OperationHeld();
    }));
    ASSERT_EQ(window.RootItem()->childCount(), 1);
    QTreeWidgetItem* item = window.RootItem()->child(0);
    EXPECT_NE(item->text(0).toStdString().find("HCSIM0000009"), std::string::npos) << item->text(0).toStdString();
    tree->setCurrentItem(item);
    // Work started by the selection has to finish before Read is pressed.
    WaitFor([&] { return window.Workers().Running() == 0; });

    EXPECT_EQ(press(VorneCtrl::kRead), "Get configurations completed.");
    auto* gas = dynamic_cast<HchoGas*>(window.Search().Devices().Records().at(0).model);
    ASSERT_NE(gas, nullptr);
    EXPECT_TRUE(gas->IsInfoRead());
    EXPECT_EQ(press(VorneCtrl::kWrite), "Configuration was written successfully.");

    press(VorneCtrl::kDownload);
    EXPECT_EQ(gas->GetSamplingRecords().size(), 2u);
    EXPECT_TRUE(gas->IsLogDownloaded());
    EXPECT_EQ(CompareSessions(gas->GetDatalogSessions(), expected), "");
    EXPECT_EQ(BusyCounter().load(), 0);
    EXPECT_TRUE(button(VorneCtrl::kDownload)->isEnabled());

    // Without the setting the download stops after the sampling records.
    const auto datalogRequests = [&] { return sim.JournalLines("request FFF301 01").size(); };
    // The journal keeps the first download's requests too, so the second is judged by an unchanged
    // count, not by zero.
    const std::size_t before = datalogRequests();
    intraMode = false;
    press(VorneCtrl::kDownload);
    EXPECT_EQ(datalogRequests(), before);
    EXPECT_EQ(gas->GetSamplingRecords().size(), 2u);

    // The answer is queued before the press because the question comes up while the click is being
    // handled.
    prompt.ExpectMessage(Prompt::Answer::kOk, UiText(135));  // "Do you want to clear device log data?"
    EXPECT_EQ(press(VorneCtrl::kClear), UiText(155).toStdString());
    EXPECT_EQ(gas->GetClearResult(1), 1);
    window.close();
  }
  EXPECT_EQ(BusyCounter().load(), 0);

  // What the write left in the instrument, and its emptied log.
  CommonCom com(std::make_shared<SimLinkFactory>(sim.Link()));
  ASSERT_EQ(com.EnumerateDevices(), 1);
  HchoGas fresh;
  // Manager, index, rate and access code are all set before the port is opened; index 0 is the
  // single device enumerated above.
  fresh.SetDeviceManager(&com);
  fresh.SetDeviceIndex(0);
  fresh.BindDeviceEntry();
  fresh.SetBaudRate(115200);
  fresh.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
  ASSERT_TRUE(fresh.OpenPort());
  ASSERT_TRUE(fresh.ReadProductInfo());
  EXPECT_EQ(fresh.GetLcdContrast(), 25);
  EXPECT_EQ(fresh.GetDatalogInterval(), 15);
  fresh.SetLogType(0x09);
  ASSERT_TRUE(fresh.ReadLogRecordCount(nullptr));
  // The simulator started with 6000 records in 40 sessions, so zero in both counts shows that
  // Clear reached the instrument.
  EXPECT_EQ(fresh.GetLogSampleCount(), 0u);
  EXPECT_EQ(fresh.GetLogRecordCount(), 0u);
  fresh.ClosePort();
}

}  // namespace
