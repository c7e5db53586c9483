// A download paused for longer than the silence limit and then ended by the user, with the Stop
// button or with Yes to the close question, in the main window against dorod-instrument-sim: the
// pause is the user's time, not the detector's silence. The download ends as one paused for a
// moment does: the same commands put the detector back (a multi-gas detector's encrypted transfer
// off, a docked detector's station relay off), each answered, and no instrument counts as lost.
#include <gtest/gtest.h>

#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "e2e_ui/operation_run.h"
#include "e2e_ui/plain_view.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/product/link_operation.h"
#include "model/product/product.h"
#include "utils/kivrel/busy_counter.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr int kTextPaused = 108;
constexpr int kTextStopped = 7840;
constexpr int kTextCloseDuringSessions = 7803;
// What the end of a download puts back: a multi-gas detector's encrypted transfer off, and the
// station's relay off.
constexpr char kEncryptionOff[] = "compressed 0014 0002FF";
constexpr char kRelayOff[] = "request FFF502";

// A moment, and longer than the silence limit, as a user who leaves a download paused.
constexpr std::chrono::milliseconds kMomentHold{1000};
constexpr std::chrono::milliseconds kUserHold{7000};
static_assert(kUserHold > LinkOperation::kSilenceLimit);

struct Family {
  const char* name;
  std::vector<std::string> simArgs;
  bool docked = false;
  const char* lastPutBack = nullptr;  // the command that ends putting the detector back, if any
};

// The families whose download offers Stop while it is paused.
const std::vector<Family>& Families() {
  const auto detector = [](const char* family, const char* sn) {
    return std::vector<std::string>{"--family",          family,  "--sn",               sn,   "--access-code", kAccessCode,
                                    "--datalog-records", "12000", "--datalog-sessions", "36", "--log-packet",  "512"};
  };
  // A station with one detector docked in it, of the kind the station's family docks.
  const auto station = [](const char* family) {
    return std::vector<std::string>{"--family", family, "--sn", "STN000000042", "--docked", "1", "--access-code",
                                    kAccessCode, "--datalog-records", "6000", "--datalog-sessions", "36",
                                    "--log-packet", "512"};
  };
  static const std::vector<Family> families = {
      {"multi_gas", detector("11", "MGSIM0000011"), false, kEncryptionOff},
      {"compact_multi_gas", detector("8", "MGSIM0000008"), false, kEncryptionOff},
      {"diffusion", detector("14", "DIF000000014")},
      {"diffusion_22", detector("22", "DIF000000022")},
      {"docked_multi_gas", station("12"), true, kRelayOff},
      {"docked_diffusion", station("16"), true, kRelayOff},
  };
  return families;
}

bool Idle(WindowSimRig& rig) { return rig.Window().Workers().Running() == 0 && BusyCounter().load() == 0; }

bool Starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }
bool IsCommand(const std::string& line) { return Starts(line, "request ") || Starts(line, "compressed "); }

// A command as the tails compare it: what was asked, without the line's rate and time.
std::string CommandOf(const std::string& line) {
  std::string command = line.substr(0, line.find(" baud "));
  command.erase(command.find_last_not_of(' ') + 1);  // a request without data
  return command;
}

// The commands of the journal from `from` on; one asked again at once counts once.
std::vector<std::string> Commands(const std::vector<std::string>& journal, std::size_t from) {
  std::vector<std::string> commands;
  for (std::size_t i = from; i < journal.size(); ++i) {
    if (!IsCommand(journal[i])) continue;
    const std::string command = CommandOf(journal[i]);
    if (commands.empty() || commands.back() != command) commands.push_back(command);
  }
  return commands;
}

// The requests of the journal from `from` on that no reply followed before the next request.
std::vector<std::string> Unanswered(const std::vector<std::string>& journal, std::size_t from) {
  std::vector<std::string> unanswered;
  const std::string* open = nullptr;
  for (std::size_t i = from; i < journal.size(); ++i) {
    if (Starts(journal[i], "request ")) {
      if (open != nullptr) unanswered.push_back(*open);
      open = &journal[i];
    } else if (Starts(journal[i], "reply ")) {
      open = nullptr;
    }
  }
  if (open != nullptr) unanswered.push_back(*open);
  return unanswered;
}

// The journal line of the last request; 0 when there is none.
std::size_t LastRequest(const std::vector<std::string>& journal) {
  for (std::size_t i = journal.size(); i > 0; --i) {
    if (Starts(journal[i - 1], "request ")) return i - 1;
  }
  return 0;
}

enum class Ending { kStop, kCloseYes };

struct PausedEnd {
  std::string status;
  std::vector<std::string> commands;    // sent after Stop or Yes
  std::vector<std::string> unanswered;  // of those
  OperationRun lost;                    // the instrument the models recorded as lost, if any
  int linkFaults = 0;                   // models whose last operation lost the instrument
};

// Downloads, pauses once the parse worker has taken the older blocks over (Pause is offered from
// then on), holds the pause, then ends the download; what went to the detector after the end.
PausedEnd PauseThenEnd(const Family& family, std::chrono::milliseconds hold, Ending ending) {
  PausedEnd end;
  WindowSimRig rig(family.simArgs, kAccessCode);
  const OperationPress press{family.simArgs, kAccessCode, VorneCtrl::kDownload, true, &PlainView::Make, family.docked};
  if (!SelectForPress(rig, press)) return end;
  QPushButton* download = rig.Button(VorneCtrl::kDownload);
  QPushButton* stop = rig.Button(VorneCtrl::kClear);
  download->click();
  if (!WaitFor([&] { return download->isEnabled() || Idle(rig); }) || Idle(rig)) {
    ADD_FAILURE() << "the download offered no Pause before its end: " << rig.StatusText();
    return end;
  }
  download->click();
  EXPECT_EQ(rig.StatusText(), UiText(kTextPaused).toStdString());
  EXPECT_TRUE(stop->isEnabled()) << "Stop is offered while the download is paused";
  ServeEventsFor(static_cast<int>(hold.count()));
  // A block on its way at Pause has come: the commands after the end are the end's.
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<std::string> journal = rig.Sim().Journal();
    return Unanswered(journal, LastRequest(journal)).empty();
  }));
  const std::size_t atEnd = rig.Sim().Journal().size();
  if (ending == Ending::kStop) {
    stop->click();
  } else {
    rig.Prompt().ExpectMessage(Prompt::Answer::kYes, UiText(kTextCloseDuringSessions));
    EXPECT_FALSE(rig.Window().close()) << "Yes stops the download and leaves the window open";
    EXPECT_TRUE(rig.Prompt().Done());
  }
  EXPECT_TRUE(WaitFor([&] { return Idle(rig); }));
  end.status = rig.StatusText();
  const std::vector<std::string> journal = rig.Sim().Journal();
  end.commands = Commands(journal, atEnd);
  end.unanswered = Unanswered(journal, atEnd);
  RecordLostInstrument(rig, end.lost);
  for (const Product* model : rig.Models()) end.linkFaults += model->GetLinkFault() != 0 ? 1 : 0;
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0) << "one end for the one start";
  return end;
}

class HeldPauseEndWindowSim : public testing::TestWithParam<std::size_t> {};

TEST_P(HeldPauseEndWindowSim, EndsAsAfterAMomentsPause) {
  App();
  const Family& family = Families().at(GetParam());
  const PausedEnd moment = PauseThenEnd(family, kMomentHold, Ending::kStop);
  ASSERT_EQ(moment.status.rfind(UiText(kTextStopped).toStdString(), 0), 0u) << moment.status;
  if (family.lastPutBack != nullptr) {
    ASSERT_FALSE(moment.commands.empty()) << "the detector is put back after a moment's pause";
    ASSERT_EQ(moment.commands.back(), family.lastPutBack) << Joined(moment.commands, "; ");
  }
  EXPECT_TRUE(moment.unanswered.empty()) << Joined(moment.unanswered, "; ");
  EXPECT_EQ(moment.linkFaults, 0);

  for (const Ending ending : {Ending::kStop, Ending::kCloseYes}) {
    SCOPED_TRACE(ending == Ending::kStop ? "Stop" : "Yes to the close question");
    const PausedEnd held = PauseThenEnd(family, kUserHold, ending);
    EXPECT_EQ(held.status.rfind(UiText(kTextStopped).toStdString(), 0), 0u) << held.status;
    EXPECT_EQ(held.commands, moment.commands) << "held:" << Joined(held.commands, "; ")
                                              << "\nmoment:" << Joined(moment.commands, "; ");
    EXPECT_TRUE(held.unanswered.empty()) << Joined(held.unanswered, "; ");
    EXPECT_EQ(held.linkFaults, 0) << "an instrument counted as lost";
    EXPECT_EQ(held.lost.silenceAtEndMs, 0);
    EXPECT_EQ(held.lost.waitAtEndMs, 0);
    std::cout << "[ held pause end ] " << family.name << ": " << held.commands.size() << " commands after the end, \""
              << held.status << "\"\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Families, HeldPauseEndWindowSim, testing::Range<std::size_t>(0, Families().size()),
                         [](const testing::TestParamInfo<std::size_t>& instance) {
                           return std::string(Families().at(instance.param).name);
                         });

}  // namespace
