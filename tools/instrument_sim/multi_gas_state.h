#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What a simulated pumped multi-gas detector (model families 8 and 11) keeps of its general
// settings and identity, as raw wire bytes.
struct MultiGasState {
  std::uint8_t alarmDevice = 0;
  std::uint8_t alarmModel = 0;
  std::uint8_t backlight = 1;
  std::uint8_t lcdContrast = 50;
  std::uint8_t lcdRotate = 0;
  std::uint8_t temperatureUnit = 10;
  std::uint8_t pumpSpeed = 1;
  std::uint8_t manDownAlarm = 0;
  std::uint8_t sensitivity = 1;
  std::uint8_t motionlessTime = 30;
  std::uint8_t warningTime = 30;
  std::uint8_t policy = 0;
  std::uint8_t rtdEnable = 0;
  bool rtdAnswered = true;  // false: the status request is not supported
  std::uint8_t timeDisplayFormat = 0;
  std::uint8_t passwordAuthMode = 0;
  std::uint8_t confidenceLedInterval = 5;
  std::uint8_t diagnosticUiState = 0;
  std::uint8_t gasLibraryVersion = 14;
  std::uint8_t language = 0;
  std::vector<std::uint8_t> languages = {0, 1, 2, 5};
  std::uint32_t feature = 0;
  std::array<std::uint32_t, 2> pumpSttThreshold = {100, 200};
  std::uint16_t subDeviceCount = 0;
  std::vector<std::string> moduleVersions;  // one per sub device
  std::vector<std::string> sensorSerials;   // one per sensor position
  int defaultConfigurationRestores = 0;
};
