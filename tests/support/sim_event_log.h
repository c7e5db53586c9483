#pragma once

// The order of the event records dorod-instrument-sim makes with --events: record i is logged at
// minute i % 60, which this reads back from its time. Alarms (kinds 10 and 16) start at payload
// offset 3; bump tests and calibrations keep their date-time, or a kind 17 its short date-time,
// from offset 0, with the minute at the same place.
#include <cstdint>
#include <span>

inline int SimEventMinute(std::span<const std::uint8_t, 32> record) {
  const bool alarm = record[0] == 10 || record[0] == 16;
  return record[alarm ? 10 : 7];
}
