/*
 * Caps the bytes shown, so a long packet cannot flood the log.
 */
#include "protocol/packet_hex.h"

#include <algorithm>

namespace {
constexpr std::uint32_t kMaxLoggedBytes = 16;
}

std::string FormatPacketHex(bool sent, const std::uint8_t* bytes, std::uint32_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(sent ? "->" : "<-");
  const std::uint32_t shown = std::min(count, kMaxLoggedBytes);
  // Arrow, three characters per byte and the " ..." tail: at most 2 + 48 + 4 = 54.
  text.reserve(2 + shown * 3 + 4);
  for (std::uint32_t i = 0; i < shown; ++i) {
    text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  if (count > kMaxLoggedBytes) text += " ...";
  return text;
}
