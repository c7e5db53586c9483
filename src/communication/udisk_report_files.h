#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_time.h"

// The bump-test and calibration reports that docking units (CSV below "REPORTS") and docking
// stations (TXT in "GX800T1_YYYYMM" folders) write to their USB disks: the disk kind, the file
// rules, the report texts the datalog page reads, and its Last-days and result filters.
//
// Report texts come from outside: every test below stays inside the text it is given, whatever
// its shape (a key at the very end, a short time, long lines, no line ends).

// Five texts that describe one report file: CSV {serial folder, YYYYMM folder, file name, "", ""};
// TXT {serial, YYYYMM, DDhhmmss, folder, file name}.
struct ReportFileEntry {
  std::array<std::string, 5> fields;

  bool operator==(const ReportFileEntry&) const = default;
};

enum class ReportDiskKind {
  kNone,     // no identity file, or another device
  kReports,  // docking unit: CSV reports below "REPORTS"
  kStation,  // docking station: TXT reports in the root's station folders
};

// A report's date and time as written, not checked against the calendar.
struct ReportTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Result filters of the datalog page.
enum ReportFilter : int { kNoFilter = 0, kPassedCalibrations, kFailedCalibrations, kPassedBumps, kFailedBumps };

inline constexpr char kReportsFolder[] = "REPORTS";
// A report file is read whole up to this size; the rest is cut off (with a log line).
inline constexpr std::size_t kReportFileLimit = 64 * 1024;

// The disk's kind by its identity file; error gets the reason when the file cannot be read.
ReportDiskKind ReadReportDiskKind(const std::filesystem::path& diskRoot, std::string* error = nullptr);
// The folder the reports lie in ("REPORTS" or the root), made when missing; empty for kNone.
std::filesystem::path ReportRoot(const std::filesystem::path& diskRoot, ReportDiskKind kind);

// Names of a folder's subfolders (directories) or of its files whose extension (".TXT") matches
// without regard to case, in ordinal order; none when the folder cannot be read.
std::vector<std::string> ReportFolderEntries(const std::filesystem::path& folder, bool directories,
                                             std::string_view extension = {});

// The first pass: whether the disk has one valid report file at all (stops at the first).
bool HasValidReportFile(const std::filesystem::path& diskRoot, ReportDiskKind kind);
// Every valid report file in walk order: folders and files in name order.
std::vector<ReportFileEntry> FindReportFiles(const std::filesystem::path& diskRoot, ReportDiskKind kind,
                                             const std::atomic<bool>* stop = nullptr);
// The second pass: every valid report file, newest first (equal times in walk order). Folders
// in name order; file extensions found whatever their case, then the case-sensitive rules
// apply. Ends early, with what it found, once stop is set.
std::vector<ReportFileEntry> ListReportFiles(const std::filesystem::path& diskRoot, ReportDiskKind kind,
                                             const std::atomic<bool>* stop = nullptr);
// The time of an entry from fields 1 (YYYYMM) and 2 (DDhhmmss).
ReportTime EntryTime(const ReportFileEntry& entry);
// Newer first; the one comparator of every report list.
bool ReportNewer(const ReportTime& a, const ReportTime& b);
// The file an entry names below the disk root.
std::filesystem::path ReportFilePath(const std::filesystem::path& diskRoot, ReportDiskKind kind,
                                     const ReportFileEntry& entry);

// Reads a report whole, up to kReportFileLimit bytes; false when it cannot be opened or read.
bool ReadReportFile(const std::filesystem::path& path, std::string& text);

// ---- the report text ----
// "[Pp]ass" in full.
bool MatchesPassPattern(std::string_view text);
// The text after key up to the next CR LF passes MatchesPassPattern; false without the key.
bool ResultPassed(std::string_view text, std::string_view key);
bool IsBumpResultLine(std::string_view line);  // "Bump [Rr]esult:.*"
bool IsSensorLine(std::string_view line);      // "Sensor [0-9][#]"
// A line ended by CR is a bump-result line (a last line without CR is not looked at).
bool IsBumpReport(std::string_view text);
// The first bump-result line starts before the first sensor line (false without a sensor line).
bool BumpResultBeforeSensors(std::string_view text);
// The 19 characters after "Time:"; none when the key is missing or fewer follow before CR LF.
std::optional<ReportTime> ReportTextTime(std::string_view text);
// The tree label of a station report: the serial after "SN:" in the "Detector info" section, a
// blank, the report time in the locale's order (both parts missing when their key is).
std::string ReportLabel(std::string_view text, std::string_view localeName = {});

// ---- the filters ----
// The time test: at or after now less `days` days (days 0 or below: 1970-01-01 00:00:00).
bool PassesLastDays(const ReportTime& time, int days, LocalTime now);
// A TXT report's text against both filters.
bool TextReportPassesFilter(std::string_view text, int days, int filterId, LocalTime now);
// A CSV report: the time from its entry, the result marker from its second line after an empty
// first line; the file is read only for a result filter.
bool CsvReportPassesFilter(const std::filesystem::path& diskRoot, const ReportFileEntry& entry, int days,
                           int filterId, LocalTime now);
