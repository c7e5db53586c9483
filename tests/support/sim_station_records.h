#pragma once

// What dorod-instrument-sim gives a station with --station-records: test records named
// TEST<index>_BUMP_<day>_080910 for even indexes, TEST<index>_CAL_... for odd ones. A test works
// the day out once and hands it to the simulator with --record-date, so that a run across
// midnight expects the day the simulator dated its records.
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>

// Yesterday (local time) as YYYY-MM-DD: the simulator's own default, which a station's datalog
// page, opening on its last days, lists.
inline std::string SimRecordDate() {
  const std::time_t yesterday = std::time(nullptr) - 24 * 60 * 60;
  std::tm day{};
  localtime_r(&yesterday, &day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
  return text;
}

// The name of test record `index` of a simulator started with --record-date `date`.
inline std::string SimStationRecordName(std::size_t index, const std::string& date) {
  char label[24];
  std::snprintf(label, sizeof label, "TEST%06zu", index);
  std::string day = date;
  std::erase(day, '-');
  return label + std::string(index % 2 == 0 ? "_BUMP_" : "_CAL_") + day + "_080910";
}
