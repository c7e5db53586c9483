#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One sensor of a simulated multi-gas instrument with the per-sensor values the program reads
// and writes, kept as they travel on the wire.
struct SimMultiGasSensor {
  std::uint16_t id = 0;
  std::uint8_t enabled = 1;
  // Parameter bits 0-9 (bit 7: param7 in the high half, decimals in the low half).
  std::array<std::uint32_t, 10> parameters{};
  std::uint16_t calibrationGasId = 0;
  std::uint16_t measurementGasId = 0;
  std::uint16_t bumpInterval = 30;
  std::uint16_t calibrationInterval = 180;
  std::array<std::uint8_t, 4> calibrationDate = {0x07, 0xE9, 1, 15};
  std::array<std::uint8_t, 4> bumpDate = {0x07, 0xE9, 2, 20};
  std::string displayName;  // empty: the sensor has none
};

// A sensor module behind the relay: its identity when selected, and for a dual-sensor module
// the two sensors one relay level further.
struct SimSensorModule {
  std::uint32_t productId = 0;
  std::string serialNumber;
  std::string version;
  std::vector<SimSensorModule> halves;
};

// What a simulated pumped multi-gas instrument keeps of its sensors, modules, users, custom
// gases and radio.
struct MultiGasModuleState {
  std::vector<SimMultiGasSensor> sensors;
  std::vector<SimSensorModule> modules;  // sub devices behind the relay
  std::optional<std::size_t> selectedModule;
  bool relaySettling = false;  // the relay has not yet switched the selected module through
  std::optional<std::size_t> selectedHalf;
  std::string password = "1234";
  std::array<std::string, 16> teamUsers;
  std::array<std::uint8_t, 13> currentUser{};  // 8-byte name, 5 BCD bytes of the id
  std::string instrumentUserName = "BENCH USER";
  // Slots the instrument holds: the 67-byte wire image of each.
  std::vector<std::vector<std::uint8_t>> customGases;
  std::uint8_t wirelessModuleType = 255;  // none fitted
  std::uint8_t channelKind = 2;
  std::vector<std::uint8_t> wirelessModules;
  std::uint8_t communicationChannel = 0;
};

// A four-sensor instrument (CO, H2S, O2, LEL) on four sub devices, the second a dual module,
// with two custom gases and a radio module; with sensor types given, those sensors instead,
// each on its own sub device.
MultiGasModuleState DefaultMultiGasModules(const std::vector<std::uint16_t>& sensorIds = {});
