/*
 * Presents one datalog session as a read-only table for Qt views. SetSession swaps in the columns,
 * samples and sensor lookup together, and cell texts are made on demand from them, so no formatted
 * text is stored. Changing the date locale keeps the session and only asks the views to read texts
 * again.
 */
#include "views/pages/datalog_record_list_model.h"

DatalogRecordListModel::DatalogRecordListModel(QObject* parent) : QAbstractTableModel(parent) {}

void DatalogRecordListModel::SetSession(std::vector<Column> columns, DatalogSampleColumns samples,
                                        DatalogSensorLookup lookup, std::string userId, std::string siteId) {
  // All parts change inside one reset, because a cell's text combines them and a view must not
  // read new columns against old samples.
  beginResetModel();
  columns_ = std::move(columns);
  samples_ = std::move(samples);
  lookup_ = std::move(lookup);
  userId_ = std::move(userId);
  siteId_ = std::move(siteId);
  endResetModel();
}

// The user and site ids fall back to their defaults; the date locale is kept for the next session.
void DatalogRecordListModel::Clear() { SetSession({}, DatalogSampleColumns{}, DatalogSensorLookup{}); }

void DatalogRecordListModel::SetDateLocale(std::string localeName) {
  dateLocale_ = std::move(localeName);
  // Without rows or columns there is no valid index to report. Otherwise column 0 alone is
  // announced as changed.
  if (!samples_.Empty() && !columns_.empty()) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DisplayRole});
  }
}

QString DatalogRecordListModel::CellText(int row, int column) const {
  // Negative values are refused before the casts, which would turn -1 into a huge index.
  if (row < 0 || column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return {};
  return QString::fromStdString(DatalogListCellText(columns_[static_cast<std::size_t>(column)], samples_,
                                                    static_cast<std::size_t>(row), lookup_, userId_, siteId_, dateLocale_));
}

int DatalogRecordListModel::rowCount(const QModelIndex& parent) const {
  // A cell has no children, so a valid parent gives 0; without columns the samples count as no
  // rows.
  return parent.isValid() || columns_.empty() ? 0 : static_cast<int>(samples_.Size());
}

int DatalogRecordListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DatalogRecordListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return CellText(index.row(), index.column());
  if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

QVariant DatalogRecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Row headers and sections outside the columns get Qt's default, which numbers from 1: section 0
  // shows 1.
  if (orientation != Qt::Horizontal || section < 0 || static_cast<std::size_t>(section) >= columns_.size()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  if (role == Qt::DisplayRole) return QString::fromStdString(columns_[static_cast<std::size_t>(section)].caption);
  if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}
