// How a datalog download through the main window ends when it does not read the whole datalog,
// against dorod-instrument-sim: a block that does not decode (stored damaged, or answered in a
// reply the detector's model refuses, or empty) is skipped and every other session shown, and
// Stop, pressed as a user would at a quarter, a half and three quarters of the download, ends it
// at once as stopped, with what was read kept and the detector put back first.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e/forwarding_serial.h"
#include "e2e_ui/plain_view.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/pid/pid_gas.h"
#include "model/product/product.h"
#include "views/device_view.h"
#include "vornedlg/selected_device.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr int kTextCompleted = 153;
constexpr int kTextBlocksRead = 7802;
constexpr int kTextStopped = 7840;
constexpr int kTextBlocksSkipped = 7841;
constexpr int kTextBlocksNotDecoded = 7842;
constexpr int kTextStopDownload = 151;
// The command a multi-gas detector's download ends with: encrypted transfer off.
constexpr char kEncryptionOff[] = "compressed 0014 0002FF";
// Any switch of the encrypted transfer, on or off.
constexpr char kEncryptionSwitch[] = "compressed 0014 ";
constexpr char kEncryptionOn[] = "compressed 0014 01";
// The station's relay: off, and on to a channel.
constexpr char kRelayOff[] = "request FFF502";
constexpr char kRelayOn[] = "request FFF501";
constexpr int kTextCloseDuringSessions = 7803;

struct Family {
  const char* name;
  std::vector<std::string> simArgs;
  bool multiGas = false;  // ends its download by turning encrypted transfer off
  bool docked = false;    // the simulator is a station with the detector docked in it
};

// Every downloading family, each with a datalog of 40 sessions in 40 blocks.
std::vector<Family> Families() {
  const auto args = [](const char* family, const char* sn) {
    return std::vector<std::string>{"--family",          family, "--sn",               sn,   "--access-code", kAccessCode,
                                    "--datalog-records", "6000", "--datalog-sessions", "40", "--log-packet",  "400"};
  };
  return {
      {"multi-gas", args("11", "MGSIM0000011"), true},
      {"photo-ionisation", args("10", "PID000000001")},
      {"formaldehyde", args("9", "HCSIM0000009")},
      {"diffusion", args("22", "DIF000000022")},
  };
}

// A multi-gas detector docked in a family-12 station, reached through the station's relay, with
// the same datalog.
Family DockedMultiGas() {
  return {"docked multi-gas",
          {"--family", "12", "--sn", "STN000000012", "--docked", "1", "--access-code", kAccessCode,
           "--datalog-records", "6000", "--datalog-sessions", "40", "--log-packet", "400"},
          true,
          true};
}

// The photo-ionisation and diffusion models keep their sessions in lists of their own.
const std::vector<DatalogSessionGroup>& Sessions(Product& product) {
  if (auto* pid = dynamic_cast<PidGas*>(&product)) return pid->GetDatalogSessions();
  if (auto* diffusion = dynamic_cast<MulDiffuGas*>(&product)) return diffusion->GetDatalogSessions();
  return product.GetDatalogSessions();
}

// "datalog-session <i> <yyyy-mm-dd hh:mm:ss> ..." lines: the session's start as UTC seconds.
std::vector<std::int64_t> JournalSessionStarts(const std::vector<std::string>& lines) {
  std::vector<std::int64_t> starts;
  for (const std::string& line : lines) {
    std::tm t{};
    int index = 0;
    if (std::sscanf(line.c_str(), "datalog-session %d %d-%d-%d %d:%d:%d", &index, &t.tm_year, &t.tm_mon, &t.tm_mday,
                    &t.tm_hour, &t.tm_min, &t.tm_sec) != 7) {
      continue;
    }
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    starts.push_back(static_cast<std::int64_t>(timegm(&t)));
  }
  return starts;
}

bool StartsWith(const std::string& text, const QString& prefix) { return text.rfind(prefix.toStdString(), 0) == 0; }

// A fresh window and simulator, the instrument searched, selected and read.
class DownloadRig {
 public:
  explicit DownloadRig(std::vector<std::string> simArgs, bool docked = false)
      : rig_(std::move(simArgs), kAccessCode), docked_(docked) {}

  bool Open() {
    rig_.SerialLinks().wrapSerial = [endless = endless_](std::unique_ptr<SerialTransport> serial) {
      return std::make_unique<EndlessWaitSerial>(std::move(serial), endless);
    };
    if (!rig_.Open(&PlainView::Make)) return false;
    // The formaldehyde and diffusion detectors read their datalog only in intra mode.
    rig_.LogDevices().SetSysParaFlagReader(
        [](std::string_view name) { return name == "GX670IntraMode" || name == "GX920IntraMode"; });
    rig_.Prompt().AllowMessages();
    if (!rig_.Search() || rig_.Window().RootItem()->childCount() != 1) return false;
    QTreeWidgetItem* item = rig_.Window().RootItem()->child(0);
    if (docked_) {
      if (item->childCount() != 1) return false;
      item = item->child(0);
    }
    rig_.Select(item);
    return rig_.Press(VorneCtrl::kRead) == "Get configurations completed.";
  }
  WindowSimRig& Rig() { return rig_; }
  // Once set, a reply the simulator withholds is waited for until Stop: only Stop ends it.
  void WaitEndlessly() { *endless_ = true; }
  bool Idle() { return rig_.Window().Workers().Running() == 0 && BusyCounter().load() == 0; }
  // The selected detector's sessions (a docked one's, not its station's).
  const std::vector<DatalogSessionGroup>& Sessions() {
    SelectedDevice device;
    if (docked_ && rig_.Window().GetSelectedDevice(device) && device.multiGas != nullptr) {
      return ::Sessions(*device.multiGas);
    }
    return ::Sessions(*rig_.FirstModel<Product>());
  }

 private:
  std::shared_ptr<std::atomic<bool>> endless_ = std::make_shared<std::atomic<bool>>(false);
  WindowSimRig rig_;
  bool docked_ = false;
};

// Lines of the journal from `from` on that are commands sent to the instrument.
std::vector<std::string> CommandsFrom(const std::vector<std::string>& journal, std::size_t from) {
  std::vector<std::string> commands;
  for (std::size_t i = from; i < journal.size(); ++i) {
    if (journal[i].rfind("request ", 0) == 0 || journal[i].rfind("compressed ", 0) == 0) commands.push_back(journal[i]);
  }
  return commands;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "; ";
  return text;
}

// A block the detector answers but that does not decode is skipped: the download goes on with
// the older blocks, every other session is shown, and the status says the datalog is incomplete
// with one block not decoded. So it is for a block stored with a wrong record check, one sent in a
// reply too short to hold its bytes (which the detector's model refuses), and one sent empty; the
// link still answers, so none of them is a block lost to the link. Block 20 falls to the download
// worker, block 5 to the parse worker.
TEST(DownloadEndWindowSim, AnUndecodableBlockIsSkippedAndEveryOtherSessionShown) {
  App();
  const ZoneGuard zone("UTC");
  const struct {
    const char* option;
    std::size_t block;
  } kinds[] = {{"--bad-block", 20}, {"--short-block", 20}, {"--empty-block", 5}, {"--short-block", 5}};
  std::vector<Family> families = Families();
  families.push_back(DockedMultiGas());
  for (const Family& family : families) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(family.name) + ", " + kind.option + " " + std::to_string(kind.block));
      std::vector<std::string> args = family.simArgs;
      args.insert(args.end(), {kind.option, std::to_string(kind.block)});
      DownloadRig download(args, family.docked);
      ASSERT_TRUE(download.Open());
      WindowSimRig& rig = download.Rig();
      rig.Button(VorneCtrl::kDownload)->click();
      ASSERT_TRUE(WaitFor([&] { return download.Idle(); }));
      const std::string status = rig.StatusText();
      EXPECT_TRUE(StartsWith(status, UiText(kTextBlocksSkipped))) << status;
      EXPECT_NE(status.find(UiText(kTextBlocksNotDecoded).toStdString() + " 1."), std::string::npos) << status;
      EXPECT_EQ(status.find(UiText(kTextBlocksRead).toStdString()), std::string::npos) << "every block was read";

      // The shown sessions are the datalog's, but for the one in the block skipped, newest first.
      std::vector<std::int64_t> want = JournalSessionStarts(rig.Sim().JournalLines("datalog-session "));
      ASSERT_EQ(want.size(), 40u);
      want.erase(want.begin() + static_cast<std::ptrdiff_t>(kind.block));
      std::reverse(want.begin(), want.end());
      std::vector<std::int64_t> shown;
      for (const DatalogSessionGroup& session : download.Sessions()) {
        ASSERT_FALSE(session.samples.Empty());
        shown.push_back(session.samples.Time(0));
      }
      EXPECT_EQ(shown, want);
      rig.CloseWindow();
      EXPECT_EQ(BusyCounter().load(), 0);
    }
  }
}

struct StopOutcome {
  std::string status;
  std::size_t sessions = 0;
  long long stopToEndMs = -1;
};

// Stop pressed at a quarter, a half, three quarters and seven eighths of a whole download's
// replies (the last after the parse worker took over), each time
// while the reply to a request is outstanding (the simulator withholds it, and the link waits for
// it until Stop). Stop is a button the user can press all through the transfer; the download ends
// at once as stopped, never as completed nor as a lost instrument, keeping what was read; after
// the press no more of the datalog is asked for, and the multi-gas detector's encrypted transfer
// is turned off before its link closes.
TEST(DownloadEndWindowSim, StopAtAnyPointEndsTheDownloadAsStoppedAndPutsTheDetectorBack) {
  App();
  const ZoneGuard zone("UTC");
  const QString stopCaption = UiText(kTextStopDownload);
  for (const Family& family : Families()) {
    SCOPED_TRACE(family.name);
    std::uint32_t repliesBefore = 0;
    std::uint32_t replies = 0;
    std::size_t wholeSessions = 0;
    {
      DownloadRig whole(family.simArgs);
      ASSERT_TRUE(whole.Open());
      repliesBefore = whole.Rig().Sim().ReplyCount();
      whole.Rig().Button(VorneCtrl::kDownload)->click();
      ASSERT_TRUE(WaitFor([&] { return whole.Idle(); }));
      ASSERT_EQ(whole.Rig().StatusText(), UiText(kTextCompleted).toStdString());
      replies = whole.Rig().Sim().ReplyCount() - repliesBefore;
      wholeSessions = whole.Sessions().size();
      ASSERT_EQ(wholeSessions, 40u);
      whole.Rig().CloseWindow();
    }
    // A quarter, a half and three quarters into the download worker's blocks, and seven eighths,
    // into the parse worker's.
    for (const int eighths : {2, 4, 6, 7}) {
      SCOPED_TRACE(std::to_string(eighths) + " eighths");
      std::vector<std::string> args = family.simArgs;
      const std::uint32_t withheld = repliesBefore + replies * static_cast<std::uint32_t>(eighths) / 8;
      args.insert(args.end(), {"--fault", "silence@" + std::to_string(withheld)});
      DownloadRig download(args);
      ASSERT_TRUE(download.Open());
      WindowSimRig& rig = download.Rig();
      download.WaitEndlessly();
      rig.Button(VorneCtrl::kDownload)->click();
      ASSERT_TRUE(WaitFor([&] { return !rig.Sim().JournalLines("fault silence").empty(); }));
      QCoreApplication::processEvents();
      ASSERT_FALSE(download.Idle()) << "the download ended before Stop";
      QPushButton* stop = rig.Button(VorneCtrl::kClear);
      EXPECT_EQ(stop->text(), stopCaption);
      ASSERT_TRUE(stop->isEnabled()) << "Stop can be pressed while the datalog transfers";
      const std::size_t journalAtStop = rig.Sim().Journal().size();
      QElapsedTimer clock;
      clock.start();
      stop->click();
      ASSERT_TRUE(WaitFor([&] { return download.Idle(); }));
      StopOutcome run;
      run.stopToEndMs = clock.elapsed();
      run.status = rig.StatusText();
      run.sessions = download.Sessions().size();
      EXPECT_TRUE(StartsWith(run.status, UiText(kTextStopped))) << run.status;
      if (run.status.find(UiText(kTextBlocksRead).toStdString()) == std::string::npos) {
        EXPECT_EQ(run.sessions, 0u) << "stopped before the datalog: nothing to count";
      }
      EXPECT_LT(run.sessions, wholeSessions) << "the transfer stopped early";
      // After the press only what puts the detector back goes out; the multi-gas detector's last
      // command turns encrypted transfer off.
      const std::vector<std::string> afterStop = CommandsFrom(rig.Sim().Journal(), journalAtStop);
      if (family.multiGas) {
        ASSERT_FALSE(afterStop.empty());
        EXPECT_EQ(afterStop.back(), kEncryptionOff) << Joined(afterStop);
        EXPECT_LE(afterStop.size(), 4u) << Joined(afterStop);
      } else {
        EXPECT_TRUE(afterStop.empty()) << Joined(afterStop);
      }
      EXPECT_EQ(stop->text(), UiText(ButtonText::kClearLog)) << "the button is Clear Log again";
      std::cout << "[ stopped download ] " << family.name << " at " << eighths << "/8: " << run.stopToEndMs
                << " ms from Stop to the end, " << run.sessions << " of " << wholeSessions << " sessions kept\n";
      rig.CloseWindow();
      EXPECT_EQ(BusyCounter().load(), 0) << "one end for the one start";
    }
  }
}

// The last of the commands that starts with prefix, at or before `before`; commands.end() when none.
std::vector<std::string>::const_iterator LastStarting(const std::vector<std::string>& commands,
                                                     std::vector<std::string>::const_iterator before,
                                                     const char* prefix) {
  for (auto it = before; it != commands.begin();) {
    --it;
    if (it->rfind(prefix, 0) == 0) return it;
  }
  return commands.end();
}

// A docked detector is reached only while its station's relay is on to it. Its download, whole or
// stopped (by the Stop button in the download worker's blocks or in the parse worker's, or by Yes
// to the close question), ends as a directly linked detector's does, with its encrypted transfer
// switched off: after the relay's last switch to the detector and before the relay goes off, the
// last command to the station.
TEST(DownloadEndWindowSim, ADockedDetectorsTransferGoesOffBeforeItsStationsRelay) {
  App();
  const ZoneGuard zone("UTC");
  const Family family = DockedMultiGas();
  struct EndCase {
    const char* name;
    int eighths;   // of the whole download's replies, where the reply is withheld; 0: not stopped
    bool byClose;  // Yes to the close question instead of the Stop button
  };
  const EndCase cases[] = {{"whole", 0, false},
                           {"Stop in the download worker's blocks", 4, false},
                           {"Stop in the parse worker's blocks", 7, false},
                           {"Yes to the close question", 4, true}};
  // The replies before the press and those of the whole download, from the whole run.
  std::uint32_t repliesBefore = 0;
  std::uint32_t wholeReplies = 0;
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = family.simArgs;
    if (c.eighths > 0) {
      ASSERT_GT(wholeReplies, 0u) << "the whole download runs first";
      const std::uint32_t withheld = repliesBefore + wholeReplies * static_cast<std::uint32_t>(c.eighths) / 8;
      args.insert(args.end(), {"--fault", "silence@" + std::to_string(withheld)});
    }
    DownloadRig download(args, true);
    ASSERT_TRUE(download.Open());
    WindowSimRig& rig = download.Rig();
    const std::size_t atPress = rig.Sim().Journal().size();
    const std::uint32_t repliesAtPress = rig.Sim().ReplyCount();
    if (c.eighths > 0) download.WaitEndlessly();
    rig.Button(VorneCtrl::kDownload)->click();
    if (c.eighths > 0) {
      ASSERT_TRUE(WaitFor([&] { return !rig.Sim().JournalLines("fault silence").empty(); }));
      QCoreApplication::processEvents();
      ASSERT_FALSE(download.Idle()) << "the download ended before it was stopped";
      if (c.byClose) {
        rig.Prompt().ExpectMessage(Prompt::Answer::kYes, UiText(kTextCloseDuringSessions));
        EXPECT_FALSE(rig.Window().close()) << "Yes stops the download and leaves the window open";
        EXPECT_TRUE(rig.Prompt().Done());
      } else {
        rig.Button(VorneCtrl::kClear)->click();
      }
    }
    ASSERT_TRUE(WaitFor([&] { return download.Idle(); }));
    if (c.eighths == 0) {
      ASSERT_EQ(rig.StatusText(), UiText(kTextCompleted).toStdString());
      ASSERT_EQ(download.Sessions().size(), 40u);
      repliesBefore = repliesAtPress;
      wholeReplies = rig.Sim().ReplyCount() - repliesAtPress;
    } else {
      EXPECT_TRUE(StartsWith(rig.StatusText(), UiText(kTextStopped))) << rig.StatusText();
      EXPECT_LT(download.Sessions().size(), 40u) << "the transfer stopped early";
    }

    const std::vector<std::string> commands = CommandsFrom(rig.Sim().Journal(), atPress);
    ASSERT_TRUE(LastStarting(commands, commands.end(), kEncryptionOn) != commands.end())
        << "the datalog was read with the transfer encrypted: " << Joined(commands);
    const auto off = LastStarting(commands, commands.end(), kRelayOff);
    ASSERT_TRUE(off != commands.end()) << Joined(commands);
    EXPECT_TRUE(off + 1 == commands.end()) << "the relay goes off last: " << Joined(commands);
    const auto on = LastStarting(commands, off, kRelayOn);
    ASSERT_TRUE(on != commands.end()) << Joined(commands);
    const auto encryption = LastStarting(commands, off, kEncryptionSwitch);
    ASSERT_TRUE(encryption != commands.end()) << Joined(commands);
    EXPECT_TRUE(encryption > on) << "the transfer switched while the relay was on to the detector: " << Joined(commands);
    EXPECT_EQ(*encryption, kEncryptionOff) << "the transfer left encrypted: " << Joined(commands);
    rig.CloseWindow();
    EXPECT_EQ(BusyCounter().load(), 0) << "one end for the one start";
  }
}

}  // namespace
