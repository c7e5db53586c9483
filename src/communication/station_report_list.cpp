/*
 * Reads the time of a station report out of its file name, decides from that time and the recorded
 * result whether the report passes a list filter, and builds the labels and the sorted list that
 * show the reports. Both filters and the session label get their time from StationNameTime, which
 * steps over underscores and then reads digits at fixed places. Parts missing from a name fall
 * back to a default instead of failing. The strip functions share one helper that cuts raw
 * measurement lines out of a report text.
 */
#include "communication/station_report_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>

#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"

namespace {

// Each part falls back on its own: "X_2023", read after its underscore, gives 2023-01-01 01:01:01.
constexpr ReportTime kDefaultTime{2019, 1, 1, 1, 1, 1};

// The digits at `at` (at most n characters); the default when no digit stands there.
int Field(std::string_view text, std::size_t at, std::size_t n, int fallback) {
  // The length test must come first: it guards text[at] and keeps substr from throwing on a start
  // past the end.
  if (at >= text.size() || std::isdigit(static_cast<unsigned char>(text[at])) == 0) return fallback;
  int value = 0;
  for (const char c : text.substr(at, n)) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Date at `at`, time after the next "_" from there.
ReportTime TimeAt(std::string_view name, std::size_t at) {
  ReportTime t = kDefaultTime;
  if (at == std::string_view::npos) return t;
  t.year = Field(name, at, 4, t.year);
  t.month = Field(name, at + 4, 2, t.month);
  t.day = Field(name, at + 6, 2, t.day);
  // In "20240305_142530" the date is read at fixed offsets and the time, 14:25:30, after the
  // underscore. Without one the date is kept and the time stays at its default.
  const std::size_t underscore = name.find('_', at);
  if (underscore == std::string_view::npos) return t;
  t.hour = Field(name, underscore + 1, 2, t.hour);
  t.minute = Field(name, underscore + 3, 2, t.minute);
  t.second = Field(name, underscore + 5, 2, t.second);
  return t;
}

// Right after the next "_" from `from`; npos when there is none.
std::size_t AfterUnderscore(std::string_view name, std::size_t from) {
  // Passing npos through lets calls be chained without a test between them.
  if (from == std::string_view::npos) return from;
  const std::size_t at = name.find('_', from);
  return at == std::string_view::npos ? at : at + 1;
}

// Relies on the four result filters having consecutive ids, from kPassedCalibrations to
// kFailedBumps.
bool HasResultFilter(int filterId) { return filterId >= kPassedCalibrations && filterId <= kFailedBumps; }

bool IsRecordFamily(int family) { return family == 5 || family == 12 || family == 15; }

// Each step takes the text from the first occurrence of the key up to and including the next
// line feed (to the end when none follows) and removes every occurrence of exactly that piece.
std::string StripKeys(std::string text, std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    // The search restarts from the beginning because a removal can join text into a new match; it
    // ends since each pass shortens the text. What stands before the key on its line stays: "A Air
    // count: 5\nB" becomes "A B".
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
      const std::size_t end = text.find('\n', at);
      const std::string piece = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
      std::string kept;
      kept.reserve(text.size());
      for (std::size_t from = 0;;) {
        const std::size_t hit = text.find(piece, from);
        kept.append(text, from, hit == std::string::npos ? std::string::npos : hit - from);
        if (hit == std::string::npos) break;
        from = hit + piece.size();
      }
      text = std::move(kept);
    }
  }
  return text;
}

bool LabelLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

// The flag must match the form of the name: "SN_20240305_142530" needs false,
// "SN_Dock1_20240305_142530" true. With the wrong one, other digits are read as the date.
ReportTime StationNameTime(std::string_view name, bool skipLabelName) {
  std::size_t at = AfterUnderscore(name, 0);
  if (skipLabelName) at = AfterUnderscore(name, at);
  return TimeAt(name, at);
}

bool StationLogPassesFilter(std::string_view name, int days, int filterId, LocalTime now) {
  // Log files are a family-16 form, so the label name is always passed over for ids up to 4.
  const bool timePasses = PassesLastDays(StationNameTime(name, filterId <= kFailedBumps), days, now);
  // The marks are matched with their case, anywhere in the name.
  const bool cp = name.find("CP") != std::string_view::npos;
  const bool bp = name.find("BP") != std::string_view::npos;
  switch (filterId) {
    case kPassedCalibrations: return timePasses && cp;
    case kFailedCalibrations: return timePasses && !cp;
    case kPassedBumps: return timePasses && bp;
    case kFailedBumps: return timePasses && !bp;
    default: return timePasses;
  }
}

bool StationRecordPassesFilter(std::string_view name, std::string_view text, int family, int days, int filterId,
                               LocalTime now) {
  // A result filter on a family other than 5, 7, 12 and 15 leaves both flags false. Bump filters
  // then reject the record, and of the calibration filters only kFailedCalibrations can pass it.
  bool skip = false;
  bool bump = false;
  if (!HasResultFilter(filterId)) {
    skip = filterId == kNoFilter && IsRecordFamily(family);
  } else if (family == 5) {
    skip = true;
    bump = IsBumpReport(text);
  } else if (family == 7) {
    bump = IsBumpReport(text);
  } else if (family == 12 || family == 15) {
    skip = true;
    bump = BumpResultBeforeSensors(text);
  }
  const bool timePasses = PassesLastDays(StationNameTime(name, skip), days, now);
  const bool upperKeys = family == 5 || family == 7;
  const bool lowerKeys = family == 12 || family == 15;
  if (filterId == kPassedBumps || filterId == kFailedBumps) {
    if (!bump) return false;
    // The families spell the key differently, "Result" or "result". A bump report without a passed
    // result counts as failed, and the comparison below keeps it when failed ones are wanted.
    const bool passed = (upperKeys && ResultPassed(text, "Bump Result:")) || (lowerKeys && ResultPassed(text, "Bump result:"));
    return timePasses && (filterId == kPassedBumps) == passed;
  }
  if (filterId == kPassedCalibrations || filterId == kFailedCalibrations) {
    if (bump) return false;
    const bool passed = (upperKeys && ResultPassed(text, "Calibration Result:")) ||
                        (lowerKeys && ResultPassed(text, "Calibration result:"));
    return timePasses && (filterId == kPassedCalibrations) == passed;
  }
  return timePasses;
}

// "SN_Dock1_20240305_142530" gives "Dock1 03/05/2024 14:25:30", or "Dock1 2024/03/05 14:25:30" in
// a Chinese locale. The limit applies to name and time together.
std::string FormatSessionTime(std::string_view name, std::string_view localeName) {
  const std::size_t first = AfterUnderscore(name, 0);
  std::string_view part;
  if (first != std::string_view::npos) {
    const std::size_t second = name.find('_', first);
    part = name.substr(first, second == std::string_view::npos ? std::string_view::npos : second - first);
  }
  const ReportTime t = StationNameTime(name, true);
  const std::string_view locale = localeName.empty() ? DateLocaleFromEnvironment() : localeName;
  char when[96];
  if (IsChineseDateLocale(locale)) {
    std::snprintf(when, sizeof when, " %4d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  } else {
    std::snprintf(when, sizeof when, " %02d/%02d/%4d %02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute, t.second);
  }
  return LegacyCodePage::Configured().CutLegacy(std::string(part) + when, kSessionLabelLimit);
}

// The flag adds the sensor readings to what is removed, not to what is kept.
std::string StripRawCountLines(std::string text, bool withSensorReadings) {
  if (withSensorReadings) return StripKeys(std::move(text), {"Air count", "Air reading", "Span count", "Sensor reading:"});
  return StripKeys(std::move(text), {"Air count", "Air reading", "Span count"});
}

// Unlike StripRawCountLines, this leaves "Air reading" lines in place.
std::string StripBumpCountLines(std::string text) {
  return StripKeys(std::move(text), {"Air count", "Span count", "Sensor reading:"});
}

// Appends to label, so the caller passes it empty to get the report's label alone; a failed read
// leaves it unchanged.
bool ReadWholeFile(const std::filesystem::path& path, std::string& label, std::string_view localeName) {
  std::string text;
  if (!ReadReportFile(path, text)) return false;
  label += ReportLabel(text, localeName);
  return true;
}

std::vector<ReportListEntry> ListStationReportFiles(const std::filesystem::path& folder, std::string_view localeName,
                                                    std::size_t* unreadable) {
  std::vector<ReportListEntry> list;
  for (const std::string& name : ReportFolderEntries(folder, false, ".txt")) {
    ReportListEntry entry{folder / name, {}};
    if (ReadWholeFile(entry.path, entry.label, localeName)) {
      list.push_back(std::move(entry));
    } else if (unreadable != nullptr) {
      // The count is added to and not reset here, so the caller must set it first.
      ++*unreadable;
    }
  }
  // The swapped arguments give descending labels, ignoring case; equal labels keep the order in
  // which the folder was listed.
  std::stable_sort(list.begin(), list.end(),
                   [](const ReportListEntry& a, const ReportListEntry& b) { return LabelLess(b.label, a.label); });
  return list;
}
