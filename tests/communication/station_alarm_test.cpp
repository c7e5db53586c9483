// The station disk's alarm list keeps each alarm in a smaller form than the decoded record: every
// text it shows must still be the record's own, before and after the list gives it a unit.
#include <gtest/gtest.h>

#include "communication/station_alarm.h"
#include "datalog/datalog_alarm_record.h"
#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "datalog/record_builder.h"

namespace {

constexpr std::uint16_t kCo = 0x01;
constexpr std::uint16_t kO2 = 0x03;
constexpr std::uint16_t kCombustible = 0x3A;

// Each case is packed as a raw record and decoded by the parser, then a StationAlarm is built from
// the result. Both objects are asked for the same texts twice, so the decoded record itself is the
// expected value and no text is spelled out here.
TEST(StationAlarmTest, ShowsTheDecodedRecordsTexts) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> record;
    // Used only for the second comparison; the first runs with whatever unit decoding left.
    std::uint8_t unit;
  };
  const EventTime start{2024, 3, 5, 23, 59, 30};
  // User bytes are given raw where a decimal id cannot express them: in 0x12, 0x3F the F is the
  // fourth nibble, after 1, 2 and 3, while in 0xF0 it comes first.
  const Case cases[] = {
      {"kind 1 has no user", AlarmEvent(1, 0x71, start, 95, 52000, 0, kCo), 2},
      {"kind 9 zero-fills its user id", AlarmEvent(9, 0x73, start, 3600 * 30 + 1, 195000000, 42, kO2), 3},
      {"kind 9 with ten digits", AlarmEvent(9, 0x77, start, 0, 0xFFFFFFFF, 9876543210, kCombustible), 4},
      {"kind 10 keeps leading zeros", AlarmEvent(10, 0x7F, {2099, 12, 31, 0, 0, 0}, 59, 1, 7, kCo), 2},
      {"kind 10 with nibbles above 9",
       WithUserBytes(AlarmEvent(10, 0x71, start, 5, 12000000, 0, kCombustible), {0x9A, 0xBC, 0xDE, 0x01, 0x23}), 4},
      {"kind 10 ended by an F nibble",
       WithUserBytes(AlarmEvent(10, 0x71, start, 5, 52000, 0, kCo), {0x12, 0x3F, 0x45, 0x67, 0x89}), 2},
      {"kind 10 ended by an F byte",
       WithUserBytes(AlarmEvent(10, 0x73, start, 5, 52000, 0, kO2), {0xF0, 0x00, 0x00, 0x00, 0x00}), 3},
  };
  const DefaultDatalogTables tables;
  DatalogParser parser(tables);
  parser.SetGasLibrary(&tables.DefaultGasLibrary());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed ASSERT leaves the whole test, so the later cases do not run either.
    ASSERT_EQ(parser.ParseRecord(c.record.data(), c.record.size(), 255), DatalogParser::kEventDecoded);
    DatalogAlarmRecord record = parser.GetAlarmRecord();
    StationAlarm alarm(record);
    // Captures by reference, so the second call sees the unit set on both objects in between.
    const auto expectSame = [&](const char* when) {
      SCOPED_TRACE(when);
      for (int field : {0, 1, 2, 7}) EXPECT_EQ(alarm.GetFieldText(tables, field), record.GetFieldText(field)) << field;
      EXPECT_EQ(alarm.GetPeakReadingText(tables), record.GetPeakReadingText());
      EXPECT_EQ(alarm.GetUnitName(tables), record.GetUnitName());
      EXPECT_EQ(alarm.GetDurationText(), record.GetDurationText());
      EXPECT_EQ(alarm.GetSensorId(), record.GetSensorId());
      EXPECT_EQ(alarm.GetEventCode(), record.GetEventCode());
      DatalogRawTime recordStart{};
      record.GetTimeField(0, &recordStart);
      EXPECT_EQ(alarm.GetStart(), recordStart);
    };
    expectSame("as decoded");
    // Both sides must get the same unit, or the second comparison would set different units
    // against each other.
    alarm.SetUnit(c.unit);
    record.SetFormat(c.unit, 1, 0);
    expectSame("with its unit");
  }
}

}  // namespace
