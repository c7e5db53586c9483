#pragma once

#include <cstdint>
#include <string>

#include "datalog/datalog_tables.h"
#include "model/single_gas/event_log_csv.h"
#include "platform/local_time.h"

// The datalog export of the flat single-gas views, as bytes in the legacy code page: the
// instrument's identity and remaining sensor life, the number of alarm records and their total
// time, column titles and one line per alarm record. A field holding a comma, a quote or a line
// break is quoted; the two fixed title lines stand as they are. Lines end with CR LF.
struct DatalogCsvFormat {
  std::uint8_t unitId = 0;
  std::uint16_t decimals = 0;
  std::uint16_t gasId = 0;
  // The GX610 form: no User ID column, and only alarm kinds 1 and 9.
  bool withoutUserColumn = false;
};

// The summed durations of the alarm records the form counts (kinds 1, 9 and 10; 1 and 9 in the
// GX610 form).
std::uint32_t DatalogAlarmSeconds(const std::vector<std::array<std::uint8_t, 32>>& records,
                                  const DatalogCsvFormat& format, const DatalogTables& tables);

// The whole file; empty when the model holds no alarm record.
std::string WriteDatalogCsv(const EventLogSource& source, const DatalogCsvFormat& format, LocalTime now,
                            const DatalogTables& tables, const UiTextSource& text);
