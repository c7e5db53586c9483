#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// One sensor type with its short gas name (UTF-8) and the id the sensor answers with alone.
struct SensorTypeEntry {
  std::uint16_t type;
  std::uint32_t bareSensorId;
  std::string_view name;
};

inline constexpr std::size_t kSensorTypeCount = 81;

std::span<const SensorTypeEntry> SensorTypeTable();

// Lookups by the 12-bit sensor type: bits 12-15 of the argument are ignored. Stateless.
class SensorType {
 public:
  // Empty text (and a log line) for an unknown type.
  static std::string_view GetName(std::uint16_t type);
  // 0xFFFFFFFF (and a log line) for an unknown type.
  static std::uint32_t GetSensorInstrumentId(std::uint16_t type);
  static bool IsDefined(std::uint16_t type);
};
