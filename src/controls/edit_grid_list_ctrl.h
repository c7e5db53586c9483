#pragma once

#include <QPointer>

#include <vector>

#include "controls/grid_list_ctrl_ex.h"

// The editable grid list of the gas-channel editor, the station configuration and the
// multi-gas event pages: the grid list with read-only cells that the mouse cannot select or
// edit (keys still can), per-cell maxima that clamp a typed number when the edit completes,
// a numeric first column when sorting, and row drag only when switched on.
//
// The cell lists are keyed by row and column index: inserting, deleting or sorting rows does
// not move their entries.
class CEditGridListCtrl : public CGridListCtrlEx {
  Q_OBJECT

 public:
  explicit CEditGridListCtrl(QWidget* parent = nullptr);

  // Off from construction.
  void EnableRowDrag(bool enabled);
  // The receiver of EditCompleted; the list does not own it. Null stops the signal.
  void SetOwner(QObject* owner) { owner_ = owner; }
  // Whether a click on a cell selects the whole row (the click is then reported by CellClicked).
  void SetFullRowSelect(bool fullRow) { fullRowSelect_ = fullRow; }

  void SetCellEditable(int row, int column, bool editable);
  bool IsCellEditable(int row, int column) const;
  void SetCellMax(int row, int column, float maximum);
  bool HasCellMax(int row, int column) const;
  float GetCellMax(int row, int column) const;  // 0 without a maximum
  void RemoveCellMax(int row, int column);
  // Removes the cell's maximum, then moves the row's maxima right of it three columns left
  // (the station page removes its columns in groups of three).
  void RemoveCellMaxAndShift(int row, int column);
  void ClearCellLists();
  void DeleteAllItemsAndColumns();

  struct CellMax {
    int row;
    int column;
    float maximum;
  };
  const std::vector<std::pair<int, int>>& ReadOnlyCells() const { return readOnly_; }
  const std::vector<CellMax>& CellMaxima() const { return maxima_; }

 signals:
  // An edit completed with a new text or image, while an owner is set (queued; the text is the
  // one written into the cell).
  void EditCompleted(int row, int column, const QString& text);
  // A left click on a cell of a full-row-select list, unless the cell is read-only or the click
  // changed it at once.
  void CellClicked(int row, int column);

 protected:
  bool OnEditComplete(int row, int column, std::optional<QString>& text, std::optional<int> image) override;
  // Column 0 sorts by its integer, zero-padded to four digits.
  QString SortText(int column, const QString& text) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool IsReadOnlyHit(const QPoint& at) const;
  std::vector<CellMax>::iterator FindMax(int row, int column);
  std::vector<CellMax>::const_iterator FindMax(int row, int column) const;

  QPointer<QObject> owner_;
  bool fullRowSelect_ = false;
  std::vector<std::pair<int, int>> readOnly_;
  std::vector<CellMax> maxima_;
};
