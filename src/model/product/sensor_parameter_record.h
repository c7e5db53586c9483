#pragma once

#include <array>
#include <cstdint>

// The sensor parameters a one-sensor detector's configuration page and its model exchange: the
// parameter mask (the parameters a write sends) and eleven raw values.
struct SensorParameterRecord {
  enum Value : std::size_t {
    kRange = 0,
    kHigh = 1,
    kLow = 2,
    kStel = 3,
    kTwa = 4,
    kSpan = 5,
    kParameter6 = 6,  // the floating-point sensor parameter
    kParameter7 = 7,  // two 16-bit parameters, the first in the high half
    kUnit = 8,
    kParameter9 = 9,  // span 2
    kGasIds = 10,     // measurement gas in the low half, calibration gas in the high half
    kValueCount = 11,
  };
  // The value that carries the sensor parameter of this mask bit (0 to 9).
  static constexpr std::size_t ValueOfBit(int bit) {
    return bit < 5 ? static_cast<std::size_t>(bit) + 1 : bit == 5 ? kRange
                                                                   : static_cast<std::size_t>(bit);
  }

  std::uint16_t mask = 0;
  std::array<std::uint32_t, kValueCount> values{};
};
