#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Numbers at the start of a text, read in the C conventions whatever the desktop's locale:
// leading blanks, a sign, then digits (and one point for a decimal number) up to the first other
// character. Templates, instruments and the pages' number fields all give their numbers so.

// None when no digit follows the blanks and the sign; a value beyond 64 bits is held to the
// nearest end, so that a range check still refuses it.
std::optional<std::int64_t> LeadingInteger(std::string_view text);
// 0 when the text starts with no number.
float LeadingDecimal(std::string_view text);
