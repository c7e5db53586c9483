#include "controls/list_text_model.h"

#include <algorithm>

ListTextModel::ListTextModel(QObject* parent) : QAbstractTableModel(parent) {}

int ListTextModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListTextModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ListTextModel::data(const QModelIndex& index, int role) const {
  if (!HasCell(index.row(), index.column())) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return Text(index.row(), index.column());
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(columns_[index.column()].alignment | Qt::AlignVCenter);
    default:
      return {};
  }
}

bool ListTextModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole) return false;
  return SetText(index.row(), index.column(), value.toString());
}

QVariant ListTextModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return columns_[section].heading;
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(columns_[section].alignment | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags ListTextModel::flags(const QModelIndex& index) const {
  if (!HasCell(index.row(), index.column())) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

int ListTextModel::InsertColumn(int column, const QString& heading, Qt::Alignment alignment) {
  column = std::clamp(column, 0, columnCount());
  beginInsertColumns({}, column, column);
  columns_.insert(columns_.begin() + column, Column{heading, alignment});
  for (QStringList& row : rows_) row.insert(column, QString());
  endInsertColumns();
  return column;
}

bool ListTextModel::RemoveColumn(int column) {
  if (column < 0 || column >= columnCount()) return false;
  beginRemoveColumns({}, column, column);
  columns_.erase(columns_.begin() + column);
  for (QStringList& row : rows_) row.removeAt(column);
  endRemoveColumns();
  return true;
}

QString ListTextModel::Heading(int column) const {
  return column >= 0 && column < columnCount() ? columns_[column].heading : QString();
}

int ListTextModel::InsertRow(int row, const QString& text) {
  row = std::clamp(row, 0, rowCount());
  beginInsertRows({}, row, row);
  QStringList cells;
  for (int column = 0; column < columnCount(); ++column) cells.append(QString());
  if (!cells.isEmpty()) cells[0] = text;
  rows_.insert(rows_.begin() + row, std::move(cells));
  endInsertRows();
  return row;
}

bool ListTextModel::RemoveRow(int row) {
  if (row < 0 || row >= rowCount()) return false;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
  return true;
}

void ListTextModel::RemoveAllRows() {
  if (rows_.empty()) return;
  // Not a model reset: that would give the header its default column widths back.
  beginRemoveRows({}, 0, rowCount() - 1);
  rows_.clear();
  endRemoveRows();
}

bool ListTextModel::HasCell(int row, int column) const {
  return row >= 0 && row < rowCount() && column >= 0 && column < columnCount();
}

QString ListTextModel::Text(int row, int column) const {
  return HasCell(row, column) ? rows_[row][column] : QString();
}

bool ListTextModel::SetText(int row, int column, const QString& text) {
  if (!HasCell(row, column)) return false;
  if (rows_[row][column] == text) return true;
  rows_[row][column] = text;
  const QModelIndex cell = index(row, column);
  emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
  return true;
}
