// A second operation pressed while one runs, in the main window against dorod-instrument-sim:
// every operation button, Search and another tree item, pressed at the press that starts the
// first operation (a button, Search, or the selection of an item not read yet), just after its
// question was answered, while a station stands still at its relay step, half way and at the
// first moment a control is back. While the first runs each press is refused ("Please wait
// other process completed!") or its control is off; the simulator hears nothing of a second
// operation, the first ends as an undisturbed run does, its end text is shown before any
// control comes back and no refusal covers it, and a Read pressed the moment the controls come
// back asks its first request after the first operation's last one.
#include <gtest/gtest.h>

#include <QEvent>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e_ui/operation_run.h"
#include "e2e_ui/operation_subjects.h"
#include "e2e_ui/plain_view.h"
#include "e2e_ui/press_moments.h"
#include "e2e_ui/window_sim_rig.h"
#include "utils/kivrel/busy_counter.h"
#include "vornedlg/button_states.h"
#include "vornedlg/ui_text.h"

namespace {

using namespace press_moments;

constexpr char kTextRead[] = "Get configurations completed.";
constexpr char kRelayOn[] = "request FFF501";
// As long as a slow station takes over its relay, inside the wait the program gives that step.
constexpr std::chrono::milliseconds kRelayFreeze{2000};

// kSelect: the selection of an item not read yet, which reads it.
enum class Op { kRead, kWrite, kDownload, kClear, kPowerOff, kSearch, kSelect };

const char* OpName(Op op) {
  switch (op) {
    case Op::kRead: return "Read";
    case Op::kWrite: return "Write";
    case Op::kDownload: return "Download";
    case Op::kClear: return "Clear";
    case Op::kPowerOff: return "PowerOff";
    case Op::kSearch: return "Search";
    case Op::kSelect: return "SelectionRead";
  }
  return "";
}

int OpButton(Op op) {
  switch (op) {
    case Op::kRead: return VorneCtrl::kRead;
    case Op::kWrite: return VorneCtrl::kWrite;
    case Op::kClear: return VorneCtrl::kClear;
    case Op::kDownload:
    case Op::kPowerOff: return VorneCtrl::kDownload;  // a single-gas detector's Download button is Power Off
    case Op::kSearch: return VorneCtrl::kSearch;
    case Op::kSelect: break;
  }
  return 0;
}

struct Row {
  const char* subject;
  Op op;
};

// The docked clears first: they are what a hold must cover.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"docked_multi_gas", Op::kClear},     {"docked_diffusion", Op::kClear},
      {"docked_single_gas", Op::kRead},     {"docked_single_gas", Op::kWrite},
      {"docked_single_gas", Op::kPowerOff}, {"docked_multi_gas", Op::kRead},
      {"docked_multi_gas", Op::kWrite},     {"docked_multi_gas", Op::kDownload},
      {"docked_diffusion", Op::kRead},      {"docked_diffusion", Op::kWrite},
      {"docked_diffusion", Op::kDownload},  {"single_gas", Op::kRead},
      {"single_gas", Op::kWrite},           {"multi_gas", Op::kRead},
      {"multi_gas", Op::kWrite},            {"multi_gas", Op::kDownload},
      {"multi_gas", Op::kClear},            {"photo_ionisation", Op::kRead},
      {"photo_ionisation", Op::kWrite},     {"photo_ionisation", Op::kDownload},
      {"photo_ionisation", Op::kClear},     {"formaldehyde", Op::kRead},
      {"formaldehyde", Op::kWrite},         {"formaldehyde", Op::kDownload},
      {"formaldehyde", Op::kClear},         {"diffusion", Op::kRead},
      {"diffusion", Op::kWrite},            {"diffusion", Op::kDownload},
      {"diffusion", Op::kClear},            {"station_5", Op::kRead},
      {"station_5", Op::kWrite},            {"station_5", Op::kDownload},
      {"station_5", Op::kClear},            {"station_12", Op::kRead},
      {"station_12", Op::kWrite},           {"station_12", Op::kDownload},
      {"station_12", Op::kClear},           {"station_16", Op::kRead},
      {"station_16", Op::kWrite},           {"photo_ionisation", Op::kSelect},
      {"multi_gas", Op::kSelect},           {"docked_multi_gas", Op::kSelect},
      {"docked_diffusion", Op::kSelect},    {"station_16", Op::kSelect},
      {"docked_single_gas", Op::kSelect},   {"single_gas", Op::kSearch},
      {"multi_gas", Op::kSearch},           {"station_12", Op::kSearch},
      {"station_16", Op::kSearch},
  };
  return rows;
}

std::string RowName(const Row& row) { return std::string(row.subject) + "_" + OpName(row.op); }

// The reply packet that answered the last relay-on from `from` on; none without one.
std::optional<std::uint32_t> LastRelayOnReply(const std::vector<std::string>& journal, std::size_t from) {
  std::optional<std::uint32_t> reply;
  for (std::size_t i = from; i < journal.size(); ++i) {
    if (!Starts(journal[i], kRelayOn)) continue;
    for (std::size_t j = i + 1; j < journal.size() && !Starts(journal[j], "request "); ++j) {
      if (Starts(journal[j], "reply ")) {
        reply = static_cast<std::uint32_t>(std::stoul(journal[j].substr(6)));
        break;
      }
    }
  }
  return reply;
}

// The status at the first moment, after the first operation started, that a control of the
// window is back on: the tree, or an operation button that is not the running operation's own.
class ControlsBack final : public QObject {
 public:
  explicit ControlsBack(WindowSimRig& rig) : rig_(rig) {
    Tree(rig).installEventFilter(this);
    for (const int id : VorneCtrl::kOperationButtons) rig.Button(id)->installEventFilter(this);
  }
  void Arm() { armed_ = true; }
  // The status then, and the control; none while no control came back.
  const std::optional<std::string>& Status() const { return status_; }
  const std::string& Control() const { return control_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowSimRig& rig_;
  bool armed_ = false;
  std::optional<std::string> status_;
  std::string control_;
};

// What an undisturbed run of the operation did, from its press to its end.
struct Reference {
  std::string endText;
  std::vector<std::string> commands;
  std::size_t requests = 0;
  std::optional<std::uint32_t> relayOnReply;  // the reply to the operation's last relay-on
  bool readBack = false;                      // Read is offered once it ended
  std::string selected;
  std::optional<std::string> statusAtControlsBack;
};

// Opens the window, searches and selects the row's instrument, unless its selection is the first
// operation; the item it acts on, or null with the test failed.
QTreeWidgetItem* Prepare(WindowSimRig& rig, const OperationPress& press, const Row& row) {
  QTreeWidgetItem* item = SearchForPress(rig, press);
  if (item != nullptr && row.op != Op::kSelect) rig.Select(item);
  return item;
}

// Starts the row's first operation on the item.
void StartFirst(WindowSimRig& rig, const OperationPress& press, const Row& row, QTreeWidgetItem* item) {
  if (row.op == Op::kSelect) {
    Tree(rig).setCurrentItem(item);
  } else {
    rig.Button(press.button)->click();
  }
}

OperationPress PressOf(const Row& row, std::vector<std::string> extraArgs = {}) {
  const Subject& subject = SubjectNamed(row.subject);
  OperationPress press{subject.simArgs, kAccessCode, OpButton(row.op), false, &UneditedView::Make, subject.docked};
  press.simArgs.insert(press.simArgs.end(), extraArgs.begin(), extraArgs.end());
  // The intranet modes offer the diffusion detectors' Clear Log.
  press.opened = [](WindowSimRig& rig) {
    rig.Window().SetSysParaFlagReader(
        [](std::string_view name) { return name == "GX670IntraMode" || name == "GX920IntraMode"; });
  };
  return press;
}

Reference RunUndisturbed(const Row& row) {
  Reference reference;
  const OperationPress press = PressOf(row);
  WindowSimRig rig(press.simArgs, kAccessCode);
  QTreeWidgetItem* item = Prepare(rig, press, row);
  if (item == nullptr) return reference;
  ControlsBack back(rig);
  const std::size_t from = rig.Sim().Journal().size();
  back.Arm();
  StartFirst(rig, press, row, item);
  EXPECT_TRUE(WaitFor([&] { return Idle(rig); })) << "the undisturbed run did not end";
  const std::vector<std::string> journal = rig.Sim().Journal();
  reference.endText = rig.StatusText();
  reference.commands = Commands(journal, from);
  reference.requests = RequestsFrom(journal, from);
  reference.relayOnReply = LastRelayOnReply(journal, from);
  reference.readBack = rig.Button(VorneCtrl::kRead)->isEnabled();
  reference.selected = SelectedPath(rig);
  reference.statusAtControlsBack = back.Status();
  rig.CloseWindow();
  return reference;
}

// The presses a running operation must refuse: every operation button, then another tree item,
// then Search.
constexpr int kButtonsToPress[] = {VorneCtrl::kRead,     VorneCtrl::kWrite,           VorneCtrl::kLoad,
                                   VorneCtrl::kSave,     VorneCtrl::kFirmwareUpgrade, VorneCtrl::kDownload,
                                   VorneCtrl::kClear};

bool ControlsBack::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = static_cast<QWidget*>(watched);
  if (!armed_ || status_ || event->type() != QEvent::EnabledChange || !widget->isEnabled()) return false;
  const auto* button = qobject_cast<QPushButton*>(widget);
  if (button != nullptr && OwnControlOfTheRunning(*button)) return false;
  status_ = rig_.StatusText();
  control_ = widget->objectName().toStdString() + (button != nullptr ? " (" + button->text().toStdString() + ")" : "");
  return false;
}

// Presses everything that would start a second operation, as a user would while one runs: a
// control that is off takes no click; a press the window takes must be refused with its text, a
// new selection put back.
class SecondPresses {
 public:
  explicit SecondPresses(WindowSimRig& rig) : rig_(rig), refused_(UiText(kTextWaitForOther).toStdString()) {}

  // The status as the running operation left it: a refusal's text stands for what it covered.
  std::string OperationStatus() const {
    const std::string shown = rig_.StatusText();
    return shown == refused_ ? shownBefore_ : shown;
  }
  const std::vector<std::string>& Moments() const { return moments_; }

  void At(const std::string& moment) {
    moments_.push_back(moment);
    for (const int id : kButtonsToPress) {
      QPushButton* button = rig_.Button(id);
      if (button->isEnabled() && !OwnControlOfTheRunning(*button)) Click(*button, moment);
    }
    SelectAnother(moment);
    if (QPushButton* search = rig_.Button(VorneCtrl::kSearch); search->isEnabled()) Click(*search, moment);
  }

  // Clicks a control the window must refuse.
  void Click(QPushButton& button, const std::string& moment) {
    const std::string before = rig_.StatusText();
    button.click();
    NoteRefusal(before);
    EXPECT_EQ(rig_.StatusText(), refused_) << moment << ": " << button.objectName().toStdString() << " ("
                                           << button.text().toStdString() << ") was taken";
  }

 private:
  // A refusal's text takes the status: what the running operation showed before it is kept.
  void NoteRefusal(const std::string& before) {
    if (rig_.StatusText() == refused_ && before != refused_) shownBefore_ = before;
  }

  void SelectAnother(const std::string& moment) {
    QTreeWidgetItem* other = OtherItem(rig_);
    if (other == nullptr) return;
    const std::string selected = SelectedPath(rig_);
    const std::string before = rig_.StatusText();
    Tree(rig_).setCurrentItem(other);
    NoteRefusal(before);
    // The selection may be put back on the next turn of the event loop.
    if (rig_.StatusText() != refused_ && SelectedPath(rig_) != selected) QCoreApplication::processEvents();
    EXPECT_TRUE(rig_.StatusText() == refused_ || SelectedPath(rig_) == selected)
        << moment << ": the selection moved to " << SelectedPath(rig_) << "; " << rig_.StatusText();
  }

  WindowSimRig& rig_;
  const std::string refused_;
  std::string shownBefore_;
  std::vector<std::string> moments_;
};

// What a run disturbed by the presses did, from its press on.
struct Disturbed {
  std::string firstEndText;
  std::string selectedAtEnd;
  std::vector<std::string> commands;
  bool stoodStill = false;  // the station stood still at the relay step, and the presses came then
  bool nextRead = false;
  std::string lastText;  // the window's status once everything had ended
  std::vector<std::string> moments;
  std::optional<std::string> statusAtControlsBack;
  std::string controlBack;
};

Disturbed RunDisturbed(const Row& row, const Reference& reference) {
  Disturbed run;
  std::vector<std::string> freeze;
  if (reference.relayOnReply) {
    freeze = {"--freeze", std::to_string(kRelayFreeze.count()) + "@" + std::to_string(*reference.relayOnReply)};
  }
  const OperationPress press = PressOf(row, freeze);
  WindowSimRig rig(press.simArgs, kAccessCode);
  QTreeWidgetItem* item = Prepare(rig, press, row);
  if (item == nullptr) return run;
  ControlsBack back(rig);
  SecondPresses presses(rig);
  NextRead<SecondPresses> next(rig, presses, [&] { return presses.OperationStatus(); });
  bool asked = false;
  rig.Prompt().onMessage = [&](const QString&) {
    if (std::exchange(asked, true)) return;
    QTimer::singleShot(0, &rig.Window(), [&] { presses.At("just after the question was answered"); });
  };

  const std::size_t from = rig.Sim().Journal().size();
  back.Arm();
  StartFirst(rig, press, row, item);
  presses.At("at the press");
  bool halfWay = false;
  const bool ended = WaitFor([&] {
    if (!run.stoodStill || !halfWay) {
      const std::vector<std::string> journal = rig.Sim().Journal();
      const auto standsStill = [](const std::string& line) { return Starts(line, "freeze "); };
      if (!run.stoodStill && std::any_of(journal.begin(), journal.end(), standsStill)) {
        run.stoodStill = true;
        presses.At("at the relay step, the station standing still");
      }
      if (!halfWay && RequestsFrom(journal, from) * 2 >= reference.requests && !Idle(rig)) {
        halfWay = true;
        presses.At("half way");
      }
    }
    return Idle(rig) && (next.Pressed() || !reference.readBack);
  });
  EXPECT_TRUE(ended) << "the operation never ended";
  rig.Prompt().onMessage = nullptr;
  run.firstEndText = next.Pressed() ? next.EndBefore() : presses.OperationStatus();
  run.selectedAtEnd = next.Pressed() ? next.SelectedBefore() : SelectedPath(rig);
  run.commands = Commands(rig.Sim().Journal(), from);
  run.nextRead = next.Pressed();
  run.lastText = rig.StatusText();
  run.moments = presses.Moments();
  run.statusAtControlsBack = back.Status();
  run.controlBack = back.Control();
  rig.CloseWindow();
  return run;
}

class SecondPressWindowSim : public testing::TestWithParam<std::size_t> {};

TEST_P(SecondPressWindowSim, IsRefusedUntilTheFirstHasEnded) {
  App();
  const Row& row = Rows().at(GetParam());
  const Reference reference = RunUndisturbed(row);
  ASSERT_FALSE(reference.commands.empty()) << "the undisturbed run asked nothing: " << reference.endText;
  const Disturbed run = RunDisturbed(row, reference);

  EXPECT_EQ(run.firstEndText, reference.endText) << "the first operation's end";
  // The end text is shown before any control comes back, and no refusal has covered it then.
  EXPECT_EQ(reference.statusAtControlsBack.value_or(reference.endText), reference.endText)
      << "undisturbed, a control came back before the end text";
  EXPECT_EQ(run.statusAtControlsBack.value_or(reference.endText), reference.endText)
      << run.controlBack << " came back before the end text";
  EXPECT_EQ(run.selectedAtEnd, reference.selected);
  // The first operation's commands as undisturbed, nothing between them; then the next Read's.
  const bool firstAlone = run.commands.size() >= reference.commands.size() &&
                          std::equal(reference.commands.begin(), reference.commands.end(), run.commands.begin());
  EXPECT_TRUE(firstAlone) << "asked:" << Joined(run.commands, "\n  ") << "\nundisturbed:"
                          << Joined(reference.commands, "\n  ");
  EXPECT_EQ(run.stoodStill, reference.relayOnReply.has_value()) << "the station stands still at its relay step";
  if (reference.readBack) {
    EXPECT_TRUE(run.nextRead) << "Read never came back";
    EXPECT_EQ(run.lastText, kTextRead) << "the Read pressed at the end";
    EXPECT_GT(run.commands.size(), reference.commands.size()) << "the Read pressed at the end asked nothing";
  }
  EXPECT_EQ(BusyCounter().load(), 0) << "one end for the one start";
  std::cout << "[ second press ] " << RowName(row) << ": presses" << Joined(run.moments, " / ") << "; first ended \""
            << run.firstEndText << "\"\n";
}

INSTANTIATE_TEST_SUITE_P(Rows, SecondPressWindowSim, testing::Range<std::size_t>(0, Rows().size()),
                         [](const testing::TestParamInfo<std::size_t>& instance) {
                           return RowName(Rows().at(instance.param));
                         });

}  // namespace
