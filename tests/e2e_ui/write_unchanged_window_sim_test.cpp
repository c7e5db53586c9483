// Read, Write without a change and Write with one change, through the main window, against each
// instrument the demonstration starts, with the options scripts/demo_instruments.txt gives it: a
// Write of what the page showed leaves the simulator's stored values byte for byte as they were,
// and a Write after one edit changes that value only.
//
// What the instrument stores is taken from its own answers: the replies to the requests of a
// Read after the Write against those of a Read before it. Replies that differ between two Reads
// with nothing written in between (readings, counters) and the clock, which a Write sets, are left
// out of the comparison.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "e2e_ui/window_sim_rig.h"
#include "support/demo_instruments.h"
#include "utils/kivrel/busy_counter.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr char kAccessCode[] = "KDOCKING";
constexpr char kRead[] = "Get configurations completed.";
constexpr char kWritten[] = "Configuration was written successfully.";
constexpr char kClockRead[] = "000F";

// The shown control of that id and type in the window, or null.
template <class T>
T* Shown(CVorneDlg& window, int id) {
  for (T* control : window.findChildren<T*>(QString::number(id))) {
    if (control->isVisibleTo(&window)) return control;
  }
  return nullptr;
}

// The replies the simulator gave to each request, in order, by the request as journalled
// ("request <command> <data>"), from journal line first on.
using Answers = std::map<std::string, std::vector<std::string>>;

Answers AnswersFrom(const std::vector<std::string>& journal, std::size_t first) {
  Answers answers;
  std::string request;
  for (std::size_t i = first; i < journal.size(); ++i) {
    const std::string& line = journal[i];
    if (line.rfind("request ", 0) == 0) {
      request = line.substr(0, line.find(" baud"));
      answers[request].emplace_back();
    } else if (line.rfind("reply ", 0) == 0 && !request.empty()) {
      answers[request].back() += line.substr(line.find(' ', 6) + 1);
    }
  }
  return answers;
}

// The command of a journalled request ("0023", "FFF501").
std::string CommandOf(const std::string& request) {
  const std::size_t start = request.find(' ') + 1;
  return request.substr(start, request.find(' ', start) - start);
}

// The commands whose requests were answered differently, or asked in one Read only.
std::set<std::string> Differences(const Answers& before, const Answers& after, const std::set<std::string>& ignored) {
  std::set<std::string> differing;
  const auto compare = [&](const Answers& a, const Answers& b) {
    for (const auto& [request, replies] : a) {
      if (ignored.count(request) != 0 || CommandOf(request) == kClockRead) continue;
      const auto other = b.find(request);
      if (other == b.end() || other->second != replies) differing.insert(CommandOf(request));
    }
  };
  compare(before, after);
  compare(after, before);
  return differing;
}

// The requests of those commands with both answers, for a failure message.
std::string Described(const Answers& before, const Answers& after, const std::set<std::string>& commands) {
  std::string text;
  for (const auto& [request, replies] : after) {
    if (commands.count(CommandOf(request)) == 0) continue;
    const auto old = before.find(request);
    const auto join = [](const std::vector<std::string>& parts) {
      std::string all;
      for (const std::string& part : parts) all += part + " ";
      return all;
    };
    text += "\n" + request + "\n  before: " + (old == before.end() ? "(not asked)" : join(old->second)) +
            "\n  after:  " + join(replies);
  }
  return text;
}

std::set<std::string> RequestsDiffering(const Answers& before, const Answers& after) {
  std::set<std::string> differing;
  for (const auto& [request, replies] : before) {
    const auto other = after.find(request);
    if (other == after.end() || other->second != replies) differing.insert(request);
  }
  return differing;
}

// Instruments beyond the demonstration's, whose limits lie off the display grid: a
// photo-ionisation detector whose ppm fields show two decimals of its parts per billion, and a
// diffusion detector with a CH4 0x4B sensor shown in %LEL to a tenth of its 5 % point.
const std::vector<std::vector<std::string>> kOffGridInstruments = {
    {"--family", "10", "--sn", "SIMPID000142", "--parameter", "0=142776", "--parameter", "1=5432", "--parameter",
     "2=98765", "--parameter", "3=33333", "--parameter", "4=100001"},
    {"--family", "14", "--sn", "SIMDIFFU004B", "--sensors", "4B", "--parameter", "0=30740", "--parameter", "1=239",
     "--parameter", "2=7632", "--parameter", "3=9270", "--parameter", "4=25001", "--parameter", "5=1000000",
     "--parameter", "8=4"},
};

// The options the demonstration (or the off-grid list) starts the instrument of that serial
// number with; empty when it starts none.
std::vector<std::string> DemoOptionsOf(const std::string& serialNumber) {
  for (const auto& list : {DemoInstruments(), kOffGridInstruments}) {
    for (const std::vector<std::string>& options : list) {
      if (DemoOptionValue(options, "--sn") == serialNumber) return options;
    }
  }
  return {};
}

struct Device {
  const char* name;
  const char* serialNumber;  // of the demonstration's instrument (the station's, when docked)
  int docked;                // -1: the instrument itself; else its position in the station
  // Changes one value on the shown page; false when the field is not there.
  std::function<bool(CVorneDlg&)> edit;
  std::set<std::string> changed;  // the reads that answer that value
};

bool SetText(CVorneDlg& window, int id, const QString& text) {
  auto* edit = Shown<QLineEdit>(window, id);
  if (edit == nullptr) return false;
  edit->setText(text);
  return true;
}

class WriteUnchangedWindowSim : public ::testing::TestWithParam<Device> {};

TEST_P(WriteUnchangedWindowSim, WriteKeepsWhatWasReadAndChangesOnlyTheEditedValue) {
  App();
  const Device& d = GetParam();
  std::vector<std::string> args = DemoOptionsOf(d.serialNumber);
  ASSERT_FALSE(args.empty()) << "scripts/demo_instruments.txt starts no " << d.serialNumber;
  args.insert(args.end(), {"--access-code", kAccessCode});
  WindowSimRig rig(args, kAccessCode);
  ASSERT_TRUE(rig.Open({}));
  rig.Prompt().AllowMessages();
  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
  QTreeWidgetItem* item = rig.Window().RootItem()->child(0);
  if (d.docked >= 0) {
    ASSERT_GT(item->childCount(), d.docked);
    item = item->child(d.docked);
  }
  rig.Select(item);
  const auto read = [&] {
    const std::size_t from = rig.Sim().Journal().size();
    EXPECT_EQ(rig.Press(VorneCtrl::kRead), kRead);
    return AnswersFrom(rig.Sim().Journal(), from);
  };
  const Answers first = read();
  const Answers second = read();
  // What changes by itself between two Reads says nothing about a Write.
  const std::set<std::string> moving = RequestsDiffering(first, second);
  ASSERT_FALSE(second.empty());
  EXPECT_TRUE(rig.Prompt().messages.isEmpty()) << rig.Prompt().messages.join(" | ").toStdString();

  EXPECT_EQ(rig.Press(VorneCtrl::kWrite), kWritten) << rig.Prompt().messages.join(" | ").toStdString();
  const Answers unchanged = read();
  const std::set<std::string> kept = Differences(second, unchanged, moving);
  EXPECT_EQ(kept, std::set<std::string>{}) << "a Write of what was read" << Described(second, unchanged, kept);

  ASSERT_TRUE(d.edit(rig.Window())) << "the field to edit is not shown";
  EXPECT_EQ(rig.Press(VorneCtrl::kWrite), kWritten) << rig.Prompt().messages.join(" | ").toStdString();
  const Answers edited = read();
  const std::set<std::string> changed = Differences(unchanged, edited, moving);
  EXPECT_EQ(changed, d.changed) << "a Write of one edit" << Described(unchanged, edited, changed);
  EXPECT_TRUE(rig.Prompt().messages.isEmpty()) << rig.Prompt().messages.join(" | ").toStdString();
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

void PrintTo(const Device& d, std::ostream* os) { *os << d.name; }

const auto kLocation = [](CVorneDlg& w) { return SetText(w, 1025, "Bay 12"); };
const auto kHighAlarm = [](CVorneDlg& w) { return SetText(w, 1040, "45"); };
const auto kDatalogInterval = [](CVorneDlg& w) {
  auto* edit = Shown<QLineEdit>(w, 1062);
  return edit != nullptr && SetText(w, 1062, edit->text() == "60" ? "30" : "60");
};
const auto kBacklightOff = [](CVorneDlg& w) {
  auto* off = Shown<QRadioButton>(w, 1243);
  if (off == nullptr || off->isChecked()) return false;
  off->click();
  return true;
};

// The instruments of scripts/run.sh, with the value each edit changes.
const Device kDevices[] = {
    {"SingleGas", "SIM000000001", -1, kHighAlarm, {"001B"}},
    {"PhotoIonisation", "SIMPID000001", -1, kHighAlarm, {"001B"}},
    {"Formaldehyde", "SIMHCHO00001", -1, kDatalogInterval, {"FFF304"}},
    {"MultiGas", "SIMMULTI0001", -1, kBacklightOff, {"010B"}},
    {"Diffusion", "SIMDIFFU0001", -1, kBacklightOff, {"010B"}},
    {"Station5", "SIMSTATION01", -1, kLocation, {"0043"}},
    {"Station7", "SIMSTATION07", -1, kLocation, {"0043"}},
    {"Station7Docked", "SIMSTATION07", 0, kHighAlarm, {"001B"}},
    {"Station12", "SIMSTATION12", -1, kLocation, {"0043"}},
    {"Station12Docked", "SIMSTATION12", 0, kBacklightOff, {"010B"}},
    {"Station16", "SIMSTATION16", -1, kLocation, {"0043"}},
    {"Station16Docked1", "SIMSTATION16", 0, kBacklightOff, {"010B"}},
    {"Station16Docked2", "SIMSTATION16", 1, kBacklightOff, {"010B"}},
    {"PhotoIonisationOffGrid", "SIMPID000142", -1, kHighAlarm, {"001B"}},
    {"DiffusionCh44BOffGrid", "SIMDIFFU004B", -1, kBacklightOff, {"010B"}},
};

INSTANTIATE_TEST_SUITE_P(DemoInstruments, WriteUnchangedWindowSim, ::testing::ValuesIn(kDevices),
                         [](const ::testing::TestParamInfo<Device>& param) { return std::string(param.param.name); });

// Every instrument the demonstration starts is written back here, except the gateway (family
// 24), which has no configuration to write.
TEST(WriteUnchangedDemoList, CoversEveryInstrumentOfTheDemonstration) {
  const auto instruments = DemoInstruments();
  ASSERT_FALSE(instruments.empty()) << "scripts/demo_instruments.txt";
  for (const std::vector<std::string>& options : instruments) {
    if (DemoOptionValue(options, "--family") == "24") continue;
    const std::string sn = DemoOptionValue(options, "--sn");
    EXPECT_TRUE(std::any_of(std::begin(kDevices), std::end(kDevices),
                            [&](const Device& d) { return sn == d.serialNumber; }))
        << "not written back: " << sn;
  }
}

}  // namespace
