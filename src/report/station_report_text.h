#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The bump-test and calibration reports that docking and calibration stations write: an 8-bit
// text with one "key value" item per line, CR LF line ends. Two readers use these pieces: the
// certificate and the summary.
//
// Reports come from stations and USB disks: every reader below stays inside the text it is
// given, whatever its shape.
namespace station_report {

// How a key's value is taken.
enum class KeyStyle {
  kPlain,        // the value starts right behind the key
  kNoSeparator,  // the key is held without its ':' or ',', so the value starts one later
  kQuoted,       // a CSV item quoted as text ("SN,=\""): the closing quote is not part of the value
};

struct ReportItem {
  std::size_t valueStart = 0;  // where the value starts in the text
  std::string_view value;      // up to the next CR LF, or to the end of the text without one
};

// The first occurrence of key at or after from (a plain, case-sensitive search anywhere in the
// text) and its value.
std::optional<ReportItem> FindItem(std::string_view text, std::string_view key, std::size_t from = 0,
                                   KeyStyle style = KeyStyle::kPlain);

// Copies at most n characters of text (fewer when a NUL or the end comes first) into a 5-byte
// buffer and ends it with NUL; n above 4 copies 4.
void CopyField4(std::array<char, 5>& destination, std::string_view text, std::size_t n);

struct ReportDate {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const ReportDate&) const = default;
};
// Year from characters 0..3 of the value, month 5..6, day 8..9 and, with the time, hour 11..12,
// minute 14..15 and second 17..18, each read as atoi reads it (leading blanks skipped, stops at
// the first non-digit). Separators are not checked; a field past the end of the value is 0.
ReportDate ReadReportDate(std::string_view value, bool withTime);

// The line classes, each matched against a whole line (without its CR LF).
bool IsBumpResultLine(std::string_view line);         // "Bump [Rr]esult[:,].*"
bool IsCalibrationResultLine(std::string_view line);  // "Calibration [Rr]esult[:,].*"
bool IsSensorHeaderLine(std::string_view line);       // "Sensor [0-9][#]"

// Lines examined by the line walks hold at most this many characters; the rest is cut.
inline constexpr std::size_t kMaxLineLength = 127;

// Calls visit(line, ended) for every line of the text: a line runs to its CR and is cut to
// kMaxLineLength characters; the walk steps over the CR and the character after it, so a bare
// LF ends no line. ended is false for a last line that no CR ends.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t cr = text.find('\r', position);
    const bool ended = cr != std::string_view::npos;
    const std::size_t end = ended ? cr : text.size();
    visit(text.substr(position, std::min(end - position, kMaxLineLength)), ended);
    if (!ended) break;
    position = cr + 2;
  }
}

// True when a CR-terminated line of the text is a bump result line.
bool HasBumpResultLine(std::string_view text);

// A family-16 station log (CSV form) turned into the text form: the text from the first
// "Overview" on (the whole text without one), every '=' and '"' made a blank and every ',' a
// ':'. A quoted item so reads "name:  value ".
std::string CsvReportToText(std::string_view text);

}  // namespace station_report
