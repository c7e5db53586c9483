/*
 * Finds the reports on an instrument disk, orders them by time and filters them by date and
 * result. ReadReportDiskKind gives the kind, which callers pass on because it decides the folder
 * depth and which fields of an entry are filled. WalkReports is the one traversal behind
 * HasValidReportFile, FindReportFiles and ListReportFiles. Entries hold name parts only, from
 * which EntryTime and ReportFilePath derive time and path, while the text filter judges by lines
 * inside the report. Times are compared as seconds of local time, with no time zone conversion.
 */
#include "communication/udisk_report_files.h"

#include <glog/logging.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <regex>
#include <system_error>

#include "communication/udisk_dat_file.h"
#include "platform/regular_file.h"
#include "protocol/check_valid.h"
#include "report/station_report_text.h"
#include "utils/kivrel/kvcommon.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kTimeKey = "Time:";
constexpr std::string_view kDetectorInfo = "Detector info";
constexpr std::string_view kSerialKey = "SN:";
constexpr std::string_view kBumpResultKey = "Bump Result:";
constexpr std::string_view kCalibrationResultKey = "Calibration Result:";
// Length of "2024-03-15 14:25:30", the form whose fixed positions ReportTextTime reads.
constexpr std::size_t kTimeLength = 19;
// Lines longer than this are not the keyword lines the tests look for.
constexpr std::size_t kLineLimit = 127;
// The last part StationEntry cuts out starts at 28 and is 6 long, so 34 characters keep every
// substr inside the name.
constexpr std::size_t kTxtNameMinLength = 34;

bool FullMatch(std::string_view text, const std::regex& pattern) {
  return std::regex_match(text.begin(), text.end(), pattern);
}

// The text from `from` up to the next CR LF (or the end of the text).
std::string_view UpToLineEnd(std::string_view text, std::size_t from) {
  if (from > text.size()) return {};
  const std::string_view rest = text.substr(from);
  return rest.substr(0, rest.find(kLineEnd));
}

// Nullopt means the key is absent; a key with nothing behind it gives an empty text. The value
// starts right behind the key, blanks included, and the key may stand anywhere in a line.
std::optional<std::string_view> AfterKey(std::string_view text, std::string_view key, std::size_t from = 0) {
  const std::size_t at = text.find(key, from);
  if (at == std::string_view::npos) return std::nullopt;
  return UpToLineEnd(text, at + key.size());
}

// Stops at the first character that is no digit, so "08x" gives 8 and an empty text 0. Callers
// pass at most four characters, which keeps the int from overflowing.
int Number(std::string_view digits) {
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool HasExtension(const fs::path& file, std::string_view extension) {
  const std::string name = file.extension().string();
  // The sizes are compared first because std::equal takes its second range to be as long as the
  // first. The casts are needed as tolower is undefined for negative char values.
  return name.size() == extension.size() &&
         std::equal(name.begin(), name.end(), extension.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

// Names of the folder's entries of one kind, in ordinal order; none when it cannot be read.
std::vector<std::string> ReportFolderEntries(const fs::path& folder, bool directories, std::string_view extension) {
  std::vector<std::string> names;
  std::error_code error;
  // An error on opening or advancing ends the loop instead of throwing, and names gathered until
  // then are kept.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // Kept apart from the loop's error so that one entry whose kind cannot be told does not end
    // the listing; it counts as no directory.
    std::error_code kindError;
    const bool isDirectory = it->is_directory(kindError);
    if (directories ? !isDirectory : (isDirectory || !HasExtension(it->path(), extension))) continue;
    names.push_back(it->path().filename().string());
  }
  // A directory iterator promises no order; sorting makes repeated walks meet the reports in the
  // same sequence.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// A station report's name: serial at 6..17, YYYYMM at 19..24, DDhhmmss at 25..26 and 28..33.
std::optional<ReportFileEntry> StationEntry(const std::string& folder, const std::string& name) {
  if (name.size() < kTxtNameMinLength) return std::nullopt;
  ReportFileEntry entry;
  // Skips the separators at 18 and 27: "20240315_142530" from position 19 gives "202403" and
  // "15142530", the day going in front of the time.
  entry.fields = {name.substr(6, 12), name.substr(19, 6), name.substr(25, 2) + name.substr(28, 6), folder, name};
  if (!GetCommonUtils().IsValidReportFileParts(entry.fields[0], entry.fields[1], entry.fields[2])) return std::nullopt;
  return entry;
}

// Walks the disk as both passes do; `found` returns false to end the walk.
template <class Found>
void WalkReports(const fs::path& diskRoot, ReportDiskKind kind, const std::atomic<bool>* stop, Found found) {
  const fs::path root = ReportRoot(diskRoot, kind);
  if (root.empty()) return;
  // A null stop makes the walk uninterruptible. The flag is looked at before each file, and
  // entries already handed to found stay with the caller.
  const auto stopped = [&] { return stop != nullptr && stop->load(); };
  if (kind == ReportDiskKind::kReports) {
    for (const std::string& first : ReportFolderEntries(root, true)) {
      for (const std::string& second : ReportFolderEntries(root / first, true)) {
        for (const std::string& name : ReportFolderEntries(root / first / second, false, ".CSV")) {
          if (stopped()) return;
          if (!GetCommonUtils().IsValidDatalogFileParts(first, second, name)) continue;
          // A CSV report's path lies in its first three fields; the last two serve station
          // reports, which keep folder and file name there.
          if (!found(ReportFileEntry{{first, second, name, "", ""}})) return;
        }
      }
    }
    return;
  }
  for (const std::string& folder : ReportFolderEntries(root, true)) {
    if (!GetCommonUtils().IsGx800T1FolderName(folder)) continue;
    for (const std::string& name : ReportFolderEntries(root / folder, false, ".TXT")) {
      if (stopped()) return;
      if (const auto entry = StationEntry(folder, name)) {
        if (!found(*entry)) return;
      }
    }
  }
}

// Days since 1970-01-01 of a proleptic Gregorian date, for any field values.
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // January and February count as months 10 and 11 of the year before, which puts the leap day at
  // the end of the counted year.
  y -= m <= 2;
  // Integer division rounds toward zero; taking off 399 first makes it round down for negative
  // years, so yoe stays within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // (153 * month + 2) / 5 gives the days before a month counted from March: for April, month 1, it
  // is 155 / 5 = 31.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01 era is 4 and doe 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

std::int64_t CivilSeconds(const ReportTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 +
         t.second;
}

bool ResultFilterPasses(int filterId, bool timePasses, bool bump, bool bumpPassed, bool calibrationPassed) {
  switch (filterId) {
    case kPassedCalibrations: return !bump && timePasses && calibrationPassed;
    case kFailedCalibrations: return !bump && timePasses && !calibrationPassed;
    case kPassedBumps: return bump && timePasses && bumpPassed;
    case kFailedBumps: return bump && timePasses && !bumpPassed;
    // An id that names no result filter leaves only the date test.
    default: return timePasses;
  }
}

// Calls line(start, text) for each line ended by CR (its LF skipped); stops when it returns false.
template <class Line>
void ForEachEndedLine(std::string_view text, Line line) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only CR ends a line, so text behind the last CR is never passed on and a lone LF stays
    // inside its line.
    if (text[i] != '\r') continue;
    const std::string_view content = text.substr(start, i - start);
    // The cut shortens only what the callback sees; start remains the line's offset in the whole
    // text.
    if (!line(start, content.size() <= kLineLimit ? content : content.substr(0, kLineLimit))) return;
    // Takes CR LF as one end: "a\r\nb\r" gives "a" at 0 and "b" at 3.
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
}

}  // namespace

ReportDiskKind ReadReportDiskKind(const fs::path& diskRoot, std::string* error) {
  const UDiskDatFile identity;
  if (identity.ReadProductId(diskRoot, error)) return ReportDiskKind::kReports;
  // Reads the same file again, so error is left out here; the first read has already given its
  // reason.
  if (identity.IsGX800T1Disk(diskRoot, nullptr)) return ReportDiskKind::kStation;
  return ReportDiskKind::kNone;
}

fs::path ReportRoot(const fs::path& diskRoot, ReportDiskKind kind) {
  if (kind == ReportDiskKind::kNone) return {};
  const fs::path root = kind == ReportDiskKind::kReports ? diskRoot / kReportsFolder : diskRoot;
  std::error_code error;
  // Since each walk asks for its root here, even a mere search creates a missing reports folder. A
  // failure is ignored: the walk then lists nothing.
  if (!fs::is_directory(root, error)) fs::create_directory(root, error);
  return root;
}

bool HasValidReportFile(const fs::path& diskRoot, ReportDiskKind kind) {
  bool any = false;
  WalkReports(diskRoot, kind, nullptr, [&](const ReportFileEntry&) {
    any = true;
    // Ends the walk at the first valid report, so a full disk is not listed just to answer yes.
    return false;
  });
  return any;
}

std::vector<ReportFileEntry> FindReportFiles(const fs::path& diskRoot, ReportDiskKind kind,
                                             const std::atomic<bool>* stop) {
  std::vector<ReportFileEntry> entries;
  WalkReports(diskRoot, kind, stop, [&](const ReportFileEntry& entry) {
    entries.push_back(entry);
    return true;
  });
  return entries;
}

std::vector<ReportFileEntry> ListReportFiles(const fs::path& diskRoot, ReportDiskKind kind,
                                             const std::atomic<bool>* stop) {
  std::vector<ReportFileEntry> entries = FindReportFiles(diskRoot, kind, stop);
  // Newest first; the stable sort keeps reports of the same second in walk order.
  std::stable_sort(entries.begin(), entries.end(), [](const ReportFileEntry& a, const ReportFileEntry& b) {
    return ReportNewer(EntryTime(a), EntryTime(b));
  });
  return entries;
}

ReportTime EntryTime(const ReportFileEntry& entry) {
  const std::string_view ym = entry.fields[1];
  const std::string_view dt = entry.fields[2];
  // The bounds test turns a part that is not there into 0, where substr could throw. Fields
  // "202403" and "15142530" give 2024, 3, 15, 14, 25, 30.
  const auto part = [](std::string_view text, std::size_t at, std::size_t n) {
    return at < text.size() ? Number(text.substr(at, n)) : 0;
  };
  return {part(ym, 0, 4), part(ym, 4, 2), part(dt, 0, 2), part(dt, 2, 2), part(dt, 4, 2), part(dt, 6, 2)};
}

// Strictly greater, as a sort comparison must be: of two equal times neither is the newer.
bool ReportNewer(const ReportTime& a, const ReportTime& b) { return CivilSeconds(a) > CivilSeconds(b); }

fs::path ReportFilePath(const fs::path& diskRoot, ReportDiskKind kind, const ReportFileEntry& entry) {
  if (kind == ReportDiskKind::kReports) return diskRoot / kReportsFolder / entry.fields[0] / entry.fields[1] / entry.fields[2];
  return diskRoot / entry.fields[3] / entry.fields[4];
}

bool ReadReportFile(const fs::path& path, std::string& text) {
  RegularFileText file = ReadRegularFile(path, kReportFileLimit);
  // On failure text keeps its former content.
  if (!file.Ok()) {
    LOG(WARNING) << "report file " << path.string() << " cannot be read: " << RegularFileErrorText(file.error);
    return false;
  }
  // A cut file still counts as read, so filters judge it by the part within the limit.
  if (file.cut) {
    LOG(INFO) << "report file " << path.string() << " is longer than " << kReportFileLimit << " bytes; the rest is cut";
  }
  text = std::move(file.bytes);
  return true;
}

bool MatchesPassPattern(std::string_view text) {
  // Static, so the pattern is compiled once. The whole text has to match: "Pass" and "pass" do,
  // "Passed" and "PASS" do not.
  static const std::regex pattern("[Pp]ass");
  return FullMatch(text, pattern);
}

bool ResultPassed(std::string_view text, std::string_view key) {
  const auto result = AfterKey(text, key);
  return result && MatchesPassPattern(*result);
}

bool IsBumpResultLine(std::string_view line) {
  static const std::regex pattern("Bump [Rr]esult:.*");
  return FullMatch(line, pattern);
}

bool IsSensorLine(std::string_view line) { return station_report::IsSensorHeaderLine(line); }

bool IsBumpReport(std::string_view text) {
  bool bump = false;
  ForEachEndedLine(text, [&](std::size_t, std::string_view line) {
    bump = IsBumpResultLine(line);
    // Stops at the first bump result line, so bump keeps the true it has just been given.
    return !bump;
  });
  return bump;
}

bool BumpResultBeforeSensors(std::string_view text) {
  std::optional<std::size_t> bumpAt;
  bool before = false;
  ForEachEndedLine(text, [&](std::size_t start, std::string_view line) {
    if (!bumpAt && IsBumpResultLine(line)) bumpAt = start;
    if (IsSensorLine(line)) {
      // The first sensor line settles the answer; a bump result further down, or none at all,
      // gives false.
      before = bumpAt && *bumpAt < start;
      return false;
    }
    return true;
  });
  return before;
}

std::optional<ReportTime> ReportTextTime(std::string_view text) {
  const auto value = AfterKey(text, kTimeKey);
  // With at least 19 characters all six substr calls stay in range. The separators between the
  // numbers are not checked.
  if (!value || value->size() < kTimeLength) return std::nullopt;
  const std::string_view t = *value;
  return ReportTime{Number(t.substr(0, 4)),   Number(t.substr(5, 2)),  Number(t.substr(8, 2)),
                    Number(t.substr(11, 2)),  Number(t.substr(14, 2)), Number(t.substr(17, 2))};
}

std::string ReportLabel(std::string_view text, std::string_view localeName) {
  const std::size_t info = text.find(kDetectorInfo);
  if (info == std::string_view::npos) return {};
  std::string label;
  // The search starts behind the detector heading, so an "SN:" earlier in the text is passed over.
  // The time, in contrast, is looked for from the start of the text.
  if (const auto serial = AfterKey(text, kSerialKey, info + kDetectorInfo.size())) label += *serial;
  label += ' ';
  if (const auto time = ReportTextTime(text)) {
    const std::string_view locale = localeName.empty() ? DateLocaleFromEnvironment() : localeName;
    label += FormatDateTimeByLocale(time->year, time->month, time->day, time->hour, time->minute, time->second, locale);
  }
  return label;
}

bool PassesLastDays(const ReportTime& time, int days, LocalTime now) {
  // With days 7 the limit lies 604800 seconds before now; a report exactly on it passes, as does
  // one dated later than now. Zero or negative days set the limit to 1970-01-01.
  const std::int64_t cutOff =
      days > 0 ? std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count() - std::int64_t{days} * 86400
               : 0;
  return CivilSeconds(time) >= cutOff;
}

bool TextReportPassesFilter(std::string_view text, int days, int filterId, LocalTime now) {
  const auto time = ReportTextTime(text);
  // A report without a readable time fails even when neither days nor a result is asked for.
  if (!time) return false;
  const bool bump = IsBumpReport(text);
  const bool timePasses = PassesLastDays(*time, days, now);
  if (filterId < kPassedCalibrations || filterId > kFailedBumps) return timePasses;
  // The result is looked up only under the key of the report's own kind. A missing result line
  // counts as not passed, so the report shows up among the failed ones.
  return ResultFilterPasses(filterId, timePasses, bump, bump && ResultPassed(text, kBumpResultKey),
                            !bump && ResultPassed(text, kCalibrationResultKey));
}

bool CsvReportPassesFilter(const fs::path& diskRoot, const ReportFileEntry& entry, int days, int filterId,
                           LocalTime now) {
  const bool timePasses = PassesLastDays(EntryTime(entry), days, now);
  // The date comes from the names alone; the file is opened only when a result filter needs its
  // marker.
  if (filterId <= kNoFilter) return timePasses;
  std::string text;
  if (!ReadReportFile(ReportFilePath(diskRoot, ReportDiskKind::kReports, entry), text)) return false;
  // The first line is empty; the second carries the result marker.
  const std::size_t firstEnd = text.find('\n');
  // Only CRs may stand before the first LF; a report that starts with other text passes no result
  // filter.
  if (firstEnd == std::string::npos || text.substr(0, firstEnd).find_first_not_of('\r') != std::string::npos) {
    return false;
  }
  const std::string_view rest = std::string_view(text).substr(firstEnd + 1);
  const std::string_view second = rest.substr(0, rest.find('\n'));
  const auto has = [&](std::string_view marker) { return second.find(marker) != std::string_view::npos; };
  // The marker may stand anywhere in the second line. Failure has a marker of its own here, so a
  // line with none of them passes neither the passed nor the failed filters.
  switch (filterId) {
    case kPassedCalibrations: return has("CP") && timePasses;
    case kFailedCalibrations: return has("CF") && timePasses;
    case kPassedBumps: return has("BP") && timePasses;
    case kFailedBumps: return has("BF") && timePasses;
    // Unlike in TextReportPassesFilter, an id beyond the four result filters lets nothing through.
    default: return false;
  }
}
