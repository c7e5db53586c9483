#pragma once

// Builds framed log records for the behaviour tests (the byte-exact fixtures come from
// tests/scripts/datalog_fixtures.py).
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "protocol/byte_reader.h"
#include "protocol/crc.h"

inline std::vector<std::uint8_t> Frame(std::uint8_t kind, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> record{kind, Crc8(payload.data(), static_cast<std::uint16_t>(payload.size()))};
  record.insert(record.end(), payload.begin(), payload.end());
  return record;
}

inline void PutTime(std::uint8_t* at, int year, int month, int day, int hour, int minute, int second) {
  WriteU16Be(at, static_cast<std::uint16_t>(year));
  at[2] = static_cast<std::uint8_t>(month);
  at[3] = static_cast<std::uint8_t>(day);
  at[4] = static_cast<std::uint8_t>(hour);
  at[5] = static_cast<std::uint8_t>(minute);
  at[6] = static_cast<std::uint8_t>(second);
}

// A date and time of an event record.
struct EventTime {
  int year, month, day, hour, minute, second;
};

// A framed 32-byte alarm record of a sensor: event code 0x71 High, 0x73 Low, 0x77 STEL, 0x7F
// TWA; the stop lies `seconds` after the start; kinds 9 and 10 carry the user id as 10 BCD
// digits.
inline std::vector<std::uint8_t> AlarmEvent(std::uint8_t kind, std::uint8_t code, EventTime start, int seconds,
                                            std::uint32_t peakPpb, std::uint64_t userId = 0,
                                            std::uint16_t sensor = 0x01) {
  std::vector<std::uint8_t> p(30, 0);
  WriteU16Be(&p[0], sensor);
  p[2] = code;
  PutTime(&p[3], start.year, start.month, start.day, start.hour, start.minute, start.second);
  WriteU32Be(&p[14], peakPpb);
  const int s = start.second + seconds;
  const int m = start.minute + s / 60;
  const int h = start.hour + m / 60;
  PutTime(&p[18], start.year, start.month, start.day + h / 24, h % 24, m % 60, s % 60);
  for (int i = 4; (kind == 9 || kind == 10) && i >= 0; --i) {
    p[25 + i] = static_cast<std::uint8_t>((userId % 10) | ((userId / 10 % 10) << 4));
    userId /= 100;
  }
  return Frame(kind, p);
}

// An alarm record whose user field holds these five raw bytes instead (BCD nibbles A to E, and
// F ending the digits early).
inline std::vector<std::uint8_t> WithUserBytes(std::vector<std::uint8_t> record, std::array<std::uint8_t, 5> bytes) {
  std::copy(bytes.begin(), bytes.end(), record.begin() + 2 + 25);
  record[1] = Crc8(record.data() + 2, 30);
  return record;
}

// A framed bump test (kinds 7, 11, 13) or calibration (kind 8) of gas 1 on sensor index 1.
inline std::vector<std::uint8_t> GasTestEvent(std::uint8_t kind, EventTime at, bool passed, std::uint32_t ppb,
                                              std::uint16_t sensor = 0x01) {
  std::vector<std::uint8_t> p(30, 0);
  PutTime(&p[0], at.year, at.month, at.day, at.hour, at.minute, at.second);
  p[7] = 1;
  WriteU16Be(&p[8], sensor);
  p[10] = passed ? 1 : 0;
  WriteU32Be(&p[15], ppb);
  if (kind == 8) {
    WriteU32Be(&p[23], 500000);
    WriteU16Be(&p[27], 1);
  } else {
    WriteU16Be(&p[19], 1);
  }
  return Frame(kind, p);
}
