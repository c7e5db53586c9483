// Closing the main window while an operation that changes an instrument runs, against
// dorod-instrument-sim on a slow line. A close as the Write begins waits for it (the simulator
// stands still a moment before its last reply, so that the close surely comes first): the
// simulator hears every request an undisturbed Write sends, the status shows the Write's end,
// and only then does the window close. SIGTERM while the Clear Log question is open answers it as Cancel: nothing
// is cleared and the window closes at once, its worker joined.
#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "e2e_ui/operation_run.h"
#include "e2e_ui/operation_subjects.h"
#include "e2e_ui/plain_view.h"
#include "e2e_ui/window_sim_rig.h"
#include "utils/kivrel/busy_counter.h"
#include "vornedlg/dialog_firmware_upgrade_launcher.h"
#include "vornedlg/quit_signals.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kTextClosesAfterOperation = 7880;
constexpr int kTextWriting = 649;
// Shorter than any reply wait of the program: a pause of the instrument, not its silence.
constexpr char kStandStillMs[] = "250";
constexpr int kTextConfirmClear = 135;
// A slow line, as a long cable or a radio link gives.
constexpr char kPace[] = "4800";
// A question the user would leave open far longer than any test runs.
constexpr std::chrono::milliseconds kLeftOpen{20000};
// How soon SIGTERM must have closed the window, on the program's clock.
constexpr std::chrono::milliseconds kQuitWithin{1000};

constexpr char kClockSet[] = "request 0010 ";

bool Starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The requests of the journal from `from` on, as the journal names them with what they carry;
// but the clock set, which carries the time of day.
std::vector<std::string> Requests(const std::vector<std::string>& journal, std::size_t from) {
  std::vector<std::string> requests;
  for (std::size_t i = from; i < journal.size(); ++i) {
    const std::string& line = journal[i];
    if (Starts(line, kClockSet)) {
      requests.push_back(kClockSet);
    } else if (Starts(line, "request ") || Starts(line, "compressed ")) {
      requests.push_back(line);
    }
  }
  return requests;
}

bool Idle(WindowSimRig& rig) { return rig.Window().Workers().Running() == 0 && !rig.Window().OperationHeld(); }

// The number of the last reply packet from `from` on; none without one.
std::optional<unsigned long> LastReply(const std::vector<std::string>& journal, std::size_t from) {
  std::optional<unsigned long> last;
  for (std::size_t i = from; i < journal.size(); ++i) {
    if (Starts(journal[i], "reply ")) last = std::stoul(journal[i].substr(6));
  }
  return last;
}

OperationPress WriteOf(const Subject& subject, std::optional<unsigned long> standStillAt) {
  OperationPress press{subject.simArgs, kAccessCode, VorneCtrl::kWrite, false, &UneditedView::Make, subject.docked};
  press.simArgs.insert(press.simArgs.end(), {"--pace", kPace});
  if (standStillAt) press.simArgs.insert(press.simArgs.end(), {"--freeze", std::string(kStandStillMs) + "@" + std::to_string(*standStillAt)});
  return press;
}

struct WriteRun {
  std::vector<std::string> requests;
  std::optional<unsigned long> lastReply;
  std::string endText;
  std::optional<std::string> statusOnClose;  // just after the close, when one came
  bool closed = false;
};

// A Write of the subject's instrument; with closeAtLastReply, the simulator stands still a
// moment before that reply and the window is closed as soon as the Write has begun.
WriteRun RunWrite(const Subject& subject, std::optional<unsigned long> closeAtLastReply) {
  WriteRun run;
  const OperationPress press = WriteOf(subject, closeAtLastReply);
  WindowSimRig rig(press.simArgs, kAccessCode);
  if (!SelectForPress(rig, press)) return run;
  rig.Window().show();
  const std::size_t from = rig.Sim().Journal().size();
  rig.Button(VorneCtrl::kWrite)->click();
  const std::string writing = UiText(kTextWriting).toStdString();
  const bool ended = WaitFor([&] {
    if (closeAtLastReply && !run.statusOnClose && rig.StatusText() == writing) {
      EXPECT_TRUE(rig.Window().OperationHeld()) << "the Write had ended before the close";
      rig.Window().close();
      run.statusOnClose = rig.StatusText();
    }
    return closeAtLastReply ? run.statusOnClose && !rig.Window().isVisible() : Idle(rig);
  });
  EXPECT_TRUE(ended) << "the Write never ended";
  const std::vector<std::string> journal = rig.Sim().Journal();
  run.requests = Requests(journal, from);
  run.lastReply = LastReply(journal, from);
  run.endText = rig.StatusText();
  run.closed = !rig.Window().isVisible();
  rig.CloseWindow();
  return run;
}

class CloseDuringWriteWindowSim : public testing::TestWithParam<std::size_t> {};

TEST_P(CloseDuringWriteWindowSim, WaitsForTheWriteToEnd) {
  App();
  const Subject& subject = Subjects().at(GetParam());
  const WriteRun reference = RunWrite(subject, std::nullopt);
  ASSERT_FALSE(reference.requests.empty()) << "the undisturbed Write asked nothing: " << reference.endText;
  ASSERT_TRUE(reference.lastReply.has_value());
  const WriteRun closed = RunWrite(subject, reference.lastReply);
  ASSERT_TRUE(closed.statusOnClose.has_value());
  EXPECT_EQ(*closed.statusOnClose, UiText(kTextClosesAfterOperation).toStdString());
  EXPECT_TRUE(closed.closed);
  EXPECT_EQ(closed.endText, reference.endText) << "the Write's end was not shown before the window closed";
  EXPECT_EQ(closed.requests, reference.requests) << "asked:" << Joined(closed.requests, "\n  ")
                                                 << "\nundisturbed:" << Joined(reference.requests, "\n  ");
  EXPECT_EQ(BusyCounter().load(), 0);
  std::cout << "[ close during write ] " << subject.name << ": " << reference.requests.size() << " requests, \""
            << reference.endText << "\"\n";
}

INSTANTIATE_TEST_SUITE_P(Subjects, CloseDuringWriteWindowSim, testing::Range<std::size_t>(0, Subjects().size()),
                         [](const testing::TestParamInfo<std::size_t>& instance) {
                           return std::string(Subjects().at(instance.param).name);
                         });

// SIGTERM with the Clear Log question open: the question is answered as Cancel, nothing is
// cleared, and the window closes with its worker joined well within a second of the signal.
TEST(QuitWithAQuestionOpenWindowSim, AnswersItAsCancelAndClosesAtOnce) {
  App();
  const OperationPress press{SubjectNamed("multi_gas").simArgs, kAccessCode, VorneCtrl::kClear, false,
                             &UneditedView::Make};
  WindowSimRig rig(press.simArgs, kAccessCode);
  ASSERT_TRUE(SelectForPress(rig, press));
  CVorneDlg& window = rig.Window();
  window.show();
  DialogFirmwareUpgradeLauncher launcher(window, window.GetPrompt());
  window.SetFirmwareUpgradeLauncher(&launcher);
  QuitSignals quit([&launcher] { launcher.RequestQuit(); });

  rig.Prompt().ExpectMessage(Prompt::Answer::kOk, UiText(kTextConfirmClear), kLeftOpen);
  std::optional<std::chrono::steady_clock::time_point> signalled;
  std::size_t journalAtQuestion = 0;
  rig.Prompt().onMessage = [&](const QString&) {
    journalAtQuestion = rig.Sim().Journal().size();
    QTimer::singleShot(0, &window, [&] {
      signalled = std::chrono::steady_clock::now();
      std::raise(SIGTERM);
    });
  };
  rig.Button(VorneCtrl::kClear)->click();
  ASSERT_TRUE(WaitFor([&] { return signalled && !window.isVisible(); }));
  const auto closedAfter = std::chrono::steady_clock::now() - *signalled;
  rig.Prompt().onMessage = nullptr;
  EXPECT_LT(closedAfter, kQuitWithin) << std::chrono::duration_cast<std::chrono::milliseconds>(closedAfter).count()
                                      << " ms";
  EXPECT_EQ(rig.Prompt().cancelled, 1);
  EXPECT_TRUE(window.WorkersJoined());
  EXPECT_EQ(window.Workers().Running(), 0);
  EXPECT_EQ(Requests(rig.Sim().Journal(), journalAtQuestion), std::vector<std::string>{})
      << "the instrument was asked after the question";
  window.SetFirmwareUpgradeLauncher(nullptr);
  rig.CloseWindow();
}

}  // namespace
