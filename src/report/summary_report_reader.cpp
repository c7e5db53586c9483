/*
 * Turns report texts into summary rows, with one builder for each of three layouts. Each builder
 * looks up keys from the keyword table, slices the values out as views into the caller's text, and
 * copies them into a SummaryRow with SetRowText. The two text builders share the steps for date,
 * serials, location and firmware and let ReadOutcome settle the operation before they look at
 * buzzer and LED, while the CSV builder takes operation and result from the report's first line.
 * The free functions after the builders parse, check, compare and shift the dates and labels by
 * which reports are ordered.
 */
#include "report/summary_report_reader.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "communication/station_report_list.h"
#include "protocol/check_valid.h"
#include "report/station_report_text.h"
#include "report/summary_keywords.h"

namespace {

using station_report::FindItem;
using station_report::KeyStyle;

constexpr ReportTime kDefaultTime{2019, 1, 1, 1, 1, 1};
constexpr std::size_t kLocationLimit = 29;
constexpr std::size_t kCsvFirstLineLimit = 159;
constexpr std::size_t kCsvSensorSlots = 4;
constexpr std::string_view kBumpTest = "Bump Test";
constexpr std::string_view kCalibration = "Calibration";
constexpr std::string_view kNotTested = "Not Tested";
constexpr std::string_view kNone = "---";
constexpr std::string_view kNotApplicable = "N/A";
constexpr std::string_view kLineEnd = "\r\n";

// atoi of at most n characters at `at`; 0 past the end.
int Part(std::string_view text, std::size_t at, std::size_t n) {
  // Five characters leave room for four digits and the NUL that atoi needs. The test of `at` has
  // to come before substr, which throws std::out_of_range for a start past the end; callers count
  // on this and may even pass npos to get 0.
  std::array<char, 5> field{};
  station_report::CopyField4(field, at < text.size() ? text.substr(at) : std::string_view{}, n);
  return std::atoi(field.data());
}

// A missing key and an empty value both come back as an empty view. Where the difference matters,
// as in TestResult, FindItem is called directly.
std::string_view Value(std::string_view text, SummaryKeyword key, std::size_t from = 0, KeyStyle style = KeyStyle::kPlain) {
  const auto item = FindItem(text, Keyword(key), from, style);
  return item ? item->value : std::string_view{};
}

// The value of the key and of its next occurrence (searched from the start of the first value).
std::pair<std::string_view, std::string_view> FirstAndNext(std::string_view text, SummaryKeyword key,
                                                           KeyStyle style = KeyStyle::kPlain) {
  // The second search starts at the first value, behind the first key, so it cannot find the same
  // key again. Without the key the pair is two empty views, and with a single occurrence only the
  // second is empty.
  const auto first = FindItem(text, Keyword(key), 0, style);
  if (!first) return {};
  const auto next = FindItem(text, Keyword(key), first->valueStart, style);
  return {first->value, next ? next->value : std::string_view{}};
}

std::string_view UpToBlank(std::string_view value) { return value.substr(0, value.find(' ')); }

// Up to the first blank or CR LF.
std::string_view UpToBlankOrLineEnd(std::string_view text) {
  // The line is cut first, so a blank on a later line plays no part. When neither end is found the
  // whole rest is taken, because substr accepts npos as a length.
  return UpToBlank(text.substr(0, text.find(kLineEnd)));
}

std::string_view Trim(std::string_view value) {
  // The cast is needed because isspace is undefined for negative values, which a plain char above
  // 127 can have.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!value.empty() && blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && blank(value.back())) value.remove_suffix(1);
  return value;
}

std::string Passed(std::string_view value) { return std::string(value) + "ed"; }

std::string Joined(const std::vector<std::string>& parts) {
  std::string joined;
  for (std::size_t n = 0; n < parts.size(); ++n) {
    if (n > 0) joined += '/';
    joined += parts[n];
  }
  return joined;
}

// A test result item: the value + "ed", or `absent` without the key.
std::string TestResult(std::string_view text, SummaryKeyword key, std::string_view absent,
                       KeyStyle style = KeyStyle::kPlain) {
  // The presence of the key decides, not its value: "Pass" gives "Passed", and `absent` stands
  // only for a key that was not found.
  const auto item = FindItem(text, Keyword(key), 0, style);
  return item ? Passed(item->value) : std::string(absent);
}

// "serial YYYY/MM/DD hh:mm:ss": the date after the first blank, the time after the next.
ReportTime LabelTime(std::string_view label) {
  // In "A1 2024/03/05 14:07:09" the first blank is at 2, so the year is read at 3, the month at 8
  // and the day at 11; the next blank at 13 puts the hour at 14, the minute at 17 and the second
  // at 20. The serial must not hold a blank itself. Without a second blank the date is kept and
  // the time stays 01:01:01.
  ReportTime t = kDefaultTime;
  const std::size_t blank = label.find(' ');
  if (blank == std::string_view::npos) return t;
  const std::size_t at = blank + 1;
  t.year = Part(label, at, 4);
  t.month = Part(label, at + 5, 2);
  t.day = Part(label, at + 8, 2);
  const std::size_t next = label.find(' ', at);
  if (next == std::string_view::npos) return t;
  t.hour = Part(label, next + 1, 2);
  t.minute = Part(label, next + 4, 2);
  t.second = Part(label, next + 7, 2);
  return t;
}

// Returns the position just behind the n-th separator, or npos when there are fewer. If the text
// ends with that separator the result equals its size, which Part reads as 0.
std::size_t AfterNth(std::string_view text, char separator, int n) {
  std::size_t at = 0;
  for (int k = 0; k < n; ++k) {
    const std::size_t found = text.find(separator, at);
    if (found == std::string_view::npos) return std::string_view::npos;
    at = found + 1;
  }
  return at;
}

// One sensor section's name (after "Sensor type:", up to a blank or CR LF) and result: the value
// + "ed", "---" for "N/A" or without the result key of the operation.
void AppendSensorResult(std::string_view section, std::string& names, std::string& results, bool calibration) {
  // A section without a type adds nothing to names, but the caller has already written the '/', so
  // the remaining names keep their places.
  if (const std::size_t at = section.find(Keyword(kSensorTypeKey)); at != std::string_view::npos) {
    names += UpToBlankOrLineEnd(section.substr(at + Keyword(kSensorTypeKey).size()));
  }
  const std::string_view key = Keyword(calibration ? kSensorCalibrationResultKey : kSensorBumpResultKey);
  const std::size_t at = section.find(key);
  const std::string_view value =
      at == std::string_view::npos ? std::string_view{} : UpToBlankOrLineEnd(section.substr(at + key.size()));
  // Something is added to results for each section, so its parts stay in step with the sections:
  // "Pass" becomes "Passed", while "N/A" or a missing key becomes "---".
  results += at == std::string_view::npos || value == kNotApplicable ? std::string(kNone) : Passed(value);
}

// Days since 1970-01-01, negative before it; 1970-01-02 gives 1. No time zone enters, since
// local_days is plain calendar arithmetic. The date must have passed IsValidReportTime. The 64-bit
// result lets the caller multiply by 86400 without overflow.
std::int64_t DaysOf(const ReportTime& t) {
  using namespace std::chrono;
  return local_days{year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)}}
      .time_since_epoch()
      .count();
}

}  // namespace

// Only the resulting date order is kept, so a later change of the environment's locale does not
// affect an existing reader.
SummaryReportReader::SummaryReportReader(int resultFilter, std::string localeName)
    : resultFilter_(resultFilter),
      yearFirst_(IsChineseDateLocale(localeName.empty() ? DateLocaleFromEnvironment() : std::string_view(localeName))) {}

void SummaryReportReader::SetDateTime(SummaryRow& row, const ReportTime& t) const {
  // 64 characters hold three ints of any size with their separators, so even numbers that form no
  // real date are printed whole.
  char text[64];
  if (yearFirst_) {
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", t.year, t.month, t.day);
  } else {
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", t.month, t.day, t.year);
  }
  SetRowText(row.Date, text);
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  SetRowText(row.Time, text);
}

// Filter 0 (and codes above 4) takes a report holding both results for a calibration.
SummaryReportReader::Outcome SummaryReportReader::ReadOutcome(std::string_view text, std::string_view bumpKey,
                                                             std::string_view calibrationKey) const {
  Outcome outcome;
  // The calibration step runs last and overwrites a bump result, so the order of the two decides
  // which one wins. With filter 3 a report holding both gives "Bump Test", with 1 or 0
  // "Calibration". If no key is found, operation and result stay empty and calibration stays
  // false, so the callers go on to read buzzer and LED.
  const bool bumpStep = resultFilter_ != 1 && resultFilter_ != 2;
  const bool calibrationStep = resultFilter_ != 3 && resultFilter_ != 4;
  if (bumpStep) {
    if (const auto item = FindItem(text, bumpKey)) outcome = {false, std::string(kBumpTest), Passed(item->value)};
  }
  if (calibrationStep) {
    if (const auto item = FindItem(text, calibrationKey)) outcome = {true, std::string(kCalibration), Passed(item->value)};
  }
  return outcome;
}

void SummaryReportReader::SetCommonItems(SummaryRow& row, std::string_view text, bool trimSerials) const {
  // Dock and detector use the same keys and are told apart by order alone: the first "SN:" is the
  // dock's, the next one the detector's. The firmware lines below follow the same rule.
  const auto [dock, detector] = FirstAndNext(text, kSerialKey);
  SetRowText(row.DockSN, trimSerials ? Trim(dock) : dock);
  SetRowText(row.DetectorSN, trimSerials ? Trim(detector) : detector);
  SetRowText(row.Location, Value(text, kLocationKey, 0, KeyStyle::kNoSeparator).substr(0, kLocationLimit));
  const auto [dockFw, detectorFw] = FirstAndNext(text, kFirmwareKey, KeyStyle::kNoSeparator);
  SetRowText(row.DockFW, dockFw);
  SetRowText(row.DetectorFW, detectorFw);
}

SummaryRow SummaryReportReader::BuildRowFromTextReport(std::string_view name, std::string_view text,
                                                       NameLayout layout) const {
  SummaryRow row;
  SetDateTime(row, SummaryNameTime(name, layout));
  SetCommonItems(row, text, false);
  SetRowText(row.GasLot, Value(text, kGasLotKey));
  SetRowText(row.SensorNames, UpToBlank(Value(text, kSensorTypeKey)));
  const Outcome outcome = ReadOutcome(text, Keyword(kBumpResultKey), Keyword(kCalibrationResultKey));
  SetRowText(row.Operation, outcome.operation);
  SetRowText(row.Result, outcome.result);
  // This form describes a single sensor, so its result is the report's result.
  SetRowText(row.SensorResults, outcome.result);
  // Buzzer and LED belong to bump tests; a calibration shows "---" for both and returns before
  // they are searched.
  if (outcome.calibration) {
    SetRowText(row.Buzzer, kNone);
    SetRowText(row.Led, kNone);
    return row;
  }
  // The "Buzzer:" key is preferred and "Beeper:" is the fallback. With neither present, TestResult
  // searches for the beeper in vain and gives "Not Tested".
  const bool buzzer = FindItem(text, Keyword(kBuzzerKey)).has_value();
  SetRowText(row.Buzzer, TestResult(text, buzzer ? kBuzzerKey : kBeeperKey, kNotTested));
  SetRowText(row.Led, TestResult(text, kLedKey, kNotTested, KeyStyle::kNoSeparator));
  return row;
}

SummaryRow SummaryReportReader::BuildRowFromSensorReport(std::string_view name, std::string_view text,
                                                         int family) const {
  SummaryRow row;
  SetDateTime(row, SummaryNameTime(name, NameLayout::kStationRecord));
  SetCommonItems(row, text, true);
  std::vector<std::string> lots;
  // Collects the lot of each occurrence, repeated ones included. Going on from valueStart moves
  // past the key just found, which is what ends the loop. Lots "L1" and "L2" are shown as "L1/L2".
  for (auto item = FindItem(text, Keyword(kGasLotKey)); item; item = FindItem(text, Keyword(kGasLotKey), item->valueStart)) {
    lots.emplace_back(Trim(item->value));
  }
  SetRowText(row.GasLot, Joined(lots));
  const Outcome outcome = ReadOutcome(text, Keyword(kSensorBumpResultKey), Keyword(kSensorCalibrationResultKey));
  SetRowText(row.Operation, outcome.operation);
  SetRowText(row.Result, outcome.result);

  // A header line starts a section; its CR LF-ended lines up to the next header belong to it.
  std::vector<std::string> sections;
  // Lines before the first header belong to no sensor and are dropped. The flag is set only after
  // a section has been added, so sections.back() always has an element to refer to.
  bool inSection = false;
  station_report::ForEachLine(text, [&](std::string_view line, bool ended) {
    if (station_report::IsSensorHeaderLine(line)) {
      sections.emplace_back();
      inSection = true;
    } else if (inSection) {
      sections.back().append(line);
      // The line end is put back because AppendSensorResult looks for it to find where a value
      // stops; without it the value would run on into the next line.
      if (ended) sections.back().append(kLineEnd);
    }
  });
  std::string names;
  std::string results;
  for (std::size_t n = 0; n < sections.size(); ++n) {
    // The separator goes into both strings at once, so the n-th name and the n-th result describe
    // the same sensor. "Sensor type:CO" with a passed bump test, then "Sensor type:H2S" with
    // "N/A", give "CO/H2S" and "Passed/---".
    if (n > 0) {
      names += '/';
      results += '/';
    }
    AppendSensorResult(sections[n], names, results, outcome.calibration);
  }
  SetRowText(row.SensorNames, names);
  SetRowText(row.SensorResults, results);

  if (outcome.calibration) {
    SetRowText(row.Buzzer, kNone);
    SetRowText(row.Led, kNone);
    return row;
  }
  SetRowText(row.Buzzer, TestResult(text, family == 12 ? kBeeperKey : kBuzzerKey, kNotTested));
  const auto led = FindItem(text, Keyword(kLedKey), 0, KeyStyle::kNoSeparator);
  SetRowText(row.Led, led ? Passed(UpToBlank(led->value)) : std::string(kNotTested));
  return row;
}

SummaryRow SummaryReportReader::BuildRowFromCsvReport(std::string_view text) const {
  SummaryRow row;
  const std::string_view first = CsvFirstLine(text);
  // The last two characters of the first line give operation and result: "BP" is a passed bump
  // test, "CF" a failed calibration. Anything but 'B' counts as a calibration and anything but 'P'
  // as failed, so an empty first line gives a failed calibration. The result filter has no say in
  // this form.
  const bool bump = first.size() >= 2 && first[first.size() - 2] == 'B';
  const bool calibration = !bump;
  SetRowText(row.Operation, bump ? kBumpTest : kCalibration);
  SetRowText(row.Result, !first.empty() && first.back() == 'P' ? "Passed" : "Failed");
  SetDateTime(row, CsvFirstLineTime(first));

  const auto [dock, detector] = FirstAndNext(text, kCsvSerialKey, KeyStyle::kQuoted);
  SetRowText(row.DockSN, dock);
  SetRowText(row.DetectorSN, detector);
  SetRowText(row.Location, Value(text, kLocationKey, 0, KeyStyle::kNoSeparator).substr(0, kLocationLimit));
  const auto [dockFw, detectorFw] = FirstAndNext(text, kFirmwareKey, KeyStyle::kNoSeparator);
  SetRowText(row.DockFW, dockFw);
  SetRowText(row.DetectorFW, detectorFw);
  std::vector<std::string> lots;
  // At most two lots are taken here, while the multi-sensor text form takes as many as it finds.
  const auto firstLot = FindItem(text, Keyword(kCsvGasLotKey), 0, KeyStyle::kQuoted);
  if (firstLot) {
    lots.emplace_back(firstLot->value);
    if (const auto second = FindItem(text, Keyword(kCsvGasLotKey), firstLot->valueStart, KeyStyle::kQuoted)) {
      lots.emplace_back(second->value);
    }
  }
  SetRowText(row.GasLot, Joined(lots));

  if (calibration) {
    SetRowText(row.Buzzer, kNone);
    SetRowText(row.Led, kNone);
  } else {
    SetRowText(row.Buzzer, TestResult(text, kCsvBuzzerKey, kNone));
    const std::size_t led = text.find(Keyword(kLedKey));
    if (led == std::string_view::npos) {
      SetRowText(row.Led, kNone);
    } else {
      // The value starts one character after "Led", behind the separator. The min matters when the
      // text ends right at the key: with "Led" at 10 in a text of 13, the start would be 14 and
      // substr would throw.
      std::string_view value = text.substr(std::min(led + Keyword(kLedKey).size() + 1, text.size()));
      if (value.find(kLineEnd) != std::string_view::npos) value = value.substr(0, 4);
      SetRowText(row.Led, Passed(value));
    }
  }

  // Sections "Sensor n#" CR LF, each up to the next one's header (or the end of the text).
  std::vector<std::string> names(kCsvSensorSlots);
  std::vector<std::string> results(kCsvSensorSlots);
  const auto header = [](std::size_t n) { return "Sensor " + std::to_string(n) + "#\r\n"; };
  for (std::size_t n = 1; n <= kCsvSensorSlots; ++n) {
    const std::size_t start = text.find(header(n));
    if (start == std::string_view::npos) continue;
    // Only the header numbered n + 1 ends section n. If it is absent or stands before this one,
    // the section runs to the end of the text; for the fourth slot the search is for "Sensor 5#".
    const std::size_t next = text.find(header(n + 1));
    const std::string_view section =
        text.substr(start, next == std::string_view::npos || next < start ? std::string_view::npos : next - start);
    if (const std::size_t at = section.find(Keyword(kCsvSensorTypeKey)); at != std::string_view::npos) {
      names[n - 1] = UpToBlankOrLineEnd(section.substr(at + Keyword(kCsvSensorTypeKey).size()));
    }
    if (const auto result = FindItem(section, Keyword(calibration ? kCsvCalibrationResultKey : kCsvBumpResultKey))) {
      results[n - 1] = Passed(result->value);
    }
    SetRowText(row.SensorName[n - 1], names[n - 1]);
    SetRowText(row.SensorResult[n - 1], results[n - 1]);
  }
  for (std::size_t n = 0; n < kCsvSensorSlots; ++n) {
    // Reads the slots back from the row, so the joined strings show the text as the row holds it.
    // Empty slots become "---" in the joined strings only, which therefore have four parts
    // whatever the report holds, as in "CO/---/---/---".
    names[n] = RowText(row.SensorName[n]).empty() ? std::string(kNone) : std::string(RowText(row.SensorName[n]));
    results[n] = RowText(row.SensorResult[n]).empty() ? std::string(kNone) : std::string(RowText(row.SensorResult[n]));
  }
  SetRowText(row.SensorNames, Joined(names));
  SetRowText(row.SensorResults, Joined(results));
  return row;
}

ReportTime SummaryNameTime(std::string_view name, SummaryReportReader::NameLayout layout) {
  if (layout == SummaryReportReader::NameLayout::kStationRecord) return StationNameTime(name, true);
  return LabelTime(name);
}

std::string_view CsvFirstLine(std::string_view text) {
  if (text.size() <= 2) return {};
  const std::string_view rest = text.substr(2);
  // Taking the min also covers a text without CR, where find returns npos and the line is cut to
  // 159 characters.
  return rest.substr(0, std::min(rest.find('\r'), kCsvFirstLineLimit));
}

ReportTime CsvFirstLineTime(std::string_view firstLine) {
  ReportTime t = kDefaultTime;
  // In "X_Y_20240305_140709" the text after the second '_' starts at 4: year at 4, month at 8, day
  // at 10, hour at 13, minute at 15, second at 17. The default time is used only when there are
  // fewer than two '_'; digits missing after that are read as 0.
  const std::size_t at = AfterNth(firstLine, '_', 2);
  if (at == std::string_view::npos) return t;
  return {Part(firstLine, at, 4),     Part(firstLine, at + 4, 2),  Part(firstLine, at + 6, 2),
          Part(firstLine, at + 9, 2), Part(firstLine, at + 11, 2), Part(firstLine, at + 13, 2)};
}

bool IsBumpPassed(std::string_view text, bool csvForm) {
  return ResultPassed(text, Keyword(csvForm ? kCsvBumpResultKey : kBumpResultKey));
}

bool IsCalibrationPassed(std::string_view text, bool csvForm) {
  return ResultPassed(text, Keyword(csvForm ? kCsvCalibrationResultKey : kCalibrationResultKey));
}

// The key differs from the single-sensor one only in the case of one letter, "Bump result:"
// against "Bump Result:", so the caller has to pick the test that fits the report's form.
bool IsSensorBumpPassed(std::string_view text) { return ResultPassed(text, Keyword(kSensorBumpResultKey)); }

bool IsSensorCalibrationPassed(std::string_view text) {
  return ResultPassed(text, Keyword(kSensorCalibrationResultKey));
}

bool CompareTxtReportLabels(std::string_view a, std::string_view b) {
  // The arguments are swapped, b before a, which gives the descending order. Labels that differ
  // only in case compare false both ways, as std::sort requires of equal elements.
  return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

ReportTime SessionNameTime(const ReportFileEntry& entry) {
  const std::string_view ym = entry.fields[1];
  const std::string_view dt = entry.fields[2];
  // A field shorter than two characters gives npos, which Part turns into 0. With "202403" and
  // "05140709" the result is 2024-03-05 14:07:09.
  const auto last2 = [](std::string_view text) { return text.size() >= 2 ? text.size() - 2 : std::string_view::npos; };
  return {Part(ym, 0, 4), Part(ym, last2(ym), 2), Part(dt, 0, 2), Part(dt, 2, 2), Part(dt, 4, 2), Part(dt, last2(dt), 2)};
}

bool IsValidReportTime(const ReportTime& t) {
  using namespace std::chrono;
  // The range tests come first because the casts below would turn a negative month or day into a
  // large unsigned number. The calendar check then settles month lengths and leap years:
  // 2024-02-29 passes, 2023-02-29 does not.
  if (t.year < 100 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1) return false;
  if (!year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)}}.ok()) {
    return false;
  }
  return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60;
}

bool CompareSessionName(const ReportFileEntry& a, const ReportFileEntry& b) {
  const ReportTime ta = SessionNameTime(a);
  const ReportTime tb = SessionNameTime(b);
  // An entry without a valid time compares false both ways with every other entry. Such a tie is
  // not transitive, so this alone is no sort order for a list holding such entries;
  // ScanDiskReports therefore ranks them itself.
  return IsValidReportTime(ta) && IsValidReportTime(tb) && ReportNewer(ta, tb);
}

ReportTime SecondsToTimeSpan(const ReportTime& t, int seconds) {
  using namespace std::chrono;
  if (!IsValidReportTime(t)) return t;
  const std::int64_t total = DaysOf(t) * 86400 + std::int64_t{t.hour} * 3600 + t.minute * 60 + t.second + seconds;
  // Rounds down to whole days for negative totals too, where plain division would round toward
  // zero. One second before 1970-01-01 00:00:00 is total -1: wholeDays is -1 and rest 86399,
  // giving 1969-12-31 23:59:59. This keeps rest within 0 to 86399 for the split into hours,
  // minutes and seconds.
  const std::int64_t wholeDays = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  const std::int64_t rest = total - wholeDays * 86400;
  const year_month_day date{local_days{std::chrono::days{static_cast<int>(wholeDays)}}};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(rest / 3600),
          static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60)};
}
