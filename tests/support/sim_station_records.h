#pragma once

// What dorod-instrument-sim gives a station with --station-records: test records named
// TEST<index>_BUMP_<yesterday>_080910 for even indexes, TEST<index>_CAL_... for odd ones (local
// time), so that the station's datalog page, which opens on its last days, lists them.
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>

// Yesterday as YYYYMMDD.
inline std::string YesterdayText() {
  const std::time_t yesterday = std::time(nullptr) - 24 * 60 * 60;
  std::tm day{};
  localtime_r(&yesterday, &day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
  return text;
}

inline std::string SimStationRecordName(std::size_t index) {
  char label[24];
  std::snprintf(label, sizeof label, "TEST%06zu", index);
  return label + std::string(index % 2 == 0 ? "_BUMP_" : "_CAL_") + YesterdayText() + "_080910";
}
