#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One sensor of a configuration template as the sensor pages write and read it: texts of the
// values as the page showed them (8-bit, at most 15 characters and a terminator) and the ids.
struct TemplateSensorRecord {
  static constexpr std::size_t kValueText = 16;

  std::uint32_t parentSensorId = 0;
  std::uint32_t sensorId = 0;
  std::array<char, 32> serialNumber{};
  // Bit 0 High, 1 Low, 2 STEL, 3 TWA, 4 Span, 5 range, 9 Span2 present.
  std::uint16_t presentMask = 0;
  std::array<char, kValueText> high{}, low{}, stel{}, twa{}, span{}, span2{};
  std::array<char, kValueText> range{}, realRange{};
  std::uint16_t unit = 0;
  std::uint16_t measurementGasId = 0;
  std::uint16_t calibrationGasId = 0;
  // Days; intervals reach 365, past what 8 bits hold.
  std::uint16_t bumpInterval = 0;
  std::uint16_t calibrationInterval = 0;
  std::uint32_t lastCalDate = 0;
  std::uint32_t lastBumpDate = 0;
  // Set: the gas combos keep their lists.
  std::uint8_t keepGasCombos = 0;
};
