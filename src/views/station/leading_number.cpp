/*
 * Reads the number at the front of a text: blanks and a plus sign are cut off first, then
 * from_chars parses what is left.
 */
#include "views/station/leading_number.h"

#include <charconv>
#include <limits>

namespace {

// The text from its first character that is no blank, without a '+' (from_chars takes only '-').
std::string_view NumberStart(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

}  // namespace

std::optional<std::int64_t> LeadingInteger(std::string_view text) {
  text = NumberStart(text);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Out of range means that digits were read, so front() has a character; 99999999999999999999
  // gives the largest 64-bit value.
  if (error == std::errc::result_out_of_range) {
    return text.front() == '-' ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  if (error != std::errc()) return std::nullopt;
  return value;
}

float LeadingDecimal(std::string_view text) {
  text = NumberStart(text);
  float value = 0.0F;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number beyond the range of float is an error as well and gives 0, not the nearest end.
  return error == std::errc() ? value : 0.0F;
}
