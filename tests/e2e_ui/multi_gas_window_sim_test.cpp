// The main window end to end against dorod-instrument-sim as a multi-gas detector (family 11)
// on a listed serial port: Download Log brings its event records and a datalog of forty
// sessions whole and in order, switches the encrypted transfer off again and computes STEL and
// TWA over the sessions; Clear Log empties the simulator's datalog.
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
#include "model/multi_gas/multi_gas.h"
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

constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kSerial[] = "MGSIM0000011";
constexpr std::uint32_t kInstrumentUserName = 0x10016500;


// A view that only keeps its model object and the datalog page state.
class PlainView : public DeviceView {
 public:
  using DeviceView::DeviceView;
  void AttachProduct(Product*, Product* device) override { product_ = device; }
  Product* GetProduct() const override { return product_; }
  void SetDatalogOption(int state) override { state_ = state; }
  int GetDatalogOption() const override { return state_; }

 private:
  Product* product_ = nullptr;
  int state_ = 0;
};

// Sets TZ for the test and puts the old value back.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  return done();
}

// The main window searched against one simulated multi-gas detector, the detector selected.
class MultiGasWindowRig {
 public:
  explicit MultiGasWindowRig(std::vector<std::string> simArgs) : zone_("UTC"), sim_(WithIdentity(std::move(simArgs))) {
    BusyCounter() = 0;
    setenv("XDG_CONFIG_HOME", (home_.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home_.path() / "state").c_str(), 1);
    AppRegistry registry(AppRegistry::DefaultPath());
    EXPECT_TRUE(registry.Set(std::string(InstrumentCodes::kGroup), std::string(InstrumentCodes::kAccessCodeKey),
                             kAccessCode));
    RegisterCoreModels();
  }

  SimProcess& Sim() { return sim_; }
  FakePrompt& Prompt() { return prompt_; }
  CVorneDlg& Window() { return *window_; }

  // Opens the window, searches and selects the one detector; its model object.
  MultiGas* OpenAndSelect() {
    if (!sim_.Running()) return nullptr;
    const auto port = home_.path() / "ttySIM0";
    std::filesystem::create_symlink(sim_.Link(), port);
    links_->ports.push_back(port.string());
    SetDeviceViewFactory([](ViewSlot, QWidget* parent) -> DeviceView* { return new PlainView(parent); });
    window_.emplace(nullptr, &prompt_);
    SetDeviceViewFactory({});
    CVorneDlg& window = *window_;
    window.SetModelOperations(&models_);
    window.SetDatalogDeviceProvider(&logDevices_);
    logDevices_.SetDownloadProgress([&window](std::uint32_t total, std::uint32_t done) {
      window.StartDownloadTimer(total, done);
    });
    window.SetDeviceLinkFactory(links_);
    window.Search().SetSetupProvider([this] {
      SearchWorkerSetup setup;
      setup.portCache = &portCache_;
      return setup;
    });
    Button(VorneCtrl::kSearch)->click();
    if (!WaitFor([&] { return window.Search().Accounting().AllReported() && window.Search().RunningWorkers() == 0; },
                 60000) ||
        window.RootItem()->childCount() != 1) {
      return nullptr;
    }
    window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree))->setCurrentItem(window.RootItem()->child(0));
    WaitFor([&] { return window.Workers().Running() == 0; }, 60000);
    return dynamic_cast<MultiGas*>(window.Search().Devices().Records().at(0).model);
  }

  QPushButton* Button(int id) { return window_->findChild<QPushButton*>(QString::number(id)); }
  std::string StatusText() {
    return window_->findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus))->text().toStdString();
  }
  // Clicks the button and waits for every worker to end; the status text then.
  std::string Press(int id) {
    Button(id)->setEnabled(true);
    Button(id)->click();
    WaitFor([&] { return window_->Workers().Running() == 0; }, 120000);
    return StatusText();
  }
  void CloseWindow() {
    window_->close();
    window_.reset();
  }

 private:
  static std::vector<std::string> WithIdentity(std::vector<std::string> args) {
    args.insert(args.begin(), {"--family", "11", "--sn", kSerial, "--access-code", kAccessCode});
    return args;
  }

  ZoneGuard zone_;  // the decoder reads the instrument's times as local time
  TempDir home_;
  SimProcess sim_;
  std::shared_ptr<Links> links_ = std::make_shared<Links>();
  SettingsStore portCache_{home_.path() / "settings"};
  ProductOperations models_;
  ProductLogDevices logDevices_{models_};
  FakePrompt prompt_;
  std::optional<CVorneDlg> window_;
};

bool HasInstrumentUserName() { return MultiGas().GetHandlerMap().contains(kInstrumentUserName); }

TEST(MultiGasWindowSim, DownloadLogWholeAndInOrderThenClearLog) {
  // The search identifies a multi-gas detector by, among others, its instrument user name.
  if (!HasInstrumentUserName()) GTEST_SKIP() << "the multi-gas search needs the instrument user name command";
  App();
  // 40 sessions: the download decodes the newest 30 and the parse worker the rest; blocks of
  // three packets each.
  MultiGasWindowRig rig({"--datalog-records", "6000", "--datalog-sessions", "40", "--log-packet", "400", "--events", "5"});
  ASSERT_TRUE(rig.Sim().Running());
  const auto expected = ParseJournalSessions(rig.Sim().JournalLines("datalog-session"));
  ASSERT_EQ(expected.size(), 40u);
  MultiGas* gas = rig.OpenAndSelect();
  ASSERT_NE(gas, nullptr);

  EXPECT_EQ(rig.Press(VorneCtrl::kDownload), "Data download completed.");
  EXPECT_EQ(gas->GetReceivedRecords().size(), 5u);
  EXPECT_TRUE(gas->IsLogDownloaded());
  EXPECT_EQ(CompareSessions(gas->GetDatalogSessions(), expected), "");
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_TRUE(rig.Button(VorneCtrl::kDownload)->isEnabled());
  // The end of the download switched the transfer back to plain and set the worker going.
  EXPECT_EQ(gas->GetCommandResult(), 0);
  EXPECT_EQ(gas->WaitSessionComputed(39), StelTwaWorker::kComputed);
  ASSERT_FALSE(gas->GetDatalogSessions().back().samples.Empty());
  EXPECT_TRUE(gas->GetDatalogSessions().back().samples.HasExposure());

  FakePrompt& prompt = rig.Prompt();
  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(135));  // "Do you want to clear device log data?"
  EXPECT_EQ(rig.Press(VorneCtrl::kClear), UiText(155).toStdString());
  EXPECT_EQ(gas->GetDatalogClearResult(), 1);
  prompt.messages.clear();
  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(589));
  rig.Press(VorneCtrl::kDownload);
  EXPECT_TRUE(gas->GetDatalogSessions().empty());
  EXPECT_TRUE(prompt.messages.contains(UiText(589))) << prompt.messages.join("|").toStdString();
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

// The detector stops answering in the middle of its datalog: Stop ends the worker's wait at
// once through the link's exit event, and the link still serves the clean-up afterwards.
TEST(MultiGasWindowSim, StopEndsADownloadWaitingOnASilentInstrumentWithinASecond) {
  if (!HasInstrumentUserName()) GTEST_SKIP() << "the multi-gas search needs the instrument user name command";
  App();
  MultiGasWindowRig rig({"--datalog-records", "6000", "--datalog-sessions", "40", "--log-packet", "256", "--pace", "38400"});
  ASSERT_TRUE(rig.Sim().Running());
  MultiGas* gas = rig.OpenAndSelect();
  ASSERT_NE(gas, nullptr);
  CVorneDlg& window = rig.Window();

  const std::size_t before = rig.Sim().JournalLines("request").size();
  rig.Button(VorneCtrl::kDownload)->click();
  // Well into the datalog blocks.
  ASSERT_TRUE(WaitFor([&] { return rig.Sim().JournalLines("request").size() >= before + 20; }, 60000));
  rig.Sim().ToggleWithhold();
  ASSERT_TRUE(WaitFor([&] { return !rig.Sim().JournalLines("withheld").empty(); }, 10000));
  QCoreApplication::processEvents();
  ASSERT_EQ(window.Workers().Running(), 1u) << "the download ended before Stop";

  // Pause, then Stop: the two buttons a download shows.
  QElapsedTimer clock;
  clock.start();
  for (const int id : {VorneCtrl::kDownload, VorneCtrl::kClear}) {
    rig.Button(id)->setEnabled(true);
    rig.Button(id)->click();
  }
  ASSERT_TRUE(WaitFor([&] { return window.Workers().Running() == 0; }, 30000));
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_EQ(BusyCounter().load(), 0);
  rig.Sim().ToggleWithhold();  // answers again
  // The link serves the next operation: the exit event that ended the wait was reset.
  EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

}  // namespace
