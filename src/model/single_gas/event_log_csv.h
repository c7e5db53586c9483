#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "datalog/datalog_bump_record.h"
#include "datalog/datalog_calibration_record.h"
#include "datalog/datalog_tables.h"
#include "platform/local_time.h"

// The event log export of the single-gas event pages, as bytes in the legacy code page: a
// header block naming the instrument, summary lines, column titles and one line per event.
// Fields holding a comma, a quote or a line break are quoted; everything else is written as
// it stands. Lines end with CR LF; there is no byte-order mark.

// What the export reads of the instrument model after a Read. Product texts are the
// instrument's 8-bit bytes and are written as they are.
struct EventLogSource {
  std::string productName;
  std::string serialNumber;
  std::string firmwareVersion;
  std::string userId;  // the current user's 10 digits
  int modelFamily = 0;
  std::uint32_t remainLifeSeconds = 0;
  std::uint16_t decimals = 0;
  std::vector<std::array<std::uint8_t, 32>> records;  // the 32-byte event records, in order
};

class SingleGas;
// The source as the model holds it after a Read.
EventLogSource MakeEventLogSource(SingleGas& product);

// What the export reads of the page.
struct EventLogPage {
  enum class Variant { kAlarm, kBumpCalibration };
  Variant variant = Variant::kAlarm;
  // The alarm page of the GX610 view: no User ID column, kinds 1 and 9 only, no life line for
  // family 17.
  bool fiveColumns = false;
  int rowCount = 0;
  std::uint8_t unitId = 0;
  std::uint16_t gasId = 0;
  std::string userName;  // legacy code page bytes, at most 15
  // Bump/calibration rows in list order: 1 takes the next bump record, 2 the next calibration.
  std::vector<int> rowKinds;
  std::vector<DatalogBumpRecord> bumps;
  std::vector<DatalogCalibrationRecord> calibrations;
};

// The remaining sensor life counted in calendar fields: the span added to now's local date and
// clock (a clock change does not shift it), whole months, then days.
struct RemainingLife {
  int months = 0;
  int days = 0;
  int expiryYear = 0;
  int expiryMonth = 0;
  int expiryDay = 0;
};
RemainingLife ComputeRemainingLife(LocalTime now, std::uint32_t seconds);

using UiTextSource = std::function<std::string(int id)>;  // UTF-8

// "Life Remaining,3 months 10 days,(expires 04/30/2025)" or, under a month,
// "Life Remaining,12days,(expires 02/01/2025)"; code page bytes with CR LF.
std::string RemainingLifeLine(const RemainingLife& life, const UiTextSource& text);
// The summed durations of the records that parse and whose kind is in kinds.
std::uint32_t TotalAlarmSeconds(const std::vector<std::array<std::uint8_t, 32>>& records,
                                const DatalogTables& tables, std::initializer_list<std::uint8_t> kinds);
// "%d:%02d:%02d", the hours counted in full.
std::string FormatTotalAlarmTime(std::uint32_t seconds);

// The whole file; empty when there is nothing to write (no event record for the alarm variant,
// no row for the bump/calibration variant).
std::string WriteEventLogCsv(const EventLogSource& source, const EventLogPage& page, LocalTime now,
                             const DatalogTables& tables, const UiTextSource& text);
