/*
 * Finds and reads the items of a station report's text. FindItem cuts a value out of the text as a
 * view, ReadReportDate takes a date apart by fixed character positions, the line tests match whole
 * lines, and CsvReportToText makes the CSV form readable by the same means. Returned views point
 * into the caller's text, which must outlive them.
 */
#include "report/station_report_text.h"

#include <cstdlib>
#include <regex>

namespace station_report {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool FullMatch(std::string_view text, const std::regex& pattern) {
  return std::regex_match(text.begin(), text.end(), pattern);
}

// atoi of at most n characters of the value from position start.
int FieldNumber(std::string_view value, std::size_t start, std::size_t n) {
  std::array<char, 5> field{};
  CopyField4(field, start < value.size() ? value.substr(start) : std::string_view{}, n);
  return std::atoi(field.data());
}

}  // namespace

// With "SN:123" and key "SN", kNoSeparator starts at 3 and gives "123", while kPlain gives ":123".
// The start is held to the text's size so that substr cannot throw when the key ends the text.
std::optional<ReportItem> FindItem(std::string_view text, std::string_view key, std::size_t from, KeyStyle style) {
  if (from > text.size()) return std::nullopt;
  const std::size_t at = text.find(key, from);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t start = at + key.size();
  if (style == KeyStyle::kNoSeparator) start = std::min(start + 1, text.size());
  // find gives npos, the largest size_t, when no line end follows, so min falls back to the end of
  // the text.
  const std::size_t end = std::min(text.find(kLineEnd, start), text.size());
  std::string_view value = text.substr(start, end - start);
  if (style == KeyStyle::kQuoted && !value.empty()) value.remove_suffix(1);
  return ReportItem{start, value};
}

void CopyField4(std::array<char, 5>& destination, std::string_view text, std::size_t n) {
  // The last byte is kept for the NUL, which atoi in FieldNumber depends on.
  n = std::min({n, text.size(), destination.size() - 1});
  std::size_t i = 0;
  for (; i < n && text[i] != '\0'; ++i) destination[i] = text[i];
  destination[i] = '\0';
}

// "2024-03-07 14:05:09" gives 2024, 3, 7, 14, 5, 9. Ranges are not checked here, so callers must
// test the result.
ReportDate ReadReportDate(std::string_view value, bool withTime) {
  ReportDate date;
  date.year = FieldNumber(value, 0, 4);
  date.month = FieldNumber(value, 5, 2);
  date.day = FieldNumber(value, 8, 2);
  if (withTime) {
    date.hour = FieldNumber(value, 11, 2);
    date.minute = FieldNumber(value, 14, 2);
    date.second = FieldNumber(value, 17, 2);
  }
  return date;
}

bool IsBumpResultLine(std::string_view line) {
  static const std::regex pattern("Bump [Rr]esult[:,].*");
  return FullMatch(line, pattern);
}

bool IsCalibrationResultLine(std::string_view line) {
  static const std::regex pattern("Calibration [Rr]esult[:,].*");
  return FullMatch(line, pattern);
}

// Takes exactly one digit and nothing after the '#': "Sensor 1#" matches, "Sensor 10#" does not.
bool IsSensorHeaderLine(std::string_view line) {
  static const std::regex pattern("Sensor [0-9][#]");
  return FullMatch(line, pattern);
}

bool HasBumpResultLine(std::string_view text) {
  bool found = false;
  ForEachLine(text, [&](std::string_view line, bool ended) {
    // A last line without a CR does not count, even if it would match.
    if (ended && !found) found = IsBumpResultLine(line);
  });
  return found;
}

std::string CsvReportToText(std::string_view text) {
  const std::size_t overview = text.find("Overview");
  std::string result(overview == std::string_view::npos ? text : text.substr(overview));
  // Characters are swapped one for one, so the length stays the same: SN,="A1" becomes "SN:  A1 ".
  for (char& c : result) {
    if (c == '=' || c == '"') {
      c = ' ';
    } else if (c == ',') {
      c = ':';
    }
  }
  return result;
}

}  // namespace station_report
