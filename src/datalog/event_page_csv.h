#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "datalog/datalog_alarm_record.h"
#include "datalog/datalog_bump_record.h"
#include "datalog/datalog_calibration_record.h"
#include "utils/tool/csv_field.h"

// An alarm of an event file with the serial number (8-bit, at most 12 characters) of the
// instrument that wrote it.
struct DatalogGeneralEvent {
  DatalogAlarmRecord record;
  std::string serial;
};

// What the CSV export of a multi-gas event page reads: the page's kind and record lists as they
// stand (records in their display format, calibrations with their type), and the instrument the
// page's layout names.
struct EventPageCsvSource {
  struct Instrument {
    // The model's 8-bit texts, written as they are.
    std::string productName;
    std::string serialNumber;
    std::string versionNumber;
  };
  // 0 alarms with the user (or the general events of event files), 1 bump tests, 2
  // calibrations, 3 alarms.
  int pageKind = 3;
  // None when no instrument of the layout's kinds is attached.
  std::optional<Instrument> instrument;
  // The serial text (8-bit) of the records, named instead of an instrument's on the bump and
  // calibration layouts.
  std::string recordSerial;
  std::span<const DatalogAlarmRecord> alarms;
  std::span<const DatalogGeneralEvent> general;
  std::span<const DatalogBumpRecord> bumps;
  std::span<const DatalogCalibrationRecord> calibrations;
};

// Streams the file (legacy code page, CR LF, no byte-order mark) to sink: header lines, the
// caption line and one line per record of the list the page kind exports, in list order. An
// empty list writes nothing. A field holding a comma, quote or line break is quoted; the log
// type texts hold their own separator and stand as they are. False once the sink failed.
// text gives a user-interface text (UTF-8) by id.
bool WriteEventPageCsv(const EventPageCsvSource& source, const std::function<std::string(int id)>& text,
                       const CsvSink& sink);
