// Local block times to UTC through the kept day offsets: the same seconds as mktime for every
// ten minutes of the days around each 2024 clock change of zones that change by an hour at
// night, by half an hour (Lord Howe), at midnight (Santiago) or never, walked forwards and
// backwards and with the zone changed in between; and for fields mktime carries over.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "datalog/datalog_fields.h"
#include "platform/local_zone.h"
#include "support/datalog_test_session.h"

namespace {

std::int64_t Mktime(const DatalogDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::string Text(const DatalogDateTime& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

// Every ten minutes of the day before, of and after each clock change, and the seconds
// either side of each whole hour.
std::vector<DatalogDateTime> AroundTheChanges() {
  struct Day {
    int month, day;
  };
  // US spring, Europe spring, Lord Howe and Santiago autumn, Santiago spring, Lord Howe
  // spring, Europe autumn, US autumn.
  const Day changes[] = {{3, 10}, {3, 31}, {4, 7}, {9, 8}, {10, 6}, {10, 27}, {11, 3}};
  std::vector<DatalogDateTime> times;
  for (const Day& change : changes) {
    for (int day = change.day - 1; day <= change.day + 1; ++day) {
      for (int minute = 0; minute < 24 * 60; minute += 10) {
        times.push_back({2024, change.month, day, minute / 60, minute % 60, 0});
        if (minute % 60 == 0) {
          times.push_back({2024, change.month, day, minute / 60, 0, 1});
          times.push_back({2024, change.month, day, (minute + 23 * 60) / 60 % 24, 59, 59});
        }
      }
    }
  }
  return times;
}

TEST(LocalTimeSecondsTest, MatchesMktimeAcrossClockChanges) {
  const std::vector<DatalogDateTime> forwards = AroundTheChanges();
  const std::vector<DatalogDateTime> backwards(forwards.rbegin(), forwards.rend());
  for (const char* zone : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "America/Santiago", "UTC"}) {
    ScopedZone scoped(zone);
    for (const auto* walk : {&forwards, &backwards}) {
      int differing = 0;
      for (const DatalogDateTime& t : *walk) {
        const std::int64_t kept = LocalTimeToSeconds(t);
        const std::int64_t expected = Mktime(t);
        if (kept != expected && ++differing <= 5) ADD_FAILURE() << zone << " " << Text(t) << ": " << kept << " != " << expected;
      }
      EXPECT_EQ(differing, 0) << zone << (walk == &forwards ? " forwards" : " backwards");
    }
  }
}

TEST(LocalTimeSecondsTest, CarriedOverFieldsAndAChangedZoneAsMktime) {
  const DatalogDateTime cases[] = {
      {2024, 2, 29, 12, 0, 0}, {2023, 2, 29, 12, 0, 0}, {2024, 4, 31, 0, 0, 0}, {2024, 13, 1, 0, 0, 0},
      {2024, 0, 1, 0, 0, 0},   {2024, 3, 31, 24, 0, 0}, {2024, 3, 31, 2, 60, 0}, {2024, 12, 31, 23, 59, 60},
      {2024, 1, 0, 0, 0, 0},   {1970, 1, 1, 0, 0, 0},   {2037, 12, 31, 23, 59, 59}, {2100, 6, 1, 12, 0, 0},
  };
  for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
    ScopedZone scoped(zone);
    for (const DatalogDateTime& t : cases) EXPECT_EQ(LocalTimeToSeconds(t), Mktime(t)) << zone << " " << Text(t);
  }
  // The same day asked again in another zone is not answered from the first zone's offset.
  const DatalogDateTime noon{2024, 7, 1, 12, 0, 0};
  std::int64_t berlin = 0, tokyo = 0;
  {
    ScopedZone scoped("Europe/Berlin");
    berlin = LocalToUtcSeconds(2024, 7, 1, 12, 0, 0);
  }
  {
    ScopedZone scoped("Asia/Tokyo");
    tokyo = LocalToUtcSeconds(2024, 7, 1, 12, 0, 0);
    EXPECT_EQ(tokyo, Mktime(noon));
  }
  EXPECT_EQ(berlin - tokyo, 7 * 3600);
}

TEST(LocalTimeSecondsTest, PinningTheZoneNamesTheSystemFileOnlyWhenTzIsUnset) {
  ScopedZone scoped("Europe/Berlin");
  EXPECT_FALSE(PinLocalTimeZone());
  EXPECT_STREQ(std::getenv("TZ"), "Europe/Berlin");
  unsetenv("TZ");
  tzset();
  const DatalogDateTime summer{2024, 7, 1, 12, 0, 0};
  const DatalogDateTime winter{2024, 1, 1, 12, 0, 0};
  const std::int64_t before[] = {Mktime(summer), Mktime(winter)};
  if (!std::filesystem::exists("/etc/localtime")) {
    EXPECT_FALSE(PinLocalTimeZone());  // the C library's UTC stays
    EXPECT_EQ(std::getenv("TZ"), nullptr);
    return;
  }
  ASSERT_TRUE(PinLocalTimeZone());
  EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");
  EXPECT_EQ(Mktime(summer), before[0]);
  EXPECT_EQ(Mktime(winter), before[1]);
}

}  // namespace
