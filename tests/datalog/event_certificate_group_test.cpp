// The certificate groups of the event pages: the day of the clicked record, the newest bump test
// of each gas, one calibration per sensor and type with a passed one before a failed one, the
// type order, and the newest-first order with invalid dates last and equal times in list order.
#include <gtest/gtest.h>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "datalog/event_certificate_group.h"
#include "datalog/record_builder.h"

namespace {

// Checks which records go together on a certificate when one event is clicked, and in what order.
// The fixture encodes bump and calibration events as bytes, decodes them with the real parser and
// completes the copies with format or type. The lists go to the collecting functions with the
// index of the clicked record, whose day selects the candidates. The results are compared by time
// text and pass state, so the tests give their records times that tell them apart where it
// matters.
constexpr std::uint16_t kCo = 0x01;
constexpr std::uint16_t kO2 = 0x03;
constexpr std::uint8_t kFreshAir = 0;
constexpr std::uint8_t kSpan = 1;
constexpr std::uint8_t kZero = 2;

// The helpers share one parser, and its current record changes with each parse. They therefore
// return copies, which lets a test build a whole list in one expression.
class EventCertificateGroupTest : public testing::Test {
 protected:
  // A bump test of the gas at the time; its sensor names it in the checks.
  DatalogBumpRecord Bump(EventTime at, std::uint16_t gas, bool passed = true) {
    const auto bytes = GasTestEvent(11, at, passed, 50000, gas);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns a record.
    EXPECT_EQ(parser.ParseRecord(bytes.data(), bytes.size(), 255), 0);
    DatalogBumpRecord record = parser.GetBumpRecord();
    // The gas id is set equal to the sensor type, so one argument varies both together.
    record.SetFormat(2, 1, gas);
    return record;
  }
  DatalogCalibrationRecord Calibration(EventTime at, std::uint16_t sensor, std::uint8_t type, bool passed) {
    const auto bytes = GasTestEvent(8, at, passed, 52000, sensor);
    EXPECT_EQ(parser.ParseRecord(bytes.data(), bytes.size(), 255), 0);
    DatalogCalibrationRecord record = parser.GetCalibrationRecord();
    // The type is set after decoding, and the record is then marked as typed.
    record.SetType(type);
    record.SetTyped();
    return record;
  }
  template <typename Record>
  static std::vector<std::string> Times(const std::vector<Record>& group) {
    std::vector<std::string> times;
    for (const Record& record : group) times.push_back(record.GetDateText() + " " + record.GetTimeText());
    return times;
  }

  // Must stay above the parser: members are built in the order of declaration, and the parser is
  // constructed from the tables.
  DefaultDatalogTables tables;
  DatalogParser parser{tables};
};

TEST_F(EventCertificateGroupTest, NewestFirstWithInvalidDatesLast) {
  // The year takes two bytes, high byte first: 0x07E8 is 2024 and 0x07E9 is 2025. Month, day,
  // hour, minute and second follow.
  const DatalogRawTime early{0x07, 0xE8, 3, 5, 8, 0, 0};
  const DatalogRawTime late{0x07, 0xE8, 3, 5, 9, 0, 0};
  const DatalogRawTime nextYear{0x07, 0xE9, 1, 1, 0, 0, 0};
  // Only the hour, 25, is out of range. Its bytes are larger than those of the two valid times of
  // that day, so a plain byte comparison would wrongly call it the newest.
  const DatalogRawTime invalid{0x07, 0xE8, 3, 5, 25, 0, 0};
  struct Case {
    DatalogRawTime a, b;
    bool newer;
  };
  // Equal times and two invalid times answer false in either direction. A sort needs that
  // strictness; answering true for equals would break the order it relies on.
  const Case cases[] = {
      {late, early, true},    {early, late, false},   {nextYear, late, true}, {early, early, false},
      {invalid, early, false}, {early, invalid, true}, {invalid, invalid, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNewerEvent(c.a, c.b), c.newer) << int(c.a[4]) << " vs " << int(c.b[4]);
  }
}

TEST_F(EventCertificateGroupTest, BumpGroupTakesTheNewestTestOfEachGasOnTheClickedDay) {
  const std::vector<DatalogBumpRecord> records = {
      Bump({2024, 3, 5, 8, 0, 0}, kCo),    Bump({2024, 3, 5, 10, 0, 0}, kCo), Bump({2024, 3, 6, 11, 0, 0}, kCo),
      Bump({2024, 3, 5, 9, 0, 0}, kO2),    Bump({2025, 3, 5, 9, 0, 0}, kO2),  Bump({2024, 4, 5, 9, 0, 0}, kO2),
  };
  struct Case {
    // The index of the clicked record in the list, not a position in the group.
    std::size_t focused;
    std::vector<std::string> times;
  };
  // Clicking record 0, the CO test of 08:00, gives a group without that record: the click chooses
  // only the day, and the CO test of 10:00 is newer. Index 6 equals the list's size and must give
  // an empty group, not a read past the end.
  const Case cases[] = {
      {0, {"3/5/2024 10:00:00", "3/5/2024 09:00:00"}},
      {3, {"3/5/2024 10:00:00", "3/5/2024 09:00:00"}},
      {2, {"3/6/2024 11:00:00"}},
      {4, {"3/5/2025 09:00:00"}},  // the same day of another year is another day
      {6, {}},                     // no such record
  };
  for (const Case& c : cases) EXPECT_EQ(Times(CollectBumpGroup(records, c.focused)), c.times) << c.focused;
}

// Records decoded from a log always hold a valid time; the order of invalid ones is the table
// above.
TEST_F(EventCertificateGroupTest, BumpsOfEqualTimeKeepTheListOrder) {
  // Both orders are tried, so neither the passed test nor the failed one can win by its result;
  // the one listed first has to stay.
  for (const bool firstPassed : {false, true}) {
    const std::vector<DatalogBumpRecord> records = {Bump({2024, 3, 5, 7, 0, 0}, kO2),
                                                    Bump({2024, 3, 5, 8, 0, 0}, kCo, firstPassed),
                                                    Bump({2024, 3, 5, 8, 0, 0}, kCo, !firstPassed)};
    const std::vector<DatalogBumpRecord> group = CollectBumpGroup(records, 0);
    // The checks below index the group, so a wrong size must stop the test here.
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[0].IsPassed(), firstPassed);
    EXPECT_EQ(group[1].GetTimeText(), "07:00:00");
  }
}

TEST_F(EventCertificateGroupTest, CalibrationGroupPrefersAPassedCalibrationOfEachSensorAndType) {
  struct Case {
    const char* name;
    std::vector<DatalogCalibrationRecord> records;
    std::vector<std::pair<std::string, bool>> group;  // time, passed
  };
  // In the first case the older calibration of 09:00 replaces the newer one of 10:00 because it
  // passed; time decides only between equal results. In the last case the record of 4 March is
  // left out, although no other calibration has its type.
  const Case cases[] = {
      {"failed then passed",
       {Calibration({2024, 3, 5, 10, 0, 0}, kCo, kSpan, false), Calibration({2024, 3, 5, 9, 0, 0}, kCo, kSpan, true)},
       {{"09:00:00", true}}},
      {"passed then failed",
       {Calibration({2024, 3, 5, 10, 0, 0}, kCo, kSpan, true), Calibration({2024, 3, 5, 9, 0, 0}, kCo, kSpan, false)},
       {{"10:00:00", true}}},
      {"two failed keep the newer",
       {Calibration({2024, 3, 5, 9, 0, 0}, kCo, kSpan, false), Calibration({2024, 3, 5, 10, 0, 0}, kCo, kSpan, false)},
       {{"10:00:00", false}}},
      {"other sensor, type and day",
       {Calibration({2024, 3, 5, 10, 0, 0}, kCo, kSpan, true), Calibration({2024, 3, 5, 9, 0, 0}, kO2, kSpan, true),
        Calibration({2024, 3, 5, 8, 0, 0}, kCo, kFreshAir, true), Calibration({2024, 3, 4, 8, 0, 0}, kCo, kZero, true)},
       {{"10:00:00", true}, {"09:00:00", true}, {"08:00:00", true}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, bool>> group;
    for (const auto& record : CollectCalibrationGroup(c.records, 0)) group.emplace_back(record.GetTimeText(), record.IsPassed());
    EXPECT_EQ(group, c.group) << c.name;
  }
}

// The types come out as 2, 1, 0. Within a type the newer goes first, so the span calibration of
// 09:00 stands before that of 07:00, while the newest record of all, fresh air at 10:00, comes
// last. The input order differs from the result, so an unsorted list can't pass.
TEST_F(EventCertificateGroupTest, CalibrationGroupIsOrderedZeroGasSpanFreshAir) {
  const std::vector<DatalogCalibrationRecord> records = {
      Calibration({2024, 3, 5, 10, 0, 0}, kO2, kFreshAir, true),
      Calibration({2024, 3, 5, 9, 0, 0}, kO2, kSpan, true),
      Calibration({2024, 3, 5, 8, 0, 0}, kO2, kZero, true),
      Calibration({2024, 3, 5, 7, 0, 0}, kCo, kSpan, true),
  };
  std::vector<int> types;
  std::vector<std::string> times;
  for (const auto& record : CollectCalibrationGroup(records, 1)) {
    types.push_back(record.GetType());
    times.push_back(record.GetTimeText());
  }
  EXPECT_EQ(types, (std::vector<int>{kZero, kSpan, kSpan, kFreshAir}));
  EXPECT_EQ(times, (std::vector<std::string>{"08:00:00", "09:00:00", "07:00:00", "10:00:00"}));
}

}  // namespace
