/*
 * Packs number texts two characters to a byte and unpacks them again.
 */
#include "datalog/packed_number_text.h"

namespace {

constexpr char kFirstChar = '0';

}  // namespace

PackedNumberText::PackedNumberText(std::string_view text) {
  for (std::size_t at = 0; at < text.size() && at < kMax; ++at) {
    const int nibble = text[at] - kFirstChar;
    // The value 15 is refused as well, since it would read back as the end mark.
    if (nibble < 0 || nibble >= kEnd) break;
    std::uint8_t& byte = nibbles_[at / 2];
    // Even positions fill the high half: "12" turns 0xFF into 0x1F, then 0x12.
    byte = static_cast<std::uint8_t>(at % 2 == 0 ? (byte & 0x0F) | nibble << 4 : (byte & 0xF0) | nibble);
  }
}

std::size_t PackedNumberText::Size() const {
  std::size_t size = 0;
  while (size < kMax && Nibble(size) != kEnd) ++size;
  return size;
}

std::string PackedNumberText::Text() const {
  std::string text(Size(), kFirstChar);
  for (std::size_t at = 0; at < text.size(); ++at) text[at] = static_cast<char>(kFirstChar + Nibble(at));
  return text;
}
