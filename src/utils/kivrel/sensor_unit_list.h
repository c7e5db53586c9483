#pragma once

#include <array>
#include <cstdint>

// The measurement units a sensor may be shown in: the used unit ids first, the rest 0. An
// all-zero list means there is no list.
struct SensorUnitList {
  std::uint32_t sensorType = 0;  // bare sensor id, 0xFFFE0000 plus the type
  std::array<std::uint32_t, 16> units{};

  bool operator==(const SensorUnitList&) const = default;
};

// Unit lists per sensor type and per gas. Every lookup returns its list by value. Stateless.
class SensorUnitLists {
 public:
  // Family 14 builds its list from the sensor kind: %, else %LEL, else ppm and umol/mol.
  // Other families look the sensor up, variant nibble ignored.
  static SensorUnitList GetSensorUnitList(std::uint8_t modelFamily, std::uint32_t sensorId);
  // The shorter table of the docking-box files; exact id.
  static SensorUnitList GetSensorUnitListB(std::uint32_t sensorId);
  // The list of the first sensor whose default gas is the gas.
  static SensorUnitList GetGasUnitList(std::uint32_t gasId);
  static SensorUnitList GetCh4UnitList();
  static SensorUnitList GetEtoUnitList();
  static SensorUnitList GetHchoUnitList();
};
