/*
 * Builds the summary's lines from four sources: a report disk, downloaded station records, log
 * files and a folder of text reports. Each report's text is cut to the summary's limit and handed
 * to the reader method that fits its form; except for log files, the filter first judges the uncut
 * text. The filter and reader are held by reference, so they must outlive the SummaryReports
 * object. Reports that cannot be read are skipped and counted, and the rest still make lines.
 */
#include "report/summary_reports.h"

#include <algorithm>
#include <optional>

namespace {

// Report labels of the summary put the year first whatever the user's locale, so that their
// date and time stand at fixed places and sort by time; the Chinese date order is that layout.
constexpr std::string_view kYearFirstLocale = "zh";

// Returns a view into the given text, which has to stay alive until the row is built. A shorter
// text is returned whole.
std::string_view Bounded(std::string_view text) { return text.substr(0, kSummaryReportLimit); }

bool IsSensorFamily(int family) { return family == 12 || family == 15; }

}  // namespace

std::vector<ReportFileEntry> ScanDiskReports(const std::filesystem::path& diskRoot, ReportDiskKind kind) {
  std::vector<ReportFileEntry> entries = FindReportFiles(diskRoot, kind);
  // CompareSessionName leaves an entry without a valid time unordered; it sorts last here.
  const auto key = [](const ReportFileEntry& entry) {
    const ReportTime time = SessionNameTime(entry);
    return IsValidReportTime(time) ? std::optional<ReportTime>(time) : std::nullopt;
  };
  // Entries without a valid time tie with each other and come after all valid ones, which makes
  // this a consistent order. The sort must be stable, since ties keep the order in which
  // FindReportFiles returned them.
  std::stable_sort(entries.begin(), entries.end(), [&](const ReportFileEntry& a, const ReportFileEntry& b) {
    const auto ta = key(a);
    const auto tb = key(b);
    if (!ta || !tb) return ta.has_value() && !tb.has_value();
    return ReportNewer(*ta, *tb);
  });
  return entries;
}

std::vector<ReportListEntry> ListTxtReports(const std::filesystem::path& folder, std::size_t* unreadable) {
  return ListStationReportFiles(folder, kYearFirstLocale, unreadable);
}

bool MakeReportLabel(const std::filesystem::path& path, std::string& label) {
  return ReadWholeFile(path, label, kYearFirstLocale);
}

std::vector<SummaryLine> SummaryReports::FromDisk(const std::filesystem::path& diskRoot, std::string* identityError,
                                                  std::size_t* unreadable) const {
  std::vector<SummaryLine> lines;
  const ReportDiskKind kind = ReadReportDiskKind(diskRoot, identityError);
  // The empty result alone does not tell why there are no lines; a caller who needs the reason has
  // to pass identityError.
  if (kind == ReportDiskKind::kNone) return lines;
  const std::vector<ReportFileEntry> entries = ScanDiskReports(diskRoot, kind);
  for (std::size_t n = 0; n < entries.size(); ++n) {
    std::string text;
    if (!ReadReportFile(ReportFilePath(diskRoot, kind, entries[n]), text)) {
      // The counter is only added to, never reset here, so the caller must start it at 0 and may
      // total several sources in it.
      if (unreadable != nullptr) ++*unreadable;
      continue;
    }
    if (kind == ReportDiskKind::kReports) {
      if (!filter_.IsCsvReportWanted(text)) continue;
      lines.push_back({static_cast<int>(lines.size()) + 1, reader_.BuildRowFromCsvReport(Bounded(text))});
    } else {
      if (!filter_.IsTxtReportWanted(text)) continue;
      // The label must be year first because the reader takes four characters after the first
      // blank as the year; from "03/05/2024" it would read "03/0", which is year 3.
      const std::string label = ReportLabel(text, kYearFirstLocale);
      lines.push_back({static_cast<int>(n) + 1,
                       reader_.BuildRowFromTextReport(label, Bounded(text), SummaryReportReader::NameLayout::kReportLabel)});
    }
  }
  return lines;
}

std::vector<SummaryLine> SummaryReports::FromStationRecords(const std::vector<DatalogTextLine>& records,
                                                            int family) const {
  std::vector<SummaryLine> lines;
  for (std::size_t n = 0; n < records.size(); ++n) {
    const DatalogTextLine& record = records[n];
    if (!filter_.IsStationRecordWanted(record.header, record.body, family)) continue;
    const std::string_view text = Bounded(record.body);
    // The record's header serves as the report name, from which the reader takes date and time.
    lines.push_back({static_cast<int>(n) + 1,
                     IsSensorFamily(family)
                         ? reader_.BuildRowFromSensorReport(record.header, text, family)
                         : reader_.BuildRowFromTextReport(record.header, text,
                                                          SummaryReportReader::NameLayout::kStationRecord)});
  }
  return lines;
}

std::vector<SummaryLine> SummaryReports::FromLogFiles(const std::vector<SummaryLogFile>& files) const {
  std::vector<SummaryLine> lines;
  lines.reserve(files.size());
  for (const SummaryLogFile& file : files) {
    // No filter is applied, so the caller has to choose the files beforehand. The index is 0-based
    // and shown from 1. A file with empty text still gets a line, dated by its name.
    lines.push_back({file.index + 1, reader_.BuildRowFromSensorReport(file.name, Bounded(file.text), kLogFileStationFamily)});
  }
  return lines;
}

std::vector<SummaryLine> SummaryReports::FromTxtFolder(const std::filesystem::path& folder,
                                                       std::size_t* unreadable) const {
  std::vector<SummaryLine> lines;
  // The same counter goes to the listing and to the reading below, so it holds the failures of
  // both steps. A file that fails only in the loop keeps its number and leaves a gap.
  const std::vector<ReportListEntry> reports = ListTxtReports(folder, unreadable);
  for (std::size_t n = 0; n < reports.size(); ++n) {
    std::string text;
    if (!ReadReportFile(reports[n].path, text)) {
      if (unreadable != nullptr) ++*unreadable;
      continue;
    }
    if (!filter_.IsTxtReportWanted(text)) continue;
    lines.push_back({static_cast<int>(n) + 1, reader_.BuildRowFromTextReport(reports[n].label, Bounded(text),
                                                                             SummaryReportReader::NameLayout::kReportLabel)});
  }
  return lines;
}
