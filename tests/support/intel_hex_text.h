/*
 * Turns a map of start addresses and bytes into Intel HEX text. The map hands out its ranges in
 * ascending order, and one lambda formats each record and its checksum.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Intel HEX text of an image: data records of up to 16 bytes, an extended linear address
// record wherever the upper 16 address bits change, and the end record.
inline std::string IntelHexText(const std::map<std::uint32_t, std::vector<std::uint8_t>>& image) {
  std::string text;
  auto record = [&](std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                    std::size_t count) {
    char part[16];
    unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(part, sizeof part, ":%02X%04X%02X", static_cast<unsigned>(count), address,
                  type);
    text += part;
    for (std::size_t i = 0; i < count; ++i) {
      std::snprintf(part, sizeof part, "%02X", data[i]);
      text += part;
      sum += data[i];
    }
    // The checksum brings the sum of the record's bytes to 0 modulo 256. The end record sums to 1
    // and gets FF; the outer mask turns 0x100 into 00 when the sum's low byte is 0.
    std::snprintf(part, sizeof part, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += part;
  };
  // Readers start at upper bits 0, so data below 0x10000 needs no address record first.
  std::uint32_t upper = 0;
  for (const auto& [start, bytes] : image) {
    for (std::size_t i = 0; i < bytes.size();) {
      const std::uint32_t address = start + static_cast<std::uint32_t>(i);
      if ((address >> 16) != upper) {
        upper = address >> 16;
        const std::uint8_t base[2] = {static_cast<std::uint8_t>(upper >> 8),
                                      static_cast<std::uint8_t>(upper)};
        record(0x04, 0, base, 2);
      }
      // A record must not cross a 64 KiB boundary: at 0x1FFF8 it takes 8 bytes at most.
      std::size_t count = std::min<std::size_t>({16, bytes.size() - i, 0x10000 - (address & 0xFFFF)});
      record(0x00, static_cast<std::uint16_t>(address & 0xFFFF), bytes.data() + i, count);
      i += count;
    }
  }
  record(0x01, 0, nullptr, 0);
  return text;
}
