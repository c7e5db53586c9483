#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The status text for an error or range code that views and the file cipher report.
//
// Codes 4 to 8, 10 and 11: value holds the upper end of a range as the bits of a float (the
// lower end is always 0). Code 9: value is the address of two floats, low end first. Codes 12,
// 14, 16 and 17: value is a system error number. 0 gives the empty text; any other code the
// generic "check input" text.
using UiTextLoader = std::function<std::string(int id)>;

std::string ErrorTextForCode(int code, std::intptr_t value, const UiTextLoader& loadText);
