#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Small conversions between instrument data and text: packed BCD digit strings, integers as
// binary, octal, decimal or hexadecimal text, the instrument's 7-byte date, and floats. Results
// are returned by value; numbers are always written and read in the C conventions.
class ConvertHelper {
 public:
  // A packed BCD field: up to 10 digits in 5 bytes, then one zero byte.
  static constexpr std::size_t kBcdDigits = 10;
  static constexpr std::size_t kBcdFieldBytes = 6;
  using BcdField = std::array<std::uint8_t, kBcdFieldBytes>;

  // The value in radix 2 to 36: lower-case digits, no leading zeros. Only radix 10 writes a
  // minus sign; the other radices write a negative value as its 32-bit pattern. Another radix
  // gives the empty text.
  std::string ItoA(int value, int radix) const;

  // The digits of a packed BCD field (high nibble first). A 0xF nibble or a byte of 0xF0 and
  // above ends the digits; at most 5 bytes are read. Nibbles 0xA-0xE come out as ':' to '>'.
  std::string BcdToDigits(std::span<const std::uint8_t> bcd) const;

  // The packed field of a digit text; the places without a digit hold 0xF nibbles. Digits
  // after the tenth do not fit the field and are left out.
  BcdField DigitsToBcd(std::string_view digits) const;

  // mode 0 binary, 1 octal, 2 decimal, 3 hexadecimal "0x..." whose width and sign handling the
  // width code 0-5 chooses; any other mode or width code gives the empty text.
  std::string FormatInteger(int value, int widthCode, int mode) const;

  // "MM/DD/YYYY hh:mm:ss" of a 7-byte instrument date: year (big-endian), month, day, hour,
  // minute, second. Fields out of range are written as they are, never cut.
  std::string FormatDeviceDate(std::span<const std::uint8_t, 7> date) const;

  // The value with the given number of decimals, rounded; a negative count counts as 0.
  std::string FormatFloat(float value, int decimals) const;

  // Text in the legacy 8-bit code page as UTF-8.
  std::string AnsiToCString(std::string_view legacy) const;

  // The longest decimal floating-point prefix after leading white space, 0 when there is none;
  // read in double precision and narrowed to float (beyond the float range: infinity).
  float ToFloat(std::string_view text) const;
};

// The one ConvertHelper of the process.
ConvertHelper& GetConvertHelper();
