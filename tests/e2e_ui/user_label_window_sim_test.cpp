// The main window end to end against dorod-instrument-sim with the real user database: Search
// labels a single-gas detector and a detector docked in a family-5 station with the stored
// name of their current user id (0000012345 in the simulator), else with their serial number.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "database/sqlite_user_table.h"
#include "database/user_db_connection.h"
#include "e2e/sim_process.h"
#include "e2e_ui/window_sim_support.h"
#include "utils/kivrel/instrument_codes.h"
#include "model/product/model_factory.h"
#include "platform/app_registry.h"
#include "support/fake_prompt.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "vornedlg/device_search.h"
#include "vornedlg/product_log_devices.h"
#include "vornedlg/product_operations.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";

// Flattens the two levels of the tree into one sorted list, so the order in which the searches
// reported doesn't matter. A docked instrument's label gets two leading spaces; a space sorts
// before letters and digits, so that label comes first.
std::vector<std::string> Labels(QTreeWidgetItem* root) {
  std::vector<std::string> labels;
  for (int i = 0; i < root->childCount(); ++i) {
    labels.push_back(root->child(i)->text(0).toStdString());
    for (int j = 0; j < root->child(i)->childCount(); ++j) {
      labels.push_back("  " + root->child(i)->child(j)->text(0).toStdString());
    }
  }
  std::sort(labels.begin(), labels.end());
  return labels;
}

TEST(UserLabelWindowSim, SearchShowsStoredUserNamesElseSerialNumbers) {
  App();
  // The counter is shared by the whole process; starting from zero makes the check at the end
  // speak for this test alone.
  BusyCounter() = 0;
  TempDir home;
  // Set before anything below asks for a default path, so that whatever derives from the XDG
  // directories falls inside the temporary home.
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
  ResetUserDbConnection();
  AppRegistry registry(AppRegistry::DefaultPath());
  // The stored code has to equal the one the detector simulator is started with below.
  ASSERT_TRUE(registry.Set(std::string(InstrumentCodes::kGroup),
                           std::string(InstrumentCodes::kAccessCodeKey), kAccessCode));
  RegisterCoreModels();
  SimProcess detector({"--family", "1", "--sn", "SGSIM0000042", "--access-code", kAccessCode});
  SimProcess station({"--family", "5", "--sn", "STN000000005", "--docked", "1"});
  ASSERT_TRUE(detector.Running());
  ASSERT_TRUE(station.Running());
  auto links = std::make_shared<Links>();
  // Each simulator's link gets a fixed name in the temporary home, and the window is handed these
  // two ports through the factory.
  for (const auto& [name, sim] : {std::pair{"ttySIM0", &detector}, std::pair{"ttySIM1", &station}}) {
    const auto port = home.path() / name;
    std::filesystem::create_symlink(sim->Link(), port);
    links->ports.push_back(port.string());
  }
  SettingsStore portCache(home.path() / "settings");

  // The detector's current user is stored (with another user of the same instrument); the
  // docked detector's is not yet.
  SqliteUserTable users;
  // The copies carry no terminating null: 12 is the length of the serial number, and the rest of
  // each array stays as UserRecord initialises it.
  for (const auto& [id, name] : {std::pair{"0000012345", "Tech Lead"}, {"0000000009", "Other"}}) {
    UserRecord r;
    std::memcpy(r.userId.data(), id, std::strlen(id));
    std::memcpy(r.userName.data(), name, std::strlen(name));
    std::memcpy(r.instrumentSn.data(), "SGSIM0000042", 12);
    r.productModel = 1;
    ASSERT_TRUE(users.Insert(r));
  }

  ProductOperations models;
  ProductLogDevices logDevices(models);
  FakePrompt prompt;
  {
    // The window keeps pointers to objects declared outside this block, so it has to be destroyed
    // before them.
    CVorneDlg window(nullptr, &prompt);
    window.SetModelOperations(&models);
    window.SetDatalogDeviceProvider(&logDevices);
    window.SetDeviceLinkFactory(links);
    window.Search().SetSetupProvider([&] {
      SearchWorkerSetup setup;
      setup.portCache = &portCache;
      return setup;
    });
    // As the program does at start-up.
    GetUserDbConnection();
    window.Search().SetUserTableFactory(MakeUserTableFactory());
    // Returns only once every search is accounted for, no worker runs and the window holds no
    // operation, or false when the wait gives up; the labels are read after that.
    const auto search = [&] {
      window.findChild<QPushButton*>(QString::number(VorneCtrl::kSearch))->click();
      return WaitFor([&] {
        return window.Search().Accounting().AllReported() && window.Search().RunningWorkers() == 0 && !window.OperationHeld();
      });
    };

    ASSERT_TRUE(search());
    std::vector<std::string> labels = Labels(window.RootItem());
    // Detector, station and docked detector: the indented docked label is at 0, the single-gas
    // detector's at 2.
    ASSERT_EQ(labels.size(), 3u);
    // The docked detector has the same user id, 0000012345, but that id is stored only for
    // SGSIM0000042, so it keeps its serial number: a name belongs to id and instrument together.
    EXPECT_NE(labels[0].find("DOCKED000001"), std::string::npos) << labels[0];
    EXPECT_NE(labels[2].find("- TECH LEAD"), std::string::npos) << labels[2];

    // A row the sqlite3 shell adds names the docked detector at the next search.
    int rc = -1;
    // Another process writes the row, so the next search has to read the database again; rc starts
    // at -1 so that it can't pass for success unset.
    RunCommand("sqlite3 " + GetUserDbConnection().File().string() +
                   " \"INSERT INTO \\\"User\\\" VALUES ('0000012345', 'Docked User', "
                   "'DOCKED000001', 1)\"",
               &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(search());
    labels = Labels(window.RootItem());
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_NE(labels[0].find("- DOCKED USER"), std::string::npos) << labels[0];
    // The name takes the place of the serial number rather than joining it.
    EXPECT_EQ(labels[0].find("DOCKED000001"), std::string::npos) << labels[0];
    EXPECT_NE(labels[2].find("- TECH LEAD"), std::string::npos) << labels[2];
    window.close();
  }
  // Read after the window is gone, so a count left behind by either search or by closing shows
  // here.
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_TRUE(prompt.prompts.empty());  // the database opened: no message
  // Done while the temporary home still exists, as `home` removes it when the test returns.
  ResetUserDbConnection();
}

}  // namespace
