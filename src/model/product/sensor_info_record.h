#pragma once

#include <array>
#include <cstdint>

// What the datalog, export and configuration views show of a one-sensor detector's sensor.
struct SensorInfoRecord {
  std::uint8_t sensorCount = 1;
  std::uint32_t reserved = 0;  // the sensor's index: a one-sensor detector has only 0
  std::uint32_t sensorId = 0;
  std::array<char, 32> serialNumber{};
  const char* versionNumber = nullptr;
  std::uint16_t answeredMask = 0;
  std::uint32_t high = 0, low = 0, stel = 0, twa = 0, span = 0;
  std::uint32_t parameter9 = 0;
  std::uint32_t range = 0;
  std::uint32_t parameter6 = 0;
  std::uint16_t parameter7First = 0;
  std::uint16_t decimalPlaces = 0;
  std::uint16_t unitId = 0;
  std::uint16_t measurementGasId = 0;
  std::uint16_t calibrationGasId = 0;
};
