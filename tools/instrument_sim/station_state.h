#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "station_diagnostic_state.h"

// What a simulated docking or calibration station keeps: its settings, gas bottle channels,
// docked positions and its test log (or, family 16, log files). Values are raw wire numbers.
struct StationState {
  struct Gas {
    std::uint16_t id = 0;
    std::uint32_t concentration = 0;  // raw value codec form
    std::uint32_t decimals = 0;
    std::uint8_t unit = 0;
  };
  struct Channel {
    std::array<std::uint8_t, 7> expiration = {0x07, 0xE9, 12, 31, 0, 0, 0};
    std::vector<Gas> gases;
    std::string bottleLot;  // at most 15 characters
    bool damaged = false;   // answered with a gas count but no gases until written
  };
  struct LogFile {
    std::string name;
    std::string text;
  };

  std::uint16_t hibernateTimeout = 600;
  std::uint16_t channelBitmap = 0x0006;  // channels 1 and 2
  std::array<Channel, 16> channels;
  std::uint8_t gasLibraryVersion = 12;
  std::array<std::uint16_t, 15> soakTimes{};  // channel - 1
  std::uint16_t purgeTime = 30;
  std::uint16_t bumpTime = 60;
  std::uint8_t functionParameters = 0;
  std::vector<std::uint8_t> subDeviceIds;  // one id byte per docked position
  // Test records as the station stores them: kind, CRC-8 and a zero-terminated text.
  std::vector<std::vector<std::uint8_t>> testRecords;
  std::vector<LogFile> logFiles;  // family 16
  StationDiagnosticState diagnostic;
};
