// The main window end to end against dorod-instrument-sim as a wireless gateway (family 24) on a
// listed serial port: Search lists it; selecting it checks its link, hands the gateway to the
// firmware upgrade and then searches again; a gateway in its boot loader opens the upgrade too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <thread>

#include "e2e/sim_process.h"
#include "e2e_ui/window_sim_support.h"
#include "model/gateway/nexbo.h"
#include "utils/kivrel/instrument_codes.h"
#include "model/product/model_factory.h"
#include "platform/app_registry.h"
#include "support/temp_dir.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "vornedlg/device_search.h"
#include "support/fake_prompt.h"
#include "vornedlg/firmware_upgrade_launcher.h"
#include "vornedlg/product_operations.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

// The simulator is started with this code and the registry stores the same one, so both sides of
// the link agree on it.
constexpr char kAccessCode[] = "QWERTYUI";

// Records what the upgrade dialog would be given, and on which thread.
class RecordingLauncher : public FirmwareUpgradeLauncher {
 public:
  // Stores the request and returns at once without showing a dialog, so the window carries on with
  // whatever follows the upgrade.
  void RunModal(const FirmwareUpgradeRequest& request) override {
    requests.push_back(request);
    threads.push_back(std::this_thread::get_id());
  }
  // Answers 24 for any product id, the same family the simulator is started with.
  int GetProductFamily(std::uint32_t) override { return 24; }

  std::vector<FirmwareUpgradeRequest> requests;
  std::vector<std::thread::id> threads;
};

// A window searching one simulated gateway; the test body runs with it.
void WithGatewayWindow(const std::vector<std::string>& simOptions,
                       const std::function<void(CVorneDlg&, SimProcess&, RecordingLauncher&)>& body) {
  App();
  // The counter is shared by the whole process, so a count left by an earlier test would spoil the
  // check for 0 at the end of a run.
  BusyCounter() = 0;
  TempDir home;
  // The three directories are redirected before the registry's default path is asked for below,
  // and the third argument, 1, replaces values already set, such as those of the previous test's
  // removed directory.
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
  AppRegistry registry(AppRegistry::DefaultPath());
  ASSERT_TRUE(registry.Set(std::string(InstrumentCodes::kGroup), std::string(InstrumentCodes::kAccessCodeKey),
                           kAccessCode));
  RegisterCoreModels();
  std::vector<std::string> options = {"--family", "24", "--sn", "GWSIM0000024", "--access-code", kAccessCode};
  // The caller's options go after the defaults, so "--bootloader" adds to the family, serial
  // number and access code.
  options.insert(options.end(), simOptions.begin(), simOptions.end());
  SimProcess sim(options);
  ASSERT_TRUE(sim.Running());
  auto links = std::make_shared<Links>();
  const auto port = home.path() / "ttySIM0";
  // The simulator's link gets a port name inside the temporary directory, and that name is the
  // only port put in the list.
  std::filesystem::create_symlink(sim.Link(), port);
  links->ports.push_back(port.string());
  SettingsStore portCache(home.path() / "settings");
  ProductOperations models;
  RecordingLauncher launcher;
  FakePrompt prompt;
  // The window is declared after the port cache, models, launcher and prompt it holds pointers to,
  // so it is destroyed before them.
  CVorneDlg window(nullptr, &prompt);
  window.SetModelOperations(&models);
  window.SetFirmwareUpgradeLauncher(&launcher);
  window.SetDeviceLinkFactory(links);
  window.Search().SetSetupProvider([&] {
    SearchWorkerSetup setup;
    setup.portCache = &portCache;
    return setup;
  });
  body(window, sim, launcher);
  // Workers may still be using the locals above when the body returns, so they get time to finish
  // first. A failed ASSERT in the body leaves only the lambda, so this wait still runs.
  WaitFor([&] { return window.Workers().Running() == 0 && window.Search().RunningWorkers() == 0 && !window.OperationHeld(); });
}

// True only once every worker has reported and stopped, no operation is held and the tree shows
// exactly one instrument.
bool Searched(CVorneDlg& window) {
  return window.Search().Accounting().AllReported() && window.Search().RunningWorkers() == 0 && !window.OperationHeld() &&
         window.RootItem()->childCount() == 1;
}

void Search(CVorneDlg& window) {
  window.findChild<QPushButton*>(QString::number(VorneCtrl::kSearch))->click();
  ASSERT_TRUE(WaitFor([&] { return Searched(window); }));
}

TEST(GatewayWindowSim, SelectionChecksTheLinkOpensTheUpgradeAndSearchesAgain) {
  WithGatewayWindow({}, [](CVorneDlg& window, SimProcess& sim, RecordingLauncher& launcher) {
    Search(window);
    QTreeWidgetItem* item = window.RootItem()->child(0);
    EXPECT_EQ(item->text(0).toStdString(), "SIMULATED INSTRUMENT - GWSIM0000024");
    const auto* found = dynamic_cast<Nexbo*>(window.Search().Devices().Records().at(0).model);
    ASSERT_NE(found, nullptr);
    // Counted before the selection, so that any increase afterwards comes from the link check and
    // not from the first search.
    const std::size_t busyRequests = sim.JournalLines("request 0000").size();
    window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree))->setCurrentItem(item);
    ASSERT_TRUE(WaitFor([&] { return !launcher.requests.empty(); }));
    ASSERT_EQ(launcher.requests.size(), 1u);
    // Only the upper half of the id is compared: 0x20005, for example, would pass as 0x20000. The
    // boot loader test expects exactly 0x20000.
    EXPECT_EQ(launcher.requests[0].productId & 0xFFFF0000u, 0x20000u);
    // Compared by address: the upgrade must receive the very object the search created.
    EXPECT_EQ(launcher.requests[0].products[7], found);
    // The link check asked the gateway once more before the upgrade.
    EXPECT_GT(sim.JournalLines("request 0000").size(), busyRequests);
    // The first search already satisfies Searched, so a second 0015 request is also required to
    // show that the gateway was searched again.
    ASSERT_TRUE(WaitFor([&] { return Searched(window) && sim.JournalLines("request 0015").size() >= 2; }));
    EXPECT_EQ(BusyCounter().load(), 0);
  });
}

TEST(GatewayWindowSim, GatewayInItsBootLoaderOpensTheUpgrade) {
  WithGatewayWindow({"--bootloader"}, [](CVorneDlg& window, SimProcess&, RecordingLauncher& launcher) {
    Search(window);
    QTreeWidgetItem* item = window.RootItem()->child(0);
    EXPECT_NE(item->text(0).toStdString().find("IN BOOTLOADER"), std::string::npos) << item->text(0).toStdString();
    window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree))->setCurrentItem(item);
    ASSERT_TRUE(WaitFor([&] { return !launcher.requests.empty(); }));
    EXPECT_EQ(launcher.requests[0].productId, 0x20000u);
    EXPECT_NE(launcher.requests[0].products[7], nullptr);
  });
}

}  // namespace
