// Read and Download Log from the main window when the instrument is lost in the middle of them:
// the simulator's link dropped, or the instrument falling silent. Nothing more is asked of an
// instrument once it was lost, so the operation ends at once instead of waiting out every
// retry. A download ends as failed with a status that says the datalog is incomplete and how
// much was read, and the sessions read so far stay (fewer than the whole datalog).
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "e2e_ui/operation_run.h"
#include "e2e_ui/plain_view.h"
#include "e2e_ui/window_sim_rig.h"
#include "support/fake_prompt.h"
#include "model/product/link_operation.h"
#include "model/product/product.h"
#include "views/device_view.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr int kTextIncomplete = 7801;
constexpr int kTextBlocksRead = 7802;
constexpr int kTextCloseDuringDownload = 7803;
constexpr int kTextStopRead = 7804;
constexpr int kTextCleared = 155;
constexpr int kTextClearLost = 1205;
constexpr int kTextReadStopped = 7806;
constexpr int kTextGasChannelQuestion = 720;

struct Family {
  const char* name;
  std::vector<std::string> simArgs;
};

std::vector<Family> Families() {
  const auto args = [](const char* family, const char* sn, const char* records, const char* sessions,
                       const char* packet) {
    return std::vector<std::string>{"--family",         family,   "--sn",         sn,    "--access-code", kAccessCode,
                                    "--datalog-records", records, "--datalog-sessions", sessions, "--log-packet", packet};
  };
  return {
      {"multi-gas", args("11", "MGSIM0000011", "6000", "40", "400")},
      {"photo-ionisation", args("10", "PID000000001", "12000", "36", "512")},
      {"formaldehyde", args("9", "HCSIM0000009", "6000", "40", "400")},
      {"diffusion", args("22", "DIF000000022", "12000", "36", "512")},
  };
}

// The requests the program still sent after the journal's first fault.
std::vector<std::string> RequestsAfterFault(const std::vector<std::string>& journal) {
  std::vector<std::string> requests;
  bool faulted = false;
  for (const std::string& line : journal) {
    if (line.rfind("fault ", 0) == 0) faulted = true;
    if (faulted && line.rfind("request ", 0) == 0) requests.push_back(line);
  }
  return requests;
}

// The same without the repeats of the request left unanswered, which its own tries may ask again.
std::vector<std::string> OtherRequestsAfterFault(const std::vector<std::string>& journal) {
  std::string unanswered;
  std::vector<std::string> others;
  bool faulted = false;
  for (const std::string& line : journal) {
    if (line.rfind("fault ", 0) == 0) faulted = true;
    if (line.rfind("request ", 0) != 0) continue;
    if (!faulted) {
      unanswered = line;
    } else if (line != unanswered) {
      others.push_back(line);
    }
  }
  return others;
}

// Search and select on a fresh window and simulator, Read first where asked, then press the
// operation's button; replies and times are those of the operation.
OperationRun Operate(const Family& family, const std::vector<std::string>& faults, int button, bool readFirst) {
  OperationPress press{family.simArgs, kAccessCode, button, readFirst, &PlainView::Make};
  press.simArgs.insert(press.simArgs.end(), faults.begin(), faults.end());
  return RunOperation(press);
}

TEST(LostInstrumentWindowSim, AnIncompleteDatalogIsToldAndKeptAsPartial) {
  App();
  const ZoneGuard zone("UTC");
  const std::string incomplete = UiText(kTextIncomplete).toStdString();
  for (const Family& family : Families()) {
    SCOPED_TRACE(family.name);
    const OperationRun whole = Operate(family, {}, VorneCtrl::kDownload, true);
    ASSERT_EQ(whole.status, "Data download completed.");
    ASSERT_GT(whole.records, 30u) << "the parse worker reads the older blocks";
    const std::uint32_t replies = whole.repliesAfter - whole.repliesBefore;
    // The link dropped while the download worker reads its blocks, and the instrument falling
    // silent while the parse worker reads the older ones.
    const struct {
      const char* what;
      std::string fault;
    } faults[] = {
        {"dropped at half", "drop@" + std::to_string(whole.repliesBefore + replies / 2)},
        {"silent from seven eighths", "mute@" + std::to_string(whole.repliesBefore + replies * 7 / 8)},
    };
    for (const auto& fault : faults) {
      SCOPED_TRACE(fault.what);
      const OperationRun cut = Operate(family, {"--fault", fault.fault}, VorneCtrl::kDownload, true);
      EXPECT_EQ(cut.status.rfind(incomplete, 0), 0u) << cut.status;
      EXPECT_NE(cut.status.find(UiText(kTextBlocksRead).toStdString()), std::string::npos) << cut.status;
      EXPECT_GT(cut.records, 0u) << "what was read is kept";
      EXPECT_LT(cut.records, whole.records) << "never shown as the whole datalog";
      if (fault.fault.rfind("drop", 0) == 0) {
        const std::vector<std::string> asked = RequestsAfterFault(cut.journal);
        EXPECT_TRUE(asked.empty()) << "nothing more is asked of a lost instrument: " << Joined(asked, "; ");
      }
      // A guard only: before, such a download went on for minutes.
      EXPECT_GE(cut.faultToEndMs, 0);
      EXPECT_LT(cut.faultToEndMs, 60000);
      std::cout << "[ lost download ] " << family.name << ", " << fault.what << ": " << cut.faultToEndMs
                << " ms from the fault to the end, " << cut.records << " of " << whole.records << " sessions\n";
    }
  }
}

// A Read cut by silence in its middle fails as a lost link once the instrument has sent nothing
// for the silence limit: the multi-gas detector's sensor-module selection no longer asks a silent
// instrument again and again.
TEST(LostInstrumentWindowSim, ASilentInstrumentEndsTheReadSoon) {
  App();
  const std::string readLost = UiText(1201).toStdString();
  const Family families[] = {
      {"multi-gas", {"--family", "11", "--sn", "MGSIM0000011", "--access-code", kAccessCode}},
      {"photo-ionisation", {"--family", "10", "--sn", "PID000000001", "--access-code", kAccessCode}},
      {"formaldehyde", {"--family", "9", "--sn", "HCSIM0000009", "--access-code", kAccessCode}},
      {"diffusion", {"--family", "22", "--sn", "DIF000000022", "--access-code", kAccessCode}},
      {"single gas", {"--family", "1", "--sn", "SGSIM0000042", "--access-code", kAccessCode}},
      {"station", {"--family", "5", "--sn", "STN000000005"}},
  };
  for (const Family& family : families) {
    SCOPED_TRACE(family.name);
    const OperationRun whole = Operate(family, {}, VorneCtrl::kRead, false);
    ASSERT_EQ(whole.status, "Get configurations completed.");
    const std::uint32_t replies = whole.repliesAfter - whole.repliesBefore;
    const OperationRun cut = Operate(family, {"--fault", "mute@" + std::to_string(whole.repliesBefore + replies / 2)},
                            VorneCtrl::kRead, false);
    // The diffusion detector's status goes on to name the commands it did not answer.
    EXPECT_EQ(cut.status.substr(0, readLost.size()), readLost) << cut.status;
    EXPECT_GE(cut.faultToEndMs, 0);
    EXPECT_LT(cut.faultToEndMs, 60000);  // a guard only: before, such a Read went on for minutes
    std::cout << "[ silent read ] " << family.name << ": " << cut.faultToEndMs << " ms from the fault to the end\n";
  }
}

// A four-inlet station lost while its gas bottles are read is asked nothing more: the bottle
// data it left half read is no damage to reset, and the Read fails as lost.
TEST(LostInstrumentWindowSim, AStationLostAtItsGasBottlesIsAskedNothingMore) {
  App();
  const std::string readLost = UiText(1201).toStdString();
  const Family station{"four-inlet station", {"--family", "16", "--sn", "STN000000016"}};
  const OperationRun whole = Operate(station, {}, VorneCtrl::kRead, false);
  ASSERT_EQ(whole.status, "Get configurations completed.");
  const auto from = whole.journal.begin() + static_cast<std::ptrdiff_t>(whole.journalFrom);
  const auto starts = [](const char* prefix) {
    return [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; };
  };
  // Silent from the reply to a bottle's soak time, and from the reply to its gases.
  for (const char* request : {"request 0167 ", "request 0041 "}) {
    SCOPED_TRACE(request);
    const auto asked = std::find_if(from, whole.journal.end(), starts(request));
    const auto reply = std::find_if(asked, whole.journal.end(), starts("reply "));
    ASSERT_NE(reply, whole.journal.end()) << "the Read asks no " << request;
    const std::string mute = "mute@" + std::to_string(std::stoul(reply->substr(6)));

    std::vector<std::string> simArgs = station.simArgs;
    simArgs.insert(simArgs.end(), {"--fault", mute});
    WindowSimRig rig(simArgs);
    ASSERT_TRUE(SelectForPress(rig, {{}, "", VorneCtrl::kRead, false, &PlainView::Make}));
    rig.Prompt().messages.clear();
    EXPECT_EQ(rig.Press(VorneCtrl::kRead).substr(0, readLost.size()), readLost);
    EXPECT_FALSE(rig.Prompt().messages.contains(UiText(kTextGasChannelQuestion)))
        << "the lost station was asked to reset its gas channels";
    rig.CloseWindow();
  }
}

// Clear Log cut by the instrument lost in its middle, its link dropped or the instrument silent
// from there on: the clear ends as failed (never as cleared) within seconds of the last reply,
// and nothing more is asked over a dropped link.
TEST(LostInstrumentWindowSim, ALostInstrumentEndsClearLogSoon) {
  App();
  const std::string cleared = UiText(kTextCleared).toStdString();
  const Family families[] = {
      {"multi-gas", {"--family", "11", "--sn", "MGSIM0000011", "--access-code", kAccessCode}},
      {"photo-ionisation", {"--family", "10", "--sn", "PID000000001", "--access-code", kAccessCode}},
      {"formaldehyde", {"--family", "9", "--sn", "HCSIM0000009", "--access-code", kAccessCode}},
      {"diffusion", {"--family", "22", "--sn", "DIF000000022", "--access-code", kAccessCode}},
      {"station", {"--family", "5", "--sn", "STN000000005"}},
  };
  for (const Family& family : families) {
    SCOPED_TRACE(family.name);
    const OperationRun whole = Operate(family, {}, VorneCtrl::kClear, true);
    ASSERT_EQ(whole.status, cleared);
    const std::uint32_t replies = whole.repliesAfter - whole.repliesBefore;
    ASSERT_GE(replies, 2u);
    const std::uint32_t half = whole.repliesBefore + (replies + 1) / 2;
    for (const std::string& fault : {"drop@" + std::to_string(half), "mute@" + std::to_string(half)}) {
      SCOPED_TRACE(fault);
      const OperationRun cut = Operate(family, {"--fault", fault}, VorneCtrl::kClear, true);
      EXPECT_NE(cut.status, cleared);
      EXPECT_FALSE(cut.status.empty());
      if (fault.rfind("drop", 0) == 0) {
        const std::vector<std::string> asked = OtherRequestsAfterFault(cut.journal);
        EXPECT_TRUE(asked.empty()) << "nothing more is asked of a lost instrument: " << Joined(asked, "; ");
      }
      EXPECT_GE(cut.faultToEndMs, 0);
      EXPECT_LT(cut.faultToEndMs, 60000);  // a guard only; the figures are printed
      std::cout << "[ lost clear ] " << family.name << ", " << fault << " of " << replies << " replies: "
                << cut.faultToEndMs << " ms from the fault to the end\n";
    }
  }
}

// Clear Log of a multi-gas detector docked in a station whose station falls silent at each reply
// of the clear in turn: the wait on the station counts from the clear's first request or its last
// byte, also across the link opened again on the way, so the clear ends about the silence limit
// into that wait, as failed unless the detector was cleared already; the silence it records runs
// from the station's last byte, which may have come before the clear began asking (the check
// before it). The bounds are on the program's own clock.
TEST(LostInstrumentWindowSim, ASilentStationEndsADockedClearLogWithinTheSilenceLimit) {
  App();
  const std::string cleared = UiText(kTextCleared).toStdString();
  constexpr char kDockingCode[] = "KDOCKING";
  OperationPress press{{"--family", "12", "--sn", "STN000000012", "--docked", "1", "--access-code", kDockingCode},
                       kDockingCode, VorneCtrl::kClear, true, &PlainView::Make, true};
  const OperationRun whole = RunOperation(press);
  ASSERT_EQ(whole.status, cleared);
  const std::uint32_t replies = whole.repliesAfter - whole.repliesBefore;
  ASSERT_GE(replies, 2u);
  const long long limitMs = std::chrono::milliseconds(LinkOperation::kSilenceLimit).count();
  for (std::uint32_t reply = 1; reply <= replies; ++reply) {
    SCOPED_TRACE("silent from reply " + std::to_string(reply) + " of " + std::to_string(replies));
    OperationPress cut = press;
    cut.simArgs.insert(cut.simArgs.end(), {"--fault", "mute@" + std::to_string(whole.repliesBefore + reply)});
    const OperationRun run = RunOperation(cut);
    // The last reply is the relay switched back off once the detector was cleared: a station
    // whose relay is off may stay silent.
    if (reply < replies) {
      EXPECT_NE(run.status, cleared);
      EXPECT_GE(run.waitAtEndMs, limitMs) << run.status;
    }
    EXPECT_FALSE(run.status.empty());
    EXPECT_GE(run.faultToEndMs, 0);
    EXPECT_LE(run.waitAtEndMs, limitMs + kLateWakeMs) << run.status;
    EXPECT_GE(run.silenceAtEndMs, run.waitAtEndMs) << run.status;
    std::cout << "[ silent station clear ] reply " << reply << " of " << replies << ": ended " << run.silenceAtEndMs
              << " ms after the station's last byte, " << run.waitAtEndMs << " ms into the wait, \"" << run.status
              << "\"\n";
  }
}

// The sequence numbers of the replies to the last relay step of a journal, the step that reaches
// a docked detector: the relay switched off, then on to the detector. The check before a clear
// takes such a step of its own; the clear's is the last. Zeros when there is none.
struct RelayStep {
  std::uint32_t off = 0;
  std::uint32_t on = 0;
};
RelayStep LastRelayStep(const std::vector<std::string>& journal) {
  const auto replyAfter = [&](std::size_t request) -> std::uint32_t {
    for (std::size_t i = request + 1; i < journal.size(); ++i) {
      if (journal[i].rfind("request ", 0) == 0) break;
      if (journal[i].rfind("reply ", 0) == 0) return static_cast<std::uint32_t>(std::stoul(journal[i].substr(6)));
    }
    return 0;
  };
  RelayStep step;
  for (std::size_t i = journal.size(); i-- > 0;) {
    if (step.on == 0 && journal[i].rfind("request FFF501 ", 0) == 0) {
      step.on = replyAfter(i);
    } else if (step.on != 0 && journal[i].rfind("request FFF502 ", 0) == 0) {
      step.off = replyAfter(i);
      break;
    }
  }
  return step;
}

// Clear Log of a detector docked in a station that stops answering while it switches its relay
// to the detector, right after the question was answered OK: the station's link had opened, so
// the clear ends as one that lost its instrument, never as a port that did not open. The
// multi-gas and the diffusion detectors reach their stations' relays by the same step.
TEST(LostInstrumentWindowSim, AStationSilentAtItsRelayEndsADockedClearAsLost) {
  App();
  const std::string cleared = UiText(kTextCleared).toStdString();
  const std::string lost = UiText(kTextClearLost).toStdString();
  constexpr char kDockingCode[] = "KDOCKING";
  const Family stations[] = {
      {"multi-gas in a family-12 station",
       {"--family", "12", "--sn", "STN000000012", "--docked", "1", "--access-code", kDockingCode}},
      {"diffusion in a family-15 station",
       {"--family", "15", "--sn", "STN000000015", "--docked", "1", "--access-code", kDockingCode}},
  };
  for (const Family& station : stations) {
    SCOPED_TRACE(station.name);
    const OperationPress press{station.simArgs, kDockingCode, VorneCtrl::kClear, true, &PlainView::Make, true};
    const OperationRun whole = RunOperation(press);
    ASSERT_EQ(whole.status, cleared);
    const RelayStep step = LastRelayStep(whole.journal);
    ASSERT_GT(step.off, whole.repliesBefore);
    ASSERT_GT(step.on, step.off);
    // Silent from the relay switched off before the switch to the detector, and from that switch.
    for (const std::uint32_t reply : {step.off, step.on}) {
      SCOPED_TRACE("silent from reply " + std::to_string(reply - whole.repliesBefore));
      OperationPress frozen = press;
      frozen.simArgs.insert(frozen.simArgs.end(), {"--fault", "mute@" + std::to_string(reply)});
      const OperationRun run = RunOperation(frozen);
      EXPECT_EQ(run.status, lost);
    }
  }
}

// The sequence number of the reply to the first request after `after` that starts with
// `request`; 0 when there is none.
std::uint32_t ReplyTo(const std::vector<std::string>& journal, const std::string& after, const std::string& request) {
  bool seen = false;
  bool asked = false;
  for (const std::string& line : journal) {
    if (!seen) {
      seen = line.rfind(after, 0) == 0;
    } else if (!asked) {
      asked = line.rfind(request, 0) == 0;
    } else if (line.rfind("reply ", 0) == 0) {
      return static_cast<std::uint32_t>(std::stoul(line.substr(6)));
    }
  }
  return 0;
}

// The last journal line that starts with the prefix, or "".
std::string LastLine(const std::vector<std::string>& journal, const std::string& prefix) {
  std::string last;
  for (const std::string& line : journal) {
    if (line.rfind(prefix, 0) == 0) last = line;
  }
  return last;
}

// Stop during a Read: while it runs the tree, Search, Read and Write are disabled and the Clear
// Log button is its Stop; Stop ends the read at once as stopped, never as read, and the link
// serves the next Read. The instrument is slowed, so that every reply comes well inside its
// wait and only Stop can end the read early. What the read changed goes back before the link
// closes: a multi-gas detector found running gets its running mode (7) back, a photo-ionisation
// detector stopped between writing the other temperature unit and writing its own back (its
// read-back held up) gets its own unit back, and a station's relay to a docked detector is
// switched off.
TEST(LostInstrumentWindowSim, StopEndsARunningRead) {
  App();
  const QString stopCaption = UiText(kTextStopRead);
  const struct {
    Family family;
    // Stop comes once the instrument answered this request and the next one waits on its reply
    // (held up); without, after a few replies.
    const char* stopAfter;
    const char* holdUp;
    // The command that puts the instrument back, and what its last request carries.
    const char* putBackCommand;
    const char* putBack;
    bool docked = false;
  } cases[] = {
      {{"multi-gas",
        {"--family", "11", "--sn", "MGSIM0000011", "--access-code", kAccessCode, "--pace", "9600", "--running-mode", "7"}},
       nullptr, nullptr, "request 001E ", "request 001E 07 "},
      {{"photo-ionisation", {"--family", "10", "--sn", "PID000000001", "--access-code", kAccessCode, "--pace", "9600"}},
       "request 004A 0B ", "request 0049 ", "request 004A ", "request 004A 0A "},
      {{"station", {"--family", "5", "--sn", "STN000000005", "--pace", "9600"}}, nullptr, nullptr, nullptr, nullptr},
      {{"docked single-gas", {"--family", "7", "--sn", "STN000000007", "--docked", "1", "--pace", "9600"}},
       nullptr, nullptr, "request FFF50", "request FFF502 ", true},
  };
  for (const auto& c : cases) {
    const Family& family = c.family;
    SCOPED_TRACE(family.name);
    std::vector<std::string> simArgs = family.simArgs;
    if (c.holdUp != nullptr) {
      // Where the reply to hold up falls, from a whole read on the same instrument.
      WindowSimRig whole(simArgs, kAccessCode);
      ASSERT_TRUE(whole.Open(&PlainView::Make));
      whole.Prompt().AllowMessages();
      ASSERT_TRUE(whole.Search());
      whole.Select(whole.Window().RootItem()->child(0));
      ASSERT_FALSE(c.docked);
      ASSERT_EQ(whole.Press(VorneCtrl::kRead), "Get configurations completed.");
      const std::uint32_t heldReply = ReplyTo(whole.Sim().Journal(), c.stopAfter, c.holdUp);
      ASSERT_GT(heldReply, 0u);
      whole.CloseWindow();
      simArgs.insert(simArgs.end(), {"--fault", "silence@" + std::to_string(heldReply)});
    }
    WindowSimRig rig(simArgs, kAccessCode);
    ASSERT_TRUE(rig.Open(&PlainView::Make));
    rig.Prompt().AllowMessages();
    ASSERT_TRUE(rig.Search());
    ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
    QTreeWidgetItem* item = rig.Window().RootItem()->child(0);
    if (c.docked) {
      ASSERT_EQ(item->childCount(), 1);
      item = item->child(0);
    }
    rig.Select(item);
    CVorneDlg& window = rig.Window();
    QPushButton* stop = rig.Button(VorneCtrl::kClear);
    const QString clearCaption = stop->text();

    const std::size_t before = rig.Sim().JournalLines("reply").size();
    rig.Button(VorneCtrl::kRead)->click();
    if (c.holdUp != nullptr) {
      ASSERT_TRUE(WaitFor([&] { return !rig.Sim().JournalLines("fault silence").empty(); }));
    } else {
      // A docked Read first checks the instrument through the station: its replies come before
      // the Read offers Stop.
      ASSERT_TRUE(WaitFor([&] {
        return rig.Sim().JournalLines("reply").size() >= before + 3 && stop->text() == stopCaption;
      }));
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(window.Workers().Running(), 1u) << "the read ended before Stop";
    EXPECT_FALSE(stop->isHidden());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_EQ(stop->text(), stopCaption);
    EXPECT_FALSE(window.findChild<QWidget*>(QString::number(VorneCtrl::kTree))->isEnabled());
    for (const int id : {VorneCtrl::kSearch, VorneCtrl::kRead, VorneCtrl::kWrite}) {
      EXPECT_FALSE(rig.Button(id)->isEnabled()) << id;
    }

    QElapsedTimer clock;
    clock.start();
    stop->click();
    const std::size_t requestsAtStop = rig.Sim().JournalLines("request").size();
    ASSERT_TRUE(WaitFor([&] { return window.Workers().Running() == 0 && BusyCounter().load() == 0; }));
    const qint64 stopToEndMs = clock.elapsed();
    EXPECT_EQ(rig.StatusText(), UiText(kTextReadStopped).toStdString());
    const std::vector<std::string> journal = rig.Sim().Journal();
    // The one request on the wire when Stop came may still be answered; besides, only what puts
    // the instrument back follows.
    std::vector<std::string> afterStop;
    for (const std::string& line : journal) {
      if (line.rfind("request ", 0) == 0) afterStop.push_back(line);
    }
    afterStop.erase(afterStop.begin(), afterStop.begin() + static_cast<std::ptrdiff_t>(std::min(requestsAtStop, afterStop.size())));
    std::erase_if(afterStop, [&](const std::string& line) {
      return c.putBackCommand != nullptr && line.rfind(c.putBackCommand, 0) == 0;
    });
    EXPECT_LE(afterStop.size(), 1u) << "nothing more is asked: " << Joined(afterStop, "; ");
    if (c.putBack != nullptr) {
      EXPECT_EQ(LastLine(journal, c.putBackCommand).rfind(c.putBack, 0), 0u)
          << "the instrument is put back: " << LastLine(journal, c.putBackCommand);
    }
    EXPECT_EQ(stop->text(), clearCaption) << "the button is Clear Log again";
    EXPECT_TRUE(rig.Button(VorneCtrl::kRead)->isEnabled());
    std::cout << "[ stopped read ] " << family.name << ": " << stopToEndMs << " ms from Stop to the end\n";

    EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.") << "the link serves the next Read";
    rig.CloseWindow();
    EXPECT_EQ(BusyCounter().load(), 0);
  }
}

// Closing the window while a download runs asks first. No keeps downloading; Yes stops the
// download and keeps the sessions read on the page, and the detector is put back (download
// mode left, encrypted transfer off) before the link closes. Closing again then closes.
TEST(LostInstrumentWindowSim, ClosingDuringADownloadAsksAndStopsCleanly) {
  App();
  const ZoneGuard zone("UTC");
  const Family family = Families().front();  // multi-gas, 40 sessions
  WindowSimRig rig(family.simArgs, kAccessCode);
  ASSERT_TRUE(rig.Open(&PlainView::Make));
  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
  rig.Select(rig.Window().RootItem()->child(0));
  auto* gas = rig.FirstModel<Product>();
  ASSERT_NE(gas, nullptr);
  rig.Button(VorneCtrl::kDownload)->click();
  ASSERT_TRUE(WaitFor([&] { return RecordsRead(*gas) >= 3; }, 120000));
  const QString question = UiText(kTextCloseDuringDownload);

  rig.Prompt().ExpectMessage(Prompt::Answer::kNo, question);
  rig.Window().close();
  EXPECT_TRUE(rig.Prompt().Done());
  EXPECT_GT(BusyCounter().load(), 0) << "the download goes on";

  rig.Prompt().ExpectMessage(Prompt::Answer::kYes, question);
  rig.Window().close();
  EXPECT_TRUE(rig.Prompt().Done());
  ASSERT_TRUE(WaitFor([&] { return rig.Window().Workers().Running() == 0 && BusyCounter().load() == 0; }, 120000));
  const std::size_t kept = RecordsRead(*gas);
  EXPECT_GT(kept, 0u) << "what was read stays";
  EXPECT_LT(kept, 40u);
  // The detector was put back over the link before it closed: encrypted transfer turned off is
  // the last thing asked of it, after the download mode was left.
  // The transfer is compressed: the journal names each command it carried.
  std::string last;
  for (const std::string& line : rig.Sim().Journal()) {
    if (line.rfind("request ", 0) == 0 || line.rfind("compressed ", 0) == 0) last = line;
  }
  EXPECT_EQ(last, "compressed 0014 0002FF");
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

}  // namespace
