#pragma once

#include <array>
#include <cstdint>
#include <vector>

// What a simulated fixed detector's controller keeps besides its identity: the feature bits,
// ten sensor parameters, the settings written back after an upgrade and its one relay, behind
// which sits a sensor unit (a second instrument state of the simulator). Values are raw wire
// bytes.
struct FixedState {
  std::uint32_t feature = 0x00000001;
  // Parameter bit -> value: high, low, STEL, TWA, span, range, float, pair, unit, tenth.
  std::array<std::uint32_t, 10> parameters = {200, 100, 50, 25, 500, 1000,
                                              static_cast<std::uint32_t>(-25), 0x00010002, 2, 7};
  std::vector<std::uint8_t> pumpDuty;
  std::vector<std::uint8_t> pumpThreshold;
  std::vector<std::uint8_t> pumpSttThreshold;
  std::vector<std::uint8_t> gainRatio;
  std::vector<std::uint8_t> heaterSwitchTemperature;
  std::uint8_t region = 0xFF;  // 0xFF: never set
  bool diagnosticUnlocked = false;
  bool relayOn = false;
  bool silentRelayOff = false;  // --silent-relay-off
  std::vector<std::uint8_t> subDevicePositions = {1};
};
