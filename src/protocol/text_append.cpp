#include "protocol/text_append.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace {

constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// value rounded to an integer, half to even, as nearbyint does in the default rounding mode:
// below 2^52 adding and taking away 2^52 leaves the rounded value; from there on every double
// is an integer.
double RoundHalfEven(double value) {
  constexpr double kTwoTo52 = 4503599627370496.0;
  return value < kTwoTo52 ? (value + kTwoTo52) - kTwoTo52 : value;
}

}  // namespace

void AppendFixed(std::string& out, float value, int decimals) {
  // A float has no more than about 150 meaningful decimals; the cap keeps the buffer bounded.
  constexpr int kMaxDecimals = 160;
  const int precision = decimals < 0 ? 0 : (decimals > kMaxDecimals ? kMaxDecimals : decimals);
  // The usual case without the general conversion: 24 significant bits times 10^9 at most
  // stay exact in a double, and rounding that to an integer rounds half to even, as the
  // general conversion does for an exact tie.
  if (precision < static_cast<int>(std::size(kPowersOfTen)) && std::isfinite(value)) {
    const double scaled = std::fabs(static_cast<double>(value)) * static_cast<double>(kPowersOfTen[precision]);
    if (scaled < 9007199254740992.0) {  // 2^53
      auto units = static_cast<std::uint64_t>(RoundHalfEven(scaled));
      // Exports write millions of values: the text is made from its end in one buffer (the
      // decimals, the point, the integer digits and the sign) and appended once.
      char text[48];  // sign, 16 integer digits, point and at most 9 decimals
      char* const end = text + sizeof text;
      char* at = end;
      for (int i = 0; i < precision; ++i, units /= 10) *--at = static_cast<char>('0' + units % 10);
      if (precision > 0) *--at = '.';
      do {
        *--at = static_cast<char>('0' + units % 10);
        units /= 10;
      } while (units != 0);
      if (std::signbit(value)) *--at = '-';
      out.append(at, end);
      return;
    }
  }
  char text[240];  // sign, 39 integer digits, point and the decimals
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
  if (result.ec == std::errc()) out.append(text, result.ptr);
}

void AppendDateTime(std::string& out, int year, int month, int day, int hour, int minute, int second, bool yearFirst) {
  const auto inRange = [](int value, int last) { return value >= 0 && value <= last; };
  if (!inRange(year, 9999) || !inRange(month, 99) || !inRange(day, 99) || !inRange(hour, 99) || !inRange(minute, 99) ||
      !inRange(second, 99)) {
    char text[80];  // six ints of up to 11 characters each and the separators
    if (yearFirst) {
      std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    } else {
      std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", month, day, year, hour, minute, second);
    }
    out += text;
    return;
  }
  // Fields of their usual widths are written digit by digit: exports write one per row.
  char text[] = "00/00/0000 00:00:00";
  const auto put = [&text](int at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + i] = static_cast<char>('0' + value % 10);
  };
  if (yearFirst) {
    text[4] = '/';
    text[7] = '/';
    put(0, year, 4);
    put(5, month, 2);
    put(8, day, 2);
  } else {
    put(0, month, 2);
    put(3, day, 2);
    put(6, year, 4);
  }
  put(11, hour, 2);
  put(14, minute, 2);
  put(17, second, 2);
  out.append(text, sizeof text - 1);
}

