#pragma once

#include <string>
#include <string_view>

#include "communication/udisk_report_files.h"
#include "report/summary_row.h"

// Turns one bump-test or calibration report into a summary line: the text form of single-sensor
// reports, the text form of multi-sensor reports with a section per sensor, and the CSV form of
// docking-unit disks. Reports come from stations and disks: every read stays inside the text and
// every field is cut to what the row holds.
class SummaryReportReader {
 public:
  // Where a text report's name carries its date and time.
  enum class NameLayout {
    kStationRecord,  // "id_name_YYYYMMDD_hhmmss..." (station records and log files)
    kReportLabel,    // "serial YYYY/MM/DD hh:mm:ss" (report files' labels)
  };

  // resultFilter decides which result a report with both is taken for (see the filters); the
  // locale name (POSIX form) the date order, the environment's when empty.
  SummaryReportReader(int resultFilter, std::string localeName);

  SummaryRow BuildRowFromTextReport(std::string_view name, std::string_view text, NameLayout layout) const;
  // family picks the buzzer key: "Beeper:" for 12, "Buzzer:" for the others.
  SummaryRow BuildRowFromSensorReport(std::string_view name, std::string_view text, int family) const;
  SummaryRow BuildRowFromCsvReport(std::string_view text) const;

 private:
  struct Outcome {
    bool calibration = false;
    std::string operation;
    std::string result;
  };
  Outcome ReadOutcome(std::string_view text, std::string_view bumpKey, std::string_view calibrationKey) const;
  void SetDateTime(SummaryRow& row, const ReportTime& time) const;
  void SetCommonItems(SummaryRow& row, std::string_view text, bool trimSerials) const;

  int resultFilter_;
  bool yearFirst_;
};

// The date and time a report name gives in the layout; 2019-01-01 01:01:01 where the separators
// leading to a part are missing.
ReportTime SummaryNameTime(std::string_view name, SummaryReportReader::NameLayout layout);
// The date and time of a CSV report's first line (after its second "_": YYYYMMDD, one character,
// hhmmss).
ReportTime CsvFirstLineTime(std::string_view firstLine);
// The first line of a CSV report: from its third byte up to the first CR.
std::string_view CsvFirstLine(std::string_view text);

// The pass tests: the value of the report's result key is "Pass" or "pass". csvForm picks the
// CSV keys ("Bump result,") over the single-sensor text keys ("Bump Result:"); the sensor forms
// take the multi-sensor text keys ("Bump result:").
bool IsBumpPassed(std::string_view text, bool csvForm);
bool IsCalibrationPassed(std::string_view text, bool csvForm);
bool IsSensorBumpPassed(std::string_view text);
bool IsSensorCalibrationPassed(std::string_view text);

// Labels compared without regard to case; true when a's is the greater, so that sorting puts
// the greatest first.
bool CompareTxtReportLabels(std::string_view a, std::string_view b);

// The date and time of a disk entry as the datalog view orders them: year from the first four
// characters of field 1, month from its last two, day, hour and minute from characters 0-1, 2-3
// and 4-5 of field 2 and the second from its last two (a CSV name ends in ".CSV": second 0).
ReportTime SessionNameTime(const ReportFileEntry& entry);
// True when both entries carry a valid date and time and a's is later.
bool CompareSessionName(const ReportFileEntry& a, const ReportFileEntry& b);

// Whether the six numbers form a real date and time of day (years 100 to 9999).
bool IsValidReportTime(const ReportTime& time);
// Moves a date and time by seconds (any sign) on the calendar; an invalid one stays as it is.
ReportTime SecondsToTimeSpan(const ReportTime& time, int seconds);
