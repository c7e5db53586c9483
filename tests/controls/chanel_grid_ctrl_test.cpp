// The gas-inlet grid: layouts by dock type, loading inlet columns, choices, the concentration
// text, damaged records, the saved layout, and images of the main layouts.
#include "controls/chanel_grid_ctrl.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>

#include "controls/grid_layout_store.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"

namespace {

using Kind = ChanelGridCell::Kind;
constexpr std::uint16_t kCo = 0x0250;
constexpr std::uint16_t kH2s = 0x0840;
constexpr std::uint16_t kO2 = 0x0BB0;
constexpr std::uint16_t kCh4 = 0x0990;

// A bottle a year from expiring, whatever day the tests run: an expired one is marked.
QDate Expiry() { return QDate::currentDate().addYears(1); }

// gasCount serves as the write index and is raised after each entry, so it ends equal to the
// length of the list. The list must fit the record's gases array, since the index is not checked
// here.
GasInletRecord MakeRecord(std::u16string_view lot, std::initializer_list<InletGasEntry> gases) {
  GasInletRecord record;
  SetLotText(record, lot);
  record.expiry = OleDateTime::FromFields(Expiry().year(), Expiry().month(), Expiry().day());
  for (const InletGasEntry& entry : gases) record.gases[static_cast<std::size_t>(record.gasCount++)] = entry;
  return record;
}

// The fields are gas id, raw concentration, decimals and unit id. Unit 2 is ppm at 1,000 raw steps
// per ppm, so 50,000 with one decimal shows as 50.0.
InletGasEntry Co(std::uint32_t raw = 50'000) { return {kCo, raw, 1, 2}; }
// Unit 3 is % at 10,000,000 raw steps per percent, so the default is 18.0 and 209,000,000 is 20.9.
InletGasEntry O2(std::uint32_t raw = 180'000'000) { return {kO2, raw, 1, 3}; }
InletGasEntry H2s() { return {kH2s, 25'000, 0, 2}; }
// Unit 9 is %VOL on the same scale as %: 25,000,000 is 2.5.
InletGasEntry Ch4() { return {kCh4, 25'000'000, 1, 9}; }

// A grid built the way the station pages build it.
std::unique_ptr<CChanelGridCtrl> BuildGrid(int dockType, int gasGroups, const std::vector<GasInletRecord>& inlets) {
  auto grid = std::make_unique<CChanelGridCtrl>();
  // SetDockType must come first because it lays out the inlet columns, and LoadInletColumn refuses
  // an inlet that the layout does not have. gasGroups sets the number of rows separately from the
  // gases in the records, so a record may hold more gases than there are rows to show them.
  grid->SetDockType(dockType, gasGroups, static_cast<int>(inlets.size()));
  for (std::size_t i = 0; i < inlets.size(); ++i) grid->LoadInletColumn(static_cast<int>(i), inlets[i]);
  grid->FillRemarks(static_cast<int>(inlets.size()), gasGroups);
  grid->AdjustLayout();
  return grid;
}

QStringList Titles(const CChanelGridCtrl& grid) {
  QStringList titles;
  for (int c = 0; c < grid.model()->columnCount(); ++c) titles << grid.model()->headerData(c, Qt::Horizontal).toString();
  return titles;
}

// Column 0 by row: group titles and labels.
QStringList RowLabels(const CChanelGridCtrl& grid) {
  QStringList labels;
  for (int r = 0; r < grid.model()->rowCount(); ++r) labels << grid.model()->index(r, 0).data().toString();
  return labels;
}

bool Editable(const CChanelGridCtrl& grid, int row, int column) {
  return grid.model()->flags(grid.model()->index(row, column)).testFlag(Qt::ItemIsEditable);
}

QStringList Options(const CChanelGridCtrl& grid, int row, int column) {
  return grid.model()->index(row, column).data(ChanelGridModel::kOptionsRole).toStringList();
}

// Three bottle rows come first, then four rows per gas group, so two groups make 3 + 4 * 2 = 11
// rows. Group g has its title in row 3 + 4g, its name in 4 + 4g, its concentration in 5 + 4g and
// its unit in 6 + 4g; the row numbers in the tests below rest on this.
const QStringList kTwoGroupLabels{"Bottle Information", "Gas Bottle Lot#", "Gas Expiration", "Gas: 1",
                                  "Gas Name",           "Concentration",   "Unit",           "Gas: 2",
                                  "Gas Name",           "Concentration",   "Unit"};

TEST(ChanelGrid, LayoutByDockType) {
  TestApp();
  struct Case {
    int dockType;
    int inlets;
    QStringList titles;
    bool readOnly;
    int maxGases;
    QStringList remarks;  // rows 1, 2, 4, 8
  };
  const QString lengthHint = "Length must be less than 16";
  const QString dateHint = "Expiration date must be in 2 years";
  const QString gasHint = "Right click to add/delete gas";
  const Case cases[] = {
      {0, 1, {"", "Gas Inlet #1", "Remarks"}, false, 4, {lengthHint, dateHint, gasHint, ""}},
      {1, 1, {"", "Gas Inlet #1", "Remarks"}, false, 5, {lengthHint, dateHint, gasHint, ""}},
      {2, 2, {"", "Gas Inlet #1", "Gas Inlet #2", "Remarks"}, false, 5, {lengthHint, dateHint, gasHint, ""}},
      {3, 2, {"", "Gas Inlet #1", "Gas Inlet #2", "Remarks"}, false, 5, {lengthHint, dateHint, gasHint, ""}},
      {4,
       4,
       {"", "Gas Inlet #1", "Gas Inlet #2", "Gas Inlet #3", "Gas Inlet #4", "Read-only. Update from UDisk"},
       true,
       5,
       {"", "", "", ""}},
      {10, 2, {"", "Gas Inlet #1", "Gas Inlet #2", "Remarks"}, false, 5, {lengthHint, dateHint, gasHint, ""}},
      {5, 1, {"", "Gas Inlet #1", "Read-only. Update from UDisk"}, true, 5, {"", "", "", ""}},
      // No hints: the lot and expiry remarks stay as the layout left them.
      {8, 1, {"", "Gas Inlet #1", "Remarks"}, false, 5, {"", "", gasHint, ""}},
      {12, 2, {"", "Gas Inlet #1", "Gas Inlet #2", "Remarks"}, false, 5, {lengthHint, dateHint, gasHint, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dockType);
    // The records are default-built and hold no gas, so even a writable grid must keep the gas
    // rows locked; this is why only rows 1 and 2 are let out of the check below.
    const auto grid = BuildGrid(c.dockType, 2, std::vector<GasInletRecord>(static_cast<std::size_t>(c.inlets)));
    EXPECT_EQ(Titles(*grid), c.titles);
    EXPECT_EQ(RowLabels(*grid), kTwoGroupLabels);
    EXPECT_EQ(grid->IsReadOnly(), c.readOnly);
    EXPECT_EQ(grid->GetMaxGasCount(), c.maxGases);
    const int remarks = c.inlets + 1;
    // Rows 4 and 8 are the name rows of the two groups: the gas hint belongs to the first group
    // alone, and row 8 stays empty.
    EXPECT_EQ((QStringList{grid->CellText(1, remarks), grid->CellText(2, remarks), grid->CellText(4, remarks),
                           grid->CellText(8, remarks)}),
              c.remarks);
    EXPECT_EQ(grid->columnWidth(1), CChanelGridCtrl::kInletColumnWidth);
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
      EXPECT_FALSE(Editable(*grid, row, 0)) << row;
      EXPECT_FALSE(Editable(*grid, row, remarks)) << row;
      if (row != 1 && row != 2) {
        for (int inlet = 1; inlet <= c.inlets; ++inlet) EXPECT_FALSE(Editable(*grid, row, inlet)) << row;
      }
    }
    // Lot and expiry cells of a loaded column: editable unless the grid is read-only.
    for (int inlet = 1; inlet <= c.inlets; ++inlet) {
      EXPECT_EQ(Editable(*grid, 1, inlet), !c.readOnly);
      EXPECT_EQ(Editable(*grid, 2, inlet), !c.readOnly);
    }
  }
}

TEST(ChanelGrid, ColoursAndGroupRows) {
  TestApp();
  const auto grid = BuildGrid(0, 2, {MakeRecord(u"A1", {Co()})});
  const QAbstractItemModel& model = *grid->model();
  EXPECT_EQ(model.index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(237, 237, 237));
  EXPECT_EQ(model.index(6, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(237, 237, 237));
  for (const auto& [row, column] : {std::pair{1, 1}, {2, 1}, {4, 1}, {5, 1}, {8, 1}, {1, 2}, {4, 2}}) {
    EXPECT_EQ(model.index(row, column).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white)) << row << column;
    EXPECT_EQ(model.index(row, column).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black)) << row << column;
  }
  // Group rows span the grid.
  for (int row : {0, 3, 7}) EXPECT_EQ(grid->columnSpan(row, 0), 3) << row;
  // An ordinary row is not merged, whereas a group row covers the label, the inlet and the
  // remarks, the three columns of this grid.
  EXPECT_EQ(grid->columnSpan(1, 0), 1);
  EXPECT_EQ(model.index(2, 1).data().toString(), Expiry().toString("yyyy-MM-dd"));  // the date only
}

TEST(ChanelGrid, ReadOnlyFourInletStationShowsGasesInTheFirstTwoInlets) {
  TestApp();
  std::vector<GasInletRecord> inlets{MakeRecord(u"L1", {Co(), O2()}), MakeRecord(u"L2", {H2s()}),
                                     MakeRecord(u"L3", {Ch4()}), MakeRecord(u"L4", {Co()})};
  const auto grid = BuildGrid(4, 2, inlets);
  EXPECT_EQ(grid->CellText(1, 3), "L3");  // every inlet loads
  EXPECT_EQ(grid->CellText(1, 4), "L4");
  EXPECT_EQ((QStringList{grid->CellText(4, 1), grid->CellText(5, 1), grid->CellText(6, 1), grid->CellText(8, 1)}),
            (QStringList{"CO", "50.0", "ppm", "O2"}));
  EXPECT_EQ(grid->CellText(4, 2), "H2S");
  // L3 and L4 do hold a gas in their records, CH4 and CO, yet their name cells stay blank although
  // their lots load.
  EXPECT_EQ(grid->CellText(4, 3), "");
  EXPECT_EQ(grid->CellText(4, 4), "");
  for (int row = 0; row < grid->model()->rowCount(); ++row) {
    for (int column = 0; column < grid->model()->columnCount(); ++column) {
      EXPECT_FALSE(Editable(*grid, row, column)) << row << "," << column;
    }
  }
  EXPECT_TRUE(grid->GetFreeGasNames().isEmpty());
  // Inlet indexes start at 0 while the inlet columns start at 1: index 3 is column 4, and index 4
  // lies past the last inlet and gives a null pointer.
  ASSERT_NE(grid->InletRecord(3), nullptr);
  EXPECT_EQ(LotText(*grid->InletRecord(3)), u"L4");
  EXPECT_EQ(grid->InletRecord(4), nullptr);
}

TEST(ChanelGrid, NameAndUnitChoices) {
  TestApp();
  const QStringList listA{"CO", "H2S", "O2", "NH3", "Cl2", "H2", "HCl", "HCN", "HF", "NO", "NO2", "PH3", "SO2",
                          "ETO", "CH3SH", "THT"};
  QStringList freeA = listA;
  freeA.removeAll("CO");
  freeA.removeAll("O2");
  auto grid = BuildGrid(0, 2, {MakeRecord(u"", {Co(), O2()})});
  // A name cell lists its own gas first and then the free ones, so the current choice stays
  // selectable while the gas of the other group is left out.
  EXPECT_EQ(Options(*grid, 4, 1), QStringList{"CO"} + freeA);
  EXPECT_EQ(Options(*grid, 8, 1), QStringList{"O2"} + freeA);
  EXPECT_EQ(grid->GetFreeGasNames(), freeA);
  EXPECT_EQ(Options(*grid, 6, 1), QStringList{"ppm"});
  EXPECT_EQ(Options(*grid, 10, 1), QStringList{"%"});

  // Two inlets: a gas chosen in either inlet is offered in neither.
  grid = BuildGrid(3, 2, {MakeRecord(u"", {Ch4(), Co()}), MakeRecord(u"", {H2s()})});
  // Dock type 3 draws on a shorter list. CH4, CO and H2S are in use across the two inlets, which
  // leaves O2, SO2 and HCN after the cell's own gas.
  EXPECT_EQ(Options(*grid, 4, 1), (QStringList{"CH4", "O2", "SO2", "HCN"}));
  EXPECT_EQ(Options(*grid, 4, 2), (QStringList{"H2S", "O2", "SO2", "HCN"}));
  EXPECT_EQ(Options(*grid, 6, 1), (QStringList{"%VOL", "%LEL"}));
  EXPECT_EQ(grid->CellText(6, 1), "%VOL");

  // The editors are drop-down lists of those options.
  grid->show();
  DoubleClickCell(grid.get(), 6, 1);
  auto* unit = qobject_cast<QComboBox*>(OpenEditor(grid.get()));
  ASSERT_NE(unit, nullptr);
  EXPECT_FALSE(unit->isEditable());
  EXPECT_EQ(unit->count(), 2);
  EXPECT_EQ(unit->currentText(), "%VOL");
  TypeIntoEditor(grid.get(), "%LEL");
  EXPECT_EQ(grid->CellText(6, 1), "%LEL");
  DoubleClickCell(grid.get(), 2, 2);
  auto* date = qobject_cast<QDateEdit*>(OpenEditor(grid.get()));
  ASSERT_NE(date, nullptr);
  EXPECT_TRUE(date->calendarPopup());
  EXPECT_EQ(date->date(), Expiry());
}

TEST(ChanelGrid, ConcentrationTextFollowsUnitAndDecimalsNotTheLocale) {
  TestApp();
  struct Case {
    InletGasEntry entry;
    QString text;
  };
  // The text is the raw value divided by the steps of its unit, printed with the entry's decimals:
  // 25,000,000 / 10,000,000 is 2.5 at one decimal and 2.500 at three. For the unit 0x102 the low
  // byte is 2, ppm, so 12,500 / 1,000 shows as 12.50.
  const Case cases[] = {
      {{kCh4, 25'000'000, 1, 9}, "2.5"},
      {{kCh4, 25'000'000, 3, 9}, "2.500"},
      {{kCh4, 25'000'000, 0, 9}, "2"},  // half to even, as printf rounds
      {{kCh4, 1'000'000, 1, 4}, "2.0"},  // %LEL: 500 000 a step
      {{kCo, 50'000, 0, 2}, "50"},
      {{kO2, 209'000'000, 1, 3}, "20.9"},
      {{kCo, 12'500, 2, 0x102}, "12.50"},  // only the unit's low byte counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const auto grid = BuildGrid(3, 1, {MakeRecord(u"", {c.entry}), GasInletRecord{}});
    EXPECT_EQ(grid->CellText(5, 1), c.text);
  }
}

TEST(ChanelGrid, DamagedRecordsShowWhatFits) {
  TestApp();
  // An unknown gas leaves its rows empty and read-only; the next gas still shows.
  auto grid = BuildGrid(0, 2, {MakeRecord(u"", {{0x0BD1, 50'000, 1, 2}, Co()})});
  EXPECT_EQ(grid->CellText(4, 1), "");
  EXPECT_EQ(grid->CellText(5, 1), "");
  EXPECT_FALSE(Editable(*grid, 4, 1));
  EXPECT_EQ(grid->CellText(8, 1), "CO");

  // Gas counts below 0 and beyond the entries or the rows.
  struct Case {
    int gasCount;
    int groups;
    int shown;
  };
  // The number shown is gasCount held at 0 or above, then cut to the five entries and to the
  // groups of the layout: -3 gives 0, 9 gives 5 with five groups but 2 with two, and 127 gives 0
  // when there are no groups.
  for (const Case& c : {Case{-3, 2, 0}, Case{9, 5, 5}, Case{9, 2, 2}, Case{4, 1, 1}, Case{127, 0, 0}}) {
    SCOPED_TRACE(c.gasCount);
    GasInletRecord record = MakeRecord(u"", {Co(), O2(), H2s(), Ch4(), {0x0D40, 10'000, 1, 2}});
    record.gasCount = static_cast<std::int8_t>(c.gasCount);
    grid = BuildGrid(2, c.groups, {record, GasInletRecord{}});
    // The record kept by the grid has its count corrected too, not just the cells, so later
    // readers of InletRecord see a count that matches the rows.
    EXPECT_EQ(grid->InletRecord(0)->gasCount, c.shown);
    int shown = 0;
    for (int g = 0; g < c.groups; ++g) shown += grid->CellText(CChanelGridCtrl::NameRow(g), 1).isEmpty() ? 0 : 1;
    EXPECT_EQ(shown, c.shown);
  }

  // A lot without its terminator shows its 16 units; an inlet beyond the layout is refused.
  GasInletRecord unterminated;
  unterminated.lot.fill(u'7');
  grid = BuildGrid(0, 1, {unterminated});
  EXPECT_EQ(grid->CellText(1, 1), QString(16, '7'));
  // Dock type 0 has one inlet, so index 1 is just past the end; both calls must leave the three
  // columns as they are.
  grid->LoadInletColumn(1, unterminated);
  grid->LoadInletColumn(-1, unterminated);
  EXPECT_EQ(grid->model()->columnCount(), 3);
}

TEST(ChanelGrid, LayoutIsKeptPerDockType) {
  TestApp();
  {
    // The inner scope destroys this grid before the next one is built, which matters because the
    // widths are written on destruction and read back by a new grid.
    auto grid = BuildGrid(10, 1, {GasInletRecord{}, GasInletRecord{}});
    grid->setColumnWidth(1, 150);
  }  // saved as the grid goes
  EXPECT_EQ(BuildGrid(10, 1, {GasInletRecord{}, GasInletRecord{}})->columnWidth(1), 150);
  EXPECT_EQ(BuildGrid(11, 1, {GasInletRecord{}, GasInletRecord{}})->columnWidth(1), 100);
  EXPECT_TRUE(GridLayoutStore("DockType", 10).Load().has_value());
}

TEST(ChanelGrid, ZoomStaysInItsRange) {
  TestApp();
  const auto grid = BuildGrid(0, 1, {GasInletRecord{}});
  // The zoom is held between 0.1 and 4.0, and widths follow from it: 10.0 becomes 4.0, which makes
  // a column of 100 pixels 400 wide.
  grid->SetZoom(10.0);
  EXPECT_EQ(grid->Zoom(), 4.0);
  EXPECT_EQ(grid->columnWidth(1), 400);
  grid->SetZoom(0.0);
  EXPECT_EQ(grid->Zoom(), 0.1);
  // Going back to 1.0 gives exactly 100 after both extremes, so the scaling must start from the
  // unzoomed width and not from the last scaled one.
  grid->SetZoom(1.0);
  EXPECT_EQ(grid->columnWidth(1), 100);
}

TEST(ChanelGrid, RenderDockTypes) {
  TestApp();
  const auto dock0 = BuildGrid(0, 2, {MakeRecord(u"CO-O2-2207", {Co(), O2()})});
  RenderPage(dock0.get(), "chanel_grid_dock0");
  // Three groups are needed for the first inlet; the second has one gas, so the picture also shows
  // how unused groups look beside filled ones.
  const auto dock2 =
      BuildGrid(2, 3, {MakeRecord(u"MIX-4471", {Co(), H2s(), Ch4()}), MakeRecord(u"O2-0903", {O2(209'000'000)})});
  RenderPage(dock2.get(), "chanel_grid_dock2");
  const auto dock4 = BuildGrid(4, 2,
                               {MakeRecord(u"L1", {Co(), O2()}), MakeRecord(u"L2", {H2s()}), MakeRecord(u"L3", {Ch4()}),
                                MakeRecord(u"L4", {Co()})});
  RenderPage(dock4.get(), "chanel_grid_dock4");
}

}  // namespace
