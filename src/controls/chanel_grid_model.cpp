/*
 * Stores the grid as rows of cells plus one title per row, and answers the view's role queries
 * from them. Two paths change a cell: the Set functions, called by the program, and setData,
 * called for an edit, which alone runs the change hook. Both find the cell through the bounds
 * check in Cell and announce it through CellChanged. A non-empty title makes its row a group row,
 * which hides the row's cells from data, setData and flags without erasing them.
 */
#include "controls/chanel_grid_model.h"

#include <QDate>
#include <QFont>
#include <QLocale>

namespace {

// Group rows stand apart from the label column's grey.
const QColor kGroupBackground(214, 220, 230);

}  // namespace

ChanelGridModel::ChanelGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// The column count comes from the titles, so they are stored before the rows are sized. A negative
// row count gives an empty grid, and the change hook stays set.
void ChanelGridModel::Reset(const QStringList& columnTitles, int rowCount) {
  beginResetModel();
  titles_ = columnTitles;
  rows_.assign(static_cast<std::size_t>(std::max(rowCount, 0)),
               std::vector<ChanelGridCell>(static_cast<std::size_t>(titles_.size())));
  groupTitles_.assign(rows_.size(), QString());
  endResetModel();
}

void ChanelGridModel::RemoveAllRows() {
  // With no rows the range below would run from 0 to -1, which beginRemoveRows does not accept.
  // Three rows give 0 to 2. The column titles stay.
  if (rows_.empty()) return;
  beginRemoveRows({}, 0, static_cast<int>(rows_.size()) - 1);
  rows_.clear();
  groupTitles_.clear();
  endRemoveRows();
}

int ChanelGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ChanelGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : titles_.size(); }

// The pointer leads into rows_, so it must not be kept across Reset or RemoveAllRows.
const ChanelGridCell* ChanelGridModel::Cell(int row, int column) const {
  if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return nullptr;
  return &rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

ChanelGridCell* ChanelGridModel::MutableCell(int row, int column) {
  // Dropping the const is legal because this method is itself non-const; it lets both accessors
  // share one bounds check.
  return const_cast<ChanelGridCell*>(Cell(row, column));
}

void ChanelGridModel::CellChanged(int row, int column) {
  const QModelIndex at = index(row, column);
  // No role list is given, which tells the views that every role may have changed, so one signal
  // serves text, colours and the read-only state.
  emit dataChanged(at, at);
}

bool ChanelGridModel::SetCell(int row, int column, ChanelGridCell cell) {
  ChanelGridCell* target = MutableCell(row, column);
  if (target == nullptr) return false;
  *target = std::move(cell);
  CellChanged(row, column);
  return true;
}

bool ChanelGridModel::SetCellText(int row, int column, const QString& text) {
  ChanelGridCell* target = MutableCell(row, column);
  if (target == nullptr) return false;
  target->text = text;
  CellChanged(row, column);
  return true;
}

bool ChanelGridModel::SetCellColours(int row, int column, const QColor& text, const QColor& background) {
  ChanelGridCell* target = MutableCell(row, column);
  if (target == nullptr) return false;
  target->textColour = text;
  target->background = background;
  CellChanged(row, column);
  return true;
}

bool ChanelGridModel::SetCellReadOnly(int row, int column, bool readOnly) {
  ChanelGridCell* target = MutableCell(row, column);
  if (target == nullptr) return false;
  target->readOnly = readOnly;
  CellChanged(row, column);
  return true;
}

// An empty title turns the row back into an ordinary one, and its stored cells show again.
void ChanelGridModel::SetGroupRow(int row, const QString& title) {
  if (row < 0 || row >= rowCount()) return;
  groupTitles_[static_cast<std::size_t>(row)] = title;
  // The whole row is announced because its cells all switch between their own look and the group
  // look.
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool ChanelGridModel::IsGroupRow(int row) const {
  return row >= 0 && row < rowCount() && !groupTitles_[static_cast<std::size_t>(row)].isEmpty();
}

QString ChanelGridModel::GroupTitle(int row) const {
  return row >= 0 && row < rowCount() ? groupTitles_[static_cast<std::size_t>(row)] : QString();
}

QVariant ChanelGridModel::data(const QModelIndex& index, int role) const {
  const ChanelGridCell* cell = Cell(index.row(), index.column());
  if (cell == nullptr) return {};
  // This comes before the cell's own roles, so a group row shows neither the colours nor the texts
  // of the cells beneath it. Its kind and options come back empty too.
  if (IsGroupRow(index.row())) {
    switch (role) {
      case Qt::DisplayRole:
        return index.column() == 0 ? GroupTitle(index.row()) : QVariant();
      case Qt::BackgroundRole:
        return kGroupBackground;
      case Qt::FontRole: {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      default:
        return {};
    }
  }
  switch (role) {
    case Qt::DisplayRole:
      if (cell->kind == ChanelGridCell::Kind::kDate) {
        // A date that yields no fields shows as an empty text. The C locale keeps the digits and
        // the form the same on every system.
        const std::optional<LocalDateTimeFields> fields = cell->date.ToFields();
        return fields ? QLocale::c().toString(QDate(fields->year, fields->month, fields->day), kDateFormat) : QString();
      }
      return cell->text;
    case Qt::EditRole:
      if (cell->kind == ChanelGridCell::Kind::kDate) {
        const std::optional<LocalDateTimeFields> fields = cell->date.ToFields();
        // The editor gets a real QDate rather than the formatted text, and an invalid one for an
        // empty cell.
        return fields ? QDate(fields->year, fields->month, fields->day) : QDate();
      }
      return cell->text;
    case Qt::ToolTipRole:
      return cell->kind == ChanelGridCell::Kind::kText || cell->kind == ChanelGridCell::Kind::kLabel ? cell->text
                                                                                                     : QVariant();
    case Qt::ForegroundRole:
      return cell->textColour;
    case Qt::BackgroundRole:
      return cell->background;
    case kOptionsRole:
      return cell->options;
    case kKindRole:
      return static_cast<int>(cell->kind);
    default:
      return {};
  }
}

bool ChanelGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  ChanelGridCell* cell = MutableCell(index.row(), index.column());
  // The read-only state is not looked at here: flags withholds editing from such cells, so the
  // view opens no editor on them.
  if (cell == nullptr || role != Qt::EditRole || IsGroupRow(index.row())) return false;
  switch (cell->kind) {
    case ChanelGridCell::Kind::kDate: {
      // A date-only cell: the day at 00:00; an emptied cell is an invalid date.
      const QDate date = value.toDate();
      cell->date = date.isValid() ? OleDateTime::FromFields(date.year(), date.month(), date.day())
                                  : OleDateTime(0.0, OleDateTime::Status::kInvalid);
      break;
    }
    case ChanelGridCell::Kind::kText:
    case ChanelGridCell::Kind::kChoice:
      cell->text = value.toString();
      break;
    default:
      return false;
  }
  CellChanged(index.row(), index.column());
  // Runs after the value is stored and announced, so the hook can read the new cell. The cell
  // pointer is not used afterwards, so the hook may also reset the grid.
  if (changeHook_) changeHook_(index.row(), index.column());
  return true;
}

Qt::ItemFlags ChanelGridModel::flags(const QModelIndex& index) const {
  const ChanelGridCell* cell = Cell(index.row(), index.column());
  if (cell == nullptr) return Qt::NoItemFlags;
  // Enabled keeps the title from being drawn greyed, while leaving out the other flags makes the
  // row neither selectable nor editable.
  if (IsGroupRow(index.row())) return Qt::ItemIsEnabled;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const bool editableKind = cell->kind == ChanelGridCell::Kind::kText || cell->kind == ChanelGridCell::Kind::kDate ||
                            cell->kind == ChanelGridCell::Kind::kChoice;
  // Cells start out read-only, so a cell becomes editable only when its kind allows it and
  // readOnly has been cleared.
  if (editableKind && !cell->readOnly) flags |= Qt::ItemIsEditable;
  return flags;
}

QVariant ChanelGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= titles_.size()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return titles_[section];
}
