#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The event logs a simulated multi-gas, diffusion or photo-ionisation detector keeps: 32-byte
// log records of alarms, bump tests and calibrations by turns, on the instrument's sensors.
struct EventLogMaker {
  std::uint8_t alarmKind = 0;        // 16 a multi-gas, 10 a diffusion detector; 0 none
  std::uint8_t calibrationKind = 14;  // 14, or 17 (flags and a short date) a PID logs
  std::vector<std::uint16_t> sensorIds;
};

// count records, oldest first; record i is an alarm, a bump test or a calibration as i % 3 is 0,
// 1 or 2 (without alarms bump tests and calibrations alternate). Record i starts at minute
// i % 60 of an hour, so a test can tell the order; alarms carry user number 1001 + i.
std::vector<std::array<std::uint8_t, 32>> MakeEventLog(const EventLogMaker& maker, std::size_t count);

// A log record time: year (big-endian), month, day, hour, minute, second.
void PutEventTime(std::uint8_t* at, int day, int hour, int minute, int second);
