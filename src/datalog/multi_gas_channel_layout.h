#pragma once

#include <cstdint>
#include <string>

// How the multi-gas grid and its CSV export show one sensor of a session: the id its name,
// unit and decimals are looked up by, its unit, whether it has STEL and TWA columns beside its
// reading (every sensor but oxygen and LEL ones), and its label "name(unit)".
struct MultiGasChannelLayout {
  std::uint32_t instrumentId = 0;
  std::uint32_t unit = 0;
  bool averages = false;
  std::string label;  // UTF-8
};

MultiGasChannelLayout MultiGasChannelLayoutOf(std::uint16_t sensorCode);

// By the sensor's class alone: %LEL for LEL sensors, % for oxygen, else ppm.
std::uint32_t MultiGasSensorUnit(std::uint32_t instrumentId);
// The class id of a session's sensor code: its 16 bits sign-extended under 0xFFFE0000.
std::uint32_t MultiGasSensorClassId(std::uint16_t sensorCode);
