// Texts of datalog readings by unit and the per-sensor lookups the datalog views and exports share.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "datalog/datalog_sensor_lookup.h"
#include "datalog/datalog_value_text.h"
#include "protocol/gas_lib.h"

namespace {

// Pins the texts that log views show for readings and row times, and the lookups that supply unit,
// decimals and gas. Readings come in as thousandths of ppm for the ppm-based units and as plain
// numbers for units 0, 7 and 10, and become text by unit, decimals and molecular weight. The time
// tests share a fixture that swaps the process-wide time zone and puts it back. The lookup tests
// build sensor records and user gases by hand, and end with a reading turned into text through the
// lookup itself.
TEST(DatalogValueText, EveryUnit) {
  // Worked from the rows: 209000000 thousandths are 209000 ppm, and 10000 ppm make one percent, so
  // 20.9. For unit 4, 7500000 thousandths are 7500 ppm at 500 ppm per %LEL, so 15.0. Decimals are
  // dropped for the plain-number rows even when 2 or 3 are asked for.
  const struct {
    double reading;
    std::uint16_t unit;
    std::uint16_t decimals;
    float weight;
    const char* text;
  } cases[] = {
      {12345, 1, 1, 0, "12.3"},           // ppm-like units in thousandths
      {12345, 2, 3, 0, "12.345"},
      {12345, 6, 0, 0, "12"},
      {209000000, 3, 1, 0, "20.9"},       // percent
      {7500000, 4, 1, 0, "15.0"},         // %LEL
      {25000000, 9, 2, 0, "2.50"},        // %VOL: ppm / 10000
      {1234, 7, 3, 0, "1234"},            // ppb: the raw number, no decimals
      {1234, 0, 2, 0, "1234"},            // no unit
      {1234, 10, 2, 0, "1234"},           // beyond the table
      {3000000000.0, 7, 0, 0, "3000000000"},
      {0, 2, 2, 0, "0.00"},
      {4294967295.0, 0, 0, 0, "4294967295"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DatalogValueText(c.reading, c.unit, c.decimals, c.weight), c.text)
        << c.reading << " in unit " << c.unit;
  }
}

TEST(DatalogValueText, MassUnitsGoThroughTheMolecularWeight) {
  // 24.4651 ppm of a gas of 28 g/mol weigh 28 mg/m3.
  EXPECT_EQ(DatalogValueText(24465.1, 5, 2, 28.0f), "28.00");
  // Unit 8 is a thousandth of unit 5, so the same reading gives a number 1000 times larger.
  EXPECT_EQ(DatalogValueText(24465.1, 8, 0, 28.0f), "28000");
  // Without a weight the codec has no value: it answers -1.
  EXPECT_EQ(DatalogValueText(24465.1, 5, 1, 0.0f), "-1.0");
}

TEST(DatalogValueText, ReadingsWithoutAValueGiveAnEmptyText) {
  // 3000000000 prints in unit 7 above but gives no text in units 2 and 4, so the limit depends on
  // the unit. 4294967296 is one past the largest unsigned 32-bit value, and NaN and the negatives
  // must be caught before any conversion to an integer.
  for (const double reading : {std::nan(""), -1.0, -0.5, 4294967296.0, 1e30, 3000000000.0}) {
    EXPECT_EQ(DatalogValueText(reading, 2, 2, 0), "") << reading;
    EXPECT_EQ(DatalogValueText(reading, 4, 1, 0), "") << reading;
  }
}

// Runs a test in a fixed zone, so that expected local times don't depend on the machine. TZ
// belongs to the whole process, so the former state has to come back even when a check fails;
// gtest calls TearDown in that case too.
class BerlinTime : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string because the pointer from getenv may go stale once setenv
    // changes the variable.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "Europe/Berlin", 1);
    // localtime_r is not required to read TZ again by itself, so tzset must follow a change of the
    // variable.
    tzset();
  }
  void TearDown() override {
    // An unset TZ and an empty one mean different zones, so a variable that was absent is removed
    // again rather than set to an empty text.
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Holds no value when TZ was not set before the test.
  std::optional<std::string> saved_;
};

TEST_F(BerlinTime, RowTimesInLocalTimeAndLocaleOrder) {
  // 31 March 2024, 00:59:59 and 01:00:00 UTC: the clocks go from 02:00 to 03:00.
  EXPECT_EQ(DatalogTimeText(1711846799, "en_US.UTF-8"), "03/31/2024 01:59:59");
  // One second after the line above, yet the text moves on by an hour and a second, because the
  // offset goes from one hour to two.
  EXPECT_EQ(DatalogTimeText(1711846800, "en_US.UTF-8"), "03/31/2024 03:00:00");
  EXPECT_EQ(DatalogTimeText(1711846800, "zh_CN.UTF-8"), "2024/03/31 03:00:00");
  // Second 0 is still a valid time and must not be taken for a missing one; Berlin was one hour
  // ahead of UTC then.
  EXPECT_EQ(DatalogTimeText(0, "de_DE.UTF-8"), "01/01/1970 01:00:00");
  // Outside the calendar: no text, never an undefined conversion.
  EXPECT_EQ(DatalogTimeText(std::numeric_limits<std::int64_t>::max(), "en_US.UTF-8"), "");
  EXPECT_EQ(DatalogTimeText(std::numeric_limits<std::int64_t>::min(), "en_US.UTF-8"), "");
  // This value would still convert to a calendar date, but its year needs five digits, so it is
  // refused as well.
  EXPECT_EQ(DatalogTimeText(400000000000LL, "en_US.UTF-8"), "") << "year 14645";
}

// The formatter asks the zone once a minute; row after row it writes what each row's own
// conversion writes, across both clock changes, at steps that cross minutes unevenly, going
// back in time, and in a zone whose offset is not whole hours.
TEST_F(BerlinTime, FormatterWritesEachRowsOwnText) {
  // The reference: a full zone conversion for the one row, with nothing kept from the row before.
  // The tm fields count months from 0 and years from 1900, hence the additions.
  const auto own = [](std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    char text[80];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return std::string(text);
  };
  // Lord Howe moves its clocks by only half an hour, between offsets of 10:30 and 11:00, so a
  // formatter that assumes whole-hour shifts fails there. UTC has no change at all.
  for (const char* zone : {"Europe/Berlin", "Australia/Lord_Howe", "UTC"}) {
    setenv("TZ", zone, 1);
    tzset();
    // The first two are Berlin's changes of March and October 2024, the last two Lord Howe's of
    // April and October. All four run in all three zones, so a change in one zone is an ordinary
    // hour in another.
    for (const std::int64_t change : {1711846800LL, 1729990800LL, 1712415600LL, 1728142200LL}) {
      for (const std::int64_t step : {1LL, 7LL, 61LL, -13LL}) {
        // Made after tzset and anew for each run, so no offset kept from another zone or step can
        // reach this one.
        DatalogTimeFormatter formatter("en_US.UTF-8");
        std::string line;
        // The run covers an hour on both sides of the change: a positive step starts an hour
        // before it, the step of -13 an hour after it and walks back.
        const std::int64_t start = change - (step > 0 ? 3600 : -3600);
        for (std::int64_t t = start; step > 0 ? t < change + 3600 : t > change - 3600; t += step) {
          // Append adds to the end of the line, so the former row's text must go first.
          line.clear();
          formatter.Append(line, t);
          // ASSERT ends the test at the first wrong row; otherwise one bad offset could print
          // thousands of failures.
          ASSERT_EQ(line, own(t)) << zone << " at " << t << " by " << step;
        }
      }
    }
  }
}

TEST(DatalogSensorLookup, SensorsAndGases) {
  GasLib library;
  library.SetDefaultType();
  const std::uint32_t lel41 = 0xFFFE0041;
  const std::uint32_t co = 0xFFFE0001;
  // The two records of the same sensor differ in unit, decimals and gas, so the checks below can
  // tell which one was used.
  const DatalogSensorLookup lookup({{co, 2, 1, 5, 0, 0}, {co, 3, 2, 6, 0, 0}, {lel41, 4, 1, 0, 50000000, 7500000}},
                                   {{5, "My gas", 30.5f}}, &library);
  EXPECT_EQ(lookup.GetSensorDecimals(co), 1) << "the first record wins";
  EXPECT_EQ(lookup.GetSensorGasId(co), 5);
  EXPECT_EQ(lookup.GetSensorDecimals(0xFFFE0002), DatalogSensorLookup::kNone);
  EXPECT_EQ(lookup.GetSensorGasId(0xFFFE0002), DatalogSensorLookup::kNone);
  // Static: the unit follows from the sensor id alone, without a record or a lookup object.
  EXPECT_EQ(DatalogSensorLookup::GetSensorUnit(0xFFFE0019), DatalogSensorLookup::kUnitLel);
  EXPECT_EQ(DatalogSensorLookup::GetSensorUnit(0xFFFE0003), DatalogSensorLookup::kUnitPercent);
  EXPECT_EQ(DatalogSensorLookup::GetSensorUnit(co), DatalogSensorLookup::kUnitPpm) << "whatever the record says";
  EXPECT_EQ(lookup.GetGasName(5), "My gas");
  EXPECT_EQ(lookup.GetGasMolecularWeight(5), 30.5f);
  EXPECT_EQ(lookup.GetGasName(6), library.GetNameById(6)) << "not a user gas: the library's";
  EXPECT_EQ(lookup.GetGasMolecularWeight(6), library.GetMolecularWeightById(6));
  // 24465.1 thousandths are 24.4651 ppm, and with the user gas's weight of 30.5 that makes 30.5
  // mg/m3. The last argument is the gas id, not a weight.
  EXPECT_EQ(lookup.ValueText(24465.1, 5, 1, 5), "30.5") << "mass unit through the user gas";
}

// This sensor counts as %LEL only when both limits are reached: a range of 50000000 and a high
// alarm of 7500000, which is 15 %LEL. The second row misses the alarm by one; the third misses the
// range by one although its alarm is higher.
TEST(DatalogSensorLookup, Lel41UnitByFullScaleAndAlarm) {
  const std::uint32_t lel41 = 0xFFFE0041;
  const struct {
    std::int32_t range;
    std::int32_t highAlarm;
    std::uint16_t unit;
  } cases[] = {
      {50000000, 7500000, DatalogSensorLookup::kUnitLel},
      {50000000, 7499999, DatalogSensorLookup::kUnitPpm},
      {49999999, 9000000, DatalogSensorLookup::kUnitPpm},
  };
  for (const auto& c : cases) {
    // No user gases and a null library are enough here, since the unit comes from the sensor
    // record.
    const DatalogSensorLookup lookup({{lel41, 4, 1, 0, c.range, c.highAlarm}}, {}, nullptr);
    EXPECT_EQ(lookup.GetLel41SensorUnit(lel41), c.unit) << c.range << " " << c.highAlarm;
  }
  EXPECT_EQ(DatalogSensorLookup().GetLel41SensorUnit(lel41), DatalogSensorLookup::kUnitPpm) << "no record";
}

}  // namespace
