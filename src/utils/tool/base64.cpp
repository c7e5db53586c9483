/*
 * Decodes Base64 text group by group into a buffer of the caller's. The length function and the
 * decoder both take a group's byte count from GroupLength, so the length computed first is the
 * room that decoding needs.
 */
#include "utils/tool/base64.h"

#include <algorithm>

namespace {

constexpr std::size_t kGroupSize = 4;

// "=" also ends at 0, so padding adds no bits.
std::uint8_t SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

// Bytes given by the group of `size` characters (1 to 4) at text.
std::size_t GroupLength(const char* group, std::size_t size) {
  if (size < 2) return 0;
  // The size is tested first, so a short last group is not read past its end.
  if (size == 2 || group[2] == '=') return 1;
  if (size == 3 || group[3] == '=') return 2;
  return 3;
}

}  // namespace

std::size_t Base64DecodedLength(const char* text, std::size_t length) {
  if (text == nullptr) return 0;
  std::size_t total = 0;
  for (std::size_t at = 0; at < length; at += kGroupSize) {
    total += GroupLength(text + at, std::min(kGroupSize, length - at));
  }
  return total;
}

std::size_t Base64Decode(const char* text, std::size_t length, std::uint8_t* output,
                         std::size_t capacity) {
  if (text == nullptr || output == nullptr) return 0;
  std::size_t written = 0;
  for (std::size_t at = 0; at < length && written < capacity; at += kGroupSize) {
    const std::size_t size = std::min(kGroupSize, length - at);
    // Places that a short last group does not fill stay 0.
    std::uint8_t sextets[kGroupSize] = {};
    for (std::size_t i = 0; i < size; ++i) sextets[i] = SextetOf(text[at + i]);
    // "TWFu" has the sextets 19, 22, 5 and 46, which give the bytes 77, 97 and 110.
    const std::uint8_t bytes[3] = {
        static_cast<std::uint8_t>(sextets[0] << 2 | sextets[1] >> 4),
        static_cast<std::uint8_t>((sextets[1] & 0x0F) << 4 | sextets[2] >> 2),
        static_cast<std::uint8_t>((sextets[2] & 0x03) << 6 | sextets[3]),
    };
    // When the room runs out within a group, only its first bytes are written and the loop ends.
    const std::size_t count = std::min(GroupLength(text + at, size), capacity - written);
    std::copy_n(bytes, count, output + written);
    written += count;
  }
  return written;
}
