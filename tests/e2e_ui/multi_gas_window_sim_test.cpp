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
#include "model/product/instrument_codes.h"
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

TEST(MultiGasWindowSim, DownloadLogWholeAndInOrderThenClearLog) {
  // The search identifies a multi-gas detector by, among others, its instrument user name.
  if (!MultiGas().GetHandlerMap().contains(kInstrumentUserName)) {
    GTEST_SKIP() << "the multi-gas search needs the instrument user name command";
  }
  App();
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
  // 40 sessions: the download decodes the newest 30 and the parse worker the rest; blocks of
  // three packets each.
  SimProcess sim({"--family", "11", "--sn", kSerial, "--access-code", kAccessCode, "--datalog-records", "6000",
                  "--datalog-sessions", "40", "--log-packet", "400", "--events", "5"});
  ASSERT_TRUE(sim.Running());
  const auto expected = ParseJournalSessions(sim.JournalLines("datalog-session"));
  ASSERT_EQ(expected.size(), 40u);
  auto links = std::make_shared<Links>();
  const auto port = home.path() / "ttySIM0";
  std::filesystem::create_symlink(sim.Link(), port);
  links->ports.push_back(port.string());
  SettingsStore portCache(home.path() / "settings");

  ProductOperations models;
  ProductLogDevices logDevices(models);
  FakePrompt prompt;
  SetDeviceViewFactory([](ViewSlot, QWidget* parent) -> DeviceView* { return new PlainView(parent); });
  {
    CVorneDlg window(nullptr, &prompt);
    SetDeviceViewFactory({});
    window.SetModelOperations(&models);
    window.SetDatalogDeviceProvider(&logDevices);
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
      button(id)->setEnabled(true);
      button(id)->click();
      WaitFor([&] { return window.Workers().Running() == 0; }, 120000);
      return status->text().toStdString();
    };

    button(VorneCtrl::kSearch)->click();
    ASSERT_TRUE(WaitFor([&] {
      return window.Search().Accounting().AllReported() && window.Search().RunningWorkers() == 0;
    }, 60000));
    ASSERT_EQ(window.RootItem()->childCount(), 1);
    QTreeWidgetItem* item = window.RootItem()->child(0);
    tree->setCurrentItem(item);
    WaitFor([&] { return window.Workers().Running() == 0; }, 60000);
    auto* gas = dynamic_cast<MultiGas*>(window.Search().Devices().Records().at(0).model);
    ASSERT_NE(gas, nullptr);

    EXPECT_EQ(press(VorneCtrl::kDownload), "Data download completed.");
    EXPECT_EQ(gas->GetReceivedRecords().size(), 5u);
    EXPECT_TRUE(gas->IsLogDownloaded());
    EXPECT_EQ(CompareSessions(gas->GetDatalogSessions(), expected), "");
    EXPECT_EQ(BusyCounter().load(), 0);
    EXPECT_TRUE(button(VorneCtrl::kDownload)->isEnabled());
    // The end of the download switched the transfer back to plain and set the worker going.
    EXPECT_EQ(gas->GetCommandResult(), 0);
    EXPECT_EQ(gas->WaitSessionComputed(39), StelTwaWorker::kComputed);
    ASSERT_FALSE(gas->GetDatalogSessions().back().samples.Empty());
    EXPECT_TRUE(gas->GetDatalogSessions().back().samples.HasExposure());

    prompt.ExpectMessage(Prompt::Answer::kOk, UiText(135));  // "Do you want to clear device log data?"
    EXPECT_EQ(press(VorneCtrl::kClear), UiText(155).toStdString());
    EXPECT_EQ(gas->GetDatalogClearResult(), 1);
    prompt.messages.clear();
    prompt.ExpectMessage(Prompt::Answer::kOk, UiText(589));
    press(VorneCtrl::kDownload);
    EXPECT_TRUE(gas->GetDatalogSessions().empty());
    EXPECT_TRUE(prompt.messages.contains(UiText(589))) << prompt.messages.join("|").toStdString();
    window.close();
  }
  EXPECT_EQ(BusyCounter().load(), 0);
}

}  // namespace
