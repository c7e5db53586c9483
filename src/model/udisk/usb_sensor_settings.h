#pragma once

#include <cstdint>

// One sensor of an instrument configuration file on the USB disk, as its page edits it.
struct UsbSensorSettings {
  std::uint16_t sensorId = 0;  // the low half of 0xFFFEnnnn
  std::uint8_t unit = 0;
  std::uint16_t calibrationInterval = 0;  // days
  std::uint16_t bumpInterval = 0;         // days
  // Raw values in parts per billion.
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  std::uint32_t stel = 0;
  std::uint32_t twa = 0;
};
