#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "communication/udisk_report_files.h"
#include "platform/local_time.h"
#include "report/station_report_text.h"

// The reports a docking station keeps: log-file names (family 16), text records (families 5,
// 12, 15) or report files in a folder (the others). Names are "_"-separated: an id, the label
// name, the date YYYYMMDD and the time hhmmss, log-file names also a "CP" or "BP" result marker
// and a four-character extension. Names and texts come from the station or a disk: every parse
// stays inside its text, and a part that is not there takes its default (2019-01-01 01:01:01).

inline constexpr int kLogFileStationFamily = 16;
// The longest label FormatSessionTime gives; longer ones are cut.
inline constexpr std::size_t kSessionLabelLimit = 63;

// The date and time a station report name carries.
ReportTime StationNameTime(std::string_view name, bool skipLabelName);

// Whether a family-16 log file passes the Last-days and result filters.
bool StationLogPassesFilter(std::string_view name, int days, int filterId, LocalTime now);
// Whether a station text record of the family passes the two filters.
bool StationRecordPassesFilter(std::string_view name, std::string_view text, int family, int days, int filterId,
                               LocalTime now);

// "name date time" of a station report name, the date in the locale's order; at most
// kSessionLabelLimit bytes (8-bit text, cut on a character boundary of the legacy code page).
std::string FormatSessionTime(std::string_view name, std::string_view localeName = {});

// Shapings of a report text before it is shown, exported or certified: each removes the lines
// that begin at its keys (see the .cpp), or turns the CSV form into the text form.
std::string StripRawCountLines(std::string text, bool withSensorReadings);
std::string StripBumpCountLines(std::string text);
// The CSV form turned into the text form: the one rule the certificate and summary read by.
using station_report::CsvReportToText;

// One report file of a station's report folder and its tree label.
struct ReportListEntry {
  std::filesystem::path path;
  std::string label;
};

// The report text label (the serial and the report time, see ReportLabel) of a file; false when
// it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& label, std::string_view localeName = {});
// The ".txt" files of the folder (extension in any case) that can be read, sorted by label
// without regard to case, largest first; equal labels keep the name order. Files that cannot be
// read are named in the log and counted into unreadable (when given).
std::vector<ReportListEntry> ListStationReportFiles(const std::filesystem::path& folder,
                                                    std::string_view localeName = {},
                                                    std::size_t* unreadable = nullptr);
