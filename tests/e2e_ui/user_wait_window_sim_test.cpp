// The user's own time inside an operation, in the main window against dorod-instrument-sim: a
// question left open for longer than the silence limit, and a Pause held as long, are no silence
// of the instrument. The operation goes on afterwards as it would have at once; an instrument
// that froze in the meantime is lost at the silence limit of the moment the program asks again.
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
constexpr int kTextClearQuestion = 135;
constexpr int kTextCleared = 155;
constexpr int kTextDownloadCompleted = 153;
constexpr int kTextPaused = 108;
constexpr int kTextIncomplete = 7801;
constexpr int kTextGasChannelQuestion = 720;
constexpr char kReadCompleted[] = "Get configurations completed.";

// Longer than the silence limit, as a user who leaves a question open or a download paused.
constexpr std::chrono::milliseconds kUserHold{7000};
static_assert(kUserHold > LinkOperation::kSilenceLimit);

struct Subject {
  const char* name;
  std::vector<std::string> simArgs;
  const char* accessCode = kAccessCode;
  bool docked = false;
  bool downloads = true;  // keeps a datalog to download and pause
};

const std::vector<Subject>& Subjects() {
  const auto detector = [](const char* family, const char* sn) {
    return std::vector<std::string>{"--family",          family,  "--sn",               sn,   "--access-code", kAccessCode,
                                    "--datalog-records", "12000", "--datalog-sessions", "36", "--log-packet",  "512"};
  };
  static const std::vector<Subject> subjects = {
      {"multi_gas", detector("11", "MGSIM0000011")},
      {"photo_ionisation", detector("10", "PID000000001")},
      {"formaldehyde", detector("9", "HCSIM0000009")},
      {"diffusion", detector("22", "DIF000000022")},
      {"station", {"--family", "12", "--sn", "STN000000012", "--station-records", "6"}, "", false, false},
      {"docked_multi_gas",
       {"--family", "12", "--sn", "STN000000012", "--docked", "1", "--access-code", kAccessCode, "--datalog-records",
        "6000", "--datalog-sessions", "36", "--log-packet", "512"},
       kAccessCode,
       true},
  };
  return subjects;
}

std::vector<std::size_t> Downloading() {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < Subjects().size(); ++i) {
    if (Subjects()[i].downloads) indices.push_back(i);
  }
  return indices;
}

std::string SubjectName(const testing::TestParamInfo<std::size_t>& instance) {
  return Subjects().at(instance.param).name;
}

OperationPress PressOf(const Subject& subject, int button) {
  return {subject.simArgs, subject.accessCode, button, true, &PlainView::Make, subject.docked};
}

bool Idle(WindowSimRig& rig) { return rig.Window().Workers().Running() == 0 && BusyCounter().load() == 0; }

// Clear Log with its question answered late clears as one answered at once: the status of a
// cleared log, and a download afterwards finds nothing.
class LateAnswerWindowSim : public testing::TestWithParam<std::size_t> {};

TEST_P(LateAnswerWindowSim, ClearGoesOnAfterItsQuestion) {
  App();
  const Subject& subject = Subjects().at(GetParam());
  const OperationPress press = PressOf(subject, VorneCtrl::kClear);
  WindowSimRig rig(press.simArgs, press.accessCode);
  ASSERT_TRUE(SelectForPress(rig, press));

  rig.Prompt().ExpectMessage(Prompt::Answer::kOk, UiText(kTextClearQuestion), kUserHold);
  EXPECT_EQ(rig.Press(VorneCtrl::kClear), UiText(kTextCleared).toStdString());
  EXPECT_TRUE(rig.Prompt().Done());
  rig.Press(VorneCtrl::kDownload);
  Product* product = SelectedProduct(rig);
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(RecordsRead(*product), 0u) << "the download after the clear: " << rig.StatusText();
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, LateAnswerWindowSim, testing::Range<std::size_t>(0, Subjects().size()), SubjectName);

// A station whose gas bottle data is damaged asks whether to reset it when it is read (its
// selection reads it); answered late, the Read resets the channels and reads the station as
// when answered at once.
class StationGasChannelQuestionWindowSim : public testing::TestWithParam<std::chrono::milliseconds> {};

TEST_P(StationGasChannelQuestionWindowSim, ReadGoesOnAfterTheQuestion) {
  App();
  WindowSimRig rig({"--family", "12", "--sn", "STN000000012", "--damaged-channels"});
  rig.Prompt().ExpectMessage(Prompt::Answer::kOk, UiText(kTextGasChannelQuestion), GetParam());
  ASSERT_TRUE(SelectForPress(rig, {{}, "", VorneCtrl::kRead, false, &PlainView::Make}));
  EXPECT_EQ(rig.StatusText(), kReadCompleted);
  EXPECT_TRUE(rig.Prompt().Done());
  EXPECT_FALSE(rig.Sim().JournalLines("request 0042 ").empty()) << "the channels were reset";
  rig.Prompt().messages.clear();
  EXPECT_EQ(rig.Press(VorneCtrl::kRead), kReadCompleted);
  EXPECT_TRUE(rig.Prompt().messages.empty()) << "the reset channels read whole";
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, StationGasChannelQuestionWindowSim, testing::Values(std::chrono::milliseconds{0}, kUserHold),
                         [](const testing::TestParamInfo<std::chrono::milliseconds>& instance) {
                           return instance.param.count() == 0 ? std::string("AtOnce") : std::string("Late");
                         });

// A download paused for longer than the silence limit a third of the way in, then resumed.
class LongPauseWindowSim : public testing::TestWithParam<std::size_t> {
 protected:
  // The download without a pause: its sessions, and how many replies it took.
  void SetUp() override {
    App();
    clean_ = RunOperation(PressOf(Subjects().at(GetParam()), VorneCtrl::kDownload));
    ASSERT_EQ(clean_.status, UiText(kTextDownloadCompleted).toStdString());
    ASSERT_GT(clean_.records, 0u);
  }

  // Presses Download, and Pause once the simulator has sent a third of the clean run's replies
  // and the button offers it (a detector's download offers Pause only once its parse worker has
  // taken the older blocks over); false, with the test failed, when it could not.
  bool PauseAThirdIn(WindowSimRig& rig) {
    if (!SelectForPress(rig, PressOf(Subjects().at(GetParam()), VorneCtrl::kDownload))) return false;
    const std::uint32_t third = rig.Sim().ReplyCount() + (clean_.repliesAfter - clean_.repliesBefore) / 3;
    QPushButton* download = rig.Button(VorneCtrl::kDownload);
    download->click();
    if (!WaitFor([&] { return rig.Sim().ReplyCount() >= third && download->isEnabled(); })) {
      ADD_FAILURE() << "the download did not get a third of the way: " << rig.StatusText();
      return false;
    }
    if (Idle(rig)) {
      ADD_FAILURE() << "the download ended before its Pause: " << rig.StatusText();
      return false;
    }
    download->click();
    EXPECT_EQ(rig.StatusText(), UiText(kTextPaused).toStdString());
    return true;
  }

  OperationRun clean_;
};

TEST_P(LongPauseWindowSim, TheDownloadGoesOnAfterResume) {
  const Subject& subject = Subjects().at(GetParam());
  WindowSimRig rig(subject.simArgs, subject.accessCode);
  ASSERT_TRUE(PauseAThirdIn(rig));
  ServeEventsFor(static_cast<int>(kUserHold.count()));
  ASSERT_TRUE(rig.Button(VorneCtrl::kDownload)->isEnabled());
  rig.Button(VorneCtrl::kDownload)->click();  // Resume
  ASSERT_TRUE(WaitFor([&] { return Idle(rig); }, 300000));
  EXPECT_EQ(rig.StatusText(), UiText(kTextDownloadCompleted).toStdString());
  Product* product = SelectedProduct(rig);
  ASSERT_NE(product, nullptr);
  EXPECT_EQ(RecordsRead(*product), clean_.records) << "the sessions of the download without a pause";
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

TEST_P(LongPauseWindowSim, AnInstrumentFrozenInThePauseIsLostAtTheSilenceLimitOfResume) {
  const Subject& subject = Subjects().at(GetParam());
  const long long limitMs = std::chrono::milliseconds(LinkOperation::kSilenceLimit).count();
  std::vector<std::string> simArgs = subject.simArgs;
  simArgs.push_back("--journal-times");
  WindowSimRig rig(simArgs, subject.accessCode);
  ASSERT_TRUE(PauseAThirdIn(rig));
  ServeEventsFor(static_cast<int>(kUserHold.count()));
  rig.Sim().ToggleWithhold();  // the instrument, and its station, answer nothing from here on
  const std::size_t requestsBefore = rig.Sim().JournalLines("request ").size();
  const std::size_t linesAtResume = rig.Sim().Journal().size();
  ASSERT_TRUE(rig.Button(VorneCtrl::kDownload)->isEnabled());
  const auto resumed = std::chrono::steady_clock::now();
  rig.Button(VorneCtrl::kDownload)->click();  // Resume
  ASSERT_TRUE(WaitFor([&] { return Idle(rig); }));
  const long long resumeToEndMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - resumed).count();

  const std::string status = rig.StatusText();
  EXPECT_EQ(status.rfind(UiText(kTextIncomplete).toStdString(), 0), 0u) << status;
  EXPECT_GT(rig.Sim().JournalLines("request ").size(), requestsBefore) << "the instrument was asked after Resume";
  OperationRun run;
  run.status = status;
  run.journal = rig.Sim().Journal();
  RecordLostInstrument(rig, run);
  ASSERT_TRUE(run.lastByteAtEnd) << "no instrument was lost: " << status;
  // The program waited the silence limit from its first request after Resume, on its own clock,
  // and by the simulator's from the first request left unanswered (the first after Resume, unless
  // the instrument froze a request later); its record of the silence counts from the last byte,
  // which came early in the pause (a block may have been on its way when Pause was pressed).
  EXPECT_GE(resumeToEndMs, limitMs) << status;
  EXPECT_GE(run.waitAtEndMs, limitMs) << status;
  EXPECT_LE(run.waitAtEndMs, limitMs + kLateWakeMs) << status;
  EXPECT_LT(*run.lastByteAtEnd, resumed - kUserHold / 2) << status;
  const long long requestToEndMs = ExpectLostAtTheLimitOfTheFirstUnansweredRequest(run, linesAtResume);
  std::cout << "[ long pause ] " << subject.name << ": frozen in the pause, ended " << resumeToEndMs
            << " ms after Resume, " << requestToEndMs << " ms after the first request left unanswered, "
            << run.silenceAtEndMs << " ms of silence, \"" << status << "\"\n";
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, LongPauseWindowSim, testing::ValuesIn(Downloading()), SubjectName);

}  // namespace
