#pragma once

#include <cstdint>
#include <string>

// One number printed with a fixed number of decimals, always with '.' as the decimal sign
// whatever the process locale. Each caller owns its own NumberText; the texts are returned
// by value.
class NumberText {
 public:
  static constexpr std::uint8_t kMaxDecimals = 7;
  static constexpr std::int8_t kMaxExponent = 7;

  void Clear() { text_.clear(); }
  const std::string& Text() const { return text_; }

  // Prints value / 10^exp with dp decimals (a negative exp multiplies). The last decimal is
  // rounded half up when exp > 0, so 12345 at exp 3 gives "12.35" with dp 2 and "12" with dp
  // 0. dp above 7 or exp outside -7..7 gives the empty text (and a log line).
  std::string FromScaledInt(std::uint32_t value, std::uint8_t dp, std::int8_t exp);

  // Prints the value truncated (not rounded) to dp decimals, with a leading '-' for a
  // negative value. exp is only range-checked, as for FromScaledInt. A value that is not
  // finite gives the empty text (and a log line).
  std::string FromFloat(float value, std::uint8_t dp, std::int8_t exp);

 private:
  bool CheckParameters(std::uint8_t dp, std::int8_t exp);
  std::string text_;
};
