#pragma once

// What dorod-instrument-sim gives a station with --station-records: test records named
// TEST<index>_BUMP_<yesterday>_080910 (local time), so that the station's datalog page, which
// opens on its last days, lists them. Yesterday as YYYYMMDD.
#include <cstdio>
#include <ctime>
#include <string>

inline std::string YesterdayText() {
  const std::time_t yesterday = std::time(nullptr) - 24 * 60 * 60;
  std::tm day{};
  localtime_r(&yesterday, &day);
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
  return text;
}
