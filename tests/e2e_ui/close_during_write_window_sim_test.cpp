// Closing the main window while an operation that changes an instrument runs, against
// dorod-instrument-sim on a slow line. A close during a Write waits for it: the simulator hears
// every request an undisturbed Write sends, the status shows the Write's end, and only then does
// the window close. SIGTERM while the Clear Log question is open answers it as Cancel: nothing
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
constexpr int kTextConfirmClear = 135;
// A line slow enough that the Write is still on its way when the close comes half way.
constexpr char kPace[] = "4800";
// A question the user would leave open far longer than any test runs.
constexpr std::chrono::milliseconds kLeftOpen{20000};
// How soon SIGTERM must have closed the window, on the program's clock.
constexpr std::chrono::milliseconds kQuitWithin{1000};

bool Starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The requests of the journal from `from` on, as the journal names them with what they carry.
std::vector<std::string> Requests(const std::vector<std::string>& journal, std::size_t from) {
  std::vector<std::string> requests;
  for (std::size_t i = from; i < journal.size(); ++i) {
    if (Starts(journal[i], "request ") || Starts(journal[i], "compressed ")) requests.push_back(journal[i]);
  }
  return requests;
}

bool Idle(WindowSimRig& rig) { return rig.Window().Workers().Running() == 0 && !rig.Window().OperationHeld(); }

OperationPress WriteOf(const Subject& subject) {
  OperationPress press{subject.simArgs, kAccessCode, VorneCtrl::kWrite, false, &UneditedView::Make, subject.docked};
  press.simArgs.insert(press.simArgs.end(), {"--pace", kPace});
  return press;
}

struct WriteRun {
  std::vector<std::string> requests;
  std::string endText;
  std::optional<std::string> statusOnClose;  // just after the close, when one came
  bool closed = false;
};

// A Write of the subject's instrument; with closeHalfWay, the window is closed once half of
// `requests` requests have gone out.
WriteRun RunWrite(const Subject& subject, std::optional<std::size_t> closeHalfWay) {
  WriteRun run;
  const OperationPress press = WriteOf(subject);
  WindowSimRig rig(press.simArgs, kAccessCode);
  if (!SelectForPress(rig, press)) return run;
  rig.Window().show();
  const std::size_t from = rig.Sim().Journal().size();
  rig.Button(VorneCtrl::kWrite)->click();
  const bool ended = WaitFor([&] {
    if (closeHalfWay && !run.statusOnClose && Requests(rig.Sim().Journal(), from).size() * 2 >= *closeHalfWay) {
      EXPECT_TRUE(rig.Window().OperationHeld()) << "the Write had ended before the close";
      rig.Window().close();
      run.statusOnClose = rig.StatusText();
    }
    return closeHalfWay ? run.statusOnClose && !rig.Window().isVisible() : Idle(rig);
  });
  EXPECT_TRUE(ended) << "the Write never ended";
  run.requests = Requests(rig.Sim().Journal(), from);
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
  const WriteRun closed = RunWrite(subject, reference.requests.size());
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
