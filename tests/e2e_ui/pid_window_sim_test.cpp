// The main window end to end against dorod-instrument-sim as a photo-ionisation detector on a
// listed serial port: Search lists it, Read and Write go through its model, Download Log brings
// a datalog of thousands of samples in more than 30 sessions (so the parse worker takes over)
// whole and in order, and Clear Log empties the instrument's datalog.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <set>

#include "communication/serialex.h"
#include "e2e/sim_process.h"
#include "e2e_ui/window_sim_rig.h"
#include "e2e_ui/window_sim_support.h"
#include "utils/kivrel/instrument_codes.h"
#include "model/product/model_factory.h"
#include "model/pid/pid_gas.h"
#include "platform/app_registry.h"
#include "support/datalog_journal.h"
#include "support/temp_dir.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "views/device_view.h"
#include "vornedlg/device_search.h"
#include "support/fake_prompt.h"
#include "vornedlg/item_data.h"
#include "vornedlg/product_log_devices.h"
#include "vornedlg/product_operations.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

// The simulator is started with this code and the program's settings are given the same one, so
// both ends agree on it.
constexpr char kAccessCode[] = "QWERTYUI";


// The configuration view's part in a write: one edited setting.
class PidView : public DeviceView {
 public:
  using DeviceView::DeviceView;
  // Keeps the second argument, the device, and ignores the first.
  void AttachProduct(Product*, Product* device) override { product_ = device; }
  Product* GetProduct() const override { return product_; }
  bool ApplyToProduct(std::string&) override {
    // The cast gives null both for a view with nothing attached and for another kind of product,
    // so the write is then refused with false. The value 2 is what the first test reads back from
    // the instrument at its end.
    auto* pid = dynamic_cast<PidGas*>(product_);
    return pid != nullptr && pid->SetPumpSpeed(2);
  }

 private:
  Product* product_ = nullptr;
};

// The decoder reads the blocks' times as local time; the journal's are compared as UTC.
class UtcZone {
 public:
  // Saves the zone and switches to UTC; tzset() makes the C library take up the changed variable.
  UtcZone() {
    const char* zone = getenv("TZ");
    had_ = zone != nullptr;
    // Copied into a string of its own, since the pointer from getenv may not outlive the setenv
    // below. had_ keeps an unset TZ apart from one set to an empty text.
    if (had_) old_ = zone;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Puts back the former value, or removes the variable if there was none, so tests that run later
  // in this process see the zone they started with.
  ~UtcZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// One pass through the whole window, each step building on the one before: the written setting and
// the cleared log are checked at the end over a separate connection, once the window is gone.
TEST(PidWindowSim, SearchReadWriteDownloadLogAndClearLog) {
  App();
  UtcZone utc;
  // The counter is shared by the whole process and is compared with exactly 0 below, so a
  // remainder from an earlier test must not count.
  BusyCounter() = 0;
  TempDir home;
  // The three directories are moved into the temporary home before the registry's default path is
  // asked for, so a path derived from them lies there too.
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
  AppRegistry registry(AppRegistry::DefaultPath());
  ASSERT_TRUE(registry.Set(std::string(InstrumentCodes::kGroup), std::string(InstrumentCodes::kAccessCodeKey),
                           kAccessCode));
  RegisterCoreModels();
  // 12000 samples in 36 sessions of two blocks each: the download decodes the newest 30
  // sessions, the parse worker the rest.
  SimProcess sim({"--family", "10", "--sn", "PID000000001", "--access-code", kAccessCode, "--datalog-records",
                  "12000", "--datalog-sessions", "36", "--log-packet", "512"});
  ASSERT_TRUE(sim.Running());
  // The session lines are read from the journal only after its start line has appeared; read too
  // early, the list to compare with could be short.
  ASSERT_TRUE(sim.WaitForJournal("start"));
  const auto generated = ParseJournalSessions(sim.JournalLines("datalog-session"));
  ASSERT_EQ(generated.size(), 36u);
  auto links = std::make_shared<Links>();
  const auto port = home.path() / "ttySIM0";
  // The simulator's link gets a second name in the temporary home, and that name goes into the
  // port list the search works from.
  std::filesystem::create_symlink(sim.Link(), port);
  links->ports.push_back(port.string());
  SettingsStore portCache(home.path() / "settings");

  ProductOperations models;
  ProductLogDevices logDevices(models);
  FakePrompt prompt;
  // Installed just for the window's construction and taken away right after it, so windows made
  // later do not get a PidView.
  SetDeviceViewFactory([](ViewSlot, QWidget* parent) -> DeviceView* { return new PidView(parent); });
  {
    // Declared after the prompt, the models, the log devices and the port cache, whose addresses
    // it is given: it is destroyed before them, at the end of this block.
    CVorneDlg window(nullptr, &prompt);
    SetDeviceViewFactory({});
    window.SetModelOperations(&models);
    window.SetDatalogDeviceProvider(&logDevices);
    // The callback refers to the window, so it may run only while this block lasts.
    logDevices.SetDownloadProgress(
        [&window](std::uint32_t total, std::uint32_t done) { window.StartDownloadTimer(total, done); });
    window.SetDeviceLinkFactory(links);
    window.Search().SetSetupProvider([&] {
      SearchWorkerSetup setup;
      setup.portCache = &portCache;
      return setup;
    });
    auto* tree = window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
    auto* status = window.findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus));
    // Widgets are found by object name, which is the control's id written as a decimal number.
    const auto button = [&](int id) { return window.findChild<QPushButton*>(QString::number(id)); };
    // Presses as a user would, even where the button is disabled, then waits for the window's
    // workers and returns whatever the status pane shows at that point.
    const auto press = [&](int id) {
      button(id)->setEnabled(true);
      button(id)->click();
      WaitFor([&] { return window.Workers().Running() == 0; });
      return status->text().toStdString();
    };

    button(VorneCtrl::kSearch)->click();
    // The search counts as over only when every worker has reported, none still runs and the
    // window no longer holds the operation.
    ASSERT_TRUE(WaitFor([&] {
      return window.Search().Accounting().AllReported() && window.Search().RunningWorkers() == 0 && !window.OperationHeld();
    }));
    ASSERT_EQ(window.RootItem()->childCount(), 1);
    QTreeWidgetItem* item = window.RootItem()->child(0);
    EXPECT_EQ(item->text(0).toStdString(), "SIMULATED INSTRUMENT - PID000000001");
    tree->setCurrentItem(item);
    // Selecting may set a worker going, so the Read waits until none runs.
    WaitFor([&] { return window.Workers().Running() == 0; });
    auto* pid = dynamic_cast<PidGas*>(window.Search().Devices().Records().at(0).model);
    ASSERT_NE(pid, nullptr);

    EXPECT_EQ(press(VorneCtrl::kRead), "Get configurations completed.");
    EXPECT_TRUE(pid->IsInfoRead());
    EXPECT_EQ(pid->GetCustomGasCount(), 15);
    EXPECT_EQ(press(VorneCtrl::kWrite), "Configuration was written successfully.");

    EXPECT_EQ(press(VorneCtrl::kDownload), "Data download completed.");
    // press() waited for the window's workers alone. Of the 36 sessions 36 - 30 = 6 are left to
    // the parse worker, so the busy count must be back at zero before the lists are compared.
    ASSERT_TRUE(WaitFor([&] { return BusyCounter().load() == 0 && window.Workers().Running() == 0; }));
    EXPECT_EQ(BusyCounter().load(), 0) << "one end for the one start";
    EXPECT_EQ(CompareSessions(pid->GetDatalogSessions(), generated), "");
    // More than one record for each session: a count that merely equalled the 36 sessions would
    // fail.
    EXPECT_GT(pid->GetLogRecordCount(), 36u);

    // Registered before the press, because the click itself raises the question.
    prompt.ExpectMessage(Prompt::Answer::kOk, UiText(135));  // "Do you want to clear device log data?"
    EXPECT_EQ(press(VorneCtrl::kClear), UiText(155).toStdString());
    window.close();
  }
  EXPECT_EQ(BusyCounter().load(), 0);

  // What the write left in the instrument, and its emptied datalog.
  CommonCom com(std::make_shared<SimLinkFactory>(sim.Link()));
  ASSERT_EQ(com.EnumerateDevices(), 1);
  // A new model object holds nothing from the window's model, so the values checked below must
  // come from the instrument. Its device, baud rate and id are set before the port is opened.
  PidGas fresh;
  fresh.SetDeviceManager(&com);
  fresh.SetDeviceIndex(0);
  fresh.BindDeviceEntry();
  fresh.SetBaudRate(115200);
  fresh.SetInstrumentId(0x000A0001);
  ASSERT_TRUE(fresh.OpenPort());
  ASSERT_TRUE(fresh.ReadProductInfo());
  EXPECT_EQ(fresh.GetPumpSpeed(), 2);
  fresh.SetLogType(11);
  // The read itself is asserted first: a count of 0 proves an emptied log only if the instrument
  // really reported it.
  ASSERT_TRUE(fresh.ReadLogRecordCount(nullptr));
  EXPECT_EQ(fresh.GetLogRecordCount(), 0u);
  fresh.ClosePort();
  fresh.ResetState();
}

// Two photo-ionisation detectors on two ports: one search finds both, and each Read fills its
// own model object from its own instrument.
TEST(PidWindowSim, TwoDetectorsAreSearchedTogetherAndEachReadsItsOwn) {
  App();
  WindowSimRig rig({"--family", "10", "--sn", "PID00000000A", "--access-code", kAccessCode}, kAccessCode);
  // Added before the window opens and searches, so one search meets both instruments.
  SimProcess& second = rig.AddSim({"--family", "10", "--sn", "PID00000000B", "--access-code", kAccessCode});
  ASSERT_TRUE(rig.Open([](ViewSlot, QWidget* parent) -> DeviceView* { return new PidView(parent); }));
  ASSERT_TRUE(rig.Search());
  QTreeWidgetItem* root = rig.Window().RootItem();
  ASSERT_EQ(root->childCount(), 2);
  // A set, so the order of the tree does not matter, and the same detector listed twice would
  // leave one entry and fail the comparison with two.
  std::set<std::string> serials;
  for (int i = 0; i < root->childCount(); ++i) {
    QTreeWidgetItem* item = root->child(i);
    rig.Select(item);
    EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.") << item->text(0).toStdString();
    const std::string label = item->text(0).toStdString();
    // A label with neither serial is used whole; no model should match it, so the assertion below
    // fails and prints the label.
    const std::string serial = label.find("PID00000000A") != std::string::npos   ? "PID00000000A"
                               : label.find("PID00000000B") != std::string::npos ? "PID00000000B"
                                                                                 : label;
    serials.insert(serial);
    const auto& records = rig.Window().Search().Devices().Records();
    // The model is looked up by its serial, not by the item's place in the tree, and records
    // without a model are passed over.
    const auto found = std::find_if(records.begin(), records.end(), [&](const DeviceRecord& record) {
      return record.model != nullptr && record.model->GetProductSn() == serial;
    });
    ASSERT_NE(found, records.end()) << serial;
    auto* pid = dynamic_cast<PidGas*>(found->model);
    ASSERT_NE(pid, nullptr);
    EXPECT_TRUE(pid->IsInfoRead()) << serial;
  }
  EXPECT_EQ(serials, (std::set<std::string>{"PID00000000A", "PID00000000B"}));
  // Each Read asked its own instrument for its configuration.
  EXPECT_FALSE(rig.Sim().JournalLines("request 0049").empty());
  // Had both Reads gone to the first instrument, this journal would hold no such request.
  EXPECT_FALSE(second.JournalLines("request 0049").empty());
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

}  // namespace

