#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/product/custom_gas_record.h"
#include "model/product/display_reading_record.h"

// One sensor position of a pumped multi-gas instrument, as the sensor commands fill it.
struct MultiGasSensorRecord {
  static constexpr std::size_t kSerialNumberSize = 32;

  std::uint8_t enabled = 0;    // the module writes copy only enabled positions
  std::uint32_t moduleId = 0;  // 0xFFFE0000 | sensor id for a bare sensor
  std::uint32_t sensorId = 0;  // 0xFFFE0000 | sensor id; a module's product id after a module scan
  std::array<char, kSerialNumberSize> serialNumber{};  // zero terminated
  std::uint16_t parameterMask = 0;  // parameters present in the last reply
  std::int32_t highAlarm = 0;       // parameter bit 0
  std::int32_t lowAlarm = 0;        // bit 1
  std::int32_t stelAlarm = 0;       // bit 2
  std::int32_t twaAlarm = 0;        // bit 3
  std::int32_t span = 0;            // bit 4
  std::int32_t param9 = 0;          // bit 9
  std::int32_t range = 0;           // bit 5
  std::uint16_t param7 = 0;         // bit 7, first half
  std::uint16_t decimals = 0;       // bit 7, second half: decimal places of the readings
  std::uint16_t unit = 0;           // bit 8: measurement unit code
  std::uint16_t calibrationGasId = 0;
  std::uint16_t measurementGasId = 0;
  std::uint16_t bumpInterval = 0;         // days
  std::uint16_t calibrationInterval = 0;  // days
  std::uint16_t calibrationYear = 0;
  std::uint8_t calibrationMonth = 0;
  std::uint8_t calibrationDay = 0;
  std::uint16_t bumpYear = 0;
  std::uint8_t bumpMonth = 0;
  std::uint8_t bumpDay = 0;
};

// One calibration point of a sensor: the two values of a calibration point reply.
struct MultiGasCalibrationPoint {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};

// One custom sensor display name: channel 255 marks an unused entry.
struct MultiGasDisplayName {
  static constexpr std::uint8_t kUnused = 255;
  static constexpr std::size_t kNameSize = 6;

  std::uint8_t channel = kUnused;
  std::array<char, kNameSize> name{};  // zero terminated
};
