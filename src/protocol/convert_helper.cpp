/*
 * Turns instrument bytes and integers into text and back. Integer text comes from std::to_chars,
 * with one shared helper adding the prefix, padding and upper case of hexadecimal output, while
 * dates and floats are formatted on their own. The packed digit routines undo each other for up to
 * ten decimal digits, with 0xF nibbles marking the end. No conversion depends on an earlier call.
 */
#include "protocol/convert_helper.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/legacy_code_page.h"
#include "protocol/text_append.h"

namespace {

// "0x" and the upper-case hex digits of the value, at least `width` of them.
std::string HexText(std::uint32_t value, int width) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
  std::string text = "0x";
  const auto count = static_cast<int>(result.ptr - digits);
  // The width is a minimum and never cuts: 5 with width 4 gives "0x0005", while 0x12345 would keep
  // all five digits.
  if (count < width) text.append(static_cast<std::size_t>(width - count), '0');
  for (const char* p = digits; p != result.ptr; ++p) {
    text += (*p >= 'a' && *p <= 'f') ? static_cast<char>(*p - 'a' + 'A') : *p;
  }
  return text;
}

std::uint32_t Pattern(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// Floats are read in the C conventions whatever the process locale says.
locale_t CLocale() {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

}  // namespace

std::string ConvertHelper::ItoA(int value, int radix) const {
  if (radix < 2 || radix > 36) return {};
  char digits[40];
  std::to_chars_result result{};
  if (radix == 10) {
    result = std::to_chars(digits, digits + sizeof digits, value, 10);
  } else {
    // The unsigned pattern keeps a minus sign out of these radices: -1 in radix 16 gives
    // "ffffffff". Radix 2 needs the most room, 32 digits.
    result = std::to_chars(digits, digits + sizeof digits, Pattern(value), radix);
  }
  return std::string(digits, result.ptr);
}

std::string ConvertHelper::BcdToDigits(std::span<const std::uint8_t> bcd) const {
  std::string digits;
  const std::size_t bytes = std::min(bcd.size(), kBcdDigits / 2);
  for (std::size_t i = 0; i < bytes; ++i) {
    const std::uint8_t byte = bcd[i];
    if (byte >= 0xF0) break;
    digits += static_cast<char>('0' + (byte >> 4));
    // An odd number of digits ends here: the bytes 0x12 0x3F give "123".
    if ((byte & 0x0F) == 0x0F) break;
    digits += static_cast<char>('0' + (byte & 0x0F));
  }
  return digits;
}

ConvertHelper::BcdField ConvertHelper::DigitsToBcd(std::string_view digits) const {
  BcdField field{};
  std::size_t position = 0;
  for (; position < digits.size() && position < kBcdDigits; ++position) {
    const auto c = static_cast<std::uint8_t>(digits[position]);
    std::uint8_t& byte = field[position / 2];
    if (position % 2 == 0) {
      // The high nibble is assigned, which clears the low one; the odd position that follows ORs
      // its digit in.
      byte = static_cast<std::uint8_t>((c & 0x0F) << 4);
    } else {
      byte = static_cast<std::uint8_t>(byte | ((c - '0') & 0x0F));
    }
  }
  // Carries on at the first unfilled place, so an odd count keeps its last digit: "123" gives 12
  // 3F FF FF FF and then the zero byte.
  for (; position < kBcdDigits; ++position) {
    std::uint8_t& byte = field[position / 2];
    byte = position % 2 == 0 ? 0xF0 : static_cast<std::uint8_t>(byte | 0x0F);
  }
  field[kBcdFieldBytes - 1] = 0;
  return field;
}

std::string ConvertHelper::FormatInteger(int value, int widthCode, int mode) const {
  switch (mode) {
    case 0:
      return ItoA(value, 2);
    case 1:
      return ItoA(value, 8);
    case 2:
      return ItoA(value, 10);
    case 3:
      break;
    default:
      return {};
  }
  switch (widthCode) {
    case 0:  // signed 8-bit: a negative value shows its 32-bit pattern
      // The low byte 0xFF becomes -1 and shows as "0xFFFFFFFF"; 0x7F stays "0x7F".
      return HexText(Pattern(static_cast<std::int8_t>(value)), 2);
    case 1:
      return HexText(Pattern(value) & 0xFFu, 2);
    case 2:  // signed 16-bit: a negative value shows its 32-bit pattern
      return HexText(Pattern(static_cast<std::int16_t>(value)), 4);
    case 3:
      return HexText(Pattern(value) & 0xFFFFu, 4);
    case 4:
      // The value is cut to 16 bits but padded to 8 digits: 0x12345 gives "0x00002345".
      return HexText(Pattern(value) & 0xFFFFu, 8);
    case 5:
      return HexText(Pattern(value), 8);
    default:
      return {};
  }
}

std::string ConvertHelper::FormatDeviceDate(std::span<const std::uint8_t, 7> date) const {
  const unsigned year = static_cast<unsigned>(date[0]) << 8 | date[1];
  char text[48];  // widest: "255/255/65535 255:255:255"
  std::snprintf(text, sizeof text, "%02u/%02u/%4u %02u:%02u:%02u", unsigned{date[2]},
                unsigned{date[3]}, year, unsigned{date[4]}, unsigned{date[5]}, unsigned{date[6]});
  return text;
}

std::string ConvertHelper::FormatFloat(float value, int decimals) const {
  std::string text;
  AppendFixed(text, value, decimals);
  return text;
}

std::string ConvertHelper::AnsiToCString(std::string_view legacy) const {
  return LegacyCodePage::Configured().ToUtf8(legacy);
}

float ConvertHelper::ToFloat(std::string_view text) const {
  // A view need not end in a zero byte, which strtod_l relies on, hence the copy below.
  const std::string terminated(text);
  const double value = ::strtod_l(terminated.c_str(), nullptr, CLocale());
  // Narrowing a finite double beyond the float range is undefined in C++, so infinity is chosen by
  // hand: "1e39" takes this path.
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
    return value > 0 ? std::numeric_limits<float>::infinity()
                     : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

ConvertHelper& GetConvertHelper() {
  static ConvertHelper helper;
  return helper;
}
