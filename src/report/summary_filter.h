#pragma once

#include <functional>
#include <string_view>

#include "communication/udisk_report_files.h"
#include "platform/local_time.h"

// The summary's two filters: the day window (reports dated at or after now less lastDays days;
// lastDays 0 lists everything from 1970-01-01 00:00:00 on) and the result filter (0 all, 1 passed
// and 2 failed calibrations, 3 passed and 4 failed bump tests, above 4 as 0). A date that is no
// real date never passes.
class SummaryFilter {
 public:
  // clock gives the present local time (injectable for tests).
  SummaryFilter(int lastDays, int resultFilter, std::function<LocalTime()> clock);

  int ResultFilter() const { return resultFilter_; }
  bool InsideWindow(const ReportTime& time) const;

  // A report file's text, CSV form (docking-unit disks) or single-sensor text form.
  bool IsCsvReportWanted(std::string_view text) const;
  bool IsTxtReportWanted(std::string_view text) const;
  // A station text record of the family (5, 6, 12 or 15), judged by its name and text.
  bool IsStationRecordWanted(std::string_view name, std::string_view text, int family) const;
  // A family-16 log file, judged by its name alone ("CP" and "BP" mark passed results).
  bool IsLogFileWanted(std::string_view name) const;

 private:
  bool IsReportWanted(std::string_view text, bool csvForm) const;
  bool HasResultFilter() const { return resultFilter_ >= 1 && resultFilter_ <= 4; }
  bool WantsCalibrations() const { return resultFilter_ == 1 || resultFilter_ == 2; }
  // Whether a report of the wanted kind with this result is listed.
  bool ResultWanted(bool insideWindow, bool passed) const;

  int lastDays_;
  int resultFilter_;
  std::function<LocalTime()> clock_;
};
