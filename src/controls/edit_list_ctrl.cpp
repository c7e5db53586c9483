/*
 * Manages one cursor cell and at most one open editor over it. A left press goes to
 * HandleLeftPress, which checks and closes an editor over another cell, moves the cursor, and
 * opens an editor if the row is selected. EndEdit writes the text and queues DrawCellCursor, which
 * has the cell painted as the cursor and reports small values. The text goes into whatever cell
 * cursor_ names at that moment, so an edit must end before the cursor is moved.
 */
#include "controls/edit_list_ctrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "controls/cell_number.h"
#include "controls/cell_text_check.h"
#include "vornedlg/qt_prompt.h"

const QColor CEditListCtrl::kCursorFocusColour{0, 0, 255};
const QColor CEditListCtrl::kCursorColour{170, 0, 170};

CEditListCtrl::CEditListCtrl(QWidget* parent) : CListCtrl(parent) {}

CEditListCtrl::~CEditListCtrl() {
  editing_ = false;
  marks_.clear();
  // Deleted here, while this class's members still exist, and not left to the base classes.
  delete editor_;
}

// A count of 3 gives three free marks, and until AddCellMark fills one no cell can be edited. A
// count of 0 or less leaves no marks at all, which makes every cell editable.
void CEditListCtrl::InitCellMarks(int count) { marks_.assign(std::max(count, 0), kNoCell); }

void CEditListCtrl::AddCellMark(int row, int column) {
  const auto freeMark = std::find(marks_.begin(), marks_.end(), kNoCell);
  if (freeMark != marks_.end()) *freeMark = {row, column};
}

void CEditListCtrl::FreeCellMarks() { marks_.clear(); }

bool CEditListCtrl::IsMarked(Cell cell) const { return std::find(marks_.begin(), marks_.end(), cell) != marks_.end(); }

bool CEditListCtrl::HasCell(Cell cell) const { return ListModel()->HasCell(cell.first, cell.second); }

QRect CEditListCtrl::CellRect(Cell cell) const {
  return HasCell(cell) ? visualRect(ListModel()->index(cell.first, cell.second)) : QRect();
}

void CEditListCtrl::ShowRejection(const QString& text) {
  static QtPrompt boxes;
  Prompt& prompt = prompt_ != nullptr ? *prompt_ : boxes;
  prompting_ = true;
  prompt.ShowMessage(this, text, Prompt::Icon::kNone, Prompt::Buttons::kOk);
  prompting_ = false;
}

bool CEditListCtrl::ValidateEdit(int kind) {
  if (!editor_ || HasCellMarks()) return true;
  if (IsCellTextValid(kind, editor_->text().trimmed())) return true;
  ShowRejection(CellTextRejection(kind, CellCheckVoice::kList));
  return false;
}

bool CEditListCtrl::BeginEdit() {
  const QRect rect = CellRect(cursor_);
  if (rect.isEmpty()) return false;
  // The rectangle test above has to come first, since the no-cell value would match a mark that is
  // still free.
  if (HasCellMarks() && !IsMarked(cursor_)) return false;
  if (editor_) return true;  // already open over this cell
  editor_ = new CItemEdit(this, viewport(), cursor_.second, !HasCellMarks());
  editor_->setGeometry(rect);
  editor_->setText(GetItemText(cursor_.first, cursor_.second));
  editor_->show();
  editor_->setFocus(Qt::MouseFocusReason);
  editor_->selectAll();
  return true;
}

void CEditListCtrl::EndEdit(bool commit) {
  if (editor_) {
    if (commit) SetItemText(cursor_.first, cursor_.second, editor_->text());
    editor_->commit = false;
    // Read before hide, which takes the focus from the editor. The list takes the focus only if
    // the editor had it, so that it does not pull it away from another widget.
    const bool hadFocus = editor_->hasFocus();
    editor_->hide();
    editor_->deleteLater();
    editor_ = nullptr;
    if (hadFocus) setFocus(Qt::OtherFocusReason);
  }
  SetRowSelected(cursor_.first, true);
  QMetaObject::invokeMethod(this, &CEditListCtrl::DrawCellCursor, Qt::QueuedConnection);
  editing_ = false;
}

bool CEditListCtrl::CommitEdit() {
  if (!editor_) return true;
  editor_->ForgetFocusLoss();
  if (!ValidateEdit(cursor_.second)) return false;
  EndEdit(true);
  return true;
}

void CEditListCtrl::DiscardEdit() {
  if (editor_) EndEdit(false);
}

void CEditListCtrl::InvalidateCell(int row, int column) {
  if (Cell{row, column} == kNoCell) return;
  // Clearing paintedCursor_ is what removes the colour, as paintEvent draws the cursor over that
  // cell at each repaint.
  if (paintedCursor_ == Cell{row, column}) paintedCursor_ = kNoCell;
  if (HasCell({row, column})) viewport()->update(CellRect({row, column}));
}

// Queued after an edit ends; the rows may have changed meanwhile.
void CEditListCtrl::DrawCellCursor() {
  if (!HasCell(cursor_)) return;
  InvalidateCell(previousCursor_.first, previousCursor_.second);
  paintedCursor_ = cursor_;
  viewport()->update(CellRect(cursor_));
  previousCursor_ = cursor_;
  // NaN is not below anything; a text that is no number reads as 0.
  if (static_cast<double>(ReadCellNumber(GetItemText(cursor_.first, cursor_.second))) < kSmallestValue) {
    ReportIfBelowMinimum(cursor_.first, cursor_.second);
  }
}

// The caller has already compared the value, so it is not read again here. The cell is looked up
// on delivery because its row may have gone by then.
void CEditListCtrl::ReportIfBelowMinimum(int row, int column) {
  QMetaObject::invokeMethod(
      this,
      [this, row, column] {
        if (HasCell({row, column})) emit CellBelowMinimum(row, column);
      },
      Qt::QueuedConnection);
}

bool CEditListCtrl::HandleLeftPress(const QPoint& at) {
  const QModelIndex hit = indexAt(at);
  if (GetSelectedRows().empty() || !hit.isValid()) return false;
  const Cell cell{hit.row(), hit.column()};
  // A pending edit has to end before cursor_ changes below, because EndEdit writes into the cursor
  // cell. A rejected text leaves both the editor and the cursor where they are.
  if (editor_ && cell != cursor_) {
    editor_->ForgetFocusLoss();
    if (!ValidateEdit(cursor_.second)) return false;
    EndEdit(true);
  }
  InvalidateCell(cursor_.first, cursor_.second);
  cursor_ = cell;
  // On a row that is not selected the press only moves the cursor and goes on to the base class.
  // Once the row is selected, the next press opens the editor.
  if (!IsRowSelected(cell.first)) return false;
  editing_ = BeginEdit();
  return true;
}

void CEditListCtrl::mousePressEvent(QMouseEvent* event) {
  pressConsumed_ = event->button() == Qt::LeftButton && HandleLeftPress(event->position().toPoint());
  if (!pressConsumed_) CListCtrl::mousePressEvent(event);
}

// The second press of a double click is a click like the first: it opens the editor on the
// row that the first one selected.
void CEditListCtrl::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CEditListCtrl::mouseReleaseEvent(QMouseEvent* event) {
  // The base class did not get the press, so it does not get the matching release either.
  if (pressConsumed_) {
    pressConsumed_ = false;
    return;
  }
  CListCtrl::mouseReleaseEvent(event);
}

// Left and Right move the cursor within the row without painting it (the next edit does);
// Down is swallowed. Keys typed into the open editor stay the editor's own: its caret moves
// must not move the cell its text is written into.
void CEditListCtrl::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      InvalidateCell(cursor_.first, cursor_.second);
      cursor_.second = std::max(cursor_.second - 1, 0);
      break;
    case Qt::Key_Right:
      InvalidateCell(cursor_.first, cursor_.second);
      // With 4 columns the cursor stops at column 3. With none, the inner maximum keeps the limit
      // at 0 instead of -1.
      cursor_.second = std::min(cursor_.second + 1, std::max(GetColumnCount() - 1, 0));
      break;
    case Qt::Key_Down:
      event->accept();
      return;
    default:
      break;
  }
  CListCtrl::keyPressEvent(event);
}

void CEditListCtrl::paintEvent(QPaintEvent* event) {
  CListCtrl::paintEvent(event);
  if (!HasCell(paintedCursor_)) return;
  const QRect rect = CellRect(paintedCursor_);
  QPainter painter(viewport());
  painter.fillRect(rect, hasFocus() ? kCursorFocusColour : kCursorColour);
  // The text on the drawing's default black on white, as the cursor has always shown it.
  painter.setPen(Qt::black);
  painter.setBackground(Qt::white);
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.drawText(rect.adjusted(kCursorTextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   GetItemText(paintedCursor_.first, paintedCursor_.second));
}

void CEditListCtrl::focusInEvent(QFocusEvent* event) {
  CListCtrl::focusInEvent(event);
  // The cursor colour depends on the focus, so the cell is repainted when the focus comes or goes.
  viewport()->update(CellRect(paintedCursor_));
}

void CEditListCtrl::focusOutEvent(QFocusEvent* event) {
  CListCtrl::focusOutEvent(event);
  viewport()->update(CellRect(paintedCursor_));
}
