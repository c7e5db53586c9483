/*
 * Builds local_time values from calendar fields: LocalNow lets localtime_r split the realtime
 * clock into local fields, passes them to MakeLocalTime and adds the milliseconds last, since the
 * fields stop at whole seconds.
 */
#include "platform/local_time.h"

#include <time.h>

LocalTime LocalNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm parts{};
  ::localtime_r(&now.tv_sec, &parts);
  // tm counts years from 1900 and months from 0: July 2024 arrives as 124 and 6.
  return MakeLocalTime(parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                       static_cast<unsigned>(parts.tm_mday), static_cast<unsigned>(parts.tm_hour),
                       static_cast<unsigned>(parts.tm_min),
                       // A leap second counts as the last second of the minute.
                       static_cast<unsigned>(parts.tm_sec > 59 ? 59 : parts.tm_sec)) +
         std::chrono::milliseconds(now.tv_nsec / 1'000'000);
}

LocalTime MakeLocalTime(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                        unsigned second) {
  using namespace std::chrono;
  const local_days date{std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day)};
  return LocalTime(date) + hours(hour) + minutes(minute) + seconds(second);
}
