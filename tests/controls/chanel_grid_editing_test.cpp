// The gas-inlet grid as a user edits it: live colours, the units of a new gas name, the full
// validation's boxes, the context menu, adding and deleting gases, and a page that rebuilds the
// grid after each change.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <random>

#include "controls/chanel_grid_ctrl.h"
#include "support/fake_prompt.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"

namespace {

constexpr std::uint16_t kCo = 0x0250;
constexpr std::uint16_t kH2s = 0x0840;
constexpr std::uint16_t kO2 = 0x0BB0;
constexpr std::uint16_t kCh4 = 0x0990;
const QColor kRed(255, 0, 0);
const QColor kLightCyan(112, 255, 255);

// An expiry a year from today, which every check accepts.
OleDateTime GoodExpiry() {
  return OleDateTime::FromLocalTime(LocalNow() + std::chrono::days(365));
}

GasInletRecord MakeRecord(std::u16string_view lot, std::initializer_list<InletGasEntry> gases) {
  GasInletRecord record;
  SetLotText(record, lot);
  record.expiry = GoodExpiry();
  for (const InletGasEntry& entry : gases) record.gases[static_cast<std::size_t>(record.gasCount++)] = entry;
  return record;
}

InletGasEntry Co() { return {kCo, 50'000, 1, 2}; }
InletGasEntry H2s() { return {kH2s, 25'000, 0, 2}; }
InletGasEntry O2() { return {kO2, 180'000'000, 1, 3}; }
InletGasEntry Ch4() { return {kCh4, 25'000'000, 1, 9}; }

// Both the layout and the remarks take their number of groups from here, so the fullest inlet sets
// the rows for its neighbour, which may be left with blank groups.
int LargestGasCount(const std::vector<GasInletRecord>& records) {
  int largest = 1;  // a gas group to right-click in
  for (const GasInletRecord& r : records) largest = std::max(largest, UsableGasCount(r));
  return largest;
}

// Builds the grid as the station pages do and keeps what it sends back.
struct Bench {
  // A Bench must stay at its address: the grid is given a pointer to prompt, and the signal
  // handlers below capture this.
  std::unique_ptr<CChanelGridCtrl> grid = std::make_unique<CChanelGridCtrl>();
  FakePrompt prompt;
  std::vector<std::string> events;
  std::vector<std::pair<int, GasInletRecord>> sent;

  Bench(int dockType, const std::vector<GasInletRecord>& inlets) {
    grid->SetPrompt(&prompt);
    grid->SetDockType(dockType, LargestGasCount(inlets), static_cast<int>(inlets.size()));
    for (std::size_t i = 0; i < inlets.size(); ++i) grid->LoadInletColumn(static_cast<int>(i), inlets[i]);
    grid->FillRemarks(static_cast<int>(inlets.size()), LargestGasCount(inlets));
    grid->AdjustLayout();
    // The handlers are connected after the columns are loaded, so events and sent hold what later
    // edits cause. Each record is stored by value, so it stays as it was when sent.
    QObject::connect(grid.get(), &CChanelGridCtrl::InletRecordChanged, [this](int inlet, GasInletRecord record) {
      events.push_back("record " + std::to_string(inlet));
      sent.emplace_back(inlet, record);
    });
    QObject::connect(grid.get(), &CChanelGridCtrl::RebuildRequested, [this] { events.push_back("rebuild"); });
    grid->show();
  }
  QColor Text(int row, int column) const { return grid->model()->index(row, column).data(Qt::ForegroundRole).value<QColor>(); }
  QColor Back(int row, int column) const { return grid->model()->index(row, column).data(Qt::BackgroundRole).value<QColor>(); }
  bool IsError(int row, int column) const { return Text(row, column) == kRed && Back(row, column) == kLightCyan; }
  bool IsNormal(int row, int column) const { return Text(row, column) == Qt::black && Back(row, column) == Qt::white; }
  // Goes through the real editor, as a user would, while Set writes to the model directly. Set can
  // therefore give values that a date editor would not produce, such as a null QDate.
  void Type(int row, int column, const QString& text) {
    DoubleClickCell(grid.get(), row, column);
    TypeIntoEditor(grid.get(), text);
  }
  void Set(int row, int column, const QVariant& value) {
    grid->model()->setData(grid->model()->index(row, column), value, Qt::EditRole);
  }
  // The command ids the context menu offers on a cell, empty when it opens none.
  QStringList MenuAt(int row, int column) {
    // The menu is closed and the queued calls are run before returning, so a following right-click
    // starts with no menu left open.
    RightClickCell(grid.get(), row, column);
    QMenu* menu = OpenMenu();
    if (menu == nullptr) return {};
    QStringList ids;
    for (QAction* action : menu->actions()) ids << action->objectName();
    menu->close();
    WaitForQueuedCalls();
    return ids;
  }
};

TEST(ChanelGridEditing, LiveColoursWithoutBoxes) {
  TestApp();
  Bench bench(0, {MakeRecord(u"A", {Co(), O2()})});
  bench.Type(5, 1, "-5");
  EXPECT_TRUE(bench.IsError(5, 1));
  bench.Type(5, 1, "25");
  EXPECT_TRUE(bench.IsNormal(5, 1));
  bench.Type(9, 1, "30.1");  // O2 above 30 %
  EXPECT_TRUE(bench.IsError(9, 1));
  // 16 letters exceed the limit of 15. The next entry is 17 characters long with its two outer
  // spaces but passes, so the length is taken after trimming.
  bench.Type(1, 1, "ABCDEFGHIJKLMNOP");
  EXPECT_TRUE(bench.IsError(1, 1));
  bench.Type(1, 1, " ABCDEFGHIJKLMNO ");
  EXPECT_TRUE(bench.IsNormal(1, 1));
  // The day of expiry already counts as expired, while a date ten days ahead is accepted.
  bench.Set(2, 1, QDate::currentDate());  // expires today
  EXPECT_TRUE(bench.IsError(2, 1));
  bench.Set(2, 1, QDate::currentDate().addDays(10));
  EXPECT_TRUE(bench.IsNormal(2, 1));
  EXPECT_TRUE(bench.prompt.prompts.empty());
  RenderPage(bench.grid.get(), "chanel_grid_live_error");
  bench.Type(9, 1, "20.9");
}

TEST(ChanelGridEditing, NewGasNameBringsItsUnitsAndRefreshesTheChoices) {
  TestApp();
  Bench bench(3, {MakeRecord(u"", {Co(), H2s()}), MakeRecord(u"", {O2()})});
  bench.Type(8, 1, "CH4");  // H2S becomes CH4
  EXPECT_EQ(bench.grid->CellText(8, 1), "CH4");
  // The unit cell held ppm for H2S; the new name replaces it with the first unit of CH4, so the
  // old unit does not outlive its gas.
  EXPECT_EQ(bench.grid->CellText(10, 1), "%VOL");
  EXPECT_EQ(bench.grid->model()->index(10, 1).data(ChanelGridModel::kOptionsRole).toStringList(),
            (QStringList{"%VOL", "%LEL"}));
  // CH4 is taken and H2S free again, in every name cell.
  EXPECT_EQ(bench.grid->model()->index(4, 2).data(ChanelGridModel::kOptionsRole).toStringList(),
            (QStringList{"O2", "H2S", "SO2", "HCN"}));
  EXPECT_EQ(bench.grid->GetFreeGasNames(), (QStringList{"H2S", "SO2", "HCN"}));
  // The concentration is checked against the new gas: 2.5 %VOL reads.
  bench.Type(9, 1, "2.5");
  GasInletRecord record;
  std::vector<std::uint16_t> seen;
  ASSERT_TRUE(bench.grid->ReadColumnIntoRecord(0, true, record, true, seen));
  EXPECT_EQ(record.gases[1].gasId, kCh4);
  // The text 2.5 comes back as 2.5 * 10,000,000 raw steps, which shows that the read uses %VOL and
  // not the 1,000 steps of the ppm it replaced.
  EXPECT_EQ(record.gases[1].concentration, 25'000'000u);
}

TEST(ChanelGridEditing, ReadShowsItsBoxAndColoursTheCell) {
  TestApp();
  Bench bench(3, {MakeRecord(u"", {H2s()}), MakeRecord(u"", {H2s()})});
  GasInletRecord record;
  std::vector<std::uint16_t> seen;
  // seen carries the gas ids from one inlet to the next, so the same vector must go through the
  // reads of a whole grid. The first read puts H2S in it, and the second read then refuses the H2S
  // of inlet 1.
  ASSERT_TRUE(bench.grid->ReadColumnIntoRecord(0, true, record, true, seen));
  bench.prompt.ExpectMessage(Prompt::Answer::kOk, "The gas already selected");
  EXPECT_FALSE(bench.grid->ReadColumnIntoRecord(1, true, record, true, seen));
  // A refused read leaves -1, so the caller can tell it from an inlet with no gas, whose count is
  // 0.
  EXPECT_EQ(record.gasCount, -1);
  EXPECT_TRUE(bench.IsError(4, 2));
  EXPECT_EQ(bench.prompt.prompts.back().icon, Prompt::Icon::kNone);
  EXPECT_TRUE(bench.prompt.Done());
  // An inlet the layout lacks has no record to read.
  EXPECT_FALSE(bench.grid->ReadColumnIntoRecord(2, true, record, false, seen));
}

TEST(ChanelGridEditing, ValidateAllStopsInOrder) {
  TestApp();
  struct Case {
    const char* name;
    std::function<void(Bench&)> edit;
    std::vector<std::pair<QString, Prompt::Icon>> boxes;
    bool valid;
  };
  const auto error = Prompt::Icon::kError;
  const auto none = Prompt::Icon::kNone;
  // Two cases plant a second error to show the order: a bad lot or date is reported alone even
  // with a concentration of -1 present, so those checks stop the run before the gases. Two bad
  // concentrations give two boxes, so the gas check goes on after its first error. The text
  // "AB\x01" "C" is split because a hex escape would otherwise take the C as another digit.
  const Case cases[] = {
      {"all valid", [](Bench&) {}, {}, true},
      {"lot too long", [](Bench& b) { b.Set(1, 2, "ABCDEFGHIJKLMNOP"); b.Set(5, 1, "-1"); },
       {{"The bottle lot. is too long (>15 chars).", error}}, false},
      {"lot not printable", [](Bench& b) { b.Set(1, 1, "AB\x01" "C"); }, {{"Invalid bottle lot. setting.", error}}, false},
      {"expired", [](Bench& b) { b.Set(2, 2, QDate::currentDate().addDays(-1)); b.Set(5, 1, "-1"); },
       {{"The gas bottle has been expired.", error}}, false},
      {"three years ahead", [](Bench& b) { b.Set(2, 1, QDate::currentDate().addYears(3)); },
       {{"The expiration date of gas bottle is invalid.", error}}, false},
      {"emptied date", [](Bench& b) { b.Set(2, 1, QDate()); },
       {{"The expiration date of gas bottle is invalid.", error}}, false},
      {"two bad concentrations",
       [](Bench& b) { b.Set(5, 1, "-1"); b.Set(9, 1, "abc"); },
       {{"The gas concentration is invalid.", none}, {"The gas concentration is invalid.", none}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench(3, {MakeRecord(u"L1", {Co(), H2s()}), MakeRecord(u"L2", {O2()})});
    c.edit(bench);
    bench.prompt.AllowMessages();
    EXPECT_EQ(bench.grid->ValidateAll(), c.valid);
    std::vector<std::pair<QString, Prompt::Icon>> boxes;
    for (const FakePrompt::Record& r : bench.prompt.prompts) boxes.emplace_back(r.text, r.icon);
    EXPECT_EQ(boxes, c.boxes);
    if (std::string(c.name) == "two bad concentrations") {
      EXPECT_TRUE(bench.IsError(5, 1));
      EXPECT_TRUE(bench.IsError(9, 1));
      EXPECT_TRUE(bench.IsNormal(5, 2));
    }
  }
  // No inlet with a gas: nothing would be written, and no box says why.
  Bench empty(3, {MakeRecord(u"", {}), MakeRecord(u"", {})});
  // Both expiry dates are good, yet the date check reports false because no inlet holds a gas.
  EXPECT_FALSE(empty.grid->ValidateExpiryDates(false));
  EXPECT_FALSE(empty.grid->ValidateAll());
  EXPECT_TRUE(empty.prompt.prompts.empty());
}

TEST(ChanelGridEditing, ContextMenuFollowsTheRules) {
  TestApp();
  const QStringList both{"32772", "32773"};
  const QStringList addOnly{"32772"};
  const QStringList deleteOnly{"32773"};
  {
    // Four gases are the limit of dock type 0, so Add drops out. Rows 1 and 2 lie outside the gas
    // groups, and columns 0 and 2 are the labels and remarks, so no menu opens there.
    Bench bench(0, {MakeRecord(u"", {Co(), O2(), H2s(), {0x00B0, 50'000, 1, 2}})});
    EXPECT_EQ(bench.MenuAt(4, 1), deleteOnly);  // four gases in dock type 0
    EXPECT_EQ(bench.MenuAt(1, 1), QStringList());
    EXPECT_EQ(bench.MenuAt(2, 1), QStringList());
    EXPECT_EQ(bench.MenuAt(4, 0), QStringList());
    EXPECT_EQ(bench.MenuAt(4, 2), QStringList());
  }
  {
    Bench bench(2, {MakeRecord(u"", {Co(), O2(), H2s(), Ch4(), {0x0D40, 10'000, 1, 2}}), MakeRecord(u"", {})});
    EXPECT_EQ(bench.MenuAt(9, 1), deleteOnly);  // five gases
    EXPECT_EQ(bench.MenuAt(4, 2), addOnly);     // none in inlet 1
    EXPECT_EQ(bench.MenuAt(4, 3), QStringList());
  }
  {
    Bench bench(0, {MakeRecord(u"", {Co()})});
    // Delete is withheld from the last gas of inlet 0. Inlet 1 is treated differently: with one
    // gas it is still offered both commands in the last block.
    EXPECT_EQ(bench.MenuAt(5, 1), addOnly);  // one gas in inlet 0
  }
  {
    Bench bench(4, {MakeRecord(u"", {Co(), O2()}), MakeRecord(u"", {H2s()})});
    EXPECT_EQ(bench.MenuAt(4, 1), QStringList());  // read-only
  }
  {
    // Inlet 1's third group is empty: Delete is offered there and does nothing.
    Bench bench(3, {MakeRecord(u"", {Co(), O2(), H2s()}), MakeRecord(u"", {Ch4()})});
    // Three gases in inlet 0 make three groups, 3 + 4 * 3 = 15 rows, and row 12 is the name row of
    // the third. Inlet 1 has one gas, so that group is blank in column 2.
    EXPECT_EQ(bench.MenuAt(12, 2), both);
    RightClickCell(bench.grid.get(), 12, 2);
    ASSERT_TRUE(TriggerMenuCommand(CChanelGridCtrl::kDeleteGasCommand));
    EXPECT_TRUE(bench.events.empty());
    EXPECT_EQ(bench.grid->model()->rowCount(), 15);
    // Add there appends to inlet 1.
    RightClickCell(bench.grid.get(), 12, 2);
    ASSERT_TRUE(TriggerMenuCommand(CChanelGridCtrl::kAddGasCommand));
    // Both inlets send their record although only inlet 1 changed, so its record is sent[1]. CH4
    // is at index 0, and the new gas goes to index 1, next to it, not to the third group that was
    // clicked.
    ASSERT_EQ(bench.sent.size(), 2u);
    EXPECT_EQ(bench.sent[1].second.gasCount, 2);
    EXPECT_EQ(bench.sent[1].second.gases[1].gasId, 0x0D40);  // SO2, the first of list C left
  }
}

TEST(ChanelGridEditing, AddAndDeleteSendTheRecordsThenAskForARebuild) {
  TestApp();
  {
    Bench bench(0, {MakeRecord(u"", {Co(), O2()})});
    ClickCell(bench.grid.get(), 4, 1);
    bench.grid->AddGas(0);
    // The record signal comes out during AddGas, but the rebuild request waits for the event loop.
    // The grid is already empty when AddGas returns, so a page must rebuild before it shows the
    // inlets again.
    EXPECT_EQ(bench.events, std::vector<std::string>{"record 0"});  // the rebuild is queued
    EXPECT_EQ(bench.grid->model()->rowCount(), 0);
    WaitForQueuedCalls();
    EXPECT_EQ(bench.events, (std::vector<std::string>{"record 0", "rebuild"}));
    const GasInletRecord& r = bench.sent.at(0).second;
    EXPECT_EQ(r.gasCount, 3);
    EXPECT_EQ((std::tuple{r.gases[2].gasId, r.gases[2].unitId, r.gases[2].concentration, r.gases[2].decimals}),
              (std::tuple{kH2s, 2, 50'000u, std::uint8_t{1}}));
  }
  struct FirstFree {
    std::vector<InletGasEntry> gases;
    std::uint16_t gasId;
    std::int32_t unit;
    std::uint32_t raw;
  };
  // The added gas brings the unit and value that suit it: CH4 gets 2.5 %VOL and O2 gets 18.0 %.
  for (const FirstFree& c : {FirstFree{{Co(), H2s(), O2()}, kCh4, 9, 25'000'000u}, FirstFree{{Co(), H2s()}, kO2, 3, 180'000'000u}}) {
    SCOPED_TRACE(c.gasId);
    GasInletRecord record = MakeRecord(u"", {});
    for (const InletGasEntry& e : c.gases) record.gases[static_cast<std::size_t>(record.gasCount++)] = e;
    Bench bench(3, {record, MakeRecord(u"", {})});
    bench.grid->AddGas(0);
    ASSERT_EQ(bench.sent.size(), 2u);
    const InletGasEntry& added = bench.sent[0].second.gases[c.gases.size()];
    EXPECT_EQ((std::tuple{added.gasId, added.unitId, added.concentration}), (std::tuple{c.gasId, c.unit, c.raw}));
  }
  {
    Bench bench(0, {MakeRecord(u"", {Co(), H2s(), O2()})});
    bench.grid->DeleteGas(0, 0);
    const GasInletRecord& r = bench.sent.at(0).second;
    // Removing index 0 moves the later gases down by one, and the slot freed at index 2 is cleared
    // so that no old O2 entry remains behind the count.
    EXPECT_EQ(r.gasCount, 2);
    EXPECT_EQ(r.gases[0].gasId, kH2s);
    EXPECT_EQ(r.gases[1].gasId, kO2);
    EXPECT_EQ((std::tuple{r.gases[2].gasId, r.gases[2].concentration, r.gases[2].unitId}), (std::tuple{0, 0u, 0}));
  }
  {
    // An unsaved lot edit of inlet 1 survives an add in inlet 0.
    Bench bench(3, {MakeRecord(u"", {Co()}), MakeRecord(u"OLD", {O2()})});
    // The new lot has been typed but not sent. The add must read it from the cells before it
    // clears the rows; otherwise the rebuilt page would show OLD again.
    bench.Type(1, 2, "NEW-LOT");
    bench.grid->AddGas(0);
    ASSERT_EQ(bench.sent.size(), 2u);
    EXPECT_EQ(bench.sent[1].first, 1);
    EXPECT_EQ(LotText(bench.sent[1].second), u"NEW-LOT");
  }
  {
    // Refusals are silent: a read-only grid, an inlet beyond the layout, a gas index out of range.
    Bench readOnly(4, {MakeRecord(u"", {Co()}), MakeRecord(u"", {})});
    readOnly.grid->AddGas(0);
    Bench single(0, {MakeRecord(u"", {Co(), O2()})});
    single.grid->AddGas(1);
    single.grid->DeleteGas(0, -1);
    single.grid->DeleteGas(0, 9);
    single.grid->DeleteGas(0, 2);
    // The rebuild request is queued, so the event loop has to run before an empty list proves that
    // nothing was sent.
    WaitForQueuedCalls();
    EXPECT_TRUE(readOnly.events.empty());
    EXPECT_TRUE(single.events.empty());
  }
}

// A stand-in for a station page: keeps the records and builds a new grid on each request.
class InletGridTestPage : public QWidget {
 public:
  InletGridTestPage(int dockType, std::vector<GasInletRecord> records)
      : dockType_(dockType), records_(std::move(records)) {
    // The layout must exist before Rebuild, which adds the grid to it.
    new QVBoxLayout(this);
    Rebuild();
  }
  // The pointer changes with each rebuild and the old grid is then deleted, so fetch it anew after
  // a change instead of keeping it.
  CChanelGridCtrl* Grid() const { return grid_; }
  const std::vector<GasInletRecord>& Records() const { return records_; }
  int rebuilds = 0;

 private:
  void Rebuild() {
    CChanelGridCtrl* old = grid_;
    grid_ = new CChanelGridCtrl(this);
    const int groups = LargestGasCount(records_);
    grid_->SetDockType(dockType_, groups, static_cast<int>(records_.size()));
    for (std::size_t i = 0; i < records_.size(); ++i) grid_->LoadInletColumn(static_cast<int>(i), records_[i]);
    grid_->FillRemarks(static_cast<int>(records_.size()), groups);
    grid_->AdjustLayout();
    // This handler only stores the record. The grid sends its records before it asks for the
    // rebuild, so Rebuild loads the new state from records_.
    connect(grid_, &CChanelGridCtrl::InletRecordChanged, this,
            [this](int inlet, GasInletRecord record) { records_.at(static_cast<std::size_t>(inlet)) = record; });
    connect(grid_, &CChanelGridCtrl::RebuildRequested, this, [this] { Rebuild(); });
    layout()->addWidget(grid_);
    grid_->show();
    // The first call comes from the constructor and has no old grid, so rebuilds counts
    // replacements only. Later calls run inside a signal of the old grid, which is why it is
    // released with deleteLater and not deleted at once.
    if (old != nullptr) {
      layout()->removeWidget(old);
      old->hide();
      old->deleteLater();
      ++rebuilds;
    }
  }

  int dockType_;
  std::vector<GasInletRecord> records_;
  CChanelGridCtrl* grid_ = nullptr;
};

TEST(ChanelGridEditing, HundredAddsAndDeletesThroughTheMenuOnAPage) {
  TestApp();
  InletGridTestPage page(3, {MakeRecord(u"P1", {Co()}), MakeRecord(u"P2", {})});
  page.resize(700, 500);
  page.show();
  // The seed is fixed and the sequence of std::mt19937 is set by the C++ standard, so a failing
  // step can be repeated.
  std::mt19937 rng(32);
  int changes = 0;
  for (int step = 0; step < 100; ++step) {
    const int inlet = static_cast<int>(rng() % 2);
    const GasInletRecord& record = page.Records()[static_cast<std::size_t>(inlet)];
    // The count is copied because record refers into the page's own vector and will show the new
    // state once the command has run.
    const int count = UsableGasCount(record);
    const bool add = count == 0 || (count < 5 && rng() % 2 == 0);
    const int g = count == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(count));
    RightClickCell(page.Grid(), CChanelGridCtrl::NameRow(g), inlet + 1);
    QMenu* menu = OpenMenu();
    if (menu == nullptr) continue;  // e.g. inlet 0's last gas with every gas of the list in use
    const QString id = QString::number(add ? CChanelGridCtrl::kAddGasCommand : CChanelGridCtrl::kDeleteGasCommand);
    const QList<QAction*> actions = menu->actions();
    const bool offered =
        std::any_of(actions.begin(), actions.end(), [&](QAction* a) { return a->objectName() == id; });
    // A command can be missing by rule, for example Delete on the single gas of inlet 0, or Add
    // when the six gases of the list are in use. Such a step is skipped and not counted.
    if (!offered) {
      menu->close();
      continue;
    }
    const int before = page.rebuilds;
    ASSERT_TRUE(TriggerMenuCommand(id.toInt()));
    WaitForQueuedCalls();
    EXPECT_EQ(page.rebuilds, before + 1);
    EXPECT_EQ(UsableGasCount(page.Records()[static_cast<std::size_t>(inlet)]), count + (add ? 1 : -1));
    ++changes;
  }
  EXPECT_GT(changes, 50);
  // Each gas of list C in at most one place, and the lots kept.
  std::vector<std::uint16_t> ids;
  for (const GasInletRecord& r : page.Records()) {
    for (int g = 0; g < UsableGasCount(r); ++g) ids.push_back(r.gases[static_cast<std::size_t>(g)].gasId);
  }
  std::sort(ids.begin(), ids.end());
  // Sorting puts equal ids side by side, so adjacent_find reaching the end means that no gas
  // occurs twice, within an inlet or across the two.
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(LotText(page.Records()[0]), u"P1");
  EXPECT_EQ(LotText(page.Records()[1]), u"P2");
}

TEST(ChanelGridEditing, RenderErrorsAndTheOpenMenu) {
  TestApp();
  Bench bench(3, {MakeRecord(u"MIX-4471", {Co(), H2s()}), MakeRecord(u"O2-0903", {O2()})});
  bench.Set(1, 2, "TOO-LONG-LOT-NUMBER");
  bench.Set(5, 1, "-3");
  bench.Set(9, 1, "5000");
  RenderPage(bench.grid.get(), "chanel_grid_errors");
  RightClickCell(bench.grid.get(), 8, 1);
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  // The menu is a window of its own and would not appear in a picture of the grid, so it is
  // grabbed separately.
  const QImage image = menu->grab().toImage();
  EXPECT_TRUE(image.save(QString::fromStdString((TestOutputDir() / "chanel_grid_menu.png").string()), "PNG"));
  menu->close();
}

}  // namespace
