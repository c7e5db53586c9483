#pragma once

#include <array>
#include <cstdint>
#include <vector>

// What a simulated diffusion multi-gas detector keeps beyond the shared single-gas rows: its
// general settings as raw wire bytes, its event records and the link speed it answers at.
struct DiffusionState {
  static constexpr std::uint32_t kSlowBaud = 19200;
  static constexpr std::uint32_t kFastBaud = 115200;

  std::uint8_t backlight = 1;
  std::uint8_t language = 0;
  // The languages it offers; empty: only the current one.
  std::vector<std::uint8_t> languages;
  std::uint8_t timeDisplayFormat = 0;
  std::uint8_t temperatureUnit = 10;
  std::uint8_t alarmModel = 0;
  std::uint8_t policy = 0x03;
  std::uint8_t confidenceLed = 5;  // seconds, within what the views accept
  std::uint8_t gasLibraryVersion = 14;
  std::uint8_t diagnosticUiState = 0;
  std::uint16_t datalogInterval = 10;
  std::uint16_t calibrationGasId = 1;
  std::uint16_t measurementGasId = 1;
  std::array<std::uint8_t, 4> lastCalibration = {0x07, 0xEA, 3, 1};  // 2026-03-01
  std::array<std::uint8_t, 4> lastBump = {0x07, 0xEA, 6, 1};
  std::vector<std::array<std::uint8_t, 32>> events;
  // Bytes of a datalog record per "get log data" reply packet.
  std::uint16_t logPacketSize = 1024;
  // Fifteen custom gases as 67-byte wire images ("Gas 1" ...), kept as written.
  std::vector<std::vector<std::uint8_t>> customGases;
  // The rate of the request being answered, and a request to answer only at the fast rate
  // from the next request on (the detector moves there once it is in configuration mode).
  std::uint32_t requestBaud = 0;
  bool moveToFastBaud = false;
};
