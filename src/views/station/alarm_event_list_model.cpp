/*
 * Serves the alarm entries of a StationEventFiles to a Qt view without copying them. The view's
 * data call hands row and column to CellText, which checks the range and builds the text from the
 * entry's record and the shared tables. SetEvents swaps the source inside a model reset, so the
 * view drops its old indexes.
 */
#include "views/station/alarm_event_list_model.h"

#include "datalog/datalog_fields.h"
#include "platform/legacy_code_page.h"

namespace {

// The peak cell keeps at most this many characters.
constexpr std::size_t kPeakMaxChars = 63;

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void AlarmEventListModel::SetEvents(const StationEventFiles* events) {
  beginResetModel();
  events_ = events;
  endResetModel();
}

void AlarmEventListModel::SetTitles(QStringList titles) {
  titles_ = std::move(titles);
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

int AlarmEventListModel::rowCount(const QModelIndex& parent) const {
  // The entries have no children, so a valid parent counts no rows, as the Qt model rules ask of a
  // table.
  return parent.isValid() || events_ == nullptr ? 0 : static_cast<int>(events_->Entries().size());
}

int AlarmEventListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant AlarmEventListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return CellText(index.row(), index.column());
}

QVariant AlarmEventListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= titles_.size()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return titles_[section];
}

QString AlarmEventListModel::CellText(int row, int column) const {
  // rowCount() is 0 while events_ is null, so this check also guards the dereference below.
  if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount) return {};
  const StationEventFiles::Entry& entry = events_->Entries()[static_cast<std::size_t>(row)];
  const StationAlarm& record = entry.record;
  const DatalogTables& tables = events_->Tables();
  switch (column) {
    case 0: return QString::number(row + 1);
    case 1: return Utf8(record.GetFieldText(tables, 7));
    case 2: return Utf8(record.GetFieldText(tables, 0));
    case 3: return Utf8(record.GetFieldText(tables, 1));
    case 4: return Utf8(CutToChars(StationEventFiles::PeakText(tables, record), kPeakMaxChars));
    case 5: return Utf8(record.GetFieldText(tables, 2));
    case 6: return Utf8(record.GetDurationText());
    // Only column 7 gets here; its serial comes from the entry, not the record.
    default: return Utf8(LegacyCodePage::Configured().ToUtf8(entry.serial));
  }
}
