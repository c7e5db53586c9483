// Read, Write, Download Log and Clear Log from the main window when one reply of the instrument
// does not come, at a quarter, a half and three quarters of a clean run's replies: the request
// is asked again and the operation ends as the clean run does (a Write sends what the clean
// Write sends, in the same order). An instrument that falls silent for good, or whose link
// drops, still ends the operation as failed, within seconds; the times are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_ui/operation_run.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";

enum class Op { kRead, kWrite, kDownload, kClear };

struct Case {
  const char* family;
  std::vector<std::string> simArgs;
  Op op;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.family; }

int ButtonOf(Op op) {
  switch (op) {
    case Op::kRead: return VorneCtrl::kRead;
    case Op::kWrite: return VorneCtrl::kWrite;
    case Op::kDownload: return VorneCtrl::kDownload;
    case Op::kClear: return VorneCtrl::kClear;
  }
  return VorneCtrl::kRead;
}

const char* NameOf(Op op) {
  switch (op) {
    case Op::kRead: return "Read";
    case Op::kWrite: return "Write";
    case Op::kDownload: return "Download";
    case Op::kClear: return "Clear";
  }
  return "";
}

// The requests of the journal from line `from` on, a request asked again right after itself
// counted once. The clock set is left out: whether a Write sends it depends on the wall clock
// having moved on between the Read and the Write, not on the missed reply.
std::vector<std::string> RequestsFrom(const std::vector<std::string>& journal, std::size_t from) {
  std::vector<std::string> requests;
  for (std::size_t i = from; i < journal.size(); ++i) {
    const std::string& line = journal[i];
    if (line.rfind("request ", 0) != 0 && line.rfind("compressed ", 0) != 0) continue;
    if (line.rfind("request 0010 ", 0) == 0) continue;
    if (requests.empty() || requests.back() != line) requests.push_back(line);
  }
  return requests;
}

// Search and select on a fresh window and simulator, Read first unless the operation is the
// Read, then press the operation's button and wait for its end.
OperationRun Operate(const Case& c, const std::vector<std::string>& faults) {
  OperationPress press{c.simArgs, kAccessCode, ButtonOf(c.op), c.op != Op::kRead, {}};
  press.simArgs.insert(press.simArgs.end(), faults.begin(), faults.end());
  return RunOperation(press);
}

class MissedReplyWindowSim : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { App(); }
};

TEST_P(MissedReplyWindowSim, OneMissedReplyEndsAsACleanRunAndALostInstrumentEndsSoon) {
  const ZoneGuard zone("UTC");
  const Case& c = GetParam();
  const OperationRun clean = Operate(c, {});
  const std::uint32_t replies = clean.repliesAfter - clean.repliesBefore;
  ASSERT_GE(replies, 1u) << clean.status;
  std::cout << "[ clean ] " << c.family << " " << NameOf(c.op) << ": " << replies << " replies, " << clean.runMs
            << " ms, \"" << clean.status << "\"\n";
  for (const int quarter : {1, 2, 3}) {
    const std::uint32_t missed = clean.repliesBefore + std::max<std::uint32_t>(1, replies * quarter / 4);
    SCOPED_TRACE("reply " + std::to_string(missed - clean.repliesBefore) + " of " + std::to_string(replies) +
                 " missed");
    const OperationRun cut = Operate(c, {"--fault", "silence@" + std::to_string(missed)});
    EXPECT_GE(cut.faultToEndMs, 0) << "the reply was not missed";
    EXPECT_EQ(cut.status, clean.status);
    EXPECT_EQ(cut.records, clean.records);
    if (c.op == Op::kWrite) {
      const std::vector<std::string> sent = RequestsFrom(cut.journal, cut.journalFrom);
      const std::vector<std::string> cleanSent = RequestsFrom(clean.journal, clean.journalFrom);
      EXPECT_EQ(sent, cleanSent) << "sent:" << Joined(sent, "\n  ") << "\nclean:" << Joined(cleanSent, "\n  ");
    }
    std::cout << "[ missed reply ] " << c.family << " " << NameOf(c.op) << ", reply " << missed - clean.repliesBefore
              << " of " << replies << ": " << cut.runMs << " ms (clean " << clean.runMs << " ms)\n";
  }
  // Silent for good, or the link dropped, from the middle on: never the clean run's end, and
  // soon. The bounds are guards only; the times are printed.
  const std::uint32_t half = clean.repliesBefore + std::max<std::uint32_t>(1, (replies + 1) / 2);
  for (const std::string fault : {"mute@", "drop@"}) {
    const OperationRun lost = Operate(c, {"--fault", fault + std::to_string(half)});
    EXPECT_NE(lost.status, clean.status) << fault;
    EXPECT_FALSE(lost.status.empty()) << fault;
    EXPECT_GE(lost.faultToEndMs, 0) << fault;
    EXPECT_LT(lost.faultToEndMs, fault == "drop@" ? 10000 : 30000) << fault;
    std::cout << "[ lost ] " << c.family << " " << NameOf(c.op) << ", " << fault << "half: " << lost.faultToEndMs
              << " ms from the instrument's last reply to the end, \"" << lost.status << "\"\n";
  }
}

std::vector<Case> Cases() {
  const auto with = [](std::vector<std::string> args) {
    args.insert(args.end(), {"--access-code", kAccessCode});
    return args;
  };
  const struct {
    const char* name;
    std::vector<std::string> args;
  } families[] = {
      {"SingleGas", with({"--family", "1", "--sn", "SGSIM0000042"})},
      {"MultiGas", with({"--family", "11", "--sn", "MGSIM0000011", "--datalog-records", "600", "--datalog-sessions",
                         "4", "--log-packet", "400"})},
      {"PhotoIonisation", with({"--family", "10", "--sn", "PID000000001", "--datalog-records", "600",
                                "--datalog-sessions", "4", "--log-packet", "512"})},
      {"Formaldehyde", with({"--family", "9", "--sn", "HCSIM0000009", "--datalog-records", "600",
                             "--datalog-sessions", "4", "--log-packet", "400"})},
      {"Diffusion", with({"--family", "22", "--sn", "DIF000000022", "--datalog-records", "600", "--datalog-sessions",
                          "4", "--log-packet", "512"})},
      {"Station", {"--family", "5", "--sn", "STN000000005"}},
  };
  std::vector<Case> cases;
  for (const auto& f : families) {
    for (const Op op : {Op::kRead, Op::kWrite, Op::kDownload, Op::kClear}) {
      // A single-gas detector on its own line keeps no log to clear.
      if (op == Op::kClear && std::string_view(f.name) == "SingleGas") continue;
      cases.push_back({f.name, f.args, op});
    }
  }
  // A single-gas detector whose alarm events, one request each, are most of its Read: the
  // missed replies fall among them.
  cases.push_back({"SingleGasAlarmEvents", with({"--family", "1", "--sn", "SGSIM0000042", "--events", "50"}), Op::kRead});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Operations, MissedReplyWindowSim, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.family) + NameOf(p.param.op); });

}  // namespace
