#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The configuration a single-gas instrument keeps: one sensor with its alarm parameters, the
// intervals, the password and the current user. Values are raw wire numbers.
struct SingleGasState {
  std::vector<std::uint16_t> sensorIds = {0x0001};  // installed sensors, one per socket
  // Sensor parameters by mask bit: high, low, STEL, TWA, span, range, parameter 6,
  // parameter 7 (two halves), measurement unit.
  using SensorParameters = std::array<std::uint32_t, 9>;
  static constexpr SensorParameters kDefaultParameters = {35000, 20000, 100000, 35000, 100000,
                                                          1000000, 0, 0x00000001, 2};
  SensorParameters parameters = kDefaultParameters;  // the first sensor's
  // The other sensors' of a multi-sensor instrument, by sensor index.
  std::map<std::uint8_t, SensorParameters> otherSensorParameters;
  // Every installed sensor after the first starts with the first one's values as they are now.
  void GiveEachSensorItsParameters() {
    for (std::size_t i = 1; i < sensorIds.size() && i <= 0xFF; ++i) {
      otherSensorParameters[static_cast<std::uint8_t>(i)] = parameters;
    }
  }
  // The parameters of the sensor a request names: every sensor keeps its own.
  const SensorParameters& ParametersOf(std::uint8_t sensor) const {
    if (sensor == 0) return parameters;
    const auto found = otherSensorParameters.find(sensor);
    return found != otherSensorParameters.end() ? found->second : parameters;
  }
  SensorParameters& WritableParametersOf(std::uint8_t sensor) {
    if (sensor == 0) return parameters;
    return otherSensorParameters.try_emplace(sensor, parameters).first->second;
  }
  std::uint8_t alarmDevice = 0x07;
  std::string password = "0000";  // at most 10 characters
  std::uint32_t feature = 0x00000003;
  std::uint8_t silenceMode = 0;
  bool wideIntervals = true;  // bump and calibration intervals as 16-bit values
  std::uint16_t bumpInterval = 30;
  std::uint16_t calInterval = 180;
  std::array<std::uint8_t, 8> userName = {'T', 'E', 'C', 'H', '0', '1', ' ', ' '};
  std::array<std::uint8_t, 5> userIdBcd = {0x00, 0x00, 0x01, 0x23, 0x45};
  std::uint16_t confidenceBeepInterval = 30;
  std::uint32_t remainLifeTime = 720;
  std::array<std::uint32_t, 7> timeInAlarm = {1, 2, 3, 4, 5, 6, 7};
  std::uint16_t returnedMask = 0xFFFF;  // of the parameters asked for, those it returns
  bool diagnosticUnlocked = false;
  // The instrument dropped into its power-saving sleep; the simulator stops answering until a
  // wake-up burst.
  bool sleepRequested = false;
};
