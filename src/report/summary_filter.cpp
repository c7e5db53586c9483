/*
 * Decides which reports, station records and log files go into the summary. Each check first gets
 * a time, from the text or from the name, and tests it against the day window. Without a result
 * filter that alone decides; with one, the report must also be of the wanted kind, bump or
 * calibration, and have the wanted outcome.
 */
#include "report/summary_filter.h"

#include "communication/station_report_list.h"
#include "report/station_report_text.h"
#include "report/summary_keywords.h"
#include "report/summary_report_reader.h"

namespace {

// Families whose record names carry a label field before the date.
bool HasLabelField(int family) { return family == 5 || family == 12 || family == 15 || family == 16; }
bool IsSingleSensorFamily(int family) { return family == 5 || family == 7; }
bool IsSensorFamily(int family) { return family == 12 || family == 15 || family == 16; }

bool Contains(std::string_view text, SummaryKeyword key) { return text.find(Keyword(key)) != std::string_view::npos; }

}  // namespace

SummaryFilter::SummaryFilter(int lastDays, int resultFilter, std::function<LocalTime()> clock)
    : lastDays_(lastDays), resultFilter_(resultFilter), clock_(std::move(clock)) {}

// Validity is tested first, so the clock is read only for a usable time.
bool SummaryFilter::InsideWindow(const ReportTime& time) const {
  return IsValidReportTime(time) && PassesLastDays(time, lastDays_, clock_());
}

// Filters 1 and 3 want passed results, the other values failed ones. With filter 3, a failed
// report compares true with false and is left out. Meant for use only once HasResultFilter()
// holds.
bool SummaryFilter::ResultWanted(bool insideWindow, bool passed) const {
  return insideWindow && (resultFilter_ == 1 || resultFilter_ == 3) == passed;
}

bool SummaryFilter::IsCsvReportWanted(std::string_view text) const { return IsReportWanted(text, true); }

bool SummaryFilter::IsTxtReportWanted(std::string_view text) const { return IsReportWanted(text, false); }

bool SummaryFilter::IsReportWanted(std::string_view text, bool csvForm) const {
  const std::string_view timeKey = Keyword(csvForm ? kCsvTimeKey : kTimeKey);
  const std::size_t at = text.find(timeKey);
  // Without a time item a report is never wanted, even when no result filter is set.
  if (at == std::string_view::npos) return false;
  const station_report::ReportDate date = station_report::ReadReportDate(text.substr(at + timeKey.size()), true);
  const bool inside = InsideWindow({date.year, date.month, date.day, date.hour, date.minute, date.second});
  if (!HasResultFilter()) return inside;
  const bool bump = station_report::HasBumpResultLine(text);
  if (WantsCalibrations()) {
    // A bump result line rules a report out as a calibration even if the calibration key is
    // present; the bump branch below needs both its key and such a line.
    if (!Contains(text, csvForm ? kCsvCalibrationResultKey : kCalibrationResultKey) || bump) return false;
    return ResultWanted(inside, IsCalibrationPassed(text, csvForm));
  }
  if (!Contains(text, csvForm ? kCsvBumpResultKey : kBumpResultKey) || !bump) return false;
  return ResultWanted(inside, IsBumpPassed(text, csvForm));
}

bool SummaryFilter::IsStationRecordWanted(std::string_view name, std::string_view text, int family) const {
  // The time comes from the record's name, not its text. With a filter above 4 the name is read as
  // having no label field, whatever the family.
  const bool inside = InsideWindow(StationNameTime(name, HasLabelField(family) && resultFilter_ <= 4));
  if (!HasResultFilter()) return inside;
  // Once a result filter is set, families outside both groups are dropped, since there is no
  // result key for them.
  if (!IsSingleSensorFamily(family) && !IsSensorFamily(family)) return false;
  const bool calibration = WantsCalibrations();
  SummaryKeyword key = calibration ? kCalibrationResultKey : kBumpResultKey;
  // Multi-sensor families have their own result keys and their own pass checks, so the key chosen
  // here and the check below must change together.
  if (IsSensorFamily(family)) key = calibration ? kSensorCalibrationResultKey : kSensorBumpResultKey;
  if (!Contains(text, key)) return false;
  bool passed = false;
  if (IsSensorFamily(family)) {
    passed = calibration ? IsSensorCalibrationPassed(text) : IsSensorBumpPassed(text);
  } else {
    passed = calibration ? IsCalibrationPassed(text, false) : IsBumpPassed(text, false);
  }
  return ResultWanted(inside, passed);
}

// Judges by the name alone: "CP" or "BP" stands for a pass of the wanted kind, and a name without
// that mark counts as not passed.
bool SummaryFilter::IsLogFileWanted(std::string_view name) const {
  const bool inside = InsideWindow(StationNameTime(name, resultFilter_ <= 4));
  if (!HasResultFilter()) return inside;
  const bool marked = name.find(WantsCalibrations() ? "CP" : "BP") != std::string_view::npos;
  return ResultWanted(inside, marked);
}
