#pragma once

// Encodes instrument event files as docking units and stations leave them on their USB disks:
// the instrument id (little-endian), 12 serial characters, the record count (little-endian) and
// the 32-byte log records, each framed with its kind and CRC-8 (datalog/record_builder.h).
//
//   disk.StationEvent("ABCD", "12345678", "202403.EVT",
//                     EventFileBytes(0x00010001, "ABCD12345678", {AlarmEvent(1, 0x71, ...)}));
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datalog/record_builder.h"

using EventRecords = std::vector<std::vector<std::uint8_t>>;

// count, when given, is written in place of the number of records (a file whose count runs past
// its end); a serial shorter than 12 characters is padded with NULs.
inline std::string EventFileBytes(std::uint32_t instrumentId, std::string_view serial, const EventRecords& records,
                                  std::optional<std::uint16_t> count = std::nullopt) {
  std::string image(18, '\0');
  for (int i = 0; i < 4; ++i) image[static_cast<std::size_t>(i)] = static_cast<char>(instrumentId >> (8 * i) & 0xFF);
  std::copy_n(serial.begin(), std::min<std::size_t>(12, serial.size()), image.begin() + 4);
  const auto n = count.value_or(static_cast<std::uint16_t>(records.size()));
  image[16] = static_cast<char>(n & 0xFF);
  image[17] = static_cast<char>(n >> 8);
  for (const auto& record : records) image.append(record.begin(), record.end());
  return image;
}
