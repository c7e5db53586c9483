#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GasLib;

// What the datalog views read of one installed sensor of the instrument whose datalog they show.
struct DatalogSensorInfo {
  std::uint32_t sensorId = 0;  // 0xFFFE0000 | sensor id
  std::uint16_t unit = 0;
  std::uint16_t decimals = 0;  // 0xFFFF: no display settings
  std::uint16_t gasId = 0;
  std::int32_t range = 0;
  std::int32_t highAlarm = 0;
};

// A user gas of that instrument, by the gas id the sensors name.
struct DatalogUserGas {
  std::uint16_t gasId = 0;
  std::string name;  // UTF-8
  float molecularWeight = 0;
};

// The per-sensor and per-gas lookups of the datalog views, over a copy of the instrument's
// sensor records and user gases; gases the instrument does not define come from the gas library.
class DatalogSensorLookup {
 public:
  static constexpr std::uint16_t kNone = 0xFFFF;
  static constexpr std::uint16_t kUnitPpm = 2;
  static constexpr std::uint16_t kUnitPercent = 3;
  static constexpr std::uint16_t kUnitLel = 4;

  DatalogSensorLookup() = default;
  DatalogSensorLookup(std::vector<DatalogSensorInfo> sensors, std::vector<DatalogUserGas> userGases,
                      const GasLib* library);

  const std::vector<DatalogSensorInfo>& Sensors() const { return sensors_; }
  // The first record of that sensor, null when none.
  const DatalogSensorInfo* Find(std::uint32_t sensorId) const;

  // 0xFFFF when no record matches.
  std::uint16_t GetSensorDecimals(std::uint32_t sensorId) const;
  std::uint16_t GetSensorGasId(std::uint32_t sensorId) const;
  // By the sensor's class alone: %LEL for LEL sensors, % for oxygen, else ppm.
  static std::uint16_t GetSensorUnit(std::uint32_t sensorId);
  // The LEL sensor 0x41 reads in %LEL when its record's full scale is 100 %LEL (50000000) and
  // its high alarm lies above 15 %LEL; otherwise in ppm.
  std::uint16_t GetLel41SensorUnit(std::uint32_t sensorId) const;

  std::string GetGasName(std::uint16_t gasId) const;
  float GetGasMolecularWeight(std::uint16_t gasId) const;

  // DatalogValueText with the molecular weight of the gas for mass units.
  std::string ValueText(double reading, std::uint16_t unit, std::uint16_t decimals, std::uint16_t gasId) const;

  // The instrument id form of a session's 16-bit sensor code.
  static std::uint32_t SensorInstrumentId(std::uint16_t code) { return 0xFFFE0000u | code; }

 private:
  const DatalogUserGas* FindGas(std::uint16_t gasId) const;

  std::vector<DatalogSensorInfo> sensors_;
  std::vector<DatalogUserGas> userGases_;
  const GasLib* library_ = nullptr;
};
