#include "views/station/station_dates.h"

#include <charconv>
#include <cstddef>

namespace {

int NumberAt(std::string_view text, std::size_t position) {
  if (position >= text.size()) return 0;
  std::string_view rest = text.substr(position);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  return error == std::errc() ? value : 0;
}

}  // namespace

ExpiryTextParts ParseExpiryText(std::string_view text) {
  constexpr std::size_t kMonthAt = 5;
  constexpr std::size_t kDayAt = 8;
  return {NumberAt(text, 0), NumberAt(text, kMonthAt), NumberAt(text, kDayAt)};
}

QDate ToQDate(const OleDateTime& value) {
  const std::optional<LocalDateTimeFields> fields = value.ToFields();
  return fields ? QDate(fields->year, fields->month, fields->day) : QDate();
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
