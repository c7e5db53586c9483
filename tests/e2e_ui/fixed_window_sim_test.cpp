// The main window end to end against dorod-instrument-sim as a fixed detector (family 26) on a
// listed serial port: Search lists it; selecting it reads its configuration through the relay
// on a worker, hands the detector to the firmware upgrade and then searches again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <thread>

#include "e2e/sim_process.h"
#include "e2e_ui/window_sim_support.h"
#include "model/fixed/fixed_gas.h"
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

// Goes into both the registry and the simulator's arguments, so the program and the simulated
// detector hold the same code.
constexpr char kAccessCode[] = "QWERTYUI";

// Records what the upgrade dialog would be given, and on which thread.
class RecordingLauncher : public FirmwareUpgradeLauncher {
 public:
  // Returns at once instead of blocking as a modal dialog would, so whatever the window does after
  // the upgrade runs straight on. The request is copied because the reference need not outlive the
  // call.
  void RunModal(const FirmwareUpgradeRequest& request) override {
    requests.push_back(request);
    threads.push_back(std::this_thread::get_id());
  }
  int GetProductFamily(std::uint32_t) override { return 26; }

  std::vector<FirmwareUpgradeRequest> requests;
  // Filled in step with requests: entry i is the thread that delivered request i.
  std::vector<std::thread::id> threads;
};

// Two uppercase digits per byte, high nibble first, so "UN" gives "554E". Iterating as unsigned
// char keeps bytes above 0x7F from becoming negative indexes.
std::string HexText(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0xF];
  }
  return hex;
}

TEST(FixedWindowSim, SelectionReadsThroughTheRelayOpensTheUpgradeAndSearchesAgain) {
  App();
  // Starts from zero so that the check at the end counts only what this test leaves behind.
  BusyCounter() = 0;
  TempDir home;
  // These must be set before AppRegistry::DefaultPath() is called below; the final 1 replaces
  // values inherited from the environment.
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
  AppRegistry registry(AppRegistry::DefaultPath());
  ASSERT_TRUE(registry.Set(std::string(InstrumentCodes::kGroup), std::string(InstrumentCodes::kAccessCodeKey),
                           kAccessCode));
  RegisterCoreModels();
  SimProcess sim({"--product-id", "0x00080002", "--sn", "FXSIM0000026", "--access-code", kAccessCode});
  ASSERT_TRUE(sim.Running());
  auto links = std::make_shared<Links>();
  const auto port = home.path() / "ttySIM0";
  std::filesystem::create_symlink(sim.Link(), port);
  links->ports.push_back(port.string());
  SettingsStore portCache(home.path() / "settings");

  // Declared outside the inner block because the window is given pointers to all three; the block
  // destroys the window first.
  ProductOperations models;
  RecordingLauncher launcher;
  FakePrompt prompt;
  {
    CVorneDlg window(nullptr, &prompt);
    window.SetModelOperations(&models);
    window.SetFirmwareUpgradeLauncher(&launcher);
    window.SetDeviceLinkFactory(links);
    window.Search().SetSetupProvider([&] {
      SearchWorkerSetup setup;
      setup.portCache = &portCache;
      return setup;
    });
    auto* tree = window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
    // Holds only when the search is idle and the tree shows exactly one device; used for both the
    // first search and the repeated one.
    const auto searched = [&] {
      return window.Search().Accounting().AllReported() && window.Search().RunningWorkers() == 0 && !window.OperationHeld() &&
             window.RootItem()->childCount() == 1;
    };
    window.findChild<QPushButton*>(QString::number(VorneCtrl::kSearch))->click();
    ASSERT_TRUE(WaitFor(searched));
    QTreeWidgetItem* item = window.RootItem()->child(0);
    EXPECT_NE(item->text(0).toStdString().find("FXSIM0000026"), std::string::npos) << item->text(0).toStdString();
    const auto* found = dynamic_cast<FixedGas*>(window.Search().Devices().Records().at(0).model);
    ASSERT_NE(found, nullptr);
    // Baseline taken before the selection, so later requests can be told from those of the first
    // search.
    const std::size_t identifies = sim.JournalLines("request 0015").size();

    tree->setCurrentItem(item);
    ASSERT_TRUE(WaitFor([&] { return !launcher.requests.empty(); }));
    ASSERT_EQ(launcher.requests.size(), 1u);
    // Compares the upper half only: 0x00080002 masked gives 0x00080000.
    EXPECT_EQ(launcher.requests[0].productId & 0xFFFF0000u, 0x80000u);
    // Pointer equality: the upgrade must get the very model object the search recorded, not a
    // copy.
    EXPECT_EQ(launcher.requests[0].products[6], found);
    // The dialog has to open on the thread that built the window, even though the read runs on a
    // worker.
    EXPECT_EQ(launcher.threads[0], std::this_thread::get_id());

    // The read went through the relay to the unit and left the relay off.
    const auto requests = sim.JournalLines("request ");
    const auto relayOn = std::find_if(requests.begin(), requests.end(),
                                      [](const std::string& line) { return line.rfind("request FFF501", 0) == 0; });
    ASSERT_NE(relayOn, requests.end());
    // Searching from relayOn onwards enforces the order: an off request logged before the on
    // request does not count.
    const auto relayOff = std::find_if(relayOn, requests.end(),
                                       [](const std::string& line) { return line.rfind("request FFF502", 0) == 0; });
    ASSERT_NE(relayOff, requests.end());
    // Looks only between the two relay requests, so a 0017 sent outside that span fails the check.
    EXPECT_TRUE(std::any_of(relayOn, relayOff, [](const std::string& line) { return line.rfind("request 0017", 0) == 0; }));
    const auto replies = sim.JournalLines("reply ");
    // The reply must carry 0018 directly followed by the text in hex, 554E49543030303030303031.
    EXPECT_TRUE(std::any_of(replies.begin(), replies.end(), [](const std::string& line) {
      return line.find("0018" + HexText("UNIT00000001")) != std::string::npos;
    }));

    // Then a new search finds the detector again.
    ASSERT_TRUE(WaitFor([&] { return searched() && sim.JournalLines("request 0015").size() > identifies + 1; }));
    // Lets the workers finish before the busy count is read, as one still running could hold it
    // above zero.
    WaitFor([&] { return window.Workers().Running() == 0; });
    EXPECT_EQ(BusyCounter().load(), 0);
  }
}

}  // namespace
