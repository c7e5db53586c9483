/*
 * Adds limits per cell to the base grid by keeping two lists, one of read-only cells and one of
 * maxima, both searched by row and column. The mouse handlers ask the read-only list first and
 * swallow events on such cells before the base grid sees them. When an edit completes,
 * OnEditComplete lowers a number that is too large and then queues EditCompleted for the owner.
 * The lists hold plain indexes, so a caller that changes the layout must bring them up to date
 * itself.
 */
#include "controls/edit_grid_list_ctrl.h"

#include <QMouseEvent>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "controls/cell_number.h"
#include "protocol/convert_helper.h"

namespace {

constexpr int kRemovedColumnGroup = 3;
constexpr int kClampDecimals = 1;

}  // namespace

CEditGridListCtrl::CEditGridListCtrl(QWidget* parent) : CGridListCtrlEx(parent) {
  // A click takes the focus in mousePressEvent, so that a click on a read-only cell cannot.
  setFocusPolicy(Qt::TabFocus);
  SetRowDragEnabled(false);
}

void CEditGridListCtrl::EnableRowDrag(bool enabled) { SetRowDragEnabled(enabled); }

// Only read-only cells are stored, so a cell without an entry is editable. The search before the
// insertion keeps a cell from being listed twice, so that one erase makes it editable again.
void CEditGridListCtrl::SetCellEditable(int row, int column, bool editable) {
  const std::pair<int, int> cell{row, column};
  const auto entry = std::find(readOnly_.begin(), readOnly_.end(), cell);
  if (editable) {
    if (entry != readOnly_.end()) readOnly_.erase(entry);
  } else if (entry == readOnly_.end()) {
    readOnly_.push_back(cell);
  }
}

bool CEditGridListCtrl::IsCellEditable(int row, int column) const {
  return std::find(readOnly_.begin(), readOnly_.end(), std::pair{row, column}) == readOnly_.end();
}

std::vector<CEditGridListCtrl::CellMax>::iterator CEditGridListCtrl::FindMax(int row, int column) {
  return std::find_if(maxima_.begin(), maxima_.end(), [&](const CellMax& m) { return m.row == row && m.column == column; });
}

std::vector<CEditGridListCtrl::CellMax>::const_iterator CEditGridListCtrl::FindMax(int row, int column) const {
  return std::find_if(maxima_.begin(), maxima_.end(), [&](const CellMax& m) { return m.row == row && m.column == column; });
}

void CEditGridListCtrl::SetCellMax(int row, int column, float maximum) {
  const auto entry = FindMax(row, column);
  if (entry != maxima_.end()) {
    entry->maximum = maximum;
  } else {
    maxima_.push_back({row, column, maximum});
  }
}

bool CEditGridListCtrl::HasCellMax(int row, int column) const { return FindMax(row, column) != maxima_.end(); }

// The 0 for a missing entry looks like a real maximum of 0, so a caller that needs the difference
// asks HasCellMax first, as OnEditComplete does.
float CEditGridListCtrl::GetCellMax(int row, int column) const {
  const auto entry = FindMax(row, column);
  return entry != maxima_.end() ? entry->maximum : 0.0F;
}

void CEditGridListCtrl::RemoveCellMax(int row, int column) {
  const auto entry = FindMax(row, column);
  if (entry != maxima_.end()) maxima_.erase(entry);
}

void CEditGridListCtrl::RemoveCellMaxAndShift(int row, int column) {
  RemoveCellMax(row, column);
  // Called for column 4, this moves a maximum at column 8 of the same row to column 5. Other rows
  // keep theirs, so the call is needed once per row.
  for (CellMax& entry : maxima_) {
    if (entry.row == row && entry.column > column) entry.column -= kRemovedColumnGroup;
  }
}

void CEditGridListCtrl::ClearCellLists() {
  readOnly_.clear();
  maxima_.clear();
}

void CEditGridListCtrl::DeleteAllItemsAndColumns() {
  DeleteAllItems();
  // Going from the last column down keeps the indexes still to be visited valid.
  for (int column = GetColumnCount() - 1; column >= 0; --column) DeleteColumn(column);
  ClearCellLists();
}

// A number above the cell's maximum commits the maximum instead (NaN never is above).
bool CEditGridListCtrl::OnEditComplete(int row, int column, std::optional<QString>& text, std::optional<int> image) {
  if (text && HasCellMax(row, column)) {
    const float maximum = GetCellMax(row, column);
    // With a maximum of 20, a typed 25 becomes 20 written with one decimal. The text is replaced
    // in place, so the signal below carries the lowered value too.
    if (ReadCellNumber(*text) > maximum) {
      *text = QString::fromStdString(GetConvertHelper().FormatFloat(maximum, kClampDecimals));
    }
  }
  const bool changed = text.has_value() || image.has_value();
  if (changed && owner_) {
    const QString committed = text.value_or(GetItemText(row, column));
    // Queued so that the receiver runs after this call has returned. The owner is tested again on
    // delivery because it may have been destroyed or reset by then.
    QMetaObject::invokeMethod(
        this,
        [this, row, column, committed] {
          if (owner_) emit EditCompleted(row, column, committed);
        },
        Qt::QueuedConnection);
  }
  return changed;
}

QString CEditGridListCtrl::SortText(int column, const QString& text) const {
  if (column != 0) return text;
  // As a 32-bit long reads it: digits after blanks and a sign, saturated, 0 for no number.
  const long long value = std::strtoll(text.toStdString().c_str(), nullptr, 10);
  const long long clamped = std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max());
  // Padding makes text order follow number order: 7 becomes 0007 and 12 becomes 0012, while an
  // unpadded 12 would sort before 7.
  return QString::asprintf("%04d", static_cast<int>(clamped));
}

bool CEditGridListCtrl::IsReadOnlyHit(const QPoint& at) const {
  const QModelIndex hit = indexAt(at);
  return hit.isValid() && !IsCellEditable(hit.row(), hit.column());
}

void CEditGridListCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (IsReadOnlyHit(at)) {
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && !hasFocus()) setFocus(Qt::MouseFocusReason);
  const QModelIndex hit = indexAt(at);
  CGridListCtrlEx::mousePressEvent(event);
  if (!fullRowSelect_ || event->button() != Qt::LeftButton || !hit.isValid()) return;
  CGridColumnTrait* trait = GetColumnTrait(hit.column());
  // With Ctrl or Shift held the trait is not asked, so such a click is reported even on a column
  // that would otherwise change at once.
  const bool changedAtOnce = trait != nullptr && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) &&
                             trait->OnClickEditStart() == CGridColumnTrait::ClickEdit::kAtOnce;
  if (!changedAtOnce) emit CellClicked(hit.row(), hit.column());
}

void CEditGridListCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (IsReadOnlyHit(event->position().toPoint())) {
    event->accept();
    return;
  }
  CGridListCtrlEx::mouseReleaseEvent(event);
}

void CEditGridListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  if (IsReadOnlyHit(event->position().toPoint())) {
    event->accept();
    return;
  }
  CGridListCtrlEx::mouseDoubleClickEvent(event);
}
