/*
 * Computes two checksums, a CRC-16 and a CRC-8, one byte at a time through tables that are built
 * at compile time.
 */
#include "protocol/crc.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::array<std::uint16_t, 256> MakeCrc16Table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      // An entry is what one byte leaves after eight shifts: for i = 1 the set bit reaches the top
      // after seven, and the eighth gives 0x1021.
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> MakeCrc8Table() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint8_t crc = static_cast<std::uint8_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr auto kCrc16Table = MakeCrc16Table();
constexpr auto kCrc8Table = MakeCrc8Table();

}  // namespace

std::uint16_t Crc16CcittUpdate(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ kCrc16Table[((crc >> 8) ^ bytes[i]) & 0xFF]);
  }
  return crc;
}

// Empty input returns the start value 0xFFFF. Handing a result to Crc16CcittUpdate continues it,
// so two pieces give the same value as the whole.
std::uint16_t Crc16Ccitt(const std::uint8_t* bytes, std::uint16_t count) {
  return Crc16CcittUpdate(0xFFFF, bytes, count);
}

std::uint8_t Crc8(const std::uint8_t* bytes, std::uint16_t count) {
  std::uint8_t crc = 0;
  for (std::uint16_t i = 0; i < count; ++i) crc = kCrc8Table[crc ^ bytes[i]];
  return crc;
}
