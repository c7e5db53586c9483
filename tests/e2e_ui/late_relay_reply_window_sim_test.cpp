// A station that answers a relay request of a docked operation late, pressed in the main window
// against dorod-instrument-sim for the instrument docked in each station family: the station
// stands still before its reply to a relay-off, or to a relay-on, of each switch to the detector
// the operation makes up to its own (the check that the selected detector is still there, then
// the operation's link to it). Answered 2.3 s late, inside the silence limit, the late reply is
// its own request's and no other's: the operation asks what an undisturbed run asks and ends as
// it does (the clear sent, the datalog read whole, the detector powered off). Answered later than
// the limit, Clear and Download end with the text of an instrument that stopped answering, at the
// limit after the request the station left unanswered, on the program's clock set against the
// simulator's; a power-off, asked once, ends failed.
#include <gtest/gtest.h>

#include <chrono>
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
constexpr char kRelayOff[] = "request FFF502";
constexpr char kRelayOn[] = "request FFF501";
constexpr int kTextNoAnswer = 124;
constexpr int kTextClearLost = 1205;
constexpr int kTextDownloadLost = 1206;
constexpr int kTextPowerOffFailed = 663;

// Inside the silence limit and the relay-on's own wait; and well past the limit.
constexpr std::chrono::milliseconds kLate{2300};
constexpr std::chrono::milliseconds kPastTheLimit =
    std::chrono::milliseconds(LinkOperation::kSilenceLimit) + std::chrono::milliseconds(2000);

enum class Op { kClear, kDownload, kPowerOff };

struct Row {
  const char* name;
  std::vector<std::string> simArgs;
  Op op;
  // For each switch of the relay to the detector the test delays, in their order: what the
  // operation ends with when the station stops answering there.
  std::vector<std::string> lostTexts;
  // The operation is one operation on the links, which ends at the silence limit; a single-gas
  // detector's power-off is asked once, within the relay-on's own wait.
  bool boundBySilence = true;
};

std::vector<std::string> Station(const char* family) {
  return {"--family", family,        "--sn",  "STN000000042", "--docked",         "1",   "--access-code",
          kAccessCode, "--datalog-records", "400", "--datalog-sessions", "4", "--log-packet", "512", "--journal-times"};
}

// A single-gas detector keeps no datalog: its Download button powers it off.
std::vector<std::string> SingleGasStation(const char* family) {
  return {"--family", family, "--sn", "STN000000005", "--docked", "1", "--access-code", kAccessCode, "--journal-times"};
}

std::string Text(int id) { return UiText(id).toStdString(); }

const std::vector<Row>& Rows() {
  // Clear and Download first check that the detector is still there, through the relay, then
  // switch to it for the operation.
  static const std::vector<Row> rows = [] {
    const std::vector<std::string> clear = {Text(kTextNoAnswer), Text(kTextClearLost)};
    const std::vector<std::string> download = {Text(kTextNoAnswer), Text(kTextDownloadLost)};
    const std::vector<std::string> powerOff = {Text(kTextPowerOffFailed)};
    return std::vector<Row>{
        {"multi_gas_in_12_Clear", Station("12"), Op::kClear, clear},
        {"multi_gas_in_12_Download", Station("12"), Op::kDownload, download},
        {"diffusion_in_15_Clear", Station("15"), Op::kClear, clear},
        {"diffusion_in_15_Download", Station("15"), Op::kDownload, download},
        {"diffusion_in_16_Clear", Station("16"), Op::kClear, clear},
        {"diffusion_in_16_Download", Station("16"), Op::kDownload, download},
        {"single_gas_in_5_PowerOff", SingleGasStation("5"), Op::kPowerOff, powerOff, false},
        {"single_gas_in_7_PowerOff", SingleGasStation("7"), Op::kPowerOff, powerOff, false},
    };
  }();
  return rows;
}

// A single-gas detector's Download button is its Power Off.
int ButtonOf(Op op) { return op == Op::kClear ? VorneCtrl::kClear : VorneCtrl::kDownload; }

OperationPress PressOf(const Row& row, std::vector<std::string> extraArgs = {}) {
  OperationPress press{row.simArgs, kAccessCode, ButtonOf(row.op), false, &UneditedView::Make, true};
  press.simArgs.insert(press.simArgs.end(), extraArgs.begin(), extraArgs.end());
  // The intranet modes offer the diffusion detectors' Clear Log.
  press.opened = [](WindowSimRig& rig) {
    rig.Window().SetSysParaFlagReader(
        [](std::string_view name) { return name == "GX670IntraMode" || name == "GX920IntraMode"; });
  };
  return press;
}

bool Starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The reply packet that answered the request at journal line `request`; none without one.
std::optional<std::uint32_t> ReplyTo(const std::vector<std::string>& journal, std::size_t request) {
  for (std::size_t i = request + 1; i < journal.size() && !Starts(journal[i], "request "); ++i) {
    if (Starts(journal[i], "reply ")) return static_cast<std::uint32_t>(std::stoul(journal[i].substr(6)));
  }
  return std::nullopt;
}

// One switch of the relay to the detector: the relay-off right before a relay-on, and that
// relay-on, by the reply packets that answered them.
struct Switch {
  std::optional<std::uint32_t> offReply;
  std::optional<std::uint32_t> onReply;
};

std::vector<Switch> Switches(const std::vector<std::string>& journal, std::size_t from) {
  std::vector<Switch> switches;
  std::optional<std::size_t> off;
  for (std::size_t i = from; i < journal.size(); ++i) {
    if (Starts(journal[i], kRelayOff)) off = i;
    if (!Starts(journal[i], kRelayOn)) continue;
    switches.push_back({off ? ReplyTo(journal, *off) : std::nullopt, ReplyTo(journal, i)});
    off.reset();
  }
  return switches;
}

// The commands of the journal from `from` on, as the journal names them without what they carry.
std::vector<std::string> Commands(const std::vector<std::string>& journal, std::size_t from) {
  std::vector<std::string> commands;
  for (std::size_t i = from; i < journal.size(); ++i) {
    if (!Starts(journal[i], "request ") && !Starts(journal[i], "compressed ")) continue;
    const std::size_t name = journal[i].find(' ');
    commands.push_back(journal[i].substr(0, journal[i].find(' ', name + 1)));
  }
  return commands;
}

class LateRelayReplyWindowSim : public testing::TestWithParam<std::size_t> {};

TEST_P(LateRelayReplyWindowSim, CompletesWhenLateInsideTheSilenceLimitAndIsLostPastIt) {
  App();
  const Row& row = Rows().at(GetParam());
  const OperationRun whole = RunOperation(PressOf(row));
  ASSERT_FALSE(whole.status.empty());
  if (row.op == Op::kDownload) {
    ASSERT_GT(whole.records, 0u) << "the undisturbed run read no datalog";
  }
  const std::vector<std::string> asked = Commands(whole.journal, whole.journalFrom);
  const std::vector<Switch> switches = Switches(whole.journal, whole.journalFrom);
  ASSERT_GE(switches.size(), row.lostTexts.size()) << "the undisturbed run switched the relay less often: "
                                                  << Joined(asked, " ");
  for (std::size_t n = 0; n < row.lostTexts.size(); ++n) {
    for (const bool on : {false, true}) {
      const std::string where = std::string(on ? "relay-on" : "relay-off") + " of switch " + std::to_string(n + 1);
      SCOPED_TRACE(where);
      const std::optional<std::uint32_t> reply = on ? switches[n].onReply : switches[n].offReply;
      ASSERT_TRUE(reply) << "the station did not answer it in the undisturbed run";
      const auto freeze = [&](std::chrono::milliseconds ms) {
        return std::vector<std::string>{"--freeze", std::to_string(ms.count()) + "@" + std::to_string(*reply)};
      };

      const OperationRun late = RunOperation(PressOf(row, freeze(kLate)));
      EXPECT_EQ(late.status, whole.status) << "answered " << kLate.count() << " ms late";
      EXPECT_EQ(Commands(late.journal, late.journalFrom), asked) << "answered " << kLate.count() << " ms late";
      EXPECT_EQ(late.records, whole.records);
      EXPECT_EQ(late.silenceAtEndMs, 0) << "no instrument was lost";

      const OperationRun lost = RunOperation(PressOf(row, freeze(kPastTheLimit)));
      EXPECT_EQ(lost.status, row.lostTexts[n]) << "answered past the silence limit";
      long long requestToEnd = -1;
      if (row.boundBySilence) requestToEnd = ExpectLostAtTheLimitOfTheFirstUnansweredRequest(lost, lost.journalFrom);
      std::cout << "[ late relay ] " << row.name << ", " << where << ": " << kLate.count() << " ms late ended \""
                << late.status << "\"; past the limit ended " << requestToEnd << " ms after the request, \""
                << lost.status << "\"\n";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, LateRelayReplyWindowSim, testing::Range<std::size_t>(0, Rows().size()),
                         [](const testing::TestParamInfo<std::size_t>& instance) {
                           return std::string(Rows().at(instance.param).name);
                         });

}  // namespace
