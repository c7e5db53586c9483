// The main window end to end against dorod-instrument-sim as a multi-gas detector (family 11)
// on a listed serial port: Download Log brings its event records and a datalog of forty
// sessions whole and in order, switches the encrypted transfer off again and computes STEL and
// TWA over the sessions; Clear Log empties the simulator's datalog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

#include "communication/serialex.h"
#include "e2e/sim_process.h"
#include "e2e/forwarding_serial.h"
#include "e2e_ui/plain_view.h"
#include "e2e_ui/window_sim_rig.h"
#include "support/datalog_journal.h"
#include "support/session_computed.h"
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


std::vector<std::string> WithIdentity(std::vector<std::string> args) {
  args.insert(args.begin(), {"--family", "11", "--sn", kSerial, "--access-code", kAccessCode});
  return args;
}

// Opens the window, searches and selects the one detector; its model object.
MultiGas* OpenAndSelect(WindowSimRig& rig) {
  if (!rig.Open(&PlainView::Make) || !rig.Search() ||
      rig.Window().RootItem()->childCount() != 1) {
    return nullptr;
  }
  rig.Select(rig.Window().RootItem()->child(0));
  return rig.FirstModel<MultiGas>();
}

bool HasInstrumentUserName() { return MultiGas().GetHandlerMap().contains(kInstrumentUserName); }

TEST(MultiGasWindowSim, DownloadLogWholeAndInOrderThenClearLog) {
  // The search identifies a multi-gas detector by, among others, its instrument user name.
  if (!HasInstrumentUserName()) GTEST_SKIP() << "the multi-gas search needs the instrument user name command";
  App();
  // 40 sessions: the download decodes the newest 30 and the parse worker the rest; blocks of
  // three packets each.
  const ZoneGuard zone("UTC");  // the decoder reads the instrument's times as local time
  WindowSimRig rig(WithIdentity({"--datalog-records", "6000", "--datalog-sessions", "40", "--log-packet", "400",
                                 "--events", "5"}),
                   kAccessCode);
  ASSERT_TRUE(rig.Sim().Running());
  const auto expected = ParseJournalSessions(rig.Sim().JournalLines("datalog-session"));
  ASSERT_EQ(expected.size(), 40u);
  MultiGas* gas = OpenAndSelect(rig);
  ASSERT_NE(gas, nullptr);

  EXPECT_EQ(rig.Press(VorneCtrl::kDownload), "Data download completed.");
  EXPECT_EQ(gas->GetReceivedRecords().size(), 5u);
  EXPECT_TRUE(gas->IsLogDownloaded());
  EXPECT_EQ(CompareSessions(gas->GetDatalogSessions(), expected), "");
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_TRUE(rig.Button(VorneCtrl::kDownload)->isEnabled());
  // The end of the download switched the transfer back to plain and set the worker going.
  EXPECT_EQ(gas->GetCommandResult(), 0);
  EXPECT_EQ(WaitUntilSessionComputed(*gas, 39), StelTwaWorker::kComputed);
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

// The detector stops answering in the middle of its datalog: Stop ends the worker's wait
// through the link's exit event (the link here waits for the silent detector without end), and
// the link still serves the clean-up afterwards.
TEST(MultiGasWindowSim, StopEndsADownloadWaitingOnASilentInstrument) {
  if (!HasInstrumentUserName()) GTEST_SKIP() << "the multi-gas search needs the instrument user name command";
  App();
  WindowSimRig rig(WithIdentity({"--datalog-records", "6000", "--datalog-sessions", "40", "--log-packet", "256",
                                 "--pace", "38400"}),
                   kAccessCode);
  ASSERT_TRUE(rig.Sim().Running());
  auto endless = std::make_shared<std::atomic<bool>>(false);
  auto waiting = std::make_shared<std::atomic<bool>>(false);
  rig.SerialLinks().wrapSerial = [endless, waiting](std::unique_ptr<SerialTransport> serial) {
    return std::make_unique<EndlessWaitSerial>(std::move(serial), endless, waiting);
  };
  MultiGas* gas = OpenAndSelect(rig);
  ASSERT_NE(gas, nullptr);
  CVorneDlg& window = rig.Window();

  const std::size_t before = rig.Sim().JournalLines("request").size();
  rig.Button(VorneCtrl::kDownload)->click();
  // Well into the datalog blocks.
  ASSERT_TRUE(WaitFor([&] { return rig.Sim().JournalLines("request").size() >= before + 20; }));
  *endless = true;
  rig.Sim().ToggleWithhold();
  ASSERT_TRUE(WaitFor([&] { return !rig.Sim().JournalLines("withheld").empty(); }));
  // Each round of the wait sets the flag anew: set after this, the download waits for the reply.
  *waiting = false;
  ASSERT_TRUE(WaitFor([&] { return waiting->load(); }));
  QCoreApplication::processEvents();
  ASSERT_EQ(window.Workers().Running(), 1u) << "the download ended before Stop";

  // Pause, then Stop: the two buttons a download shows.
  for (const int id : {VorneCtrl::kDownload, VorneCtrl::kClear}) {
    rig.Button(id)->setEnabled(true);
    rig.Button(id)->click();
  }
  ASSERT_TRUE(WaitFor([&] { return window.Workers().Running() == 0; })) << "only the exit event ends the wait";
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_FALSE(*endless) << "the endless wait was ended by the exit event";
  rig.Sim().ToggleWithhold();  // answers again
  // The link serves the next operation: the exit event that ended the wait was reset.
  EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

// A family-8 detector's download stopped in the middle: the detector is left in its running
// mode (7), which the download had left for the log mode (8).
TEST(MultiGasWindowSim, Family8DownloadStoppedInTheMiddleLeavesTheRunningMode) {
  if (!HasInstrumentUserName()) GTEST_SKIP() << "the multi-gas search needs the instrument user name command";
  App();
  WindowSimRig rig({"--family", "8", "--sn", kSerial, "--access-code", kAccessCode, "--datalog-records", "6000",
                    "--datalog-sessions", "40", "--log-packet", "256", "--pace", "38400", "--running-mode", "7"},
                   kAccessCode);
  ASSERT_TRUE(rig.Sim().Running());
  MultiGas* gas = OpenAndSelect(rig);
  ASSERT_NE(gas, nullptr);
  ASSERT_EQ(gas->GetModelFamily(), 8);
  CVorneDlg& window = rig.Window();

  const std::size_t before = rig.Sim().JournalLines("request").size();
  rig.Button(VorneCtrl::kDownload)->click();
  // Stop is offered all through the transfer: pressed once the datalog is under way.
  QPushButton* stop = rig.Button(VorneCtrl::kClear);
  ASSERT_TRUE(WaitFor([&] {
    return (stop->isEnabled() && rig.Sim().JournalLines("request").size() > before + 30) ||
           window.Workers().Running() == 0;
  }));
  ASSERT_GE(window.Workers().Running(), 1u) << "the download ended before Stop";
  ASSERT_FALSE(rig.Sim().JournalLines("request 001E 08").empty()) << "the download did not enter its log mode";
  const std::size_t beforeStop = rig.Sim().JournalLines("request").size();
  stop->click();
  ASSERT_TRUE(WaitFor([&] { return window.Workers().Running() == 0; }));
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_GT(rig.Sim().JournalLines("request").size(), before + 30) << "stopped before the datalog was under way";
  EXPECT_LT(beforeStop, rig.Sim().JournalLines("request").size());
  // The running-mode requests, plain or compressed (the datalog goes encrypted).
  std::vector<std::string> modes;
  for (const std::string& line : rig.Sim().Journal()) {
    if (line.rfind("request 001E", 0) == 0 || line.rfind("compressed 001E", 0) == 0) modes.push_back(line);
  }
  ASSERT_FALSE(modes.empty());
  EXPECT_NE(modes.back().find("001E 07"), std::string::npos) << modes.back();
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

}  // namespace

