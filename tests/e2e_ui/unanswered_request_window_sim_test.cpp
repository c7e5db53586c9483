// An instrument that freezes (answers nothing more) is lost the silence limit after the first
// request it left unanswered, whatever came before that request: a reply, the user's answer to a
// question left open longer than the limit, or the hand-over of a download to its parse worker
// (a Pause: LongPauseWindowSim). The simulator stamps each request with the time it came in
// (--journal-times); the program's own clock tells when the operation ended and how long the
// instrument had been silent then, and the two clocks agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "e2e_ui/operation_run.h"
#include "e2e_ui/plain_view.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/product/link_operation.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kReadCompleted[] = "Get configurations completed.";
constexpr int kTextClearQuestion = 135;
constexpr int kTextCleared = 155;
constexpr int kTextDownloadCompleted = 153;

// Longer than the silence limit, as a user who leaves a question open.
constexpr std::chrono::milliseconds kUserHold{7000};
static_assert(kUserHold > LinkOperation::kSilenceLimit);

struct Subject {
  const char* name;
  std::vector<std::string> simArgs;
  bool docked = false;
};

std::vector<std::string> Detector(const char* family, const char* sn) {
  return {"--family", family, "--sn", sn, "--access-code", kAccessCode, "--journal-times"};
}
// With a datalog the parse worker takes over from the download.
std::vector<std::string> WithDatalog(std::vector<std::string> args) {
  args.insert(args.end(), {"--datalog-records", "6000", "--datalog-sessions", "36", "--log-packet", "512"});
  return args;
}
std::vector<std::string> Station(const char* family, bool docked) {
  std::vector<std::string> args = Detector(family, "STN000000042");
  if (docked) args.insert(args.end(), {"--docked", "1"});
  return args;
}

// Every family whose operations the main window runs: detectors, stations and detectors docked
// in them.
const std::vector<Subject>& EveryFamily() {
  static const std::vector<Subject> subjects = {
      {"single_gas", Detector("1", "SGSIM0000042")},
      {"compact_multi_gas", Detector("8", "MGSIM0000008")},
      {"formaldehyde", Detector("9", "HCSIM0000009")},
      {"photo_ionisation", Detector("10", "PID000000001")},
      {"multi_gas", Detector("11", "MGSIM0000011")},
      {"diffusion", Detector("14", "DIF000000014")},
      {"diffusion_22", Detector("22", "DIF000000022")},
      {"station_5", Station("5", false)},
      {"station_7", Station("7", false)},
      {"station_12", Station("12", false)},
      {"station_15", Station("15", false)},
      {"station_16", Station("16", false)},
      {"docked_single_gas", Station("5", true), true},
      {"docked_multi_gas", Station("12", true), true},
      {"docked_diffusion", Station("16", true), true},
  };
  return subjects;
}

std::string NameOf(const std::vector<Subject>& subjects, const testing::TestParamInfo<std::size_t>& instance) {
  return subjects.at(instance.param).name;
}

bool Starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The sequence number of the first reply packet from journal line `from` on that answers a
// request: the first packet of its reply, so that muting it leaves that request unanswered.
std::optional<std::uint32_t> FirstReplyToARequest(const std::vector<std::string>& journal, std::size_t from) {
  for (std::size_t i = std::max<std::size_t>(from, 1); i < journal.size(); ++i) {
    if (!Starts(journal[i], "reply ")) continue;
    if (!Starts(journal[i - 1], "request ") && !Starts(journal[i - 1], "compressed ")) continue;
    return static_cast<std::uint32_t>(std::stoul(journal[i].substr(6)));
  }
  return std::nullopt;
}

// The journal line of the clean run's operation where its replies reached `replies` of them.
std::size_t LineOfReply(const OperationRun& run, std::uint32_t replies) {
  std::uint32_t seen = 0;
  for (std::size_t i = run.journalFrom; i < run.journal.size(); ++i) {
    if (Starts(run.journal[i], "reply ") && ++seen >= replies) return i;
  }
  return run.journal.size();
}

OperationPress Muted(OperationPress press, std::uint32_t fromReply) {
  press.simArgs.insert(press.simArgs.end(), {"--fault", "mute@" + std::to_string(fromReply)});
  return press;
}

void Report(const char* what, const Subject& subject, const OperationRun& run, long long requestToEndMs) {
  std::cout << "[ unanswered request ] " << subject.name << ", " << what << ": lost " << requestToEndMs
            << " ms after the request (simulator's clock), " << run.waitAtEndMs << " ms of waiting (program's), \""
            << run.status << "\"\n";
}

// After a reply: a Read frozen at a request a third of the way in.
class AfterAReplyWindowSim : public testing::TestWithParam<std::size_t> {};

TEST_P(AfterAReplyWindowSim, ReadIsLostAtTheLimitOfTheRequest) {
  App();
  const Subject& subject = EveryFamily().at(GetParam());
  const OperationPress press{subject.simArgs, kAccessCode, VorneCtrl::kRead, false, &PlainView::Make, subject.docked};
  const OperationRun clean = RunOperation(press);
  ASSERT_EQ(clean.status, kReadCompleted);
  const std::uint32_t replies = clean.repliesAfter - clean.repliesBefore;
  const auto point = FirstReplyToARequest(clean.journal, LineOfReply(clean, std::max(1u, replies / 3)));
  ASSERT_TRUE(point) << "no request in the last two thirds of the Read";

  const OperationRun frozen = RunOperation(Muted(press, *point));
  EXPECT_NE(frozen.status, kReadCompleted);
  Report("Read", subject, frozen, ExpectLostAtTheLimitOfTheFirstUnansweredRequest(frozen, frozen.journalFrom));
}

INSTANTIATE_TEST_SUITE_P(Families, AfterAReplyWindowSim, testing::Range<std::size_t>(0, EveryFamily().size()),
                         [](const auto& instance) { return NameOf(EveryFamily(), instance); });

// After a question answered late: Clear Log asks before it clears; the instrument freezes while
// the question is open, and the wait on it begins with the first request after the answer.
const std::vector<Subject>& Clearing() {
  static const std::vector<Subject> subjects = {
      {"multi_gas", WithDatalog(Detector("11", "MGSIM0000011"))},
      {"station_12", Station("12", false)},
      {"docked_multi_gas", WithDatalog(Station("12", true)), true},
  };
  return subjects;
}

class AfterALateAnswerWindowSim : public testing::TestWithParam<std::size_t> {};

TEST_P(AfterALateAnswerWindowSim, ClearIsLostAtTheLimitOfTheFirstRequestAfterTheAnswer) {
  App();
  const Subject& subject = Clearing().at(GetParam());
  // The replies, and the journal, when the question shows.
  std::uint32_t repliesAtQuestion = 0;
  std::size_t linesAtQuestion = 0;
  const auto asking = [&](std::chrono::milliseconds answerAfter) {
    OperationPress press{subject.simArgs, kAccessCode, VorneCtrl::kClear, true, &PlainView::Make, subject.docked};
    press.prepare = [&repliesAtQuestion, &linesAtQuestion, answerAfter](WindowSimRig& rig) {
      rig.Prompt().ExpectMessage(Prompt::Answer::kOk, UiText(kTextClearQuestion), answerAfter);
      rig.Prompt().onMessage = [&repliesAtQuestion, &linesAtQuestion, &rig](const QString& text) {
        if (text != UiText(kTextClearQuestion)) return;
        repliesAtQuestion = rig.Sim().ReplyCount();
        linesAtQuestion = rig.Sim().Journal().size();
      };
    };
    return press;
  };
  const OperationRun clean = RunOperation(asking(std::chrono::milliseconds{0}));
  ASSERT_EQ(clean.status, UiText(kTextCleared).toStdString());
  const std::uint32_t question = repliesAtQuestion;
  ASSERT_GT(clean.repliesAfter, question) << "the clear asks after the question";

  const OperationRun frozen = RunOperation(Muted(asking(kUserHold), question + 1));
  EXPECT_EQ(repliesAtQuestion, question) << "the frozen clear asked where the clean one did";
  EXPECT_NE(frozen.status, UiText(kTextCleared).toStdString());
  Report("Clear", subject, frozen, ExpectLostAtTheLimitOfTheFirstUnansweredRequest(frozen, linesAtQuestion));
}

INSTANTIATE_TEST_SUITE_P(Families, AfterALateAnswerWindowSim, testing::Range<std::size_t>(0, Clearing().size()),
                         [](const auto& instance) { return NameOf(Clearing(), instance); });

// A view that tells when the download hands its older blocks over to the parse worker: the
// download's worker waits meanwhile, so nothing goes over the link.
class HandOverView final : public PlainView {
 public:
  HandOverView(QWidget* parent, std::function<void()> handedOver)
      : PlainView(parent), handedOver_(std::move(handedOver)) {}
  void ShowDatalogWhileParsing() override {
    PlainView::ShowDatalogWhileParsing();
    if (handedOver_) handedOver_();
  }

 private:
  std::function<void()> handedOver_;
};

// After the hand-over to the parse worker: a download frozen at the first request after it.
const std::vector<Subject>& Downloading() {
  static const std::vector<Subject> subjects = {
      {"multi_gas", WithDatalog(Detector("11", "MGSIM0000011"))},
      {"photo_ionisation", WithDatalog(Detector("10", "PID000000001"))},
      {"diffusion_22", WithDatalog(Detector("22", "DIF000000022"))},
      {"docked_multi_gas", WithDatalog(Station("12", true)), true},
      {"docked_diffusion", WithDatalog(Station("16", true)), true},
  };
  return subjects;
}

class AfterTheHandOverWindowSim : public testing::TestWithParam<std::size_t> {};

TEST_P(AfterTheHandOverWindowSim, DownloadIsLostAtTheLimitOfTheFirstRequestAfterIt) {
  App();
  const Subject& subject = Downloading().at(GetParam());
  std::uint32_t repliesAtHandOver = 0;
  std::size_t linesAtHandOver = 0;
  WindowSimRig* running = nullptr;
  OperationPress press{subject.simArgs, kAccessCode, VorneCtrl::kDownload, true, {}, subject.docked};
  press.makeView = [&](ViewSlot, QWidget* parent) -> DeviceView* {
    return new HandOverView(parent, [&] {
      if (running == nullptr) return;
      repliesAtHandOver = running->Sim().ReplyCount();
      linesAtHandOver = running->Sim().Journal().size();
    });
  };
  press.prepare = [&running](WindowSimRig& rig) { running = &rig; };
  const OperationRun clean = RunOperation(press);
  running = nullptr;
  ASSERT_EQ(clean.status, UiText(kTextDownloadCompleted).toStdString());
  ASSERT_GT(repliesAtHandOver, clean.repliesBefore) << "the download handed over to the parse worker";

  const std::uint32_t handOver = repliesAtHandOver;
  repliesAtHandOver = 0;
  const OperationRun frozen = RunOperation(Muted(press, handOver + 1));
  running = nullptr;
  EXPECT_EQ(repliesAtHandOver, handOver) << "the frozen download handed over where the clean one did";
  Report("Download", subject, frozen, ExpectLostAtTheLimitOfTheFirstUnansweredRequest(frozen, linesAtHandOver));
}

INSTANTIATE_TEST_SUITE_P(Families, AfterTheHandOverWindowSim, testing::Range<std::size_t>(0, Downloading().size()),
                         [](const auto& instance) { return NameOf(Downloading(), instance); });

}  // namespace
