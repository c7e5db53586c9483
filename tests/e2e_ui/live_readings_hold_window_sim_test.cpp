// Live readings hold the main window against dorod-instrument-sim, with the program's own views:
// a multi-gas detector (family 11) reads on its "Real-time Data" page while a second detector
// sits on another port. Meanwhile every operation button is off or refused; selecting the other
// detector and back (single clicks, quick clicks, a double-click), Search and close end the
// readings, give the instrument its mode back and wait for that before anything else, so that
// a Write, Download Log and Clear Log afterwards run alone on the link. A detector docked in a
// station reads through the station's relay, switched on before the mode change and off once
// the mode is back.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/grid_list_ctrl_ex.h"
#include "e2e_ui/live_readings_page.h"
#include "e2e_ui/window_sim_rig.h"
#include "support/widget_driver.h"
#include "utils/kivrel/busy_counter.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/pages/dlg_device_real_data.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kMultiGasSerial[] = "MGSIM0000011";
constexpr char kOtherSerial[] = "SGSIM0000042";
constexpr int kTextRefused = 196;
constexpr int kTextStart = 198;
constexpr char kReadingMode[] = "request 001E 02";
constexpr char kModeChange[] = "request 001E";
constexpr char kReading[] = "request 013E";
constexpr char kRelayOn[] = "request FFF501";
constexpr char kRelayOff[] = "request FFF502";

bool Starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

bool Idle(WindowSimRig& rig) {
  return rig.Window().Workers().Running() == 0 && BusyCounter().load() == 0 && !rig.Window().OperationHeld();
}

QTreeWidget& Tree(WindowSimRig& rig) {
  return *rig.Window().findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
}

QTreeWidgetItem* ItemWithSerial(WindowSimRig& rig, const char* serial) {
  const auto found = Tree(rig).findItems(QString::fromLatin1(serial), Qt::MatchContains | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// The index of the first journal line from `from` on that starts with prefix; none: the size.
std::size_t FirstFrom(const std::vector<std::string>& journal, std::size_t from, const char* prefix) {
  const auto begin = journal.begin() + static_cast<std::ptrdiff_t>(std::min(from, journal.size()));
  return static_cast<std::size_t>(std::find_if(begin, journal.end(), [&](const std::string& line) {
                                    return Starts(line, prefix);
                                  }) - journal.begin());
}

std::size_t LastOf(const std::vector<std::string>& journal, const char* prefix) {
  for (std::size_t i = journal.size(); i > 0; --i) {
    if (Starts(journal[i - 1], prefix)) return i - 1;
  }
  return journal.size();
}

// A user's clicks on the tree: on the item's own row, as the mouse gives them.
void ClickItem(WindowSimRig& rig, QTreeWidgetItem* item) {
  QTreeWidget& tree = Tree(rig);
  tree.scrollToItem(item);
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
}

void DoubleClickItem(WindowSimRig& rig, QTreeWidgetItem* item) {
  QTreeWidget& tree = Tree(rig);
  tree.scrollToItem(item);
  const QPoint at = tree.visualItemRect(item).center();
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
}

// The window with both detectors found and each read once (so that a later selection reads
// nothing), the multi-gas detector selected and its live readings page shown.
class LiveReadingsRig {
 public:
  explicit LiveReadingsRig(std::vector<std::string> simArgs, bool docked = false)
      : rig(std::move(simArgs), kAccessCode), docked_(docked) {}

  bool Open(std::vector<std::string> otherArgs = {}) {
    if (!otherArgs.empty()) rig.AddSim(std::move(otherArgs));
    if (!rig.Open({})) return false;
    rig.Prompt().AllowMessages();
    rig.Window().resize(1280, 800);
    rig.Window().show();
    if (!rig.Search()) return false;
    if (docked_) {
      QTreeWidgetItem* station = rig.Window().RootItem()->child(0);
      rig.Select(station);
      if (!WaitFor([&] { return Idle(rig) && station->childCount() == 1; })) return false;
      multiGas = station->child(0);
    } else {
      other = ItemWithSerial(rig, kOtherSerial);
      multiGas = ItemWithSerial(rig, kMultiGasSerial);
      if (other == nullptr || multiGas == nullptr) return false;
      rig.Select(other);
    }
    rig.Select(multiGas);
    const LiveReadingsShown shown = ShowLiveReadings(rig.Window());
    view = shown.view;
    page = shown.page;
    return page != nullptr && page->isVisible();
  }

  QPushButton* Start() { return FindById<QPushButton>(page, CDlgDeviceRealData::kStartButton); }

  // Start, and the rows of its first readings: the journal's length at Start.
  std::size_t StartReadings(int rows = 2) {
    const std::size_t from = rig.Sim().Journal().size();
    EXPECT_TRUE(StartLiveReadings(*page, rows)) << "no readings";
    return from;
  }

  WindowSimRig rig;
  QTreeWidgetItem* multiGas = nullptr;
  QTreeWidgetItem* other = nullptr;
  CDlgGX900* view = nullptr;
  CDlgDeviceRealData* page = nullptr;

 private:
  bool docked_;
};

std::vector<std::string> MultiGasArgs() {
  return {"--family",          "11",   "--sn",         kMultiGasSerial, "--access-code", kAccessCode,
          "--datalog-records", "300",  "--datalog-sessions", "3",      "--log-packet",  "512"};
}

std::vector<std::string> OtherArgs() { return {"--family", "1", "--sn", kOtherSerial, "--access-code", kAccessCode}; }

// The readings have ended as a new selection, Search or close ends them: the mode given back
// (the last mode change of the journal, after the reading mode) and no reading after it.
void ExpectEndedWithTheModeBack(const std::vector<std::string>& journal, std::size_t from, const std::string& what) {
  const std::size_t entered = FirstFrom(journal, from, kReadingMode);
  ASSERT_LT(entered, journal.size()) << what << ": the readings never began";
  const std::size_t back = LastOf(journal, kModeChange);
  EXPECT_GT(back, entered) << what << ": the mode was not given back";
  EXPECT_FALSE(Starts(journal[back], kReadingMode)) << what << ": " << journal[back];
  EXPECT_EQ(FirstFrom(journal, back, kReading), journal.size()) << what << ": a reading after the mode came back";
}

TEST(LiveReadingsHoldWindowSim, EveryWindowButtonIsOffOrRefusedWhileTheyRead) {
  App();
  LiveReadingsRig live(MultiGasArgs());
  ASSERT_TRUE(live.Open(OtherArgs()));
  live.StartReadings();
  ASSERT_TRUE(live.page->IsReading());
  const std::string refused = UiText(kTextRefused).toStdString();
  for (const int id : VorneCtrl::kOperationButtons) {
    QPushButton* button = live.rig.Button(id);
    SCOPED_TRACE(button->text().toStdString());
    if (!button->isEnabled()) continue;
    button->click();
    EXPECT_EQ(live.rig.StatusText(), refused) << "the press was taken";
  }
  EXPECT_TRUE(live.page->IsReading());
  EXPECT_TRUE(Tree(live.rig).isEnabled()) << "a new selection ends the readings";
  EXPECT_TRUE(live.rig.Button(VorneCtrl::kAbout)->isEnabled());
  live.rig.CloseWindow();
}

enum class Reselect { kSingleClicks, kQuickClicks, kDoubleClick };

const char* ReselectName(Reselect how) {
  switch (how) {
    case Reselect::kSingleClicks: return "single clicks";
    case Reselect::kQuickClicks: return "quick clicks";
    case Reselect::kDoubleClick: return "a double-click";
  }
  return "";
}

// The other detector and back to the multi-gas one while it reads, then Write, Download Log and
// Clear Log: each runs with no reading among its requests.
TEST(LiveReadingsHoldWindowSim, AnotherDetectorAndBackEndsThemBeforeTheNextOperation) {
  App();
  for (const Reselect how : {Reselect::kSingleClicks, Reselect::kQuickClicks, Reselect::kDoubleClick}) {
    SCOPED_TRACE(ReselectName(how));
    LiveReadingsRig live(MultiGasArgs());
    ASSERT_TRUE(live.Open(OtherArgs()));
    WindowSimRig& rig = live.rig;
    const std::size_t from = live.StartReadings();

    ClickItem(rig, live.other);
    if (how == Reselect::kSingleClicks) {
      ASSERT_TRUE(WaitFor([&] { return Idle(rig); }));
    }
    if (how == Reselect::kDoubleClick) {
      DoubleClickItem(rig, live.multiGas);
    } else {
      ClickItem(rig, live.multiGas);
    }
    ASSERT_TRUE(WaitFor([&] { return Idle(rig); }));
    EXPECT_EQ(Tree(rig).currentItem(), live.multiGas);
    EXPECT_FALSE(live.page->IsReading());
    EXPECT_EQ(live.Start()->text(), UiText(kTextStart));
    ExpectEndedWithTheModeBack(rig.Sim().Journal(), from, "the new selection");

    for (const int id : {VorneCtrl::kWrite, VorneCtrl::kDownload, VorneCtrl::kClear}) {
      QPushButton* button = rig.Button(id);
      SCOPED_TRACE(button->text().toStdString());
      ASSERT_TRUE(button->isEnabled());
      const std::size_t pressed = rig.Sim().Journal().size();
      button->click();
      ASSERT_TRUE(WaitFor([&] { return Idle(rig); }));
      const std::vector<std::string> journal = rig.Sim().Journal();
      EXPECT_LT(FirstFrom(journal, pressed, "request "), journal.size()) << "the operation asked nothing";
      EXPECT_EQ(FirstFrom(journal, pressed, kReading), journal.size()) << "a reading inside the operation";
      EXPECT_NE(rig.StatusText(), UiText(kTextRefused).toStdString());
    }
    rig.CloseWindow();
    EXPECT_EQ(BusyCounter().load(), 0);
  }
}

// Search is off while the readings run; a press that still arrives (queued before they began)
// ends them first, as close does.
TEST(LiveReadingsHoldWindowSim, SearchAndCloseEndThemWithTheModeBack) {
  App();
  {
    LiveReadingsRig live(MultiGasArgs());
    ASSERT_TRUE(live.Open(OtherArgs()));
    const std::size_t from = live.StartReadings();
    QPushButton* search = live.rig.Button(VorneCtrl::kSearch);
    EXPECT_FALSE(search->isEnabled());
    const std::size_t pressed = live.rig.Sim().Journal().size();
    Q_EMIT search->clicked();
    ASSERT_TRUE(WaitFor([&] { return live.rig.Window().Search().Accounting().AllReported() && Idle(live.rig); }));
    const std::vector<std::string> journal = live.rig.Sim().Journal();
    ExpectEndedWithTheModeBack(journal, from, "Search");
    EXPECT_LT(LastOf(journal, kModeChange), FirstFrom(journal, pressed, "request 0011"))
        << "the mode came back after the search began";
    EXPECT_EQ(live.rig.Window().RootItem()->childCount(), 2);
    live.rig.CloseWindow();
  }
  {
    LiveReadingsRig live(MultiGasArgs());
    ASSERT_TRUE(live.Open(OtherArgs()));
    const std::size_t from = live.StartReadings();
    live.rig.CloseWindow();
    ExpectEndedWithTheModeBack(live.rig.Sim().Journal(), from, "close");
  }
}

// Docked in a family-12 station, the detector is reached through the station's relay: on before
// the mode change, off once Stop has given the mode back, and again for close.
TEST(LiveReadingsHoldWindowSim, ADockedDetectorReadsThroughTheStationsRelay) {
  App();
  LiveReadingsRig live({"--family", "12", "--sn", "STN000000042", "--docked", "1", "--access-code", kAccessCode},
                       true);
  ASSERT_TRUE(live.Open());
  WindowSimRig& rig = live.rig;
  const std::size_t from = live.StartReadings();
  EXPECT_FALSE(live.page->List()->GetItemText(0, 1).isEmpty()) << "a detector's reading";
  const auto expectThroughTheRelay = [&](const char* what) {
    const std::vector<std::string> journal = rig.Sim().Journal();
    const std::size_t on = FirstFrom(journal, from, kRelayOn);
    const std::size_t entered = FirstFrom(journal, from, kReadingMode);
    ASSERT_LT(entered, journal.size()) << what;
    EXPECT_LT(on, entered) << what << ": the relay was not switched on before the mode change";
    EXPECT_EQ(FirstFrom(journal, on + 1, kRelayOn), journal.size()) << what << ": switched again meanwhile";
    EXPECT_EQ(FirstFrom(journal, on, kRelayOff), LastOf(journal, kRelayOff)) << what << ": off meanwhile";
    const std::size_t back = LastOf(journal, kModeChange);
    EXPECT_FALSE(Starts(journal[back], kReadingMode)) << what << ": the mode was not given back";
    EXPECT_GT(LastOf(journal, kRelayOff), back) << what << ": the relay was not switched off after the mode";
    EXPECT_GT(back, LastOf(journal, kReading)) << what;
  };
  live.Start()->click();  // Stop
  ASSERT_TRUE(WaitFor([&] { return Idle(rig); }));
  expectThroughTheRelay("Stop");
  EXPECT_EQ(live.Start()->text(), UiText(kTextStart));

  const std::size_t again = live.StartReadings();
  rig.CloseWindow();
  const std::vector<std::string> journal = rig.Sim().Journal();
  EXPECT_LT(FirstFrom(journal, again, kRelayOn), FirstFrom(journal, again, kReadingMode));
  ExpectEndedWithTheModeBack(journal, again, "close");
  EXPECT_GT(LastOf(journal, kRelayOff), LastOf(journal, kModeChange)) << "the relay left on at close";
}

}  // namespace
