// An instrument that freezes (answers nothing more) a quarter, half way and three quarters into
// Read, Write, Download Log and Clear Log, pressed in the main window against dorod-instrument-sim:
// each operation ends as failed for the lost link, within the silence limit of the instrument's
// last byte as the program's own clock measures it, whatever wait or pause it was in, and that
// last byte is the one the simulator sent last, also when it froze half way through a reply
// packet. A station with a detector docked in it freezes whole: the station falls silent with
// the detector.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "e2e_ui/operation_run.h"
#include "e2e_ui/plain_view.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/product/link_operation.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kDockingCode[] = "KDOCKING";


struct Subject {
  const char* name;
  std::vector<std::string> simArgs;
  const char* accessCode;
  bool docked;
  // Download Log and Clear Log: a single-gas detector's Download button powers it off, and it
  // keeps no log to clear.
  bool keepsLogs = true;
};

const std::vector<Subject>& Subjects() {
  static const std::vector<Subject> subjects = {
      {"single_gas", {"--family", "1", "--sn", "SGSIM0000042", "--access-code", kAccessCode}, kAccessCode, false, false},
      {"station", {"--family", "5", "--sn", "STN000000005"}, "", false},
      {"multi_gas",
       {"--family", "11", "--sn", "MGSIM0000011", "--access-code", kAccessCode, "--datalog-records", "1200",
        "--datalog-sessions", "8"},
       kAccessCode,
       false},
      {"docked_multi_gas",
       {"--family", "12", "--sn", "STN000000012", "--docked", "1", "--access-code", kDockingCode},
       kDockingCode,
       true},
  };
  return subjects;
}

struct Operation {
  const char* name;
  int button;
  std::string done;  // the status of the whole operation
};

std::vector<Operation> Operations() {
  return {
      {"Read", VorneCtrl::kRead, "Get configurations completed."},
      {"Write", VorneCtrl::kWrite, "Configuration was written successfully."},
      {"Download", VorneCtrl::kDownload, "Data download completed."},
      {"Clear", VorneCtrl::kClear, UiText(155).toStdString()},
  };
}

// How far apart the program's time of the instrument's last byte and the simulator's time of
// its last reply may lie: the pseudo-terminal hands the bytes over at once, so this allows only
// for a busy machine between the simulator's write and the program's read.
constexpr long long kLastByteAgreementMs = 300;

class FrozenInstrumentWindowSim : public testing::TestWithParam<std::size_t> {};

TEST_P(FrozenInstrumentWindowSim, EveryOperationEndsWithinTheSilenceLimitOfTheLastByte) {
  App();
  const Subject& subject = Subjects().at(GetParam());
  const long long limitMs = std::chrono::milliseconds(LinkOperation::kSilenceLimit).count();
  for (const Operation& operation : Operations()) {
    const bool onLogs = operation.button == VorneCtrl::kDownload || operation.button == VorneCtrl::kClear;
    if (onLogs && !subject.keepsLogs) continue;
    SCOPED_TRACE(operation.name);
    OperationPress press{subject.simArgs, subject.accessCode, operation.button, operation.button != VorneCtrl::kRead,
                         &UneditedView::Make, subject.docked};
    press.simArgs.push_back("--journal-times");
    const OperationRun whole = RunOperation(press);
    if (whole.status != operation.done) {
      ADD_FAILURE() << subject.name << ", " << operation.name << ": the run without a fault ended \"" << whole.status
                    << "\"";
      continue;
    }
    const std::uint32_t replies = whole.repliesAfter - whole.repliesBefore;
    ASSERT_GE(replies, 2u);
    std::set<std::uint32_t> points;
    for (const std::uint32_t quarter : {1u, 2u, 3u}) points.insert(std::max(1u, replies * quarter / 4));
    for (const std::uint32_t point : points) {
      SCOPED_TRACE("frozen at reply " + std::to_string(point) + " of " + std::to_string(replies));
      OperationPress frozen = press;
      const std::uint32_t from = whole.repliesBefore + point;
      frozen.simArgs.insert(frozen.simArgs.end(), {"--fault", "mute@" + std::to_string(from)});
      const OperationRun run = RunOperation(frozen);
      EXPECT_NE(run.status, operation.done);
      // The limit counts the program's wait on the instrument; the silence it records runs from
      // the instrument's last byte, which may have come before the operation began asking.
      EXPECT_GE(run.waitAtEndMs, limitMs) << run.status;
      EXPECT_LE(run.waitAtEndMs, limitMs + kLateWakeMs) << run.status;
      EXPECT_GE(run.silenceAtEndMs, run.waitAtEndMs) << run.status;
      if (!run.lastByteAtEnd || !run.lastReplySent) {
        ADD_FAILURE() << (run.lastByteAtEnd ? "no reply went out" : "no instrument was lost") << ": " << run.status;
        continue;
      }
      const auto apart = std::chrono::duration_cast<std::chrono::milliseconds>(*run.lastByteAtEnd - *run.lastReplySent);
      EXPECT_LE(std::abs(apart.count()), kLastByteAgreementMs) << "the program's last byte is not the simulator's last reply";
      std::cout << "[ frozen instrument ] " << subject.name << ", " << operation.name << " frozen at reply "
                << from - whole.repliesBefore << " of " << replies << ": ended " << run.silenceAtEndMs
                << " ms after the last byte (" << apart.count() << " ms from the last reply), \"" << run.status
                << "\"\n";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, FrozenInstrumentWindowSim, testing::Range<std::size_t>(0, Subjects().size()),
                         [](const testing::TestParamInfo<std::size_t>& instance) {
                           return std::string(Subjects().at(instance.param).name);
                         });

// Frozen half way through a reply packet: the packet's first half is the instrument's last
// byte, timed when it came from the link, not when the read that waited for the rest gave up.
const std::vector<Subject>& CutSubjects() {
  const auto withDatalog = [](std::vector<std::string> args) {
    args.insert(args.end(), {"--access-code", kAccessCode, "--datalog-records", "6000", "--datalog-sessions", "36",
                             "--log-packet", "512"});
    return args;
  };
  static const std::vector<Subject> subjects = {
      {"multi_gas", withDatalog({"--family", "11", "--sn", "MGSIM0000011"}), kAccessCode, false},
      {"photo_ionisation", withDatalog({"--family", "10", "--sn", "PID000000001"}), kAccessCode, false},
      {"station_12", {"--family", "12", "--sn", "STN000000012", "--station-records", "40"}, "", false},
      {"docked_multi_gas", withDatalog({"--family", "12", "--sn", "STN000000012", "--docked", "1"}), kAccessCode, true},
  };
  return subjects;
}

class CutPacketWindowSim : public testing::TestWithParam<std::size_t> {};

TEST_P(CutPacketWindowSim, ReadAndDownloadEndWithinTheSilenceLimitOfTheCutPacket) {
  App();
  const Subject& subject = CutSubjects().at(GetParam());
  const long long limitMs = std::chrono::milliseconds(LinkOperation::kSilenceLimit).count();
  for (const Operation& operation : Operations()) {
    if (operation.button != VorneCtrl::kRead && operation.button != VorneCtrl::kDownload) continue;
    SCOPED_TRACE(operation.name);
    OperationPress press{subject.simArgs, subject.accessCode, operation.button, operation.button != VorneCtrl::kRead,
                         &UneditedView::Make, subject.docked};
    press.simArgs.push_back("--journal-times");
    const OperationRun whole = RunOperation(press);
    ASSERT_EQ(whole.status, operation.done);
    const std::uint32_t replies = whole.repliesAfter - whole.repliesBefore;
    ASSERT_GE(replies, 3u);
    // Between a third and half of the way in.
    const std::uint32_t cut = whole.repliesBefore + std::max(1u, replies * 2 / 5);
    SCOPED_TRACE("cut at reply " + std::to_string(cut - whole.repliesBefore) + " of " + std::to_string(replies));
    OperationPress frozen = press;
    frozen.simArgs.insert(frozen.simArgs.end(),
                          {"--fault", "short@" + std::to_string(cut), "--fault", "mute@" + std::to_string(cut + 1)});
    const OperationRun run = RunOperation(frozen);
    EXPECT_NE(run.status, operation.done);
    const std::string cutLine = "fault short reply " + std::to_string(cut) + " ";
    const auto line = std::find_if(run.journal.begin(), run.journal.end(),
                                   [&](const std::string& l) { return l.rfind(cutLine, 0) == 0; });
    ASSERT_NE(line, run.journal.end()) << "the packet was not cut";
    const auto cutSent = SimProcess::LineTime(*line);
    ASSERT_TRUE(cutSent) << *line;
    if (!run.lastByteAtEnd || !run.endAt) {
      ADD_FAILURE() << "no instrument was lost: " << run.status;
      continue;
    }
    // On the program's clock, then against the simulator's.
    EXPECT_GE(run.silenceAtEndMs, limitMs) << run.status;
    EXPECT_LE(run.silenceAtEndMs, limitMs + kLastByteAgreementMs) << run.status;
    using std::chrono::duration_cast, std::chrono::milliseconds;
    const long long lastByteApart = duration_cast<milliseconds>(*run.lastByteAtEnd - *cutSent).count();
    const long long cutToEnd = duration_cast<milliseconds>(*run.endAt - *cutSent).count();
    EXPECT_LE(std::abs(lastByteApart), kLastByteAgreementMs) << "the program's last byte is not the cut packet's";
    EXPECT_GE(cutToEnd, limitMs - kLastByteAgreementMs) << run.status;
    EXPECT_LE(cutToEnd, limitMs + kLastByteAgreementMs) << run.status;
    std::cout << "[ cut packet ] " << subject.name << ", " << operation.name << " cut at reply "
              << cut - whole.repliesBefore << " of " << replies << ": ended " << cutToEnd
              << " ms after the cut packet went out (" << lastByteApart << " ms from it to the last byte), \""
              << run.status << "\"\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Families, CutPacketWindowSim, testing::Range<std::size_t>(0, CutSubjects().size()),
                         [](const testing::TestParamInfo<std::size_t>& instance) {
                           return std::string(CutSubjects().at(instance.param).name);
                         });

}  // namespace
