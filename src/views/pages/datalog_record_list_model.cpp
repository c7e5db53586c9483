#include "views/pages/datalog_record_list_model.h"

#include "datalog/datalog_value_text.h"

namespace {

// Rows of these kinds hold raw sensor counts, not readings.
bool IsCountRow(std::uint8_t flag) { return flag == 2 || flag == 3; }

}  // namespace

DatalogRecordListModel::DatalogRecordListModel(QObject* parent) : QAbstractTableModel(parent) {}

void DatalogRecordListModel::SetSession(std::vector<Column> columns, DatalogSampleColumns samples,
                                        DatalogSensorLookup lookup, QString userId, QString siteId) {
  beginResetModel();
  columns_ = std::move(columns);
  samples_ = std::move(samples);
  lookup_ = std::move(lookup);
  userId_ = std::move(userId);
  siteId_ = std::move(siteId);
  endResetModel();
}

void DatalogRecordListModel::Clear() { SetSession({}, DatalogSampleColumns{}, DatalogSensorLookup{}); }

void DatalogRecordListModel::SetDateLocale(std::string localeName) {
  dateLocale_ = std::move(localeName);
  if (!samples_.Empty() && !columns_.empty()) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DisplayRole});
  }
}

QString DatalogRecordListModel::CellText(int row, int column) const {
  if (row < 0 || static_cast<std::size_t>(row) >= samples_.Size() || column < 0 ||
      static_cast<std::size_t>(column) >= columns_.size()) {
    return {};
  }
  const auto k = static_cast<std::size_t>(row);
  const Column& plan = columns_[static_cast<std::size_t>(column)];
  switch (plan.kind) {
    case Kind::kTime: return QString::fromStdString(DatalogTimeText(samples_.Time(k), dateLocale_));
    case Kind::kUserId: return userId_;
    case Kind::kSiteId: return siteId_;
    case Kind::kValue: break;
  }
  if (plan.channel < 0 || static_cast<std::size_t>(plan.channel) >= samples_.ChannelCount()) return {};
  const std::uint32_t raw = samples_.Value(k, static_cast<std::size_t>(plan.channel));
  if (plan.rawCount || IsCountRow(samples_.Flag(k))) return QString::number(raw);
  if (plan.decimals == DatalogSensorLookup::kNone) return {};
  return QString::fromStdString(lookup_.ValueText(raw, plan.unit, plan.decimals, plan.gasId));
}

int DatalogRecordListModel::rowCount(const QModelIndex& parent) const {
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
  if (orientation != Qt::Horizontal || section < 0 || static_cast<std::size_t>(section) >= columns_.size()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  if (role == Qt::DisplayRole) return columns_[static_cast<std::size_t>(section)].caption;
  if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}
