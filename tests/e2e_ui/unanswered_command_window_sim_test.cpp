// A Read from the main window against an instrument that leaves one command unanswered for the
// whole run, as a firmware that does not know the command may: the instrument still answers the
// rest, so that command is a failed step of its list and the Read ends as its family ends such a
// step, never as a lost instrument. An instrument that answers nothing at all is lost within
// about the silence limit.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "e2e_ui/operation_run.h"
#include "e2e_ui/plain_view.h"
#include "model/product/link_operation.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr int kTextReadLost = 1201;
constexpr char kReadCompleted[] = "Get configurations completed.";

struct Family {
  const char* name;
  std::vector<std::string> simArgs;
  const char* ignored;     // a command of its Read, as the simulator's journal names it
  bool readEndsComplete;   // whether its Read goes on past a failed step of that command
};

std::vector<Family> Families() {
  return {
      // The time display format is read on its own; the Read goes on without it.
      {"multi-gas", {"--family", "11", "--sn", "MGSIM0000011", "--access-code", kAccessCode}, "015D", true},
      // The configuration list stops at its first failed step: the alarm device.
      {"single gas", {"--family", "1", "--sn", "SGSIM0000042", "--access-code", kAccessCode}, "0033", false},
  };
}

OperationRun Read(const Family& family, const std::vector<std::string>& extra) {
  OperationPress press{family.simArgs, kAccessCode, VorneCtrl::kRead, false, &PlainView::Make};
  press.simArgs.insert(press.simArgs.end(), extra.begin(), extra.end());
  return RunOperation(press);
}

bool Holds(const std::vector<std::string>& journal, const std::string& prefix) {
  for (const std::string& line : journal) {
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

TEST(UnansweredCommandWindowSim, OneCommandNeverAnsweredIsAFailedStepNotALostInstrument) {
  App();
  const std::string lost = UiText(kTextReadLost).toStdString();
  for (const Family& family : Families()) {
    SCOPED_TRACE(family.name);
    const OperationRun clean = Read(family, {});
    ASSERT_EQ(clean.status, kReadCompleted);
    const OperationRun cut = Read(family, {"--ignore", family.ignored});
    ASSERT_TRUE(Holds(cut.journal, std::string("fault ignore ") + family.ignored)) << "the command was not asked";
    EXPECT_FALSE(cut.status.empty());
    EXPECT_NE(cut.status.rfind(lost, 0), 0u) << "the instrument still answers: " << cut.status;
    if (family.readEndsComplete) {
      EXPECT_EQ(cut.status, kReadCompleted);
    } else {
      EXPECT_NE(cut.status, kReadCompleted);
    }
    std::cout << "[ unanswered command ] " << family.name << ", " << family.ignored << ": " << cut.runMs
              << " ms (clean " << clean.runMs << " ms), \"" << cut.status << "\"\n";
  }
}

// Every command left unanswered from the Read's first request on: lost once the instrument has
// been silent for the silence limit, and the Read ends then, on the program's own clock.
TEST(UnansweredCommandWindowSim, EveryCommandUnansweredLosesTheInstrumentAtTheSilenceLimit) {
  App();
  const std::string lost = UiText(kTextReadLost).toStdString();
  const long long limitMs = std::chrono::milliseconds(LinkOperation::kSilenceLimit).count();
  for (const Family& family : Families()) {
    SCOPED_TRACE(family.name);
    const OperationRun clean = Read(family, {});
    ASSERT_EQ(clean.status, kReadCompleted);
    const OperationRun cut = Read(family, {"--ignore", "all@" + std::to_string(clean.repliesBefore + 1)});
    EXPECT_EQ(cut.status.rfind(lost, 0), 0u) << cut.status;
    EXPECT_GE(cut.faultToEndMs, 0);
    EXPECT_GE(cut.silenceAtEndMs, limitMs);
    EXPECT_LE(cut.silenceAtEndMs, limitMs + kLateWakeMs);
    std::cout << "[ nothing answered ] " << family.name << ": ended " << cut.silenceAtEndMs
              << " ms after the last byte, " << cut.faultToEndMs << " ms after the first unanswered request\n";
  }
}

}  // namespace
