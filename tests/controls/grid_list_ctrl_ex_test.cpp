// The grid list's own behaviours that the editable grid list inherits: check-box and image
// columns, the date and time column, type-ahead in the focus column and tool tips for cells too
// narrow for their text.
#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "controls/grid_column_trait_check_box.h"
#include "controls/grid_column_trait_date_time.h"
#include "controls/grid_column_trait_edit.h"
#include "controls/grid_list_ctrl_ex.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"

namespace {

// Calls TestApp() from a base class because list_ is a widget held by value: it is constructed
// before the fixture's constructor body, when the Qt application must already exist.
struct WithTestApp {
  WithTestApp() { TestApp(); }
};

// Columns: check box, gas (edit box), calibrated (date and time).
class GridListTest : public testing::Test, private WithTestApp {
 protected:
  GridListTest() {
    list_.InsertColumnTrait(0, "On", CListCtrl::Align::kLeft, 40, checks_);
    list_.InsertColumnTrait(1, "Gas", CListCtrl::Align::kLeft, 60, new CGridColumnTraitEdit);
    list_.InsertColumnTrait(2, "Calibrated", CListCtrl::Align::kLeft, 150, dates_);
    // The texts serve the tests below: one is too wide for the 60 pixel column, and "O2" alone
    // begins with the letter typed in the type-ahead test.
    for (const char* gas : {"CO", "H2S", "Hydrogen sulphide and more", "O2"}) {
      const int row = list_.InsertItem(list_.GetItemCount(), "");
      list_.SetItemText(row, 1, gas);
      list_.SetItemText(row, 2, "2026-03-01 08:30:00");
      list_.SetCellImage(row, 0, CGridColumnTraitCheckBox::kUnchecked);
    }
    list_.resize(320, 200);
    list_.show();
    list_.activateWindow();
    // The window system activates the window some time after the request, so the fixture waits for
    // it before a test sends keys.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&list_));
  }

  CGridColumnTraitCheckBox* checks_ = new CGridColumnTraitCheckBox;
  CGridColumnTraitDateTime* dates_ = new CGridColumnTraitDateTime;
  CGridListCtrlEx list_;
};

TEST_F(GridListTest, CheckBoxesToggleOnClickAndSpaceOpensNoEditor) {
  EXPECT_TRUE(list_.HasCheckBoxes());
  std::vector<QString> notices;
  list_.SetEndEditNotice([&](int row, int column, const QString&) { notices.push_back(QString("%1,%2").arg(row).arg(column)); });
  // A click toggles the box at once, and each toggle sends an end-edit notice for its cell, hence
  // two notices for two clicks.
  ClickCell(&list_, 1, 0);
  EXPECT_EQ(list_.GetCellImage(1, 0), CGridColumnTraitCheckBox::kChecked);
  ClickCell(&list_, 1, 0);
  EXPECT_EQ(list_.GetCellImage(1, 0), CGridColumnTraitCheckBox::kUnchecked);
  EXPECT_EQ(notices, (std::vector<QString>{"1,0", "1,0"}));
  list_.SetFocusCell(2, 1);
  QTest::keyClick(&list_, Qt::Key_Space);
  WaitForQueuedCalls();
  EXPECT_EQ(OpenEditor(&list_), nullptr);
  // A refused edit leaves the box as it was.
  list_.SetBeginEditVeto([](int, int) { return false; });
  ClickCell(&list_, 3, 0);
  EXPECT_EQ(list_.GetCellImage(3, 0), CGridColumnTraitCheckBox::kUnchecked);
}

TEST_F(GridListTest, ImageTogglesCycle) {
  CGridColumnTraitImage images;
  // The trait is tested without a list. With no images there is nothing to switch to: the next
  // image is -1 and a click starts no edit.
  EXPECT_EQ(images.NextImage(0), -1);
  EXPECT_EQ(images.OnClickEditStart(), CGridColumnTrait::ClickEdit::kNone);
  images.AddImageIndex(3);
  images.AddImageIndex(5);
  images.AddImageIndex(8);
  EXPECT_EQ(images.OnClickEditStart(), CGridColumnTrait::ClickEdit::kAtOnce);
  // The images cycle in the order added, 3, 5, 8 and back to 3. One that is not among them, here
  // -1, leads to the first.
  EXPECT_EQ(images.NextImage(3), 5);
  EXPECT_EQ(images.NextImage(8), 3);
  EXPECT_EQ(images.NextImage(-1), 3);
  images.GetColumnState().editable = false;
  EXPECT_EQ(images.OnClickEditStart(), CGridColumnTrait::ClickEdit::kNone);
}

// Under the German test locale the cell keeps the C form.
TEST_F(GridListTest, DateColumnEditsInItsFormat) {
  list_.SetFocusCell(0, 2);
  list_.setFocus();
  QTest::keyClick(&list_, Qt::Key_F2);
  auto* field = qobject_cast<QDateTimeEdit*>(OpenEditor(&list_));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->dateTime(), QDateTime(QDate(2026, 3, 1), QTime(8, 30)));
  // Minute and second have one digit, so the text read back also proves the leading zeros:
  // 17:05:09.
  field->setDateTime(QDateTime(QDate(2027, 12, 24), QTime(17, 5, 9)));
  QTest::keyClick(field, Qt::Key_Return);
  WaitForQueuedCalls();
  EXPECT_EQ(list_.GetItemText(0, 2), "2027-12-24 17:05:09");
  EXPECT_LT(dates_->Compare("2026-03-01 08:30:00", "2027-12-24 17:05:09"), 0);
  // A text that is no date sorts before a real one.
  EXPECT_LT(dates_->Compare("no date", "2026-03-01 08:30:00"), 0);
}

TEST_F(GridListTest, TypeAheadSearchesTheFocusColumn) {
  list_.SetFocusCell(0, 1);
  list_.setFocus();
  // Rows 0 and 2 contain the letter too, in one case or the other, but a row must begin with it to
  // match, so the focus moves on to row 3.
  QTest::keyClicks(&list_, "O");
  EXPECT_EQ(list_.GetFocusRow(), 3);
  EXPECT_EQ(list_.GetSelectedRows(), std::vector<int>{3});
}

TEST_F(GridListTest, ToolTipShowsTheWholeTextOfANarrowCell) {
  // Sends the tool-tip event directly instead of resting the mouse on the cell. The position is in
  // viewport coordinates, as visualRect() gives them.
  const auto hover = [&](int row, int column) {
    const QPoint at = list_.visualRect(list_.model()->index(row, column)).center();
    QHelpEvent event(QEvent::ToolTip, at, list_.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list_.viewport(), &event);
  };
  hover(2, 1);
  EXPECT_TRUE(ProcessEventsUntil([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text(), "Hydrogen sulphide and more");
  // "CO" fits its column, so the tip has to go away. QToolTip hides after a short delay, hence the
  // wait.
  hover(0, 1);
  EXPECT_TRUE(ProcessEventsUntil([] { return !QToolTip::isVisible(); }));
}

}  // namespace
