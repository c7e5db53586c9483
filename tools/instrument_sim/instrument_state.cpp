/*
 * Turns the computer's current local time into the seven clock bytes, the year high byte first:
 * 2024 becomes 0x07, 0xE8.
 */
#include "instrument_state.h"

#include <ctime>

std::array<std::uint8_t, 7> LocalClockNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  const int year = local.tm_year + 1900;
  return {static_cast<std::uint8_t>(year >> 8), static_cast<std::uint8_t>(year),
          static_cast<std::uint8_t>(local.tm_mon + 1), static_cast<std::uint8_t>(local.tm_mday),
          static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
          static_cast<std::uint8_t>(local.tm_sec)};
}
