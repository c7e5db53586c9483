#pragma once

// Builds framed log records for the behaviour tests (the byte-exact fixtures come from
// tests/scripts/datalog_fixtures.py).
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
