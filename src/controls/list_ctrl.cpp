/*
 * Gives a Qt table view a list interface addressed by row and column numbers. Texts, headings and
 * row data go to the text model, while column widths belong to the view and the selection to its
 * selection model. Rows are selected whole, so the selection calls work on row numbers alone.
 */
#include "controls/list_ctrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

namespace {

Qt::Alignment ToQtAlignment(CListCtrl::Align align) {
  switch (align) {
    case CListCtrl::Align::kRight:
      return Qt::AlignRight;
    case CListCtrl::Align::kCenter:
      return Qt::AlignHCenter;
    case CListCtrl::Align::kLeft:
      break;
  }
  return Qt::AlignLeft;
}

}  // namespace

CListCtrl::CListCtrl(QWidget* parent) : QTableView(parent), model_(new ListTextModel(this)) {
  // The selection model used by the methods below exists only once a model is set.
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Clicks and keys start no editor by themselves in this class.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows are 6 pixels taller than the font, so a font height of 16 gives 22, and the fixed mode
  // keeps the user from resizing them.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int CListCtrl::InsertColumn(int column, const QString& heading, Align align, int width) {
  // The width goes to the index the model returns, not to the one asked for; a negative width
  // leaves the view's default.
  const int index = model_->InsertColumn(column, heading, ToQtAlignment(align));
  if (width >= 0) setColumnWidth(index, width);
  return index;
}

bool CListCtrl::DeleteColumn(int column) { return model_->RemoveColumn(column); }

int CListCtrl::GetColumnCount() const { return model_->columnCount(); }

QString CListCtrl::GetColumnHeading(int column) const { return model_->Heading(column); }

void CListCtrl::SetColumnWidth(int column, int width) {
  // A negative width becomes 0, and a column that does not exist is ignored.
  if (column >= 0 && column < GetColumnCount()) setColumnWidth(column, std::max(width, 0));
}

int CListCtrl::GetColumnWidth(int column) const {
  return column >= 0 && column < GetColumnCount() ? columnWidth(column) : 0;
}

int CListCtrl::InsertItem(int row, const QString& text) { return model_->InsertRow(row, text); }

bool CListCtrl::DeleteItem(int row) { return model_->RemoveRow(row); }

void CListCtrl::DeleteAllItems() { model_->RemoveAllRows(); }

int CListCtrl::GetItemCount() const { return model_->rowCount(); }

bool CListCtrl::SetItemText(int row, int column, const QString& text) { return model_->SetText(row, column, text); }

QString CListCtrl::GetItemText(int row, int column) const { return model_->Text(row, column); }

bool CListCtrl::SetItemData(int row, qint64 value) { return model_->SetRowData(row, value); }

qint64 CListCtrl::GetItemData(int row) const { return model_->RowData(row); }

void CListCtrl::SetRowSelected(int row, bool selected) {
  if (row < 0 || row >= GetItemCount()) return;
  const QModelIndex cell = model_->index(row, 0);
  const auto rows = QItemSelectionModel::Rows;
  // The Rows flag extends the one cell to its whole row. Select comes without Clear, so rows
  // already selected stay so.
  selectionModel()->select(cell, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | rows);
  // NoUpdate moves the current cell without changing the selection just made. Deselecting leaves
  // the current cell where it is.
  if (selected) selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
}

bool CListCtrl::IsRowSelected(int row) const {
  return row >= 0 && row < GetItemCount() && selectionModel()->isRowSelected(row, {});
}

std::vector<int> CListCtrl::GetSelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  // The selection model does not promise table order, so the rows are sorted for callers that need
  // them from top to bottom.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CListCtrl::SetSingleSelection(bool single) {
  setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
}

void CListCtrl::SetRedraw(bool redraw) {
  // The switch is not counted: one call with true ends any number of calls with false.
  setUpdatesEnabled(redraw);
  if (redraw) viewport()->update();
}
