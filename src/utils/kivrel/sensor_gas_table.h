#pragma once

#include <cstdint>
#include <string_view>

// Short name and default gas of each toxic and broad-range sensor type, for the sensor lists
// of the configuration pages. Sensor ids are bare sensor ids (0xFFFE0000 plus the type).
// Stateless.
class SensorGasTable {
 public:
  static constexpr std::uint32_t kNoGas = 0xFFFF;
  static constexpr std::uint32_t kNoSensor = 0xFFFFFFFF;

  // Variant nibble ignored; toxic sensors are searched before broad-range ones. "NONE" when
  // no row matches.
  static std::string_view SensorTypeName(std::uint32_t sensorId);
  // Sensor id of the first row whose default gas is the gas id, in the same order; 0xFFFF
  // finds the first sensor without a default gas. kNoSensor when none.
  static std::uint32_t SensorTypeForGas(std::uint32_t gasId);
};
