#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The number text of an alarm (a user id) in five bytes instead of a string, for lists that
// keep many alarms: at most ten characters '0' to '>', as BCD nibbles give them, two per byte.
// A nibble of 15, which no character gives, ends a shorter text.
class PackedNumberText {
 public:
  static constexpr std::size_t kMax = 10;

  PackedNumberText() = default;
  // Keeps text up to its first character outside '0' to '>', at most kMax of them.
  explicit PackedNumberText(std::string_view text);

  std::string Text() const;
  std::size_t Size() const;

 private:
  static constexpr std::uint8_t kEnd = 0x0F;

  std::uint8_t Nibble(std::size_t at) const { return at % 2 == 0 ? nibbles_[at / 2] >> 4 : nibbles_[at / 2] & 0x0F; }

  std::array<std::uint8_t, kMax / 2> nibbles_{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};
