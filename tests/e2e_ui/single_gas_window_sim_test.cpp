// The main window end to end against dorod-instrument-sim as a family-17 single-gas detector
// on a listed serial port: Search lists it, Read fills its model with its alarm events, Write
// changes the instrument, Clear Log empties its event log, and a second Search is clean.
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
#include "model/single_gas/single_gas.h"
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

// Presses the window's buttons one after another, waits for the workers behind each press and
// takes the outcome from the status label. A small test view stands in for the real one and edits
// the model when a write asks for it. Once the window is gone, a second SingleGas on a link of its
// own reads the same simulator, so the final checks rest on what the instrument holds and not on
// the window's model.
constexpr char kAccessCode[] = "QWERTYUI";


// The single-gas view's part in a write: one edited alarm level.
class EditingView : public DeviceView {
 public:
  using DeviceView::DeviceView;
  // Keeps the second argument, the device, and ignores the first; ApplyToProduct then edits that
  // model.
  void AttachProduct(Product*, Product* device) override { product_ = device; }
  Product* GetProduct() const override { return product_; }
  void RefreshFromProduct() override {}
  // Runs as part of the write, so the level is changed in the model just before it is sent.
  // Without a single-gas model it returns false and changes nothing.
  bool ApplyToProduct(std::string&) override {
    auto* gas = dynamic_cast<SingleGas*>(product_);
    if (gas == nullptr) return false;
    gas->SetHighAlarm(41000, false);
    return true;
  }

 private:
  // Borrowed, not owned.
  Product* product_ = nullptr;
};

TEST(SingleGasWindowSim, SearchReadWriteClearLogAndSearchAgain) {
  App();
  BusyCounter() = 0;
  TempDir home;
  // The XDG directories are redirected before the default registry path is asked for and before a
  // window exists, which keeps the run away from the user's own settings.
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
  AppRegistry registry(AppRegistry::DefaultPath());
  // The window gets no access code from the test directly; this entry has to equal the code the
  // simulator was started with.
  ASSERT_TRUE(registry.Set(std::string(InstrumentCodes::kGroup), std::string(InstrumentCodes::kAccessCodeKey),
                           kAccessCode));
  RegisterCoreModels();
  SimProcess sim({"--product-id", "0x00140003", "--sn", "SGSIM0000017", "--access-code", kAccessCode,
                  "--events", "4"});
  ASSERT_TRUE(sim.Running());
  auto links = std::make_shared<Links>();
  const auto port = home.path() / "ttySIM0";
  // The link gives the simulator's port a name of its own in the temporary directory, and that
  // name is what the search finds listed.
  std::filesystem::create_symlink(sim.Link(), port);
  links->ports.push_back(port.string());
  SettingsStore portCache(home.path() / "settings");

  ProductOperations models;
  ProductLogDevices logDevices(models);
  FakePrompt prompt;
  // The factory is global and is needed only while the window is constructed; it is cleared right
  // afterwards so that no later window gets this view.
  SetDeviceViewFactory([](ViewSlot, QWidget* parent) -> DeviceView* { return new EditingView(parent); });
  {
    CVorneDlg window(nullptr, &prompt);
    SetDeviceViewFactory({});
    window.SetModelOperations(&models);
    window.SetDatalogDeviceProvider(&logDevices);
    window.SetDeviceLinkFactory(links);
    window.Search().SetSetupProvider([&] {
      SearchWorkerSetup setup;
      // Only the address is passed on, so portCache is declared outside the window's scope and
      // outlives it.
      setup.portCache = &portCache;
      return setup;
    });
    auto* tree = window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
    auto* status = window.findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus));
    const auto button = [&](int id) { return window.findChild<QPushButton*>(QString::number(id)); };
    // A search is over when all ports have reported, no worker is left and the window has released
    // its hold; a press before that could meet a busy window.
    const auto search = [&] {
      button(VorneCtrl::kSearch)->click();
      return WaitFor([&] {
        return window.Search().Accounting().AllReported() && window.Search().RunningWorkers() == 0 && !window.OperationHeld();
      });
    };
    const auto press = [&](int id) {
      // Qt ignores click() on a disabled button, so the button is enabled first.
      button(id)->setEnabled(true);
      button(id)->click();
      // A time-out is not reported here; it shows as an unexpected status text in the caller's
      // comparison.
      WaitFor([&] { return window.Workers().Running() == 0; });
      return status->text().toStdString();
    };

    ASSERT_TRUE(search());
    ASSERT_EQ(window.RootItem()->childCount(), 1);
    QTreeWidgetItem* item = window.RootItem()->child(0);
    EXPECT_NE(item->text(0).toStdString().find("SGSIM0000017"), std::string::npos) << item->text(0).toStdString();
    tree->setCurrentItem(item);
    // Selecting an item may start a worker of its own, which has to end before Read is pressed.
    WaitFor([&] { return window.Workers().Running() == 0; });

    EXPECT_EQ(press(VorneCtrl::kRead), "Get configurations completed.");
    // An empty record list gives null and fails the assertion below instead of indexing past the
    // end. The pointer is not used again once the second search begins.
    auto* gas = window.Search().Devices().Records().empty()
                    ? nullptr
                    : dynamic_cast<SingleGas*>(window.Search().Devices().Records()[0].model);
    ASSERT_NE(gas, nullptr);
    EXPECT_TRUE(gas->IsInfoRead());
    EXPECT_EQ(gas->GetAlarmEventCount(), 4);

    EXPECT_EQ(press(VorneCtrl::kWrite), "Configuration was written successfully.");
    // Queued before the press, because the question is asked while Clear Log is being handled.
    prompt.ExpectMessage(Prompt::Answer::kOk, UiText(135));  // "Do you want to clear device log data?"
    EXPECT_EQ(press(VorneCtrl::kClear), UiText(155).toStdString());
    EXPECT_EQ(gas->GetClearResult(2), 1);

    ASSERT_TRUE(search());
    EXPECT_EQ(window.RootItem()->childCount(), 1);
    window.close();
  }
  // Checked after the window's scope has ended: each busy mark set during the run must have been
  // taken back.
  EXPECT_EQ(BusyCounter().load(), 0);

  // What the write left in the instrument, and its emptied event log.
  CommonCom com(std::make_shared<SimLinkFactory>(sim.Link()));
  ASSERT_EQ(com.EnumerateDevices(), 1);
  SingleGas fresh;
  fresh.SetDeviceManager(&com);
  fresh.SetDeviceIndex(0);
  fresh.BindDeviceEntry();
  fresh.SetBaudRate(9600);
  // Set by hand to the simulator's product id, as this model does not come from a search.
  fresh.SetInstrumentId(0x00140003);
  ASSERT_TRUE(fresh.OpenPort());
  ASSERT_TRUE(fresh.ReadSummary());
  // 41000 is the level EditingView put into the window's model, so it can only be here if the
  // write reached the instrument.
  EXPECT_EQ(fresh.GetHighAlarm(), 41000u);
  EXPECT_EQ(fresh.GetAlarmEventCount(), 0);
  fresh.ClosePort();
  fresh.ResetState();
}

}  // namespace
