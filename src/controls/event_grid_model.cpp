/*
 * Turns compact event records into the table a Qt view reads, making a cell's text only when it is
 * asked for. Storing and showing are separate steps: Append puts rows into rows_ without telling
 * the view, and ShowAddedRows then raises shown_ and announces them. rowCount and data go by
 * shown_, whereas CellText reaches any stored row. For sorting, data gives dates, times and
 * readings as numbers instead of text.
 */
#include "controls/event_grid_model.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "protocol/check_valid.h"

namespace {

constexpr std::int32_t kFirstEventCode = 18;
// Indexed by code minus 18: code 18 is Power On and code 29 is No Signal End. The order is
// therefore fixed, and a further name can only go at the end.
constexpr std::array<const char*, 12> kEventNames = {
    "Power On",    "Fault Start",  "Fault End",    "Cal Start",       "Cal End",        "Alarm Start",
    "Alarm End",   "Power Off",    "Warmup Start", "Warmup End",      "No Signal Start", "No Signal End"};
constexpr std::array<const char*, 3> kChannelNames = {"System", "Ch1", "Ch2"};
constexpr std::array<const char*, 4> kAlarmNames = {"---", "Low", "High", "High High"};
constexpr std::array<const char*, EventGridModel::kColumnCount> kCaptions = {
    "Event", "Date", "Time", "Channel", "Alarm", "Reading", "S/N", "Notes"};

// Calibration and alarm events carry a reading.
bool HasReading(std::int32_t code) { return code >= 21 && code <= 24; }

// Channel 1 gives Ch1, while 7 or -1 is shown as the number itself. The sign is tested before the
// cast, which would turn a negative index into a huge one.
template <std::size_t N>
std::string TableText(const std::array<const char*, N>& table, std::int64_t index) {
  if (index >= 0 && static_cast<std::size_t>(index) < N) return table[static_cast<std::size_t>(index)];
  return std::to_string(index);
}

}  // namespace

EventGridModel::EventGridModel(QObject* parent)
    : QAbstractTableModel(parent), dateLocale_(DateLocaleFromEnvironment()) {}

std::string EventGridModel::GetEventName(std::int32_t code) {
  // Widened to 64 bits so that subtracting 18 from the lowest 32-bit code cannot overflow. Code 30
  // is the first past the table and shows as 30.
  const std::int64_t index = static_cast<std::int64_t>(code) - kFirstEventCode;
  return index >= 0 && static_cast<std::size_t>(index) < kEventNames.size() ? kEventNames[static_cast<std::size_t>(index)]
                                                                           : std::to_string(code);
}

std::string EventGridModel::GetChannelName(std::int32_t index) { return TableText(kChannelNames, index); }
std::string EventGridModel::GetAlarmName(std::int32_t index) { return TableText(kAlarmNames, index); }

// These names come from GetEventName, as the event cells do, so comparing them with cell text
// keeps working when a name is changed. Codes 26 to 29 are in none of the three lists.
std::vector<std::string> EventGridModel::AlarmEventNames() { return {GetEventName(23), GetEventName(24)}; }
std::vector<std::string> EventGridModel::FaultEventNames() { return {GetEventName(19), GetEventName(20)}; }
std::vector<std::string> EventGridModel::OperationEventNames() {
  return {GetEventName(18), GetEventName(21), GetEventName(22), GetEventName(25)};
}

void EventGridModel::SetDateLocale(std::string localeName) {
  dateLocale_ = std::move(localeName);
  // Only the date texts depend on the locale; the sort values stay the same.
  if (shown_ > 0) emit dataChanged(index(0, kDate), index(rowCount() - 1, kDate));
}

void EventGridModel::Reserve(std::size_t rows) { rows_.Reserve(rows); }

void EventGridModel::Append(const EventGridRecord& record) { rows_.Append(record); }

void EventGridModel::Append(EventGridRows rows) {
  // The indexes inside the rows stay right here because their tables are moved along with them.
  if (rows_.Size() == 0) {
    rows_ = std::move(rows);
    return;
  }
  rows_.Reserve(rows_.Size() + rows.Size());
  for (std::size_t k = 0; k < rows.Size(); ++k) {
    EventGridRows::Row row = rows[k];
    const EventGridRows::Detail& detail = rows.DetailOf(row);
    // A row's indexes refer to the tables of its own container. The texts and then the detail are
    // therefore entered into this model's tables, and the copied row is pointed at the new entry.
    row.detail = rows_.DetailIndex({detail.code, detail.channel, detail.alarmType,
                                    rows_.TextIndex(rows.Text(detail.serialNumber)),
                                    rows_.TextIndex(rows.Text(detail.notes))});
    rows_.Append(row);
  }
}

void EventGridModel::ShowAddedRows() {
  // Qt counts rows in int, so rows beyond its maximum stay stored but are not shown.
  const std::size_t total = std::min<std::size_t>(rows_.Size(), std::numeric_limits<int>::max());
  if (total <= shown_) return;
  if (shown_ == 0) {
    // The first rows come as a new model: views and the filter take them in one pass, where an
    // insertion of a million rows is handled section by section.
    beginResetModel();
    shown_ = total;
    endResetModel();
    return;
  }
  // The last index is inclusive: with 100 rows shown and 150 stored, rows 100 to 149 are
  // announced. The count changes between the begin and end calls, as Qt requires.
  beginInsertRows({}, static_cast<int>(shown_), static_cast<int>(total) - 1);
  shown_ = total;
  endInsertRows();
}

void EventGridModel::RemoveAll() {
  beginResetModel();
  rows_.Clear();
  shown_ = 0;
  endResetModel();
}

std::string EventGridModel::CellText(int row, int column) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.Size()) return {};
  const EventGridRows::Row& record = rows_[static_cast<std::size_t>(row)];
  char text[64];
  switch (column) {
    case kEvent:
      return GetEventName(rows_.DetailOf(record).code);
    case kDate: {
      const std::optional<LocalDateTimeFields> fields = EventGridRows::TimeOf(record).ToFields();
      // A time that cannot be split into fields leaves the cell empty.
      if (!fields) return {};
      const LocalDateTimeFields& f = *fields;
      if (IsChineseDateLocale(dateLocale_)) {
        std::snprintf(text, sizeof text, "%04d/%02d/%02d", f.year, f.month, f.day);
      } else {
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", f.month, f.day, f.year);
      }
      return text;
    }
    case kTime: {
      const std::optional<LocalDateTimeFields> fields = EventGridRows::TimeOf(record).ToFields();
      if (!fields) return {};
      const LocalDateTimeFields& f = *fields;
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", f.hour, f.minute, f.second);
      return text;
    }
    case kChannel:
      return GetChannelName(rows_.DetailOf(record).channel);
    case kAlarm:
      return GetAlarmName(rows_.DetailOf(record).alarmType);
    case kReading: {
      // A reading stored with any other event is not shown: code 18 gives dashes whatever the
      // value.
      if (!HasReading(rows_.DetailOf(record).code)) return "---";
      // printf rounding to two decimals, always with a point whatever the process locale.
      const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(record.reading),
                                     std::chars_format::fixed, 2);
      return end.ec == std::errc() ? std::string(text, end.ptr) : std::string();
    }
    case kSerialNumber:
      return rows_.Text(rows_.DetailOf(record).serialNumber);
    case kNotes:
      return rows_.Text(rows_.DetailOf(record).notes);
    default:
      return {};
  }
}

int EventGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_);
}

int EventGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant EventGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) return {};
  const EventGridRows::Row& record = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return QString::fromStdString(CellText(index.row(), index.column()));
    case kSortRole:
      switch (index.column()) {
        case kDate:
          // NaN marks an invalid time and has no place in an ordering, so such rows get minus
          // infinity and sort below every date.
          return std::isnan(record.days) ? -std::numeric_limits<double>::infinity() : record.days;
        case kTime: {
          const std::optional<LocalDateTimeFields> f = EventGridRows::TimeOf(record).ToFields();
          // Seconds since midnight: 13:05:09 gives 46800 + 300 + 9 = 47109. An invalid time gives
          // -1, just below midnight.
          return f ? f->hour * 3600 + f->minute * 60 + f->second : -1;
        }
        case kReading:
          return HasReading(rows_.DetailOf(record).code) ? static_cast<double>(record.reading)
                                         : -std::numeric_limits<double>::infinity();
        default:
          // The remaining columns do sort by their shown text.
          return QString::fromStdString(CellText(index.row(), index.column()));
      }
    default:
      return {};
  }
}

QVariant EventGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  return section >= 0 && section < kColumnCount ? QString::fromLatin1(kCaptions[static_cast<std::size_t>(section)])
                                                : QVariant();
}
