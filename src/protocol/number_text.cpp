/*
 * Turns integers and floats into decimal text without using the locale. Both printing methods
 * first clear the stored text and check dp and exp, so a refused call leaves it empty rather than
 * holding the previous number. Integers are scaled in 64-bit arithmetic and put together by
 * Compose; floats are converted to digits once and then cut as text. The result is stored in text_
 * and also returned.
 */
#include "protocol/number_text.h"

#include <glog/logging.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

namespace {

std::uint64_t PowerOf10(int exponent) {
  std::uint64_t result = 1;
  for (int i = 0; i < exponent; ++i) result *= 10;
  return result;
}

void AppendUnsigned(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// "n.fff" with f zero-padded to dp digits, or "n" when dp is 0.
std::string Compose(std::uint64_t integerPart, std::uint64_t fraction, int dp) {
  std::string text;
  AppendUnsigned(text, integerPart);
  if (dp > 0) {
    std::string digits;
    AppendUnsigned(digits, fraction);
    text += '.';
    // Restores the zeros a plain integer loses: fraction 5 with dp 2 gives "05". The min keeps the
    // unsigned subtraction from wrapping.
    text.append(static_cast<std::size_t>(dp) - std::min<std::size_t>(digits.size(), dp), '0');
    text += digits;
  }
  return text;
}

}  // namespace

bool NumberText::CheckParameters(std::uint8_t dp, std::int8_t exp) {
  if (dp > kMaxDecimals || exp > kMaxExponent || exp < -kMaxExponent) {
    LOG(INFO) << "the conversion parameter dp " << int{dp} << " or exp " << int{exp}
              << " out of range";
    return false;
  }
  return true;
}

std::string NumberText::FromScaledInt(std::uint32_t value, std::uint8_t dp, std::int8_t exp) {
  Clear();
  if (!CheckParameters(dp, exp)) return text_;
  // Exact integer arithmetic in 64 bits: value x 10^7 needs 56 bits, and halves must round
  // up exactly, which binary floating point cannot promise.
  std::uint64_t integerPart = 0;
  std::uint64_t fraction = 0;
  if (exp > 0) {
    const std::uint64_t divisor = PowerOf10(exp);
    if (dp == 0) {
      // Adding half a divisor before dividing rounds half up; doubling both sides keeps that half
      // whole. 12345 at exp 3 gives 25690 / 2000 = 12.
      integerPart = (2 * std::uint64_t{value} + divisor) / (2 * divisor);
    } else {
      integerPart = value / divisor;
      const std::uint64_t remainder = value % divisor;
      const std::uint64_t decimals = PowerOf10(dp);
      // 12345 at exp 3 with dp 2 leaves remainder 345, and (69000 + 1000) / 2000 = 35, printed as
      // "12.35".
      fraction = (2 * remainder * decimals + divisor) / (2 * divisor);
      // 9999 at exp 3 with dp 2 rounds its fraction to 100, which needs three digits; the carry
      // turns it into "10.00".
      if (fraction >= decimals) {  // the rounding carried into the integer part
        fraction = 0;
        ++integerPart;
      }
    }
  } else {
    // Multiplying leaves no fraction, so any decimals asked for are printed as zeros.
    integerPart = std::uint64_t{value} * PowerOf10(-exp);
  }
  text_ = Compose(integerPart, fraction, dp);
  return text_;
}

std::string NumberText::FromFloat(float value, std::uint8_t dp, std::int8_t exp) {
  Clear();
  if (!CheckParameters(dp, exp)) return text_;
  if (!std::isfinite(value)) {
    LOG(INFO) << "the value to print is not finite";
    return text_;
  }
  // Truncate the decimal number the float stands for (its shortest round-trip form), not its
  // binary expansion: 0.7f is 0.69999998..., and must still print as "0.7".
  char buffer[64];
  // The sign is left out here and decided after the cut, when it is known which digits remain.
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
  if (ec != std::errc{}) {
    LOG(INFO) << "the value to print " << value << " is too long";
    return text_;
  }
  const std::string_view full(buffer, static_cast<std::size_t>(end - buffer));
  // A whole number such as 5 comes back without a point; substr then takes the full text as
  // integer digits.
  const std::size_t point = full.find('.');
  const std::string_view integerDigits = full.substr(0, point);
  const std::string_view decimals =
      point == std::string_view::npos ? std::string_view{} : full.substr(point + 1);

  std::string digits(integerDigits);
  if (dp > 0) {
    digits += '.';
    digits += decimals.substr(0, dp);
    digits.append(dp - std::min<std::size_t>(decimals.size(), dp), '0');
  }
  // -0.04 with dp 1 is cut to "0.0" and gets no sign, so "-0.0" is never printed.
  const bool printsNonZero = digits.find_first_of("123456789") != std::string::npos;
  if (value < 0 && printsNonZero) digits.insert(digits.begin(), '-');
  text_ = std::move(digits);
  return text_;
}
