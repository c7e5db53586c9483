#pragma once

#include <QColor>
#include <QPointer>

#include <utility>
#include <vector>

#include "controls/item_edit.h"
#include "controls/list_ctrl.h"

class Prompt;

// A list with a cell cursor: a click on a cell of a selected row opens a CItemEdit over it;
// Enter, or a click on another cell, writes the text back, and the edited cell is painted as
// the cursor (blue while the list has the focus, purple otherwise). Without cell marks every
// cell is editable and its text is checked by its column; with marks only the marked cells are,
// unchecked. A cursor cell that reads as a number below 1e-7 is reported by CellBelowMinimum.
class CEditListCtrl : public CListCtrl {
  Q_OBJECT

 public:
  static const QColor kCursorFocusColour;
  static const QColor kCursorColour;
  static constexpr int kCursorTextIndent = 5;
  static constexpr double kSmallestValue = 1e-7;

  using Cell = std::pair<int, int>;  // row, column
  static constexpr Cell kNoCell{-1, -1};

  explicit CEditListCtrl(QWidget* parent = nullptr);
  ~CEditListCtrl() override;

  // The owning page's prompt shows the check messages (the real message boxes without one).
  void SetPrompt(Prompt* prompt) { prompt_ = prompt; }

  // n free marks; the previous marks are released.
  void InitCellMarks(int count);
  // Fills the first free mark; nothing when none is free.
  void AddCellMark(int row, int column);
  // Every cell editable again, with checks.
  void FreeCellMarks();
  bool HasCellMarks() const { return !marks_.empty(); }

  // Checks the open editor's text, trimmed, for the column kind; without marks only. A rejected
  // text shows its message box.
  bool ValidateEdit(int kind);
  // Opens the editor over the cursor cell when it is editable; whether it was.
  bool BeginEdit();
  // Closes the editor, writing its text into the cursor cell when commit is set.
  void EndEdit(bool commit);
  // Checks the open editor's text and writes it into its cell, as a click on another cell
  // would; false, after the check's message box, when the text is rejected (the editor stays).
  // True when no editor is open.
  bool CommitEdit();
  // Closes an open editor without writing its text (the rows are about to be replaced).
  void DiscardEdit();
  // Takes the cursor paint off the cell.
  void InvalidateCell(int row, int column);

  Cell CursorCell() const { return cursor_; }
  bool IsEditing() const { return editing_; }
  CItemEdit* Editor() const { return editor_; }

  // Shows a check's message box (OK, no icon); the editor ignores the focus it loses meanwhile.
  void ShowRejection(const QString& text);
  bool IsPrompting() const { return prompting_; }

 signals:
  // The cursor cell, after an edit, reads as a number below 1e-7 (queued).
  void CellBelowMinimum(int row, int column);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Handles a left press; false when the default processing should run.
  bool HandleLeftPress(const QPoint& at);
  void DrawCellCursor();
  void ReportIfBelowMinimum(int row, int column);
  bool HasCell(Cell cell) const;
  bool IsMarked(Cell cell) const;
  QRect CellRect(Cell cell) const;

  Prompt* prompt_ = nullptr;
  Cell previousCursor_ = kNoCell;
  Cell cursor_ = kNoCell;
  // The cell the cursor is painted on, until it is invalidated.
  Cell paintedCursor_ = kNoCell;
  QPointer<CItemEdit> editor_;
  bool editing_ = false;
  bool prompting_ = false;
  bool pressConsumed_ = false;
  std::vector<Cell> marks_;
};
