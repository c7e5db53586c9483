// The editable grid list: its cell lists, the clamp of typed numbers, clicks on read-only
// cells, the click notice of full-row lists, the owner's edit notice, sorting, the empty-list
// text, row drag, copying rows, the header menu and the saved layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "controls/edit_grid_list_ctrl.h"
#include "controls/grid_column_trait_edit.h"
#include "controls/grid_single_col_trait_combo.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

// The application exists before the fixture's widgets.
struct WithTestApp {
  // Base classes are constructed before data members, so inheriting from this struct runs
  // TestApp() ahead of window_. A QWidget created without a QApplication aborts the program, and a
  // call in the fixture's constructor body would come after window_ is built.
  WithTestApp() { TestApp(); }
};

// Columns: number (text), gas (edit box), value (edit box), unit (per-row combo). Rows 7, 12,
// 100 with their gases.
class EditGridTest : public testing::Test, private WithTestApp {
 protected:
  // The list, the line edit and the layout get window_ as parent, so they are deleted with it and
  // the raw member pointers need no cleanup. Columns go in before the rows because AddRow writes
  // into columns 1 to 3.
  EditGridTest() {
    auto* layout = new QVBoxLayout(&window_);
    list_ = new CEditGridListCtrl(&window_);
    other_ = new QLineEdit(&window_);
    layout->addWidget(list_);
    layout->addWidget(other_);
    list_->InsertColumnTrait(0, "No.", CListCtrl::Align::kLeft, 60, nullptr);
    list_->InsertColumnTrait(1, "Gas", CListCtrl::Align::kLeft, 120, new CGridColumnTraitEdit);
    list_->InsertColumnTrait(2, "Value", CListCtrl::Align::kRight, 80, new CGridColumnTraitEdit);
    // The trait is kept in a member so that the combo tests can set flags for single rows after
    // the column is in place.
    units_ = new CGridSingleColTraitCombo;
    list_->InsertColumnTrait(3, "Unit", CListCtrl::Align::kLeft, 90, units_);
    AddRow("7", "CO", "35", "ppm");
    AddRow("12", "H2S", "10", "ppm");
    AddRow("100", "O2", "19.5", "%VOL");
    window_.resize(420, 220);
    window_.show();
    window_.activateWindow();
    // Keyboard focus belongs to the active window, so the hasFocus() checks in the tests depend on
    // this wait. It is EXPECT and not ASSERT because a fatal assertion returns from the function
    // in a form that a constructor does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  void AddRow(const QString& number, const QString& gas, const QString& value, const QString& unit) {
    const int row = list_->InsertItem(list_->GetItemCount(), number);
    list_->SetItemText(row, 1, gas);
    list_->SetItemText(row, 2, value);
    list_->SetItemText(row, 3, unit);
  }

  // F2 on the cell; the editor open then.
  QWidget* EditWithKey(int row, int column) {
    // F2 acts on the list's focus cell, so that cell is set before the key is sent. The queued
    // calls run before the editor is looked up; the result is null when none opened, which some
    // callers expect.
    list_->SetFocusCell(row, column);
    list_->setFocus();
    QTest::keyClick(list_, Qt::Key_F2);
    WaitForQueuedCalls();
    return OpenEditor(list_);
  }

  // Reads from the top row down, so after a sort the result shows the order of the rows.
  std::vector<QString> Column(int column) const {
    std::vector<QString> texts;
    for (int row = 0; row < list_->GetItemCount(); ++row) texts.push_back(list_->GetItemText(row, column));
    return texts;
  }

  QWidget window_;
  CEditGridListCtrl* list_ = nullptr;
  CGridSingleColTraitCombo* units_ = nullptr;
  QLineEdit* other_ = nullptr;
};

TEST_F(EditGridTest, CellListsKeepOneEntryPerCell) {
  // Marking the same cell twice must leave one entry, since one SetCellEditable(1, 2, true)
  // further down has to empty the list again.
  list_->SetCellEditable(1, 2, false);
  list_->SetCellEditable(1, 2, false);
  EXPECT_EQ(list_->ReadOnlyCells(), (Cells{{1, 2}}));
  EXPECT_FALSE(list_->IsCellEditable(1, 2));
  list_->SetCellEditable(0, 0, true);  // no entry: nothing changes
  EXPECT_EQ(list_->ReadOnlyCells(), (Cells{{1, 2}}));
  list_->SetCellEditable(1, 2, true);
  EXPECT_TRUE(list_->ReadOnlyCells().empty());

  list_->SetCellMax(0, 2, 50.0F);
  // A second maximum for a cell replaces the first: the list stays at one entry and the value goes
  // from 50 to 60.
  list_->SetCellMax(0, 2, 60.0F);
  ASSERT_EQ(list_->CellMaxima().size(), 1u);
  EXPECT_TRUE(list_->HasCellMax(0, 2));
  EXPECT_EQ(list_->GetCellMax(0, 2), 60.0F);
  // A cell without a maximum reads as 0, so the value alone cannot tell "no maximum" from a
  // maximum of 0; HasCellMax makes that distinction.
  EXPECT_EQ(list_->GetCellMax(1, 2), 0.0F);

  list_->ClearCellLists();
  for (const auto& [row, column] : Cells{{2, 4}, {2, 7}, {2, 10}, {3, 7}}) list_->SetCellMax(row, column, 1.0F);
  list_->SetCellEditable(2, 7, false);
  // Removing (2,4) moves the later maxima of row 2 to the left: (2,7) ends at (2,4) and (2,10) at
  // (2,7). The maximum at (3,7) is in another row and stays, and so does the read-only entry at
  // (2,7), which is kept in a separate list.
  list_->RemoveCellMaxAndShift(2, 4);
  Cells left;
  for (const auto& entry : list_->CellMaxima()) left.emplace_back(entry.row, entry.column);
  EXPECT_EQ(left, (Cells{{2, 4}, {2, 7}, {3, 7}}));
  EXPECT_EQ(list_->ReadOnlyCells(), (Cells{{2, 7}}));

  list_->DeleteAllItemsAndColumns();
  EXPECT_EQ(list_->GetItemCount(), 0);
  EXPECT_EQ(list_->GetColumnCount(), 0);
  EXPECT_TRUE(list_->CellMaxima().empty());
  EXPECT_TRUE(list_->ReadOnlyCells().empty());
}

// Typed through the editor and committed with Enter, under the German test locale.
TEST_F(EditGridTest, CommitClampsNumbersAboveTheCellMaximum) {
  // An empty maximum means that the cell gets no limit for that case.
  struct Case {
    std::optional<float> maximum;
    QString typed;
    QString committed;
  };
  // Only a number above the maximum is replaced, by the maximum with one decimal and a point even
  // under the German locale: "1e3" reads as 1000 and becomes "100.0". "100" equals the limit and
  // keeps its typed form, "99.95" is not rounded, and "abc" and "nan" do not count as above it.
  const Case cases[] = {
      {100.0F, "120", "100.0"}, {100.0F, "99.95", "99.95"}, {100.0F, "1e3", "100.0"}, {100.0F, " 150", "100.0"},
      {100.0F, "100", "100"},   {100.0F, "abc", "abc"},     {100.0F, "nan", "nan"},   {5.0F, "7", "5.0"},
      {60.0F, "60.01", "60.0"}, {{}, "1e9", "1e9"},
  };
  list_->SetOwner(&window_);
  std::vector<QString> notices;
  QObject::connect(list_, &CEditGridListCtrl::EditCompleted,
                   [&](int row, int column, const QString& text) {
                     EXPECT_EQ(row, 1);
                     EXPECT_EQ(column, 2);
                     notices.push_back(text);
                   });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // Drops the maximum of the previous case; otherwise the last case, which sets none, would
    // still be held to 60 and "1e9" would be clamped.
    list_->RemoveCellMax(1, 2);
    if (c.maximum) list_->SetCellMax(1, 2, *c.maximum);
    notices.clear();
    ASSERT_NE(EditWithKey(1, 2), nullptr);
    TypeIntoEditor(list_, c.typed);
    EXPECT_EQ(list_->GetItemText(1, 2), c.committed);
    // Exactly one notice comes per edit, and it carries the text after the clamp: typing "120"
    // reports "100.0".
    EXPECT_EQ(notices, std::vector<QString>{c.committed});
  }
}

TEST_F(EditGridTest, WithoutAnOwnerTheEditCompletesSilently) {
  int notices = 0;
  QObject::connect(list_, &CEditGridListCtrl::EditCompleted, [&] { ++notices; });
  ASSERT_NE(EditWithKey(0, 1), nullptr);
  TypeIntoEditor(list_, "NH3");
  EXPECT_EQ(list_->GetItemText(0, 1), "NH3");
  EXPECT_EQ(notices, 0);
  // An owner taken away before the queued notice runs stops it too.
  list_->SetOwner(&window_);
  ASSERT_NE(EditWithKey(0, 1), nullptr);
  // With false the text is typed but not committed, so Enter can be sent by hand. That leaves the
  // notice waiting in the queue while the owner is removed, and WaitForQueuedCalls then runs it
  // without one.
  TypeIntoEditor(list_, "CO2", false);
  QTest::keyClick(OpenEditor(list_), Qt::Key_Return);
  list_->SetOwner(nullptr);
  WaitForQueuedCalls();
  EXPECT_EQ(list_->GetItemText(0, 1), "CO2");
  EXPECT_EQ(notices, 0);
}

TEST_F(EditGridTest, ReadOnlyCellsIgnoreTheMouseButNotTheKeys) {
  list_->SetCellEditable(1, 2, false);
  // Selection, focus cell and keyboard focus are put somewhere other than the clicked cell, so
  // that a click which changes one of them shows up in the checks below.
  list_->SetRowSelected(0, true);
  list_->SetFocusCell(0, 1);
  other_->setFocus();
  for (const bool doubleClick : {false, true}) {
    SCOPED_TRACE(doubleClick ? "double click" : "click");
    if (doubleClick) {
      DoubleClickCell(list_, 1, 2);
    } else {
      ClickCell(list_, 1, 2);
    }
    // Waiting past the double-click interval gives an editor that opens with a delay the time to
    // appear, and keeps the next round's double click from merging with this click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(list_->GetSelectedRows(), std::vector<int>{0});
    EXPECT_EQ(list_->GetFocusRow(), 0);
    EXPECT_EQ(list_->GetFocusCell(), 1);
    EXPECT_TRUE(other_->hasFocus());
    EXPECT_EQ(OpenEditor(list_), nullptr);
  }
  // An editable cell of the same row takes the focus and selects.
  ClickCell(list_, 1, 1);
  EXPECT_TRUE(list_->hasFocus());
  EXPECT_EQ(list_->GetSelectedRows(), std::vector<int>{1});
  // F2 on the read-only focus cell still edits it.
  QWidget* editor = EditWithKey(1, 2);
  ASSERT_NE(editor, nullptr);
  TypeIntoEditor(list_, "11");
  EXPECT_EQ(list_->GetItemText(1, 2), "11");
}

TEST_F(EditGridTest, ClickBelowTheLastRowGetsTheDefaultHandling) {
  list_->SetRowSelected(1, true);
  other_->setFocus();
  const QRect last = list_->visualRect(list_->model()->index(2, 1));
  // Row 2 is the last row, so a point 20 pixels under its bottom edge hits the viewport but no
  // cell. The read-only check has no cell to look at there, and the click takes the focus and
  // clears the selection.
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
  WaitForQueuedCalls();
  EXPECT_TRUE(list_->hasFocus());
  EXPECT_TRUE(list_->GetSelectedRows().empty());
}

TEST_F(EditGridTest, EditsOpenByDoubleClickF2AndSpaceNeverWithCtrlOrShiftOrAVeto) {
  DoubleClickCell(list_, 0, 1);
  EXPECT_NE(OpenEditor(list_), nullptr);
  QTest::keyClick(OpenEditor(list_), Qt::Key_Escape);
  WaitForQueuedCalls();
  EXPECT_EQ(OpenEditor(list_), nullptr);
  EXPECT_EQ(list_->GetItemText(0, 1), "CO");

  for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::ShiftModifier}) {
    const QPoint at = list_->visualRect(list_->model()->index(2, 1)).center();
    // A real double click arrives as a plain click followed by the double-click event, so both are
    // sent, each with the modifier held.
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, modifier, at);
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, modifier, at);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(OpenEditor(list_), nullptr);
  }

  list_->SetFocusCell(2, 2);
  list_->setFocus();
  QTest::keyClick(list_, Qt::Key_Space);
  ASSERT_NE(OpenEditor(list_), nullptr);
  QTest::keyClick(OpenEditor(list_), Qt::Key_Escape);
  WaitForQueuedCalls();

  Cells asked;
  list_->SetBeginEditVeto([&](int row, int column) {
    asked.emplace_back(row, column);
    // Returning false refuses the edit, so EditWithKey below gets no editor.
    return false;
  });
  EXPECT_EQ(EditWithKey(0, 2), nullptr);
  ASSERT_FALSE(asked.empty());
  // The callback may be asked more than once for one key press, so the cells are checked and not
  // their number. The check for an empty list comes first because this loop would pass without a
  // single call.
  for (const auto& cell : asked) EXPECT_EQ(cell, std::make_pair(0, 2));
  // The text column opens no editor at all.
  list_->SetBeginEditVeto({});
  EXPECT_EQ(EditWithKey(0, 0), nullptr);
}

TEST_F(EditGridTest, LeftAndRightMoveTheFocusCell) {
  list_->SetFocusCell(1, 1);
  list_->setFocus();
  QTest::keyClick(list_, Qt::Key_Right);
  EXPECT_EQ(list_->GetFocusCell(), 2);
  QTest::keyClick(list_, Qt::Key_Left);
  QTest::keyClick(list_, Qt::Key_Left);
  EXPECT_EQ(list_->GetFocusCell(), 0);
  EXPECT_EQ(list_->GetFocusRow(), 1);
}

TEST_F(EditGridTest, FullRowListsReportCellClicks) {
  Cells clicks;
  QObject::connect(list_, &CEditGridListCtrl::CellClicked, [&](int row, int column) { clicks.emplace_back(row, column); });
  ClickCell(list_, 0, 1);
  EXPECT_TRUE(clicks.empty()) << "not a full-row list";
  list_->SetFullRowSelect(true);
  // The read-only cell (2,1) is clicked between two editable ones and is missing from the expected
  // list: its click is swallowed before it can be reported.
  list_->SetCellEditable(2, 1, false);
  ClickCell(list_, 1, 2);
  ClickCell(list_, 2, 1);
  ClickCell(list_, 0, 3);
  EXPECT_EQ(clicks, (Cells{{1, 2}, {0, 3}}));
}

TEST_F(EditGridTest, HeaderClickSortsTheFirstColumnByNumber) {
  QHeaderView* header = list_->horizontalHeader();
  // The point lies 10 pixels inside the section, because a header treats a press close to a
  // section border as the start of a resize and not as a click.
  const auto clickHeader = [&](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    WaitForQueuedCalls();
  };
  list_->SetCellMax(0, 2, 40.0F);
  clickHeader(0);
  // Compared as plain texts the order would be "100", "12", "7"; this order shows that the digits
  // are compared by value.
  EXPECT_EQ(Column(0), (std::vector<QString>{"7", "12", "100"}));
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), 0);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  clickHeader(0);
  EXPECT_EQ(Column(0), (std::vector<QString>{"100", "12", "7"}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // A new column starts ascending; texts compare without case.
  list_->SetItemText(0, 1, "co");
  clickHeader(1);
  // Before this click the gases stand as "co", "H2S", "CO". Without case "co" and "CO" are equal
  // and keep that order; a comparison with case would give "CO", "H2S", "co".
  EXPECT_EQ(Column(1), (std::vector<QString>{"co", "CO", "H2S"}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  // The cell lists stay with their indexes.
  EXPECT_TRUE(list_->HasCellMax(0, 2));
  // Padded texts: negative and five-digit numbers.
  AddRow("-5", "", "", "");
  AddRow("12345", "", "", "");
  list_->SortColumn(0, true);
  // Plain text order would put "12345" between "12" and "7". The negative number has to come
  // before the positive ones.
  EXPECT_EQ(Column(0), (std::vector<QString>{"-5", "7", "12", "100", "12345"}));
}

TEST_F(EditGridTest, EmptyListShowsItsTextUntilTheFirstRow) {
  list_->DeleteAllItems();
  EXPECT_EQ(list_->GetEmptyMarkupText(), "No items to show in this view.");
  const auto greyPixels = [&] {
    WaitForQueuedCalls();
    const QImage image = list_->viewport()->grab().toImage();
    // Below the rows, if any.
    const int rows = list_->GetItemCount();
    // Counting starts under the last row so that grey in the cells or grid lines is left out; an
    // empty list is scanned from the top.
    const int top = rows > 0 ? list_->visualRect(list_->model()->index(rows - 1, 0)).bottom() + 1 : 0;
    int count = 0;
    for (int y = top; y < image.height(); ++y) {
      // The colour must match exactly, so blended pixels at the edges of letters do not count. The
      // check for more than 10 pixels therefore leaves room for differences in font rendering.
      for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == QColor(127, 127, 127) ? 1 : 0;
    }
    return count;
  };
  EXPECT_GT(greyPixels(), 10);
  RenderPage(list_, "edit_grid_empty", QSize(400, 160));
  AddRow("1", "CH4", "50", "%LEL");
  EXPECT_EQ(greyPixels(), 0);
}

TEST_F(EditGridTest, RowDragOnlyWhenSwitchedOn) {
  EXPECT_FALSE(list_->dragEnabled());
  EXPECT_EQ(list_->dragDropMode(), QAbstractItemView::NoDragDrop);
  list_->EnableRowDrag(true);
  EXPECT_TRUE(list_->dragEnabled());
  EXPECT_EQ(list_->dragDropMode(), QAbstractItemView::InternalMove);
  list_->EnableRowDrag(false);
  EXPECT_FALSE(list_->dragEnabled());
}

TEST_F(EditGridTest, CtrlCCopiesTheSelectedRows) {
  QGuiApplication::clipboard()->clear();
  // Row 2 is selected before row 0, yet row 0 is copied first: the text follows the order of the
  // rows, not of the selection. Tabs separate the cells and the last row ends with a line break
  // too.
  list_->SetRowSelected(2, true);
  list_->SetRowSelected(0, true);
  list_->setFocus();
  QTest::keyClick(list_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "7\tCO\t35\tppm\n100\tO2\t19.5\t%VOL\n");
}

TEST_F(EditGridTest, HeaderMenuHidesAndShowsColumns) {
  const int width = list_->GetColumnWidth(2);
  list_->OpenHeaderMenu(QPoint(5, 5));
  ASSERT_NE(OpenMenu(), nullptr);
  // The command number is the base plus the column index, and the same command toggles the column,
  // so choosing it from a second menu brings the column back at its earlier width.
  EXPECT_TRUE(TriggerMenuCommand(CGridListCtrlEx::kShowColumnCommand + 2));
  EXPECT_FALSE(list_->IsColumnVisible(2));
  list_->OpenHeaderMenu(QPoint(5, 5));
  EXPECT_TRUE(TriggerMenuCommand(CGridListCtrlEx::kShowColumnCommand + 2));
  EXPECT_TRUE(list_->IsColumnVisible(2));
  EXPECT_EQ(list_->GetColumnWidth(2), width);
}

TEST_F(EditGridTest, RendersAFilledSortedList) {
  list_->SortColumn(0, false);
  RenderPage(list_, "edit_grid_sorted", QSize(400, 160));
}

// The layout in a temporary registry file: a new list with the same columns gets it back; one
// with other columns takes what applies by index.
TEST(GridLayout, NewListRestoresTheSavedLayout) {
  TestApp();
  TempDir folder;
  const std::filesystem::path file = folder.path() / "registry.ini";
  const auto makeList = [](int columns) {
    auto list = std::make_unique<CEditGridListCtrl>();
    for (int column = 0; column < columns; ++column) list->InsertColumn(column, QString("C%1").arg(column), CListCtrl::Align::kLeft, 50);
    for (const char* number : {"12", "7", "100"}) {
      const int row = list->InsertItem(list->GetItemCount(), number);
      for (int column = 1; column < columns; ++column) list->SetItemText(row, column, QString("%1.%2").arg(row).arg(column));
    }
    return list;
  };
  {
    // This list is destroyed at the end of the block, before the file is read, so the layout must
    // be on disk by then.
    auto list = makeList(4);
    list->UseLayoutStore("EditGridList", 2, file);
    list->SetColumnWidth(0, 70);
    list->SetColumnWidth(1, 110);
    list->SetColumnVisible(2, false);
    // moveSection takes visual positions: the section at position 3 goes to position 1, which
    // makes the shown order 0, 3, 1, 2.
    list->horizontalHeader()->moveSection(3, 1);
    list->SortColumn(0, false);
  }
  std::ifstream saved(file);
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_NE(text.str().find("[EditGridList_2]"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("ColumnCount=4"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("ColumnData_3=1,1"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("ColumnWidth_1=110"), std::string::npos) << text.str();

  auto same = makeList(4);
  same->UseLayoutStore("EditGridList", 2, file);
  EXPECT_EQ(same->GetColumnWidth(0), 70);
  EXPECT_EQ(same->GetColumnWidth(1), 110);
  EXPECT_FALSE(same->IsColumnVisible(2));
  EXPECT_EQ(same->horizontalHeader()->visualIndex(3), 1);
  EXPECT_EQ(same->GetSortColumn(), 0);
  EXPECT_FALSE(same->IsSortAscending());
  // The rows were inserted as 12, 7, 100, so "100" on top proves that the restored sort was
  // applied to the rows and not just noted as column and direction.
  EXPECT_EQ(same->GetItemText(0, 0), "100");
  same->SetColumnVisible(2, true);
  // The column was hidden when the layout was saved, yet its width of 50 came through and applies
  // once it is shown.
  EXPECT_EQ(same->GetColumnWidth(2), 50);

  // Four columns were saved. The six-column list takes those four by index and leaves the others
  // as created; the two-column list further down uses the first two entries.
  auto wider = makeList(6);
  wider->UseLayoutStore("EditGridList", 2, file);
  EXPECT_EQ(wider->GetColumnWidth(1), 110);
  EXPECT_FALSE(wider->IsColumnVisible(2));
  EXPECT_TRUE(wider->IsColumnVisible(5));
  auto narrower = makeList(2);
  narrower->UseLayoutStore("EditGridList", 2, file);
  EXPECT_EQ(narrower->GetColumnWidth(1), 110);
  // Another index has nothing saved.
  auto other = makeList(4);
  other->UseLayoutStore("EditGridList", 3, file);
  EXPECT_EQ(other->GetColumnWidth(1), 50);
  EXPECT_EQ(other->GetSortColumn(), -1);
}

TEST(GridLayout, DamagedEntriesAreSkipped) {
  TestApp();
  TempDir folder;
  const std::filesystem::path file = folder.path() / "registry.ini";
  {
    std::ofstream out(file);
    // Column 0 has a letter where a number belongs, column 1 has an unusable width, and column 2
    // is valid but hidden. The sort column 9 lies outside the three columns.
    out << "[Damaged_0]\nColumnCount=3\nColumnData_0=x,1\nColumnWidth_0=80\nColumnData_1=0,1\nColumnWidth_1=999999\n"
           "ColumnData_2=0,0\nColumnWidth_2=40\nSortColumn=9\n";
  }
  GridLayoutStore store("Damaged", 0, file);
  const std::optional<GridLayoutStore::Layout> layout = store.Load();
  ASSERT_TRUE(layout.has_value());
  // Damaged entries stay in the vector as empty optionals, so an entry's position is still its
  // column index.
  ASSERT_EQ(layout->columns.size(), 3u);
  EXPECT_FALSE(layout->columns[0].has_value());
  EXPECT_FALSE(layout->columns[1].has_value());
  ASSERT_TRUE(layout->columns[2].has_value());
  EXPECT_FALSE(layout->columns[2]->visible);
  CEditGridListCtrl list;
  for (int column = 0; column < 3; ++column) list.InsertColumn(column, QString("C%1").arg(column), CListCtrl::Align::kLeft, 50);
  list.UseLayoutStore("Damaged", 0, file);
  // The saved width of 80 is readable, but it is dropped together with the damaged ColumnData_0,
  // so the column keeps the 50 it was created with.
  EXPECT_EQ(list.GetColumnWidth(0), 50);
  EXPECT_FALSE(list.IsColumnVisible(2));
  EXPECT_EQ(list.GetSortColumn(), -1);
  // A missing section gives no layout at all, unlike a damaged one, which gives a layout with
  // gaps.
  EXPECT_FALSE(GridLayoutStore("Missing", 0, file).Load().has_value());
}

// The per-row combo column.
TEST_F(EditGridTest, UnitComboOffersTheRowsUnits) {
  // Adds rows 3 to 7 so that the row indexes used below exist.
  for (int row = list_->GetItemCount(); row < 8; ++row) AddRow(QString::number(row), "", "", "");
  units_->SetRowFlag(0, 0x25);
  units_->SetRowFlag(1, 0x20);
  units_->SetRowFlag(7, 0x52);
  units_->SetRowFlag(4, 0x25);
  // Row 4 had a flag and loses it, so it must offer the same single empty option as row 2, which
  // never had one.
  units_->ClearRowOptions(4);
  // "PP" is just the beginning of "ppm" and in another case, yet the combo selects "ppm" and shows
  // it in full. "xyz" matches no option, so nothing is selected and the cell's own text stays in
  // the edit field.
  list_->SetItemText(1, 3, "PP");
  list_->SetItemText(7, 3, "xyz");
  struct Case {
    int row;
    QStringList options;
    int selected;
    QString editText;
  };
  const Case cases[] = {
      {0, {"mg/m³", "ppm"}, 1, "ppm"}, {1, {"ppm"}, 0, "ppm"}, {2, {""}, -1, "%VOL"},
      {4, {""}, 0, ""},                {7, {"mg/m³", "ppm"}, -1, "xyz"},
  };
  list_->SetItemText(4, 3, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // The cast gives null both when no editor opened and when the editor is not a combo box, so
    // one assertion covers both.
    auto* combo = qobject_cast<QComboBox*>(EditWithKey(c.row, 3));
    ASSERT_NE(combo, nullptr);
    QStringList options;
    for (int i = 0; i < combo->count(); ++i) options.append(combo->itemText(i));
    EXPECT_EQ(options, c.options);
    EXPECT_EQ(combo->currentIndex(), c.selected);
    EXPECT_EQ(combo->currentText(), c.editText);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->maxVisibleItems(), 7);
    EXPECT_LE(combo->view()->maximumWidth(), 200);
    // Starting the edit does not drop the list down, so the Escape that follows goes to the editor
    // and closes it before the next row is tried.
    EXPECT_FALSE(combo->view()->isVisible());
    QTest::keyClick(combo, Qt::Key_Escape);
    WaitForQueuedCalls();
  }
  // A text of the user's own stays in the edit field and is committed.
  auto* combo = qobject_cast<QComboBox*>(EditWithKey(0, 3));
  ASSERT_NE(combo, nullptr);
  combo->setEditText("ppb");
  QTest::keyClick(combo, Qt::Key_Return);
  WaitForQueuedCalls();
  EXPECT_EQ(list_->GetItemText(0, 3), "ppb");
}

TEST_F(EditGridTest, RendersAnOpenUnitCombo) {
  units_->SetRowFlag(1, 0x25);
  // The rows already stand in ascending order, so row 1 keeps the flag set above and its unit
  // text.
  list_->SortColumn(0, true);
  auto* combo = qobject_cast<QComboBox*>(EditWithKey(1, 3));
  ASSERT_NE(combo, nullptr);
  combo->showPopup();
  WaitForQueuedCalls();
  RenderPage(&window_, "edit_grid_combo", QSize(420, 220));
  // The drop-down list is a top-level window of its own and does not appear in a picture of
  // window_, so it is rendered separately.
  QWidget* popup = combo->view()->window();
  ASSERT_TRUE(popup->isVisible());
  EXPECT_LE(popup->width(), 200);
  RenderPage(popup, "edit_grid_combo_popup", popup->size());
  combo->hidePopup();
}

}  // namespace
