/*
 * Feeds the datalog table from two stores that form one sequence of stored rows: the session's
 * columns first, then the rows appended singly. Rows enter through AppendSession or Append and
 * stay unseen until ShowAddedRows raises shown_. A view's row number is a display position;
 * SourceRow maps it through order_ to a stored row, and TimeOf and Triple then pick the store.
 * CellText and SortKey both read through these two, so what is shown and what is sorted come from
 * the same values.
 */
#include "controls/datalog_grid_model.h"

#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <numeric>

#include "datalog/datalog_value_text.h"
#include "protocol/check_valid.h"

namespace {

// Lies below every 32-bit raw value, so empty cells come first in ascending order and last in
// descending order.
constexpr std::int64_t kEmptyKey = std::numeric_limits<std::int64_t>::min();

}  // namespace

DatalogGridModel::DatalogGridModel(QObject* parent)
    : QAbstractTableModel(parent), dateLocale_(DateLocaleFromEnvironment()) {}

void DatalogGridModel::SetColumns(std::vector<Column> columns, int sensorCount) {
  beginResetModel();
  columns_ = std::move(columns);
  sensors_ = static_cast<std::size_t>(std::max(0, sensorCount));
  ClearRows();
  // The old sort column is an index into the replaced plan and could mean something else in the
  // new one. RemoveAll keeps it, so rows added after that are sorted again.
  sortColumn_ = -1;
  endResetModel();
}

void DatalogGridModel::RemoveAll() {
  beginResetModel();
  ClearRows();
  endResetModel();
}

// Sends no signals itself, so callers wrap it in a model reset. The columns and the sensor count
// stay.
void DatalogGridModel::ClearRows() {
  session_ = {};
  sessionTriples_ = 0;
  times_.clear();
  counts_.clear();
  triples_.clear();
  order_.clear();
  shown_ = 0;
  mismatched_ = 0;
}

void DatalogGridModel::RemoveAllColumns() { SetColumns({}, 0); }

void DatalogGridModel::SetDateLocale(std::string localeName) {
  dateLocale_ = std::move(localeName);
  if (shown_ > 0 && !columns_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

void DatalogGridModel::SetReadingBackground(const QColor& colour) { readingBackground_ = colour; }

void DatalogGridModel::Reserve(std::size_t rows) {
  // The session's rows need no room here. Taking the smaller of the two keeps the unsigned
  // subtraction from wrapping: with 1000 session rows, a request for 1500 reserves 500 and one for
  // 600 reserves none.
  rows -= std::min(rows, session_.Size());
  times_.reserve(rows);
  counts_.reserve(rows);
  triples_.reserve(rows * sensors_);
}

void DatalogGridModel::CountMismatch(std::size_t row, std::size_t given, std::size_t rows) {
  // An empty session has no row that could differ, whatever its channel count.
  if (given == sensors_ || rows == 0) return;
  if (mismatched_ == 0) {
    LOG(WARNING) << "datalog row " << row << " holds " << given << " value triples for " << sensors_ << " sensors";
  }
  mismatched_ += rows;
}

void DatalogGridModel::AppendSession(const DatalogSampleColumns& samples) {
  // A session can be read in place only as the first rows, because TimeOf and Triple take the
  // stored rows from 0 up to its size as the session's. Later sessions are copied row by row.
  if (StoredRowCount() > 0) {
    Reserve(StoredRowCount() + samples.Size());
    std::vector<DatalogValueTriple> buffer;
    for (std::size_t k = 0; k < samples.Size(); ++k) Append(SampleRowAt(samples, k, buffer));
    return;
  }
  CountMismatch(0, samples.ChannelCount(), samples.Size());
  session_ = samples;
  sessionTriples_ = std::min(samples.ChannelCount(), sensors_);
}

// Each row takes exactly sensors_ places in triples_, so Triple can find it by multiplication.
// With 4 sensors, a row of 3 triples is padded with one default triple and counted as 3; a row of
// 6 keeps its first 4.
void DatalogGridModel::Append(const DatalogSampleRow& row) {
  const std::size_t given = row.values.size();
  const std::size_t kept = std::min(given, sensors_);
  CountMismatch(StoredRowCount(), given, 1);
  times_.push_back(row.time);
  counts_.push_back(static_cast<std::uint16_t>(std::min<std::size_t>(kept, 0xFFFF)));
  triples_.insert(triples_.end(), row.values.begin(), row.values.begin() + static_cast<std::ptrdiff_t>(kept));
  triples_.resize(triples_.size() + (sensors_ - kept));
}

void DatalogGridModel::ShowAddedRows() {
  // Qt counts rows in int, so rows beyond that limit stay stored but are not shown.
  const std::size_t total = std::min<std::size_t>(StoredRowCount(), std::numeric_limits<int>::max());
  if (shown_ == 0 && total > 0 && order_.empty()) {
    // The first rows: the views take the whole count at once, as for a new model, rather than
    // as an insertion of a million rows.
    beginResetModel();
    shown_ = total;
    endResetModel();
  } else if (total > shown_) {
    // With 10 rows shown and 13 stored this announces rows 10 to 12.
    beginInsertRows({}, static_cast<int>(shown_), static_cast<int>(total) - 1);
    if (!order_.empty()) {
      // While sorted, order_ must cover every shown row, so the new ones join at the end in stored
      // order until Resort puts them in place.
      for (std::size_t row = shown_; row < total; ++row) order_.push_back(static_cast<std::uint32_t>(row));
    }
    shown_ = total;
    endInsertRows();
  }
  if (sortColumn_ >= 0) Resort();
}

const DatalogGridModel::Column* DatalogGridModel::ColumnAt(int column) const {
  return column >= 0 && static_cast<std::size_t>(column) < columns_.size() ? &columns_[static_cast<std::size_t>(column)]
                                                                          : nullptr;
}

// Expects a row below shown_, since neither the row nor the index into order_ is checked here.
std::size_t DatalogGridModel::SourceRow(int row) const {
  return order_.empty() ? static_cast<std::size_t>(row) : order_[static_cast<std::size_t>(row)];
}

std::int64_t DatalogGridModel::TimeOf(std::size_t row) const {
  return row < session_.Size() ? session_.Time(row) : times_[row - session_.Size()];
}

bool DatalogGridModel::Triple(std::size_t row, int sensor, DatalogValueTriple& triple) const {
  if (sensor < 0) return false;
  const auto channel = static_cast<std::size_t>(sensor);
  if (row < session_.Size()) {
    if (channel >= sessionTriples_) return false;
    // As SampleRowAt gives it: the reading through a float, no averages before they are computed.
    const bool exposure = session_.HasExposure();
    triple = {static_cast<float>(session_.Value(row, channel)), exposure ? session_.Twa(row, channel) : 0,
              exposure ? session_.Stel(row, channel) : 0};
    return true;
  }
  row -= session_.Size();
  // The padding of a short row is present in triples_ but counts as empty, so the count the row
  // brought decides.
  if (channel >= counts_[row]) return false;
  triple = triples_[row * sensors_ + channel];
  return true;
}

QString DatalogGridModel::CellText(int row, int column) const {
  const Column* plan = ColumnAt(column);
  if (plan == nullptr || row < 0 || static_cast<std::size_t>(row) >= shown_) return {};
  const std::size_t stored = SourceRow(row);
  if (plan->kind == Kind::kTime) {
    // Stored times are seconds since the epoch, shown in the machine's local time zone. tm counts
    // years from 1900 and months from 0, hence the additions below.
    const std::time_t time = static_cast<std::time_t>(TimeOf(stored));
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return {};
    return QString::fromStdString(FormatDateTimeByLocale(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                         local.tm_hour, local.tm_min, local.tm_sec, dateLocale_));
  }
  DatalogValueTriple triple;
  if (!Triple(stored, plan->sensor, triple)) return {};
  std::int32_t raw = 0;
  switch (plan->kind) {
    case Kind::kReading:
      // NaN stands for no reading and shows as an empty cell.
      if (std::isnan(triple.reading)) return {};
      raw = MultiGasReadingRaw(triple.reading);
      break;
    case Kind::kStel: raw = static_cast<std::int32_t>(triple.stel); break;
    case Kind::kTwa: raw = static_cast<std::int32_t>(triple.twa); break;
    default: break;
  }
  return QString::fromStdString(MultiGasValueText(plan->unit, raw, plan->decimals));
}

// Uses the same raw integers as CellText, so cells sort by number and not by text: raw 9 comes
// before raw 10, while as texts "10" would come first.
std::int64_t DatalogGridModel::SortKey(std::size_t row, const Column& column) const {
  if (column.kind == Kind::kTime) return TimeOf(row);
  DatalogValueTriple triple;
  if (!Triple(row, column.sensor, triple)) return kEmptyKey;
  switch (column.kind) {
    case Kind::kReading: return std::isnan(triple.reading) ? kEmptyKey : MultiGasReadingRaw(triple.reading);
    case Kind::kStel: return static_cast<std::int32_t>(triple.stel);
    case Kind::kTwa: return static_cast<std::int32_t>(triple.twa);
    default: return kEmptyKey;
  }
}

int DatalogGridModel::rowCount(const QModelIndex& parent) const {
  // The cast to int holds because ShowAddedRows caps shown_.
  return parent.isValid() || columns_.empty() ? 0 : static_cast<int>(shown_);
}

int DatalogGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DatalogGridModel::data(const QModelIndex& index, int role) const {
  const Column* plan = index.isValid() ? ColumnAt(index.column()) : nullptr;
  if (plan == nullptr || index.row() >= rowCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
      return plan->kind == Kind::kTime ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignCenter);
    case Qt::BackgroundRole:
      // An invalid colour, the initial state, leaves the cell to the view's own background.
      return plan->kind == Kind::kReading && readingBackground_.isValid() ? QVariant(readingBackground_) : QVariant();
    default:
      return {};
  }
}

QVariant DatalogGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Numbers the display positions from 1, so the numbers stay in sequence when the rows are
  // sorted.
  if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
  const Column* plan = ColumnAt(section);
  if (plan == nullptr) return {};
  if (role == Qt::DisplayRole) return plan->caption;
  if (role == Qt::TextAlignmentRole) {
    return plan->kind == Kind::kTime ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignCenter);
  }
  return {};
}

void DatalogGridModel::sort(int column, Qt::SortOrder order) {
  // A column outside the plan, such as the -1 Qt uses for no sorting, restores the stored order.
  sortColumn_ = ColumnAt(column) != nullptr ? column : -1;
  sortOrder_ = order;
  Resort();
}

void DatalogGridModel::Resort() {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<std::size_t> storedOf;
  storedOf.reserve(static_cast<std::size_t>(before.size()));
  // Persistent indexes, such as a selection, must follow their rows. Their stored rows are noted
  // now because SourceRow answers by the old order only until order_ is rewritten.
  for (const QModelIndex& index : before) storedOf.push_back(SourceRow(index.row()));

  const Column* plan = ColumnAt(sortColumn_);
  if (plan == nullptr) {
    order_.clear();
  } else {
    // Keys are gathered once; equal keys keep the stored order.
    std::vector<std::pair<std::int64_t, std::uint32_t>> keyed(shown_);
    for (std::size_t row = 0; row < shown_; ++row) keyed[row] = {SortKey(row, *plan), static_cast<std::uint32_t>(row)};
    if (sortOrder_ == Qt::AscendingOrder) {
      // Pairs compare by key and then by stored row, so ties need no stable sort.
      std::sort(keyed.begin(), keyed.end());
    } else {
      // Only the key is reversed. Keys 5, 7, 5 in rows 0, 1, 2 give 1, 0, 2 here and 0, 2, 1
      // ascending; sorting whole pairs backwards would swap the two fives.
      std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
      });
    }
    order_.resize(shown_);
    for (std::size_t row = 0; row < shown_; ++row) order_[row] = keyed[row].second;
  }

  QModelIndexList after;
  after.reserve(before.size());
  if (!before.isEmpty()) {
    // The inverse of order_: if order_ is 2, 0, 1, then stored row 2 is at display row 0, row 0 at
    // 1 and row 1 at 2. It is built only when there are persistent indexes to move.
    std::vector<std::uint32_t> displayOf(shown_);
    for (std::size_t row = 0; row < shown_; ++row) displayOf[SourceRow(static_cast<int>(row))] = static_cast<std::uint32_t>(row);
    for (qsizetype i = 0; i < before.size(); ++i) {
      after.push_back(index(static_cast<int>(displayOf[storedOf[static_cast<std::size_t>(i)]]), before[i].column()));
    }
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
