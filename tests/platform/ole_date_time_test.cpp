// The OLE automation date value: calendar fields both ways, negative day counts, the status,
// and agreement with Python's datetime on random dates.
#include "platform/ole_date_time.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

using Fields = LocalDateTimeFields;

// A default-built value counts as a real date, not as null or invalid: day 0 is midnight on 30
// December 1899.
TEST(OleDateTime, ZeroDateIsValid) {
  const OleDateTime zero;
  EXPECT_TRUE(zero.IsValid());
  EXPECT_EQ(zero.Days(), 0.0);
  EXPECT_EQ(zero.ToFields(), (Fields{1899, 12, 30, 0, 0, 0}));
}

// The sign belongs to the whole days only, and the fraction is a time of day whatever the sign:
// -1.25 is one day back, then a quarter day forward, so 06:00 on 29 December. In -1.0 - 86399.6 /
// 86400.0 the time is 23:59:59.6 on the 29th, which rounds to midnight on the 30th, a later date
// although the count is negative.
TEST(OleDateTime, DayCountsAsFields) {
  struct Case {
    double days;
    std::optional<Fields> fields;
  };
  const Case cases[] = {
      {1.0, Fields{1899, 12, 31, 0, 0, 0}},
      {2.5, Fields{1900, 1, 1, 12, 0, 0}},
      // Negative counts: the date back, the time forward.
      {-1.25, Fields{1899, 12, 29, 6, 0, 0}},
      {-0.5, Fields{1899, 12, 30, 12, 0, 0}},
      {-1.0, Fields{1899, 12, 29, 0, 0, 0}},
      // The time rounds to the second, up into the next day.
      {1.0 + 0.4999 / 86400.0, Fields{1899, 12, 31, 0, 0, 0}},
      {1.0 + 86399.6 / 86400.0, Fields{1900, 1, 1, 0, 0, 0}},
      {-1.0 - 86399.6 / 86400.0, Fields{1899, 12, 30, 0, 0, 0}},
      // 29 February 2024 and the range's ends: 1 January 100 and 31 December 9999.
      {45351.0, Fields{2024, 2, 29, 0, 0, 0}},
      {-657434.0, Fields{100, 1, 1, 0, 0, 0}},
      {2958465.5, Fields{9999, 12, 31, 12, 0, 0}},
      {-657435.0, std::nullopt},
      {2958466.0, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(OleDateTime(c.days, OleDateTime::Status::kValid).ToFields(), c.fields);
  }
}

// Each entry breaks just one field, so a missing check shows up by itself. Values are refused
// rather than carried over: 24:00:00 doesn't become the next day, nor 29 February 2023 the first
// of March.
TEST(OleDateTime, FieldsOutOfRangeGiveAnInvalidDate) {
  const Fields bad[] = {{2023, 2, 29, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {2024, 4, 31, 0, 0, 0},
                        {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}, {2024, 1, 1, 24, 0, 0},
                        {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 60}, {2024, 1, 0, 0, 0, 0}};
  for (const Fields& f : bad) {
    SCOPED_TRACE(testing::Message() << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute
                                    << ":" << f.second);
    const OleDateTime value = OleDateTime::FromFields(f);
    EXPECT_EQ(value.GetStatus(), OleDateTime::Status::kInvalid);
    EXPECT_EQ(value.ToFields(), std::nullopt);
  }
  // A value whose status is not valid has no fields, whatever its count.
  EXPECT_EQ(OleDateTime(45000.0, OleDateTime::Status::kNull).ToFields(), std::nullopt);
  EXPECT_EQ(OleDateTime(45000.0, OleDateTime::Status::kInvalid).ToLocalTime(), std::nullopt);
}

TEST(OleDateTime, LocalTimeBothWays) {
  // The 30.6 seconds round up to 31, so the way back gives the rounded second and not the time put
  // in.
  const LocalTime time = MakeLocalTime(2024, 3, 15, 10, 20, 30) + std::chrono::milliseconds(600);
  const OleDateTime value = OleDateTime::FromLocalTime(time);
  EXPECT_EQ(value.ToFields(), (Fields{2024, 3, 15, 10, 20, 31}));
  EXPECT_EQ(value.ToLocalTime(), MakeLocalTime(2024, 3, 15, 10, 20, 31));
  // Before the zero date the count is negative: 29 December 1899 06:00 is -1.25.
  EXPECT_EQ(OleDateTime::FromLocalTime(MakeLocalTime(1899, 12, 29, 6)).Days(), -1.25);
}

TEST(OleDateTime, AgreesWithPythonDatetime) {
  TempDir dir;
  const auto inputFile = dir.path() / "dates.txt";
  // The fixed seed gives the same dates in each run, so a failure can be repeated.
  std::mt19937 rng(20261214);
  std::vector<Fields> fields;
  std::vector<double> counts;
  {
    // The inner scope closes the stream, which flushes the file before Python reads it.
    std::ofstream out(inputFile);
    // Seventeen significant digits bring a double back exactly from text; the default six would
    // cut 45351.123 to 45351.1.
    out.precision(17);
    // 1 January 1900 to 31 December 2100 as day counts.
    std::uniform_int_distribution<long> daySpan(2, 73415);
    std::uniform_int_distribution<int> secondOfDay(0, 86399);
    // The upper end is excluded, so times throughout day 73415 can occur but day 73416 can't.
    std::uniform_real_distribution<double> anyCount(2.0, 73416.0);
    for (int i = 0; i < 3000; ++i) {
      // The expected date comes from chrono's own calendar, counted from day 0, and not from the
      // class under test: a span of 2 gives 1 January 1900.
      const auto ymd = std::chrono::year_month_day(std::chrono::sys_days(std::chrono::year(1899) / 12 / 30) +
                                                   std::chrono::days(daySpan(rng)));
      const int second = secondOfDay(rng);
      // For example, second 86399 splits into 23, 59 and 59.
      const Fields f{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day())), second / 3600, second / 60 % 60, second % 60};
      fields.push_back(f);
      out << "F " << f.year << ' ' << f.month << ' ' << f.day << ' ' << f.hour << ' ' << f.minute << ' ' << f.second
          << '\n';
      counts.push_back(anyCount(rng));
      out << "V " << counts.back() << '\n';
    }
  }
  int exitCode = 0;
  const std::string output =
      RunCommand("/usr/bin/python3 " + (TestSourceDir() / "scripts/ole_date_reference.py").string() + " " +
                     inputFile.string(),
                 &exitCode);
  ASSERT_EQ(exitCode, 0) << "datetime reference failed";
  std::istringstream lines(output);
  // Answers are read in the order the inputs were written: for each pair, one day count for the F
  // line, then six fields for the V line. Reading them otherwise would shift all later
  // comparisons.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    double days = 0;
    ASSERT_TRUE(lines >> days);
    const OleDateTime made = OleDateTime::FromFields(fields[i]);
    // The comparison is exact, without tolerance, so both sides must arrive at the same double.
    ASSERT_EQ(made.Days(), days) << i;
    ASSERT_EQ(made.ToFields(), fields[i]) << i;
    Fields back;
    ASSERT_TRUE(lines >> back.year >> back.month >> back.day >> back.hour >> back.minute >> back.second);
    // These counts fall between whole seconds, so this also checks that both sides round alike.
    ASSERT_EQ(OleDateTime(counts[i], OleDateTime::Status::kValid).ToFields(), back) << counts[i];
  }
}

}  // namespace
