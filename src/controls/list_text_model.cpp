/*
 * Stores a list's rows and columns for Qt views and announces changes of structure through Qt's
 * begin/end and layout signals. A row either owns its cells or has a null cell pointer, and then
 * its texts are computed from the source and its item data at each read. KeepTexts turns the
 * second kind into the first; a changed text or image and any change of columns go through it, and
 * a row never turns back. In an owned row the texts match the columns one for one, and the images
 * are either empty or equally long, so an index that passes HasCell fits both.
 */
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
  // An invalid index has row and column −1, so it ends here too.
  if (!HasCell(index.row(), index.column())) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return Text(index.row(), index.column());
    case kImageRole:
      return Image(index.row(), index.column());
    case kItemDataRole:
      return RowData(index.row());
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(columns_[index.column()].alignment | Qt::AlignVCenter);
    default:
      return {};
  }
}

bool ListTextModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role == kImageRole) return SetImage(index.row(), index.column(), value.toInt());
  // The column is checked as well, although the value belongs to the whole row, so an index
  // without a valid column is refused.
  if (role == kItemDataRole) return HasCell(index.row(), index.column()) && SetRowData(index.row(), value.toLongLong());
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
  // Sourced rows take their texts while the columns still have their old numbers, since KeepTexts
  // counts columns_ and asks the source by column. With three columns and an insert at 1, texts 0,
  // 1 and 2 are stored first and the blank then goes between 0 and 1. Every row holds its own
  // texts after a column change.
  for (Row& row : rows_) KeepTexts(row);
  columns_.insert(columns_.begin() + column, Column{heading, alignment});
  for (Row& row : rows_) {
    row.cells->texts.insert(column, QString());
    std::vector<int>& images = row.cells->images;
    // An empty list stands for no images and stays empty; a filled one has to grow with the
    // columns, because Image indexes it by column.
    if (!images.empty()) images.insert(images.begin() + column, kNoImage);
  }
  endInsertColumns();
  return column;
}

bool ListTextModel::RemoveColumn(int column) {
  if (column < 0 || column >= columnCount()) return false;
  beginRemoveColumns({}, column, column);
  // Done before the erase, so that the source is still asked by the old numbers: removing column 1
  // of 3 leaves texts 0 and 2.
  for (Row& row : rows_) KeepTexts(row);
  columns_.erase(columns_.begin() + column);
  for (Row& row : rows_) {
    row.cells->texts.removeAt(column);
    std::vector<int>& images = row.cells->images;
    if (!images.empty()) images.erase(images.begin() + column);
  }
  endRemoveColumns();
  return true;
}

QString ListTextModel::Heading(int column) const {
  return column >= 0 && column < columnCount() ? columns_[column].heading : QString();
}

int ListTextModel::InsertRow(int row, const QString& text) {
  row = std::clamp(row, 0, rowCount());
  beginInsertRows({}, row, row);
  Row cells{std::make_unique<Cells>()};
  for (int column = 0; column < columnCount(); ++column) cells.cells->texts.append(QString());
  // Without columns there is no cell for the text, which is dropped; the row is still added.
  if (!cells.cells->texts.isEmpty()) cells.cells->texts[0] = text;
  rows_.insert(rows_.begin() + row, std::move(cells));
  endInsertRows();
  return row;
}

void ListTextModel::AppendRows(std::vector<NewRow> rows) {
  if (rows.empty()) return;
  const int first = rowCount();
  // Qt takes the first and last new row, both inclusive: three rows added to ten are 10 to 12. An
  // empty batch would put the last before the first, hence the return above.
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  for (NewRow& row : rows) {
    Row cells{std::make_unique<Cells>(), row.data};
    cells.cells->texts = std::move(row.texts);
    cells.cells->texts.resize(columnCount());
    rows_.push_back(std::move(cells));
  }
  endInsertRows();
}

void ListTextModel::AppendSourcedRows(const std::vector<qint64>& data) {
  if (data.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(data.size()) - 1);
  rows_.reserve(rows_.size() + data.size());
  for (const qint64 value : data) rows_.push_back(Row{nullptr, value});
  endInsertRows();
}

// Asks the source once per column and stores the answers, so a later change of source or item data
// no longer alters this row's texts. Without a source they are stored empty.
ListTextModel::Cells& ListTextModel::KeepTexts(Row& row) const {
  if (row.cells) return *row.cells;
  auto cells = std::make_unique<Cells>();
  cells->texts.reserve(columnCount());
  for (int column = 0; column < columnCount(); ++column) {
    cells->texts.append(source_ ? source_(row.data, column) : QString());
  }
  row.cells = std::move(cells);
  return *row.cells;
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
  if (!HasCell(row, column)) return {};
  const Row& cells = rows_[row];
  if (cells.cells) return cells.cells->texts[column];
  return source_ ? source_(cells.data, column) : QString();
}

bool ListTextModel::SetText(int row, int column, const QString& text) {
  if (!HasCell(row, column)) return false;
  // Compared with the text as read, so writing a sourced row's own text back leaves it sourced and
  // emits nothing.
  if (Text(row, column) == text) return true;
  KeepTexts(rows_[row]).texts[column] = text;
  const QModelIndex cell = index(row, column);
  emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

int ListTextModel::Image(int row, int column) const {
  if (!HasCell(row, column) || !rows_[row].cells || rows_[row].cells->images.empty()) return kNoImage;
  return rows_[row].cells->images[column];
}

bool ListTextModel::SetImage(int row, int column, int image) {
  if (!HasCell(row, column)) return false;
  // Clearing an image that was never set ends here, before any cells or image list are allocated.
  if (Image(row, column) == image) return true;
  std::vector<int>& images = KeepTexts(rows_[row]).images;
  if (images.empty()) images.assign(columns_.size(), kNoImage);
  images[column] = image;
  const QModelIndex cell = index(row, column);
  emit dataChanged(cell, cell, {kImageRole});
  return true;
}

qint64 ListTextModel::RowData(int row) const { return row >= 0 && row < rowCount() ? rows_[row].data : 0; }

bool ListTextModel::SetRowData(int row, qint64 value) {
  if (row < 0 || row >= rowCount()) return false;
  rows_[row].data = value;
  return true;
}

void ListTextModel::SortRows(const RowLess& less) {
  std::vector<int> order(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // The comparison gets row numbers from before the sort: only the numbers in order move here, and
  // rows_ stays as it is until ReorderRows.
  std::stable_sort(order.begin(), order.end(), less);
  ReorderRows(order);
}

bool ListTextModel::ReorderRows(const std::vector<int>& order) {
  if (order.size() != rows_.size()) return false;
  // With equal sizes, no number out of range and none repeated, every row is named once. This is
  // settled before the first signal, so a refused order leaves the views undisturbed.
  std::vector<bool> named(order.size(), false);
  for (const int row : order) {
    if (row < 0 || row >= rowCount() || named[static_cast<std::size_t>(row)]) return false;
    named[static_cast<std::size_t>(row)] = true;
  }
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<int> newRowOf(order.size());
  std::vector<Row> sorted;
  sorted.reserve(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Inverts the order to follow indexes from old row to new: for order {2, 0, 1}, old row 2
    // becomes 0, old 0 becomes 1 and old 1 becomes 2.
    newRowOf[order[i]] = static_cast<int>(i);
    sorted.push_back(std::move(rows_[order[i]]));
  }
  rows_ = std::move(sorted);
  QModelIndexList after;
  for (const QModelIndex& old : before) after.append(index(newRowOf[old.row()], old.column()));
  // Views keep selections and the current cell as persistent indexes, which have to be remapped
  // between the two layout signals.
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  return true;
}

bool ListTextModel::MoveRow(int row, int target) {
  // The target counts in rows before the move, so row and row + 1 both mean staying in place. Qt's
  // beginMoveRows refuses these too, and endMoveRows must not follow a refused begin.
  if (row < 0 || row >= rowCount() || target < 0 || target > rowCount() || target == row || target == row + 1) {
    return false;
  }
  beginMoveRows({}, row, row, {}, target);
  Row moved = std::move(rows_[row]);
  rows_.erase(rows_.begin() + row);
  // The erase shifts later rows up by one: row 1 with target 4 goes in at 3, before the former row
  // 4, while row 3 with target 1 goes in at 1.
  rows_.insert(rows_.begin() + (target > row ? target - 1 : target), std::move(moved));
  endMoveRows();
  return true;
}
