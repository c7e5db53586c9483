#pragma once

#include <optional>
#include <string_view>

// A calendar day as the simulator's options give it.
struct SimDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

// YYYY-MM-DD; nothing when the text is no such date.
std::optional<SimDate> ParseSimDate(std::string_view text);

// The day before today, local time.
SimDate Yesterday();
