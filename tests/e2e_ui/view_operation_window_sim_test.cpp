// A page's own operation on an instrument, in the main window against dorod-instrument-sim: the
// user-gas Save of a photo-ionisation detector and of a multi-gas detector with a
// photo-ionisation sensor, the users page's Read and Write, a station's log file read; and the
// user-gas page's controls while the window's Download or Write runs. Every operation button,
// Search, another tree item and each page control that starts work on an instrument are pressed
// at the press that starts the first operation, half way, while the instrument stands still and
// the moment the controls come back. Each is off or refused ("Please wait other process
// completed!"), the simulator hears nothing of a second operation while the first runs, the
// first ends as it does undisturbed, and a Read pressed as the controls come back follows it.
// Each page's operation is also run with Search alone pressed: a Search that went through would
// free the device records its worker uses.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e_ui/operation_run.h"
#include "e2e_ui/press_moments.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/station/cal_station.h"
#include "support/station_datalog_view.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "utils/kivrel/busy_counter.h"
#include "views/dlg_device_custom_gas.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_gx900_h.h"
#include "views/multi_gas/multi_gas_view_host.h"
#include "views/pages/dlg_device_datalog.h"

namespace {

using namespace press_moments;

constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kTextRead[] = "Get configurations completed.";
constexpr int kFreezeMs = 1000;

// ---- the pages ----

CMultiGasViewHost* SelectedView(WindowSimRig& rig) {
  Product* product = SelectedProduct(rig);
  for (CMultiGasViewHost* view : WidgetsOfClass<CMultiGasViewHost>(rig.Window())) {
    if (product != nullptr && view->GetProduct() == product) return view;
  }
  return nullptr;
}

CDlgDeviceCustomGas* UserGasPageOf(WindowSimRig& rig) {
  CMultiGasViewHost* view = SelectedView(rig);
  return view != nullptr ? dynamic_cast<CDlgDeviceCustomGas*>(view->UserGas()) : nullptr;
}

CDlgGX900H* UsersPageOf(WindowSimRig& rig) {
  CMultiGasViewHost* view = SelectedView(rig);
  auto* multiGas = dynamic_cast<CDlgGX900*>(view);
  return multiGas != nullptr ? multiGas->Users() : nullptr;
}

CDlgDeviceDatalog* StationPageOf(WindowSimRig& rig) {
  const std::vector<StationDatalogView*> views = WidgetsOfClass<StationDatalogView>(rig.Window());
  return views.empty() ? nullptr : views.front()->Page();
}

QPushButton* PageButton(QWidget* page, int id) { return page != nullptr ? FindById<QPushButton>(page, id) : nullptr; }

// ---- the first operations ----

struct First {
  const char* name;
  std::vector<std::string> simArgs;
  // After the search and the selection: what the first needs; false when it could not be had.
  std::function<bool(WindowSimRig&)> prepare;
  std::function<void(WindowSimRig&)> press;
  // The page's own part still runs.
  std::function<bool(WindowSimRig&)> running;
  // What the first shows of its end beside its message boxes and the status.
  std::function<std::string(WindowSimRig&)> shown;
  bool pageOperation = true;  // a page's own operation, not the window's
  bool stationView = false;   // the station slot holds a datalog page
};

std::vector<std::string> Detector(const char* family, const char* serial, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--family",          family, "--sn",              serial, "--access-code", kAccessCode,
                                   "--datalog-records", "2000", "--datalog-sessions", "6",    "--log-packet",  "512",
                                   "--packet-pause",    "150"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> UsersDetector() {
  return {"--product-id",       "0x00040084", "--sn",           "MGSIM0000011", "--access-code", kAccessCode,
          "--firmware-version", "0.0.10.0",   "--packet-pause", "150"};
}

std::vector<std::string> LogFileStation() {
  return {"--family", "16", "--sn", "STN000000016", "--station-reports",
          (TestSourceDir() / "fixtures" / "station_reports" / "logfiles").string(), "--packet-pause", "150"};
}

bool ReadThenShowUserGas(WindowSimRig& rig) {
  EXPECT_EQ(rig.Press(VorneCtrl::kRead), kTextRead);
  CMultiGasViewHost* view = SelectedView(rig);
  CDlgDeviceCustomGas* page = UserGasPageOf(rig);
  if (view == nullptr || page == nullptr || page->GetUserGasCount() == 0) return false;
  view->ShowPage(CMultiGasViewHost::kUserGasPage);
  return PageButton(page, CDlgDeviceCustomGas::kSaveButtonId)->isEnabled();
}

bool ShowUsers(WindowSimRig& rig) {
  CMultiGasViewHost* view = SelectedView(rig);
  if (view == nullptr || UsersPageOf(rig) == nullptr) return false;
  view->ShowPage(CMultiGasViewHost::kUsersPage);
  return PageButton(UsersPageOf(rig), CDlgGX900H::kReadId)->isEnabled();
}

// Read once, then a name in every row: the instrument keeps empty ones, which Write refuses.
bool ShowUsersReadOnce(WindowSimRig& rig) {
  if (!ShowUsers(rig)) return false;
  CDlgGX900H* users = UsersPageOf(rig);
  PageButton(users, CDlgGX900H::kReadId)->click();
  if (!WaitFor([&] { return !users->IsExchanging() && Idle(rig); })) return false;
  for (int row = 0; row < CDlgGX900H::kUserCount; ++row) users->SetNameAt(row, QString("NAME%1").arg(row + 1));
  return PageButton(users, CDlgGX900H::kWriteId)->isEnabled();
}

// The names are read as the download worker reads them; the station view then lists them.
bool ListLogFiles(WindowSimRig& rig) {
  auto* station = dynamic_cast<CalStation*>(SelectedProduct(rig));
  CDlgDeviceDatalog* page = StationPageOf(rig);
  if (station == nullptr || page == nullptr || !station->ReadLogFileNames()) return false;
  ListRecordsOfEveryDate();
  rig.Window().View(ViewSlot::kGX800)->ShowStationDatalog();
  return page->Tree()->topLevelItemCount() == 3;
}

std::string NamesOf(CDlgGX900H* users) {
  std::string names;
  for (int row = 0; row < CDlgGX900H::kUserCount; ++row) names += users->NameAt(row).toStdString() + ",";
  return names;
}

const std::vector<First>& Firsts() {
  const auto userGasSave = [](const char* name, std::vector<std::string> args) {
    return First{name,
                 std::move(args),
                 ReadThenShowUserGas,
                 [](WindowSimRig& rig) { PageButton(UserGasPageOf(rig), CDlgDeviceCustomGas::kSaveButtonId)->click(); },
                 [](WindowSimRig& rig) { return UserGasPageOf(rig) != nullptr && UserGasPageOf(rig)->IsSaving(); },
                 [](WindowSimRig&) { return std::string(); }};
  };
  const auto windowButton = [](const char* name, std::vector<std::string> args, int button) {
    return First{name,
                 std::move(args),
                 ReadThenShowUserGas,
                 [button](WindowSimRig& rig) { rig.Button(button)->click(); },
                 [](WindowSimRig&) { return false; },
                 [](WindowSimRig&) { return std::string(); },
                 false};
  };
  const auto usersRunning = [](WindowSimRig& rig) { return UsersPageOf(rig) != nullptr && UsersPageOf(rig)->IsExchanging(); };
  static const std::vector<First> firsts = {
      userGasSave("photo_ionisation_UserGasSave", Detector("10", "PID000000001")),
      userGasSave("multi_gas_pid_sensor_UserGasSave", Detector("11", "MGSIM0000011", {"--sensors", "06,26,01"})),
      {"multi_gas_UsersRead", UsersDetector(), ShowUsers,
       [](WindowSimRig& rig) { PageButton(UsersPageOf(rig), CDlgGX900H::kReadId)->click(); }, usersRunning,
       [](WindowSimRig& rig) { return NamesOf(UsersPageOf(rig)); }},
      {"multi_gas_UsersWrite", UsersDetector(), ShowUsersReadOnce,
       [](WindowSimRig& rig) { PageButton(UsersPageOf(rig), CDlgGX900H::kWriteId)->click(); }, usersRunning,
       [](WindowSimRig& rig) { return NamesOf(UsersPageOf(rig)); }},
      {"station_16_LogFileRead", LogFileStation(), ListLogFiles,
       [](WindowSimRig& rig) {
         QTreeWidget* tree = StationPageOf(rig)->Tree();
         tree->setCurrentItem(tree->topLevelItem(1));
       },
       [](WindowSimRig& rig) { return StationPageOf(rig) != nullptr && StationPageOf(rig)->IsLogFileReadRunning(); },
       [](WindowSimRig& rig) { return StationPageOf(rig)->TextPane()->toPlainText().toStdString(); }, true, true},
      windowButton("photo_ionisation_Download", Detector("10", "PID000000001"), VorneCtrl::kDownload),
      windowButton("photo_ionisation_Write", Detector("10", "PID000000001"), VorneCtrl::kWrite),
      windowButton("multi_gas_pid_sensor_Download", Detector("11", "MGSIM0000011", {"--sensors", "06,26,01"}),
                   VorneCtrl::kDownload),
      windowButton("multi_gas_pid_sensor_Write", Detector("11", "MGSIM0000011", {"--sensors", "06,26,01"}),
                   VorneCtrl::kWrite),
  };
  return firsts;
}

OperationPress PressOf(const First& first, std::vector<std::string> extraArgs = {}) {
  OperationPress press{first.simArgs, kAccessCode};
  press.simArgs.insert(press.simArgs.end(), extraArgs.begin(), extraArgs.end());
  if (first.stationView) {
    press.makeView = [](ViewSlot slot, QWidget* parent) -> DeviceView* {
      if (slot == ViewSlot::kGX800) return new StationDatalogView(parent);
      return new DeviceView(parent);
    };
  }
  return press;
}

// What the first showed of its end: its message boxes from `fromBox` on, the page's part, and
// the status it left.
std::string EndOf(WindowSimRig& rig, const First& first, int fromBox, const std::string& status) {
  std::string end = "status: " + status + "\n";
  const QStringList& boxes = rig.Prompt().messages;
  for (int i = fromBox; i < boxes.size(); ++i) end += "box: " + boxes[i].toStdString() + "\n";
  return end + first.shown(rig);
}

// ---- what an undisturbed run does ----

struct Reference {
  std::string end;
  std::vector<std::string> commands;
  std::size_t requests = 0;
  std::uint32_t firstReply = 0;  // the first operation's first and last reply packets
  std::uint32_t lastReply = 0;
  bool readBack = false;  // Read is offered once it ended
  std::string selected;
};

// Searches, selects and prepares the first operation; false, with the test failed, when it
// could not.
bool ReadyForTheFirst(WindowSimRig& rig, const First& first, const OperationPress& press) {
  if (!SelectForPress(rig, press)) return false;
  if (first.prepare(rig)) return true;
  ADD_FAILURE() << "the first operation could not be prepared";
  return false;
}

Reference RunUndisturbed(const First& first, const std::vector<std::string>& extraArgs) {
  Reference reference;
  const OperationPress press = PressOf(first, extraArgs);
  WindowSimRig rig(press.simArgs, kAccessCode);
  if (!ReadyForTheFirst(rig, first, press)) return reference;
  const std::size_t from = rig.Sim().Journal().size();
  const int fromBox = static_cast<int>(rig.Prompt().messages.size());
  reference.firstReply = rig.Sim().ReplyCount() + 1;
  first.press(rig);
  EXPECT_TRUE(WaitFor([&] { return Idle(rig) && !first.running(rig); })) << "the undisturbed run did not end";
  const std::vector<std::string> journal = rig.Sim().Journal();
  reference.end = EndOf(rig, first, fromBox, rig.StatusText());
  reference.commands = Commands(journal, from);
  reference.requests = RequestsFrom(journal, from);
  reference.lastReply = rig.Sim().ReplyCount();
  reference.readBack = rig.Button(VorneCtrl::kRead)->isEnabled();
  reference.selected = SelectedPath(rig);
  rig.CloseWindow();
  return reference;
}

// ---- the presses ----

// Which presses a row makes at each moment: everything that would start a second operation, or
// Search alone (which frees the device records a running operation uses).
enum class PressSet { kEverything, kSearch };

// Presses what would start a second operation, as a user would while one runs: a control that
// is off takes no click; a press the window takes must be refused with its text, a new selection
// put back.
class SecondPresses {
 public:
  SecondPresses(WindowSimRig& rig, PressSet set)
      : rig_(rig), set_(set), refused_(UiText(kTextWaitForOther)) {}

  // The status as the running operation left it: a refusal's text stands for what it covered.
  std::string OperationStatus() const {
    const QString shown = StatusPane().text();
    return (shown == refused_ ? shownBefore_ : shown).toStdString();
  }
  const std::vector<std::string>& Moments() const { return moments_; }

  void At(const std::string& moment) {
    moments_.push_back(moment);
    if (set_ == PressSet::kEverything) {
      for (const int id : {VorneCtrl::kRead, VorneCtrl::kWrite, VorneCtrl::kLoad, VorneCtrl::kSave,
                           VorneCtrl::kFirmwareUpgrade, VorneCtrl::kDownload, VorneCtrl::kClear}) {
        QPushButton* button = rig_.Button(id);
        if (button->isEnabled() && !OwnControlOfTheRunning(*button)) Click(*button, moment);
      }
      PressPageControls(moment);
      SelectAnother(moment);
    }
    if (QPushButton* search = rig_.Button(VorneCtrl::kSearch); search->isEnabled()) Click(*search, moment);
  }

  // Clicks a control the window must refuse.
  void Click(QPushButton& button, const std::string& moment) {
    EXPECT_TRUE(Refused([&] { button.click(); }))
        << moment << ": " << button.objectName().toStdString() << " (" << button.text().toStdString() << ") was taken";
  }

 private:
  QLabel& StatusPane() const { return *rig_.Window().findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus)); }

  // Whether the window refused the press with its text; what the refusal covered is kept. The
  // status is left as it is: the window brings back what a refusal covered when the hold goes.
  bool Refused(const std::function<void()>& press) {
    const QString before = StatusPane().text();
    press();
    const bool refused = StatusPane().text() == refused_;
    if (refused && before != refused_) shownBefore_ = before;
    return refused;
  }

  // The controls of every page that start work on an instrument: the user-gas Save and Reset,
  // the users page's Read, Write and Reset, a station's Summary and another of its log files.
  void PressPageControls(const std::string& moment) {
    std::vector<QPushButton*> buttons;
    for (CDlgDeviceCustomGas* page : WidgetsOfClass<CDlgDeviceCustomGas>(rig_.Window())) {
      for (const int id : {CDlgDeviceCustomGas::kSaveButtonId, CDlgDeviceCustomGas::kResetButtonId}) {
        buttons.push_back(PageButton(page, id));
      }
    }
    for (CDlgGX900H* page : WidgetsOfClass<CDlgGX900H>(rig_.Window())) {
      for (const int id : {CDlgGX900H::kReadId, CDlgGX900H::kWriteId, CDlgGX900H::kResetId}) {
        buttons.push_back(PageButton(page, id));
      }
    }
    CDlgDeviceDatalog* station = StationPageOf(rig_);
    if (station != nullptr) buttons.push_back(PageButton(station, CDlgDeviceDatalog::kSummaryId));
    for (QPushButton* button : buttons) {
      if (button != nullptr && button->isEnabled()) Click(*button, moment + " (page)");
    }
    if (station == nullptr || !station->Tree()->isEnabled() || station->Tree()->topLevelItemCount() < 2) return;
    QTreeWidget* files = station->Tree();
    const int shown = files->indexOfTopLevelItem(files->currentItem());
    EXPECT_TRUE(Refused([&] { files->setCurrentItem(files->topLevelItem(shown == 0 ? 2 : 0)); }))
        << moment << ": another log file was read";
  }

  void SelectAnother(const std::string& moment) {
    QTreeWidgetItem* other = OtherItem(rig_);
    if (other == nullptr) return;
    const std::string selected = SelectedPath(rig_);
    const bool refused = Refused([&] { Tree(rig_).setCurrentItem(other); });
    // The selection may be put back on the next turn of the event loop.
    if (!refused && SelectedPath(rig_) != selected) QCoreApplication::processEvents();
    EXPECT_TRUE(refused || SelectedPath(rig_) == selected)
        << moment << ": the selection moved to " << SelectedPath(rig_) << "; " << rig_.StatusText();
  }

  WindowSimRig& rig_;
  const PressSet set_;
  const QString refused_;
  QString shownBefore_;
  std::vector<std::string> moments_;
};

struct Disturbed {
  std::string end;
  std::string selectedAtEnd;
  std::vector<std::string> commands;
  bool stoodStill = false;  // the instrument stood still inside the first, and the presses came then
  bool nextRead = false;
  std::string lastText;
  std::vector<std::string> moments;
};

// The instrument stands still before the reply half way through the first operation, in the
// reference run and the disturbed one alike: a frozen instrument may change how the first ends.
std::vector<std::string> FreezeHalfWay(const Reference& plain) {
  const std::uint32_t reply = plain.firstReply + (plain.lastReply - plain.firstReply) / 2;
  return {"--freeze", std::to_string(kFreezeMs) + "@" + std::to_string(reply)};
}

Disturbed RunDisturbed(const First& first, const Reference& reference, PressSet set,
                       const std::vector<std::string>& freeze) {
  Disturbed run;
  const OperationPress press = PressOf(first, freeze);
  WindowSimRig rig(press.simArgs, kAccessCode);
  if (!ReadyForTheFirst(rig, first, press)) return run;
  const std::size_t from = rig.Sim().Journal().size();
  const int fromBox = static_cast<int>(rig.Prompt().messages.size());
  SecondPresses presses(rig, set);
  NextRead<SecondPresses> next(rig, presses, [&] { return EndOf(rig, first, fromBox, presses.OperationStatus()); });

  first.press(rig);
  presses.At("at the press");
  bool halfWay = false;
  const bool ended = WaitFor([&] {
    if (!run.stoodStill || !halfWay) {
      const std::vector<std::string> journal = rig.Sim().Journal();
      const auto standsStill = [](const std::string& line) { return Starts(line, "freeze "); };
      if (!run.stoodStill && std::any_of(journal.begin() + static_cast<std::ptrdiff_t>(from), journal.end(), standsStill)) {
        run.stoodStill = true;
        presses.At("the instrument standing still");
      }
      if (!halfWay && RequestsFrom(journal, from) * 2 >= reference.requests && !Idle(rig)) {
        halfWay = true;
        presses.At("half way");
      }
    }
    return Idle(rig) && !first.running(rig) && (next.Pressed() || !reference.readBack);
  });
  EXPECT_TRUE(ended) << "the operation never ended";
  run.end = next.Pressed() ? next.EndBefore() : EndOf(rig, first, fromBox, presses.OperationStatus());
  run.selectedAtEnd = next.Pressed() ? next.SelectedBefore() : SelectedPath(rig);
  run.commands = Commands(rig.Sim().Journal(), from);
  run.nextRead = next.Pressed();
  run.lastText = rig.StatusText();
  run.moments = presses.Moments();
  rig.CloseWindow();
  return run;
}

struct Row {
  std::size_t first;
  PressSet presses;
};

// Every first operation with every press, then each page's own operation with Search alone.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> all;
    for (std::size_t i = 0; i < Firsts().size(); ++i) all.push_back({i, PressSet::kEverything});
    for (std::size_t i = 0; i < Firsts().size(); ++i) {
      if (Firsts()[i].pageOperation) all.push_back({i, PressSet::kSearch});
    }
    return all;
  }();
  return rows;
}

std::string RowName(const Row& row) {
  return std::string(Firsts().at(row.first).name) + (row.presses == PressSet::kSearch ? "_Search" : "");
}

class ViewOperationWindowSim : public testing::TestWithParam<std::size_t> {};

TEST_P(ViewOperationWindowSim, OthersAreRefusedUntilTheFirstHasEnded) {
  App();
  const Row& row = Rows().at(GetParam());
  const First& first = Firsts().at(row.first);
  const Reference plain = RunUndisturbed(first, {});
  ASSERT_FALSE(plain.commands.empty()) << "the undisturbed run asked nothing: " << plain.end;
  const std::vector<std::string> freeze = FreezeHalfWay(plain);
  const Reference reference = RunUndisturbed(first, freeze);
  const Disturbed run = RunDisturbed(first, reference, row.presses, freeze);

  EXPECT_EQ(run.end, reference.end) << "the first operation's end";
  EXPECT_EQ(run.selectedAtEnd, reference.selected);
  // The first operation's commands as undisturbed, nothing between them; then the next Read's.
  const bool firstAlone = run.commands.size() >= reference.commands.size() &&
                          std::equal(reference.commands.begin(), reference.commands.end(), run.commands.begin());
  EXPECT_TRUE(firstAlone) << "asked:" << Joined(run.commands, "\n  ") << "\nundisturbed:"
                          << Joined(reference.commands, "\n  ");
  EXPECT_TRUE(run.stoodStill) << "the instrument never stood still inside the first";
  if (reference.readBack) {
    EXPECT_TRUE(run.nextRead) << "Read never came back";
    EXPECT_EQ(run.lastText, kTextRead) << "the Read pressed at the end";
    EXPECT_GT(run.commands.size(), reference.commands.size()) << "the Read pressed at the end asked nothing";
  }
  EXPECT_EQ(BusyCounter().load(), 0) << "one end for the one start";
  std::cout << "[ view operation ] " << RowName(row) << ": presses" << Joined(run.moments, " /") << "\n";
}

INSTANTIATE_TEST_SUITE_P(Rows, ViewOperationWindowSim, testing::Range<std::size_t>(0, Rows().size()),
                         [](const testing::TestParamInfo<std::size_t>& instance) {
                           return RowName(Rows().at(instance.param));
                         });

}  // namespace
