/*
 * Writes the datalog export of the flat single-gas views as one string: title lines, identity,
 * remaining life, totals, column titles, then the alarm lines. The life and alarm time
 * calculations are shared with the event log export; only the layout is made here. A single format
 * flag decides together which columns appear, which kinds are listed and which kinds are summed.
 */
#include "model/single_gas/datalog_csv.h"

#include <cstdio>

#include "datalog/datalog_parser.h"
#include "model/single_gas/log_csv_texts.h"
#include "utils/tool/csv_field.h"

namespace {

using namespace log_csv;

constexpr int kProductName = 558;
constexpr int kLogType = 546;
constexpr int kSerialNo = 383;

// Months are written even when they are 0, unlike in RemainingLifeLine, which drops them then.
std::string LifeLine(const RemainingLife& life, const UiTextSource& text) {
  char expiry[48];
  std::snprintf(expiry, sizeof expiry, "%02d/%02d/%d", life.expiryMonth, life.expiryDay, life.expiryYear);
  return JoinCsvLine({Ansi(text(kLifeRemaining)),
               std::to_string(life.months) + " " + Ansi(text(kMonths)) + " " + std::to_string(life.days) + " " +
                   Ansi(text(kDays)),
               std::string("(") + Ansi(text(kExpires)) + " " + expiry + ")"});
}

// Must name the same kinds as DatalogAlarmSeconds, or the total time would not match the lines
// listed.
bool IsListed(std::uint8_t kind, bool withoutUserColumn) {
  return kind == 1 || kind == 9 || (kind == 10 && !withoutUserColumn);
}

}  // namespace

std::string WriteDatalogCsv(const EventLogSource& source, const DatalogCsvFormat& format, LocalTime now,
                            const DatalogTables& tables, const UiTextSource& text) {
  if (source.records.empty()) return {};
  // The two title texts hold their own separators.
  std::string out = Ansi(text(kProductName)) + kLineEnd + Ansi(text(kLogType)) + kLineEnd;
  // Label, padding and number are joined into one field, so no comma separates them.
  out += JoinCsvLine({Ansi(text(kSerialNo)) + "         " + source.serialNumber});
  out += JoinCsvLine({Ansi(text(kFirmwareVersion)) + "  " + source.firmwareVersion});
  out += JoinCsvLine({"ID                " + source.userId});
  out += LifeLine(ComputeRemainingLife(now, source.remainLifeSeconds), text);
  // Counts the records held by the source, before decoding and the kind filter.
  out += JoinCsvLine({Ansi(text(kTotalNumber)), std::to_string(source.records.size())});
  out += JoinCsvLine({Ansi(text(kTotalAlarmingTime)), FormatTotalAlarmTime(DatalogAlarmSeconds(source.records, format, tables))});
  out += std::string(kLineEnd) + kLineEnd;
  if (format.withoutUserColumn) {
    out += JoinCsvLine({Ansi(text(kEventDate)), Ansi(text(kTime)), Ansi(text(kDuration)), Ansi(text(kReading)),
                 Ansi(text(kAlarm))});
  } else {
    out += JoinCsvLine({Ansi(text(kUserId)), Ansi(text(kEventDate)), Ansi(text(kTime)), Ansi(text(kDuration)),
                 Ansi(text(kReading)), Ansi(text(kAlarm))});
  }
  DatalogParser parser(tables);
  for (const auto& record : source.records) {
    if (parser.ParseRecord(record.data(), record.size(), kParseMode) != DatalogParser::kEventDecoded) continue;
    // Set after the record has been parsed and before its texts are read, so the peak text can use
    // this unit and these decimals.
    parser.SetSensorFormat(format.unitId, format.decimals, format.gasId);
    if (!IsListed(parser.GetKind(), format.withoutUserColumn)) continue;
    // A text the parser cannot give becomes an empty field, which keeps the later columns in
    // place.
    const std::string date = parser.GetStartDateText().value_or("");
    const std::string time = parser.GetStartTimeText().value_or("");
    const std::string duration = parser.GetDurationText().value_or("");
    const std::string peak = parser.GetPeakText().value_or("");
    const std::string name = Ansi(parser.GetEventNameText());
    // With the User ID column present, its field stays empty on each line.
    out += format.withoutUserColumn ? JoinCsvLine({date, time, duration, peak, name})
                                    : JoinCsvLine({std::string(), date, time, duration, peak, name});
  }
  return out;
}

std::uint32_t DatalogAlarmSeconds(const std::vector<std::array<std::uint8_t, 32>>& records,
                                  const DatalogCsvFormat& format, const DatalogTables& tables) {
  // Kind 10 counts only in the form that has the User ID column, as in IsListed.
  return format.withoutUserColumn ? TotalAlarmSeconds(records, tables, {1, 9})
                                  : TotalAlarmSeconds(records, tables, {1, 9, 10});
}
