#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "communication/station_report_list.h"
#include "communication/udisk_report_files.h"
#include "datalog/datalog_text_record.h"
#include "report/summary_filter.h"
#include "report/summary_report_reader.h"

// A report text as the summary reads it holds at most this many bytes; the rest is left out.
inline constexpr std::size_t kSummaryReportLimit = 2047;

// One log file of a family-16 station: its index in the station's list, its name, and its text
// in the text form (empty when it could not be read).
struct SummaryLogFile {
  int index = 0;
  std::string name;
  std::string text;
};

// Collects the summary lines of one source through the filter and the reader. Index rules: the
// lines of a docking-unit disk count 1, 2, 3 over the listed lines; every other source shows
// the report's 1-based position in its own list, so filtered-out reports leave gaps.
class SummaryReports {
 public:
  SummaryReports(const SummaryFilter& filter, const SummaryReportReader& reader) : filter_(filter), reader_(reader) {}

  // The reports of a docking-unit or docking-station disk. The identity file is read once;
  // identityError gets its reason when it exists but cannot be read. Here and in FromTxtFolder,
  // report files that cannot be read are named in the log and counted into unreadable (when
  // given), so that the summary never looks complete when it is not.
  std::vector<SummaryLine> FromDisk(const std::filesystem::path& diskRoot, std::string* identityError = nullptr,
                                    std::size_t* unreadable = nullptr) const;
  // Downloaded station text records of family 5 or 6 (single-sensor) or 12 or 15 (sensor sections).
  std::vector<SummaryLine> FromStationRecords(const std::vector<DatalogTextLine>& records, int family) const;
  // Log files read from a family-16 station; every file given makes a line.
  std::vector<SummaryLine> FromLogFiles(const std::vector<SummaryLogFile>& files) const;
  // The "*.txt" reports of a family-7 station's report folder.
  std::vector<SummaryLine> FromTxtFolder(const std::filesystem::path& folder, std::size_t* unreadable = nullptr) const;

 private:
  const SummaryFilter& filter_;
  const SummaryReportReader& reader_;
};

// The reports of a disk in the summary's order: names in ordinal order, then the latest date and
// time first by CompareSessionName (entries of equal time keep their name order; entries without
// a valid time go last).
std::vector<ReportFileEntry> ScanDiskReports(const std::filesystem::path& diskRoot, ReportDiskKind kind);
// The readable "*.txt" files of a folder with their labels ("serial YYYY/MM/DD hh:mm:ss"), the
// greatest label first without regard to case.
std::vector<ReportListEntry> ListTxtReports(const std::filesystem::path& folder, std::size_t* unreadable = nullptr);
// Appends the report label of the file to label; false when it cannot be opened or read.
bool MakeReportLabel(const std::filesystem::path& path, std::string& label);
