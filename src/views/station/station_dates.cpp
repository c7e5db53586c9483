/*
 * Converts dates between template texts, Qt, the OLE form of the records and the clock; input that
 * holds no date comes out as zeros, an invalid status or a null QDateTime.
 */
#include "views/station/station_dates.h"

#include <climits>
#include <cstddef>

#include "views/station/leading_number.h"

namespace {

int NumberAt(std::string_view text, std::size_t position) {
  if (position >= text.size()) return 0;
  const std::int64_t value = LeadingInteger(text.substr(position)).value_or(0);
  // A number beyond int becomes 0, not the nearest end.
  return value < INT_MIN || value > INT_MAX ? 0 : static_cast<int>(value);
}

}  // namespace

ExpiryTextParts ParseExpiryText(std::string_view text) {
  constexpr std::size_t kMonthAt = 5;
  constexpr std::size_t kDayAt = 8;
  // "2025- 7- 4" gives 2025, 7 and 4: each number ends at the hyphen or the end of the text.
  return {NumberAt(text, 0), NumberAt(text, kMonthAt), NumberAt(text, kDayAt)};
}

OleDateTime ToOleDate(const QDate& date) {
  if (!date.isValid()) return OleDateTime(0.0, OleDateTime::Status::kInvalid);
  return OleDateTime::FromFields(date.year(), date.month(), date.day());
}

QDateTime ToQDateTime(LocalTime time) {
  const std::optional<LocalDateTimeFields> fields = OleDateTime::FromLocalTime(time).ToFields();
  if (!fields) return {};
  return QDateTime(QDate(fields->year, fields->month, fields->day), QTime(fields->hour, fields->minute, fields->second));
}
