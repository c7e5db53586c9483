// The cell-cursor list: opening its editor, the column checks on Enter and on a click elsewhere,
// cell marks, the cursor keys, the cursor paint and the report of values below 1e-7.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "controls/cell_number.h"
#include "controls/edit_list_ctrl.h"
#include "support/fake_prompt.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"

namespace {

constexpr int kColumns = 10;
constexpr int kRows = 5;
const QString kFloatMessage = "Must input float value!";
const QString kNameMessage = "Gas Name input error!";
const QString kListDigitMessage = "Input error,\nMust input digit charactor!";
const QString kEditorDigitMessage = "Input erro,\nMust input digit charactor!";

// The application exists before the fixture's widgets.
struct WithTestApp {
  WithTestApp() { TestApp(); }
};

// A list of ten columns and five rows, shown in a window of its own beside a line edit that can
// take the focus.
class EditListTest : public testing::Test, private WithTestApp {
 protected:
  EditListTest() {
    auto* layout = new QVBoxLayout(&window_);
    list_ = new CEditListCtrl(&window_);
    other_ = new QLineEdit(&window_);
    layout->addWidget(list_);
    layout->addWidget(other_);
    list_->SetPrompt(&prompt_);
    list_->InsertColumn(0, "Gas", CListCtrl::Align::kLeft, 90);
    for (int column = 1; column < kColumns; ++column) list_->InsertColumn(column, QString("C%1").arg(column), CListCtrl::Align::kLeft, 60);
    for (int row = 0; row < kRows; ++row) {
      list_->InsertItem(row, QString("Gas%1").arg(row));
      for (int column = 1; column < kColumns; ++column) list_->SetItemText(row, column, QString::number(row * 10 + column));
    }
    window_.resize(700, 220);
    window_.show();
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  // Selects the row if it is not, then clicks the cell; the editor open now, if any.
  CItemEdit* OpenEditorAt(int row, int column) {
    if (!list_->IsRowSelected(row)) ClickCell(list_, row, column);
    ClickCell(list_, row, column);
    return list_->Editor();
  }

  // Replaces the editor's text without committing.
  void TypeText(const QString& text) {
    ASSERT_NE(list_->Editor(), nullptr);
    list_->Editor()->selectAll();
    QTest::keyClick(list_->Editor(), Qt::Key_Delete);
    QTest::keyClicks(list_->Editor(), text);
  }

  void Press(Qt::Key key) {
    ASSERT_NE(list_->Editor(), nullptr);
    QTest::keyClick(list_->Editor(), key);
    WaitForQueuedCalls();
  }

  QColor CellPixel(int row, int column) {
    WaitForQueuedCalls();
    const QRect rect = list_->visualRect(list_->model()->index(row, column));
    const QImage image = list_->viewport()->grab().toImage();
    return image.pixelColor(rect.right() - 2, rect.center().y());
  }

  FakePrompt prompt_;
  QWidget window_;
  CEditListCtrl* list_ = nullptr;
  QLineEdit* other_ = nullptr;
};

TEST_F(EditListTest, FirstClickSelectsSecondOpensTheEditor) {
  ClickCell(list_, 2, 3);
  EXPECT_TRUE(list_->IsRowSelected(2));
  EXPECT_EQ(list_->Editor(), nullptr);
  ClickCell(list_, 2, 3);
  CItemEdit* editor = list_->Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->objectName(), "32782");
  EXPECT_EQ(OpenEditor(list_), editor);
  EXPECT_EQ(editor->text(), "23");
  EXPECT_EQ(editor->selectedText(), "23");
  EXPECT_TRUE(editor->hasFocus());
  EXPECT_EQ(editor->geometry(), list_->visualRect(list_->model()->index(2, 3)));
  EXPECT_TRUE(list_->IsEditing());
}

// Column × text, committed with Enter (the editor's check of the text as typed) and with a
// click on another cell (the list's check of the trimmed text): the message box each path
// shows, or the text written into the cell.
TEST_F(EditListTest, ColumnChecksOnEnterAndOnAClickElsewhere) {
  struct Case {
    int column;
    QString text;
    std::optional<QString> editorMessage;
    std::optional<QString> listMessage;
  };
  const QString name25(25, QLatin1Char('N'));
  const QString name24(24, QLatin1Char('N'));
  const std::vector<Case> cases = {
      {2, "12a", kFloatMessage, kFloatMessage},
      {2, "1.5", {}, {}},
      {2, "-1", kFloatMessage, kFloatMessage},
      {0, name25, kNameMessage, kNameMessage},
      {0, name24, {}, {}},
      {0, "CO-2 gas_x", {}, {}},
      {5, "12345678901", kEditorDigitMessage, kListDigitMessage},
      {5, "1234567890", {}, {}},
      {5, "12a", kEditorDigitMessage, kListDigitMessage},
      // The editor checks the text as typed, the list the trimmed text.
      {5, "123 ", kEditorDigitMessage, {}},
      {9, "anything: 12a, -5 & ~", {}, {}},
      {2, "", {}, {}},
  };
  for (const Case& c : cases) {
    for (const bool byEnter : {true, false}) {
      SCOPED_TRACE(testing::Message() << "column " << c.column << " text \"" << c.text.toStdString() << "\" "
                                      << (byEnter ? "Enter" : "click"));
      const std::optional<QString>& message = byEnter ? c.editorMessage : c.listMessage;
      const QString before = list_->GetItemText(1, c.column);
      ASSERT_NE(OpenEditorAt(1, c.column), nullptr);
      TypeText(c.text);
      if (message) prompt_.ExpectMessage(Prompt::Answer::kOk, *message);
      if (byEnter) {
        Press(Qt::Key_Return);
      } else {
        ClickCell(list_, 1, c.column == 0 ? 1 : 0);
      }
      EXPECT_TRUE(prompt_.Done());
      if (message) {
        ASSERT_NE(list_->Editor(), nullptr) << "a rejected text keeps the editor";
        EXPECT_EQ(list_->Editor()->text(), c.text);
        EXPECT_EQ(list_->GetItemText(1, c.column), before);
        EXPECT_EQ(prompt_.prompts.back().icon, Prompt::Icon::kNone);
        EXPECT_EQ(prompt_.prompts.back().buttons, Prompt::Buttons::kOk);
        // Leave the cell as it was, with its old text.
        TypeText(before);
        Press(Qt::Key_Return);
      } else {
        EXPECT_EQ(list_->GetItemText(1, c.column), c.text);
      }
      // Close whatever editor the click opened.
      if (list_->Editor() != nullptr) Press(Qt::Key_Return);
      ASSERT_EQ(list_->Editor(), nullptr);
      list_->SetItemText(1, c.column, before);
    }
  }
}

TEST_F(EditListTest, EscapeKeepsTheEditorAndItsText) {
  ASSERT_NE(OpenEditorAt(0, 4), nullptr);
  TypeText("77");
  Press(Qt::Key_Escape);
  ASSERT_NE(list_->Editor(), nullptr);
  EXPECT_EQ(list_->Editor()->text(), "77");
  EXPECT_EQ(list_->GetItemText(0, 4), "4");
  // A text rejected on Escape shows its box once and stays.
  TypeText("7x");
  prompt_.ExpectMessage(Prompt::Answer::kOk, kEditorDigitMessage);
  Press(Qt::Key_Escape);
  EXPECT_TRUE(prompt_.Done());
  EXPECT_EQ(prompt_.messages.size(), 1u);
  ASSERT_NE(list_->Editor(), nullptr);
  EXPECT_EQ(list_->Editor()->text(), "7x");
}

TEST_F(EditListTest, FocusLostToAnotherControlChecksOnceAndKeepsTheEditor) {
  ASSERT_NE(OpenEditorAt(3, 2), nullptr);
  TypeText("1.2.3");
  prompt_.ExpectMessage(Prompt::Answer::kOk, kFloatMessage);
  other_->setFocus(Qt::MouseFocusReason);
  WaitForQueuedCalls();
  EXPECT_TRUE(prompt_.Done());
  EXPECT_EQ(prompt_.messages.size(), 1u);
  ASSERT_NE(list_->Editor(), nullptr);
  EXPECT_EQ(list_->GetItemText(3, 2), "32");
  // A valid text is not written by a mere loss of focus.
  list_->Editor()->setFocus();
  TypeText("4.5");
  other_->setFocus(Qt::MouseFocusReason);
  WaitForQueuedCalls();
  EXPECT_EQ(prompt_.messages.size(), 1u);
  EXPECT_NE(list_->Editor(), nullptr);
  EXPECT_EQ(list_->GetItemText(3, 2), "32");
}

TEST_F(EditListTest, ClickOnAnotherCellCommitsAndMovesTheCursor) {
  ASSERT_NE(OpenEditorAt(2, 1), nullptr);
  TypeText("9.75");
  ClickCell(list_, 2, 6);
  EXPECT_EQ(list_->GetItemText(2, 1), "9.75");
  EXPECT_EQ(list_->CursorCell(), CEditListCtrl::Cell(2, 6));
  ASSERT_NE(list_->Editor(), nullptr) << "the row is selected, so the click opens the next editor";
  EXPECT_EQ(list_->Editor()->text(), "26");
}

TEST_F(EditListTest, MarkedCellsAloneOpenAndAreNotChecked) {
  list_->InitCellMarks(2);
  list_->AddCellMark(0, 1);
  list_->AddCellMark(3, 1);
  list_->AddCellMark(4, 1);  // no free mark left: ignored
  EXPECT_EQ(OpenEditorAt(1, 1), nullptr);
  EXPECT_FALSE(list_->IsEditing());
  EXPECT_EQ(OpenEditorAt(4, 1), nullptr);
  ASSERT_NE(OpenEditorAt(3, 1), nullptr);
  EXPECT_FALSE(list_->Editor()->validate);
  TypeText("12a");
  Press(Qt::Key_Return);
  EXPECT_EQ(list_->GetItemText(3, 1), "12a");
  EXPECT_TRUE(prompt_.messages.empty());

  // A second table replaces the first; freeing them makes every cell editable and checked.
  list_->InitCellMarks(3);
  EXPECT_EQ(OpenEditorAt(3, 1), nullptr);
  list_->FreeCellMarks();
  ASSERT_NE(OpenEditorAt(1, 1), nullptr);
  EXPECT_TRUE(list_->Editor()->validate);
}

TEST_F(EditListTest, ArrowsMoveTheCursorWithinTheRowAndDownIsSwallowed) {
  ASSERT_NE(OpenEditorAt(1, 0), nullptr);
  Press(Qt::Key_Return);
  ASSERT_TRUE(list_->hasFocus());
  QTest::keyClick(list_, Qt::Key_Left);
  EXPECT_EQ(list_->CursorCell(), CEditListCtrl::Cell(1, 0));
  QTest::keyClick(list_, Qt::Key_Right);
  EXPECT_EQ(list_->CursorCell(), CEditListCtrl::Cell(1, 1));
  for (int i = 0; i < kColumns + 2; ++i) QTest::keyClick(list_, Qt::Key_Right);
  EXPECT_EQ(list_->CursorCell(), CEditListCtrl::Cell(1, kColumns - 1));
  QTest::keyClick(list_, Qt::Key_Down);
  EXPECT_EQ(list_->GetSelectedRows(), std::vector<int>{1});
  EXPECT_EQ(list_->currentIndex().row(), 1);
  // In the open editor the arrows move the caret, not the cell the text goes to.
  ASSERT_NE(OpenEditorAt(1, 9), nullptr);
  TypeText("abc");
  QTest::keyClick(list_->Editor(), Qt::Key_Left);
  QTest::keyClick(list_->Editor(), Qt::Key_Down);
  QTest::keyClicks(list_->Editor(), "X");
  Press(Qt::Key_Return);
  EXPECT_EQ(list_->GetItemText(1, 9), "abXc");
  EXPECT_EQ(list_->GetItemText(1, 8), "18");
}

// The values whose float is below 1e-7, with marks so that no check stands in the way.
TEST_F(EditListTest, ReportsCursorValuesBelowTheSmallestNumber) {
  list_->InitCellMarks(1);
  list_->AddCellMark(2, 3);
  std::vector<std::pair<int, int>> reports;
  QObject::connect(list_, &CEditListCtrl::CellBelowMinimum, [&](int row, int column) { reports.emplace_back(row, column); });
  struct Case {
    QString text;
    bool reported;
  };
  const Case cases[] = {{"", true},          {"0", true},           {"-5", true},  {"0.00000001", true},
                        {"0.0000001", false}, {"1.5", false},       {"abc", true}, {"nan", false},
                        {"  -1e-3", true},    {"0,00000001", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    reports.clear();
    ASSERT_NE(OpenEditorAt(2, 3), nullptr);
    TypeText(c.text);
    Press(Qt::Key_Return);
    WaitForQueuedCalls();
    const std::vector<std::pair<int, int>> want = c.reported ? std::vector<std::pair<int, int>>{{2, 3}}
                                                             : std::vector<std::pair<int, int>>{};
    EXPECT_EQ(reports, want);
  }
}

TEST_F(EditListTest, QueuedCursorPaintForARowDeletedMeanwhileDoesNothing) {
  list_->InitCellMarks(1);
  list_->AddCellMark(4, 2);
  int reports = 0;
  QObject::connect(list_, &CEditListCtrl::CellBelowMinimum, [&] { ++reports; });
  ASSERT_NE(OpenEditorAt(4, 2), nullptr);
  TypeText("0");
  QTest::keyClick(list_->Editor(), Qt::Key_Return);  // queues the paint; the rows go first
  list_->DeleteItem(4);
  WaitForQueuedCalls();
  EXPECT_EQ(reports, 0);
  // The report itself is queued too: a row deleted after the paint is not reported.
  list_->InitCellMarks(1);
  list_->AddCellMark(3, 2);
  ASSERT_NE(OpenEditorAt(3, 2), nullptr);
  TypeText("0");
  QTest::keyClick(list_->Editor(), Qt::Key_Return);
  QCoreApplication::sendPostedEvents(list_, QEvent::MetaCall);  // the paint runs and queues the report
  const QRect cell = list_->visualRect(list_->model()->index(3, 2));
  ASSERT_EQ(list_->viewport()->grab().toImage().pixelColor(cell.right() - 2, cell.center().y()), QColor(0, 0, 255));
  list_->DeleteAllItems();
  WaitForQueuedCalls();
  EXPECT_EQ(reports, 0);
}

TEST_F(EditListTest, CursorIsBlueWithTheFocusPurpleWithoutAndSurvivesRepaints) {
  ASSERT_NE(OpenEditorAt(1, 2), nullptr);
  TypeText("2.5");
  Press(Qt::Key_Return);
  EXPECT_TRUE(list_->hasFocus());
  EXPECT_EQ(CellPixel(1, 2), QColor(0, 0, 255));
  list_->viewport()->repaint();
  EXPECT_EQ(CellPixel(1, 2), QColor(0, 0, 255));
  RenderPage(list_, "edit_list_cursor");
  other_->setFocus();
  EXPECT_EQ(CellPixel(1, 2), QColor(170, 0, 170));
  // A click elsewhere takes the paint away; the next edit paints the new cell.
  ClickCell(list_, 1, 5);
  EXPECT_NE(CellPixel(1, 2), QColor(170, 0, 170));
  EXPECT_NE(CellPixel(1, 2), QColor(0, 0, 255));
}

TEST_F(EditListTest, RendersTheEditorOverItsCell) {
  ASSERT_NE(OpenEditorAt(2, 0), nullptr);
  TypeText("Methane");
  RenderPage(list_, "edit_list_editor");
  EXPECT_TRUE(list_->Editor()->isVisible());
}

// The C-locale number reader under the German test locale.
TEST(CellNumber, ReadsAsStrtofInTheCLocale) {
  TestApp();
  struct Case {
    const char* text;
    float want;
  };
  const Case cases[] = {{"1.5", 1.5F},   {" 1.5", 1.5F},  {"-2e3", -2000.0F}, {"12a", 12.0F},
                        {"abc", 0.0F},   {"", 0.0F},      {"1,5", 1.0F},     {"+.25", 0.25F},
                        {"0x10", 16.0F}, {"1e39", std::numeric_limits<float>::infinity()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadCellNumber(QString::fromUtf8(c.text)), c.want);
  }
  EXPECT_TRUE(std::isnan(ReadCellNumber("nan")));
  EXPECT_GE(static_cast<double>(ReadCellNumber("0.0000001")), 1e-7);
}

}  // namespace
