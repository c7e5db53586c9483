#pragma once

#include <chrono>

// A wall-clock date and time in the user's time zone, to the millisecond.
using LocalTime = std::chrono::local_time<std::chrono::milliseconds>;

// The present moment as local time.
LocalTime LocalNow();

// The local time of the given date and time of day.
LocalTime MakeLocalTime(int year, unsigned month, unsigned day, unsigned hour = 0,
                        unsigned minute = 0, unsigned second = 0);
