#pragma once

#include <cstddef>
#include <cstdint>

// Default alarm levels of a few common sensors, keyed by sensor type (compared as 16 bits).
// -1 means the sensor has no such limit; an unknown key gives 0. Stateless.
class AlarmDefaults {
 public:
  static constexpr std::size_t kRowCount = 8;

  static float MaxAlarmLimit(std::uint32_t key);
  static float DefaultHighAlarm(std::uint32_t key);
  static float DefaultLowAlarm(std::uint32_t key);
  static float DefaultStel(std::uint32_t key);
  static float DefaultTwa(std::uint32_t key);
  // Key of row 0 to 7; 0 beyond.
  static std::uint16_t AlarmDefaultsKeyAt(std::size_t row);
};
