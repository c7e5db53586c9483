// The multi-gas event page keeps the alarms of event files in a compact form: the record it makes
// again must show every text of the list and the export as the decoded record did, in any
// format.
#include <gtest/gtest.h>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "datalog/event_file_alarm.h"
#include "datalog/record_builder.h"

namespace {

// Checks that an alarm survives the trip into its compact form and back. Each case is decoded by
// the parser, stored as an EventFileAlarm, rebuilt with the tables and compared text by text with
// the decoded record. The comparison runs twice, first as decoded and then after the same format
// has been set on both sides. The cases gather the inputs that a smaller form could lose: user
// numbers of several encodings, long and negative durations, and extreme readings and decimals.
constexpr std::uint16_t kCo = 0x01;
constexpr std::uint16_t kO2 = 0x03;
constexpr std::uint16_t kCombustible = 0x3A;

TEST(EventFileAlarmTest, MakesTheDecodedRecordAgain) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> record;
    std::uint8_t unit;
    std::uint16_t decimals;
    std::uint16_t gasId;
  };
  // Thirty seconds before midnight, so the alarm of 95 seconds stops on the next day, at 00:01:05.
  const EventTime start{2024, 3, 5, 23, 59, 30};
  // The user numbers cover none, ten digits (more than 32 bits hold), leading zeros, nibbles that
  // are not decimal digits and an early end. The 300 decimals don't fit in one byte, where they
  // would turn into 44. The stop before its start needs a signed duration of -30.
  const Case cases[] = {
      {"kind 1 has no user", AlarmEvent(1, 0x71, start, 95, 52000, 0, kCo), 2, 1, 0},
      {"kind 9 with ten digits, a long duration", AlarmEvent(9, 0x73, start, 3600 * 30 + 1, 195000000, 9876543210, kO2),
       3, 2, 0},
      {"kind 10 keeps leading zeros", AlarmEvent(10, 0x7F, {2099, 12, 31, 0, 0, 0}, 59, 1, 7, kCo), 2, 0, 0},
      {"kind 10 with nibbles above 9",
       WithUserBytes(AlarmEvent(10, 0x71, start, 5, 12000000, 0, kCombustible), {0x9A, 0xBC, 0xDE, 0x01, 0x23}), 4, 1, 0},
      {"kind 10 ended by an F nibble",
       WithUserBytes(AlarmEvent(10, 0x71, start, 5, 52000, 0, kCo), {0x12, 0x3F, 0x45, 0x67, 0x89}), 2, 1, 0},
      {"a mass unit reads the gas's weight", AlarmEvent(9, 0x77, start, 0, 0xFFFFFFFF, 42, kCo),
       static_cast<std::uint8_t>(datalog_unit::kMgPerM3), 300, 1},
      {"a stop before its start", AlarmEvent(1, 0x71, {2024, 3, 5, 10, 0, 30}, -30, 52000, 0, kCo), 2, 1, 0},
  };
  const DefaultDatalogTables tables;
  DatalogParser parser(tables);
  // The case with the mass unit needs a molecular weight, which comes from this library.
  parser.SetGasLibrary(&tables.DefaultGasLibrary());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(parser.ParseRecord(c.record.data(), c.record.size(), 255), DatalogParser::kEventDecoded);
    // A copy, so that setting a format later changes this record and not the parser's.
    DatalogAlarmRecord record = parser.GetAlarmRecord();
    EventFileAlarm alarm(record, 7);
    // Captures by reference, so the second call sees the format set between the two calls.
    const auto expectSame = [&](const char* when) {
      SCOPED_TRACE(when);
      // Rebuilt at each call, since the format set on the compact alarm has to show in the new
      // record.
      const DatalogAlarmRecord again = alarm.Record(tables);
      for (int field : {0, 1, 2, 5, 7}) EXPECT_EQ(again.GetFieldText(field), record.GetFieldText(field)) << field;
      EXPECT_EQ(again.GetPeakReadingText(), record.GetPeakReadingText());
      EXPECT_EQ(again.GetUnitName(), record.GetUnitName());
      EXPECT_EQ(again.GetDurationText(), record.GetDurationText());
      EXPECT_EQ(alarm.GetDurationSeconds(), record.GetDurationSeconds());
      // The length is asked of the compact alarm itself, so it must agree with the full text for
      // leading zeros and for a number that ends early.
      EXPECT_EQ(alarm.GetNumberTextSize(), record.GetNumberText().size());
      DatalogRawTime recordStart{};
      record.GetTimeField(0, &recordStart);
      EXPECT_EQ(alarm.GetStart(), recordStart);
      EXPECT_EQ(alarm.GetSerial(), 7u);
    };
    expectSame("as decoded");
    // Both sides must get the same three values before the second comparison, or the texts would
    // differ for that reason alone.
    alarm.SetFormat(c.unit, c.decimals, c.gasId);
    record.SetFormat(c.unit, c.decimals, c.gasId);
    expectSame("in its format");
  }
}

}  // namespace
