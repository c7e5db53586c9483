/*
 * Reads a calendar day from option text and works out the day before the current one.
 */
#include "sim_date.h"

#include <cstdio>
#include <ctime>
#include <string>

std::optional<SimDate> ParseSimDate(std::string_view text) {
  unsigned year = 0, month = 0, day = 0;
  // The copy into a string supplies the terminating zero that sscanf needs and a string_view
  // lacks.
  if (std::sscanf(std::string(text).c_str(), "%u-%u-%u", &year, &month, &day) != 3 || year > 0xFFFF ||
      month < 1 || month > 12 || day < 1 || day > 31) {
    return std::nullopt;
  }
  return SimDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

SimDate Yesterday() {
  const std::time_t yesterday = std::time(nullptr) - 24 * 60 * 60;
  std::tm day{};
  localtime_r(&yesterday, &day);
  return {day.tm_year + 1900, day.tm_mon + 1, day.tm_mday};
}
