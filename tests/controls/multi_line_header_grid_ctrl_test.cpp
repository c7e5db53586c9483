// The datalog grid: the column plan per sensor class, cell values converted by class with the
// sensor record's decimals, local times across a clock change, the reading colour, rows with
// too few or too many triples, the two-line header's geometry, the right click reaching the
// parent first, sorting by value, and the layout kept across sessions and grids.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "controls/multi_line_header_grid_ctrl.h"
#include "controls/multi_line_header_view.h"
#include "model/multi_gas/multi_gas_record.h"
#include "support/glog_capture.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"

namespace {

// Drives the datalog grid through the calls its owner makes and reads the results back from its
// model and header as text, widths and rectangles. The fixture owns the grid and a temporary
// directory whose registry.ini holds the saved layout. Show replays one session in a fixed order:
// clear, hand over the sensor records, build the header, add the rows, adjust the layout. A test
// that needs records must therefore fill records_ before it calls Show. A test of the kept layout
// destroys the grid, which saves, and calls Make for a new one on the same settings.
constexpr std::uint16_t kCo = 0x01;
constexpr std::uint16_t kH2s = 0x02;
constexpr std::uint16_t kO2 = 0x03;
constexpr std::uint16_t kLel = 0x19;
constexpr std::uint16_t kUnknown = 0x2E;

// The Start Time column: 130 wide, or wider where the test font needs it for a whole time.
int TimeWidth() {
  return std::max(130, QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 12);
}

// A base class so that the application exists before the fixture's constructor body runs: bases
// are constructed first, and a QWidget cannot be made without a QApplication.
struct WithTestApp {
  WithTestApp() { TestApp(); }
};

// Every channel gets the same fields after its code, so differences between columns and group
// labels come from the code alone: CO is labelled ppm and O2 % with the same 2.
std::vector<DatalogSessionChannel> Sensors(std::initializer_list<std::uint16_t> codes) {
  std::vector<DatalogSessionChannel> sensors;
  for (std::uint16_t code : codes) sensors.push_back({code, 2, 0, 0});
  return sensors;
}

MultiGasSensorRecord Record(std::uint16_t code, std::uint16_t decimals, std::uint16_t unit = 2) {
  MultiGasSensorRecord record;
  // The channel's code sits in the low 16 bits, so CO becomes 0xFFFE0001. The decimals expected in
  // the cell test are found only if the grid matches a record to a channel by those low bits.
  record.sensorId = 0xFFFE0000u | code;
  record.decimals = decimals;
  record.unit = unit;
  return record;
}

// Sets the time zone for the test's lifetime.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The text is copied because setenv may invalidate the pointer from getenv. An unset variable
    // leaves saved_ without a value, which the destructor keeps apart from a variable set to an
    // empty text.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    // Makes the C library take up the new TZ at once; localtime_r is not required to look at the
    // variable again by itself.
    tzset();
  }
  ~ScopedTimeZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

class DatalogGridTest : public testing::Test, private WithTestApp {
 protected:
  DatalogGridTest() { Make(); }

  // Destroy the current grid with grid_.reset() before calling this again: the assignment
  // constructs the new grid before it deletes the old one, so the old layout would be saved only
  // after the new grid was made. The fixed locale keeps the expected dates independent of the
  // machine's language.
  void Make() {
    grid_ = std::make_unique<CMultiLineHeaderGridCtrl>(nullptr, dir_.path() / "registry.ini");
    grid_->SetDateLocale("en_US.UTF-8");
  }

  // The owner's calls for one session.
  void Show(std::vector<DatalogSessionChannel> sensors, const std::vector<std::vector<DatalogValueTriple>>& rows,
            std::int64_t firstTime = 1700000000) {
    grid_->SetSensorList(nullptr);
    grid_->RemoveAll();
    grid_->DeleteAllColumns();
    grid_->RemoveAllHeaderItems();
    // With records_ empty the count is 0, and the cells then show 3 decimals: 1000 reads as 1.000
    // for CO.
    grid_->SetChannelValue(records_.data(), static_cast<int>(records_.size()));
    grid_->BuildHeader(std::move(sensors));
    grid_->SetReadOnly(true);
    std::int64_t time = firstTime;
    // Rows are one second apart, starting at firstTime, so ordering by Start Time is the same as
    // ordering by insertion.
    for (const auto& triples : rows) grid_->AddDatalogRow({time++, 0, triples});
    grid_->AdjustLayout();
  }

  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (int c = 0; c < grid_->Model().columnCount(); ++c) {
      captions.push_back(grid_->Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    }
    return captions;
  }
  std::vector<int> Widths() const {
    std::vector<int> widths;
    for (int c = 0; c < grid_->Model().columnCount(); ++c) widths.push_back(grid_->columnWidth(c));
    return widths;
  }
  // Writes each group as label@first column+column count: "CO(ppm)@1+3" covers columns 1 to 3.
  std::vector<std::string> Groups() const {
    std::vector<std::string> labels;
    for (const auto& group : grid_->Header()->HeaderItems()) {
      labels.push_back(group.label.toStdString() + "@" + std::to_string(group.firstColumn) + "+" +
                       std::to_string(group.columnCount));
    }
    return labels;
  }
  // The row is counted in the model's current order, so after a sort row 0 is the first row of the
  // sorted grid.
  std::string Cell(int row, int column) const { return grid_->Model().CellText(row, column).toStdString(); }

  // Members are destroyed in reverse order, so the grid goes first and can still save its layout
  // into the directory. Keep dir_ declared above grid_.
  TempDir dir_;
  std::vector<MultiGasSensorRecord> records_;
  std::unique_ptr<CMultiLineHeaderGridCtrl> grid_;
};

TEST_F(DatalogGridTest, ColumnPlanFollowsTheSensorClass) {
  struct Case {
    const char* name;
    std::vector<DatalogSessionChannel> sensors;
    std::vector<std::string> captions;
    std::vector<int> widths;
    std::vector<std::string> groups;
  };
  const Case cases[] = {
      {"no sensors", Sensors({}), {"Start Time"}, {TimeWidth()}, {}},
      {"O2 and LEL",
       Sensors({kO2, kLel}),
       {"Start Time", "READING", "READING"},
       {TimeWidth(), 80, 80},
       {"O2(%)@1+1", "LEL(%LEL)@2+1"}},
      {"toxic",
       Sensors({kCo}),
       {"Start Time", "READING", "STEL", "TWA"},
       {TimeWidth(), 60, 50, 50},
       {"CO(ppm)@1+3"}},
      {"unknown code",
       Sensors({kUnknown, kO2}),
       {"Start Time", "READING", "STEL", "TWA", "READING"},
       {TimeWidth(), 60, 50, 50, 80},
       {"NONE(ppm)@1+3", "O2(%)@4+1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One zero triple per sensor matches the header exactly. Without sensors the row has no
    // triples but still counts as a row and shows its time.
    Show(c.sensors, {std::vector<DatalogValueTriple>(c.sensors.size())});
    EXPECT_EQ(Captions(), c.captions);
    EXPECT_EQ(Widths(), c.widths);
    EXPECT_EQ(Groups(), c.groups);
    EXPECT_TRUE(grid_->Header()->IsHeaderMultiLine(0));
    EXPECT_EQ(grid_->Model().rowCount(), 1);
    EXPECT_FALSE(Cell(0, 0).empty());
  }
}

TEST_F(DatalogGridTest, CellsConvertByClassWithTheRecordsDecimals) {
  // CO with 3 decimals but set to mg/m³: still ppm; H2S with 1; O2 and LEL without a record: 3.
  records_ = {Record(kCo, 3, 5), Record(kH2s, 1)};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A triple holds reading, TWA, STEL, while the columns run READING, STEL, TWA. In the first row
  // 2000 therefore lands in column 3 and 1500 in column 2. CO takes columns 1 to 3, H2S 4 to 6, O2
  // 7 and LEL 8.
  Show(Sensors({kCo, kH2s, kO2, kLel}),
       {{{1234.9f, 2000, 1500}, {12345.0f, 0, 0}, {209000000.0f, 0, 0}, {5000000.0f, 0, 0}},
        {{nan, 0xFFFFFFFFu, 0}, {1e12f, 0, 0}, {-1e12f, 0, 0}, {-0.9f, 0, 0}}});
  EXPECT_EQ(Groups(), (std::vector<std::string>{"CO(ppm)@1+3", "H2S(ppm)@4+3", "O2(%)@7+1", "LEL(%LEL)@8+1"}));
  struct Case {
    int row, column;
    const char* text;
  };
  // The saturated H2S value shows the float steps: 2147483648 / 1000 is 2147483.648, floats of
  // that size lie 0.25 apart, so it becomes 2147483.75 and prints with one decimal as 2147483.8.
  // For O2, 209000000 / 10000000 gives 20.900.
  const Case cases[] = {
      {0, 1, "1.234"},     // truncated to 1234, /1000
      {0, 2, "1.500"},     // STEL
      {0, 3, "2.000"},     // TWA
      {0, 4, "12.3"},      // one decimal from the record
      {0, 7, "20.900"},    // % of 10 000 000, 3 decimals without a record
      {0, 8, "10.000"},    // %LEL of 500 000
      {1, 1, ""},          // NaN
      {1, 3, "-0.001"},    // TWA taken as signed
      {1, 4, "2147483.8"},  // saturated at the largest 32-bit value (as a float)
      {1, 7, "-214.748"},  // and at the smallest
      {1, 8, "0.000"},     // −0.9 truncated toward zero
  };
  for (const Case& c : cases) EXPECT_EQ(Cell(c.row, c.column), c.text) << c.row << "," << c.column;
  // Only READING cells carry the colour.
  for (int column = 0; column < grid_->Model().columnCount(); ++column) {
    const bool reading = column == 1 || column == 4 || column == 7 || column == 8;
    // An invalid QVariant means the model gives no background. Only the presence of a colour is
    // checked, not which one.
    EXPECT_EQ(grid_->Model().data(grid_->Model().index(0, column), Qt::BackgroundRole).isValid(), reading) << column;
  }
  EXPECT_EQ(grid_->Model().data(grid_->Model().index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
  grid_->resize(900, 200);
  RenderPage(grid_.get(), "datalog_grid_filled", QSize(900, 200));
}

TEST_F(DatalogGridTest, RowsWithOtherTripleCountsLeaveCellsEmptyAndLogOnce) {
  GlogCapture log;
  // CO fills columns 1 to 3 and O2 column 4, so two triples fit. One triple leaves column 4 empty,
  // a third is ignored, and none leaves all four empty; 30000 for O2 is 30000 / 10000000, shown as
  // 0.003.
  Show(Sensors({kCo, kO2}),
       {{{1000, 0, 0}}, {{2000, 0, 0}, {30000, 0, 0}, {4000, 0, 0}}, {}, {{5000, 7000, 6000}, {10000000, 0, 0}}});
  const std::vector<std::vector<std::string>> expected = {
      {"1.000", "0.000", "0.000", ""}, {"2.000", "0.000", "0.000", "0.003"}, {"", "", "", ""},
      {"5.000", "6.000", "7.000", "1.000"}};
  for (int row = 0; row < 4; ++row) {
    for (int column = 1; column <= 4; ++column) EXPECT_EQ(Cell(row, column), expected[row][column - 1]) << row;
  }
  // Each of the first three rows is counted, but the log gets one line for the whole session.
  EXPECT_EQ(grid_->Model().MismatchedRowCount(), 3u);
  EXPECT_EQ(log.Count("value triples"), 1);
}

TEST_F(DatalogGridTest, TimesAreLocalAcrossAClockChangeInTheLanguagesOrder) {
  ScopedTimeZone berlin("Europe/Berlin");
  // 31 March 2024 00:59:59 and 01:00:00 UTC: the clocks jump from 02:00 to 03:00.
  Show(Sensors({}), {{}, {}}, 1711846799);
  EXPECT_EQ(Cell(0, 0), "03/31/2024 01:59:59");
  EXPECT_EQ(Cell(1, 0), "03/31/2024 03:00:00");
  // Changing the locale alters the text of rows already added; they need not be added again.
  grid_->SetDateLocale("zh_CN.UTF-8");
  EXPECT_EQ(Cell(1, 0), "2024/03/31 03:00:00");
}

TEST_F(DatalogGridTest, GroupLabelsSpanTheirColumnsAfterAResize) {
  Show(Sensors({kCo, kO2, kH2s}), {{{1000, 0, 0}, {1000, 0, 0}, {1000, 0, 0}}});
  grid_->resize(700, 200);
  grid_->show();
  WaitForQueuedCalls();
  MultiLineHeaderView* header = grid_->Header();
  // The height must be even, so that the group line and the caption line share it equally.
  EXPECT_EQ(header->height(), 2 * (header->height() / 2));
  // The first round checks the initial widths, the second the widths set at the end of the first:
  // column 2 lies inside the CO group and stretches its label, while column 0 shifts every group.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto& groups = header->HeaderItems();
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const QRect label = header->GroupRect(static_cast<int>(g));
      const QRect first = header->CaptionRect(groups[g].firstColumn);
      const QRect last = header->CaptionRect(groups[g].firstColumn + groups[g].columnCount - 1);
      EXPECT_EQ(label.left(), first.left());
      EXPECT_EQ(label.right(), last.right());
      // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1 added to reach
      // the caption's top.
      EXPECT_EQ(label.bottom() + 1, first.top());  // above its columns' captions
      EXPECT_EQ(label.top(), 0);
    }
    EXPECT_EQ(header->CaptionRect(0), QRect(0, 0, grid_->columnWidth(0), header->height()));  // both lines
    grid_->setColumnWidth(2, 140);
    grid_->setColumnWidth(0, 90);
  }
  RenderPage(grid_.get(), "datalog_grid_resized", QSize(700, 200));
}

TEST_F(DatalogGridTest, RightClickReachesTheParentBeforeTheSelectionMoves) {
  Show(Sensors({kCo}), std::vector<std::vector<DatalogValueTriple>>(6, {{1000, 0, 0}}));
  grid_->resize(500, 300);
  grid_->show();
  WaitForQueuedCalls();
  ClickCell(grid_.get(), 1, 1);
  std::vector<int> rowsAtClick;
  QPoint reported;
  QObject::connect(grid_.get(), &CMultiLineHeaderGridCtrl::RightClicked, grid_.get(), [&](int x, int y) {
    // Records the current row while the signal is being delivered: still 1 from the earlier click,
    // although the right click on row 4 makes that row current afterwards.
    rowsAtClick.push_back(grid_->currentIndex().row());
    reported = QPoint(x, y);
  });
  const QRect cell = grid_->visualRect(grid_->Model().index(4, 2));
  QTest::mouseClick(grid_->viewport(), Qt::RightButton, {}, cell.center());
  WaitForQueuedCalls();
  EXPECT_EQ(rowsAtClick, std::vector<int>{1});
  // The signal reports the point in the grid's own coordinates, not the viewport's, which start
  // below the header.
  EXPECT_EQ(reported, grid_->viewport()->mapTo(grid_.get(), cell.center()));
  EXPECT_EQ(grid_->currentIndex().row(), 4);
  EXPECT_TRUE(grid_->hasFocus());
}

TEST_F(DatalogGridTest, SortingOrdersByValue) {
  Show(Sensors({kCo}), {{{10000, 0, 0}}, {{9000, 0, 0}}, {{100000, 0, 0}}, {{std::numeric_limits<float>::quiet_NaN(), 0, 0}}});
  // Compared as texts, "100.000" would come before "9.000". The empty NaN cell comes first in
  // ascending order.
  grid_->sortByColumn(1, Qt::AscendingOrder);
  EXPECT_EQ((std::vector<std::string>{Cell(0, 1), Cell(1, 1), Cell(2, 1), Cell(3, 1)}),
            (std::vector<std::string>{"", "9.000", "10.000", "100.000"}));
  grid_->sortByColumn(0, Qt::DescendingOrder);
  EXPECT_EQ(Cell(0, 1), "");  // the last sample first
  EXPECT_EQ(Cell(3, 1), "10.000");
}

TEST_F(DatalogGridTest, LayoutIsKeptAcrossSessionsAndGridsAlsoIntoFewerColumns) {
  Show(Sensors({kCo, kH2s}), {{{1000, 0, 0}, {2000, 0, 0}}, {{3000, 0, 0}, {500, 0, 0}}});
  grid_->setColumnWidth(1, 111);
  // Column 6 is the TWA of H2S. It and sort column 4 do not exist in the CO-only session later on,
  // so they show whether a narrower session wipes what was saved for wider ones.
  grid_->setColumnWidth(6, 66);
  grid_->sortByColumn(4, Qt::DescendingOrder);
  // The next session of the same grid keeps what the user set.
  Show(Sensors({kCo, kH2s}), {{{1000, 0, 0}, {2000, 0, 0}}, {{3000, 0, 0}, {500, 0, 0}}});
  EXPECT_EQ(grid_->columnWidth(1), 111);
  EXPECT_EQ(grid_->GetSortColumn(), 4);
  EXPECT_EQ(Cell(0, 4), "2.000");
  grid_.reset();  // saves
  Make();
  Show(Sensors({kCo}), {{{1000, 0, 0}}, {{3000, 0, 0}}});
  EXPECT_EQ(Widths(), (std::vector<int>{TimeWidth(), 111, 50, 50}));
  EXPECT_EQ(grid_->GetSortColumn(), -1);  // the saved sort column is not among these
  grid_->SetScale(3);
  // The scale is held between 0.2 and 2.0: asking for 3 gives 2.0, which doubles the user's width
  // of 111 to 222, and asking for 0 gives 0.2.
  EXPECT_DOUBLE_EQ(grid_->GetScale(), 2.0);
  EXPECT_EQ(grid_->columnWidth(1), 222);
  grid_->SetScale(0);
  EXPECT_DOUBLE_EQ(grid_->GetScale(), 0.2);
  grid_->SetScale(1);
  grid_->RemoveAll();
  grid_->DeleteAllColumns();
  grid_.reset();  // an emptied grid still saves the last columns' layout
  Make();
  Show(Sensors({kCo, kH2s}), {{{1000, 0, 0}, {2000, 0, 0}}});
  // Width 66 and sort column 4 come back although the grid saved in between had only four columns:
  // a save leaves the entries of columns it does not have.
  EXPECT_EQ(Widths(), (std::vector<int>{TimeWidth(), 111, 50, 50, 60, 50, 66}));
  EXPECT_EQ(grid_->GetSortColumn(), 4);
}

TEST_F(DatalogGridTest, ASessionShowsAsItsRowsWouldAndOutlivesItsSource) {
  // Three channels for two sensors (the third is dropped and every row counted once); values
  // beyond a float's exact range; STEL and TWA computed.
  auto session = std::make_unique<DatalogSampleColumns>(3);
  for (std::uint32_t k = 0; k < 1500; ++k) {
    // Odd samples pass 16777216, above which a float no longer holds every whole number: sample 1
    // is 16777 + 16777217 = 16793994. A route that rounds differently would show another text.
    const std::uint32_t values[] = {k * 16777 + 16777217u * (k % 2), 0xFFFFFFFFu - k, k};
    session->Append(1711846000 + k, 0, values);
  }
  session->AllocateExposure();
  for (std::size_t k = 0; k < session->Size(); ++k) {
    session->StelColumn(0)[k] = static_cast<std::uint32_t>(k * 11);
    // Runs from 0xFFFFFFF0 to 0xFFFFFFFF, which is -16 to -1 when taken as signed.
    session->TwaColumn(1)[k] = 0xFFFFFFF0u + static_cast<std::uint32_t>(k % 16);
  }
  const auto cells = [this] {
    std::vector<std::string> texts;
    for (int row = 0; row < grid_->Model().rowCount(); ++row) {
      for (int column = 0; column < grid_->Model().columnCount(); ++column) texts.push_back(Cell(row, column));
    }
    return texts;
  };
  // Fills the grid by either route, row by row or as a whole session, with the same header, so
  // that the cell texts can be compared directly.
  const auto show = [&](bool asSession) {
    grid_->RemoveAll();
    grid_->BuildHeader(Sensors({kCo, kH2s}));
    if (asSession) {
      grid_->AddSessionRows(*session);
    } else {
      std::vector<DatalogValueTriple> buffer;
      for (std::size_t k = 0; k < session->Size(); ++k) grid_->AddDatalogRow(SampleRowAt(*session, k, buffer));
    }
    grid_->AdjustLayout();
  };
  GlogCapture log;
  show(false);
  const std::vector<std::string> byRows = cells();
  // Column 2 is the STEL of CO, k * 11. The values are all different, so the sorted order has no
  // ties that the two routes could settle differently.
  grid_->sortByColumn(2, Qt::DescendingOrder);
  const std::vector<std::string> byRowsSorted = cells();
  // Takes the sort off again. The grid keeps its sort column from one session to the next, so
  // otherwise the second showing would come out sorted and differ from byRows.
  grid_->sortByColumn(-1, Qt::AscendingOrder);
  show(true);
  // 1500 and not 3000: the count starts again for the second showing.
  EXPECT_EQ(grid_->Model().MismatchedRowCount(), 1500u);
  EXPECT_EQ(log.Count("value triples"), 2);  // once per showing
  EXPECT_EQ(cells(), byRows);
  grid_->sortByColumn(2, Qt::DescendingOrder);
  EXPECT_EQ(cells(), byRowsSorted);
  // The session changed or gone, the grid shows what it was given.
  session->StelColumn(0)[0] = 5;
  session->Truncate(2);
  session.reset();
  EXPECT_EQ(cells(), byRowsSorted);
  EXPECT_EQ(grid_->Model().rowCount(), 1500);
}

TEST_F(DatalogGridTest, EmptyGridRenders) {
  Show(Sensors({kCo, kO2}), {});
  RenderPage(grid_.get(), "datalog_grid_empty", QSize(600, 160));
  EXPECT_EQ(grid_->Model().rowCount(), 0);
}

}  // namespace
