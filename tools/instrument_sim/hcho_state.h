#pragma once

#include <cstdint>
#include <vector>

// What a formaldehyde detector keeps besides the single-gas configuration: its display and
// language settings, the wireless module and the sampling records of its third log. Its
// datalog records are the instrument's datalog records (InstrumentState::datalogRecords).
struct HchoState {
  std::uint8_t backlightMode = 0;
  std::uint8_t lcdContrast = 60;
  std::uint8_t language = 0;
  std::uint8_t temperatureUnit = 10;  // 10 degrees Celsius, 11 Fahrenheit
  std::uint8_t alarmModel = 0;
  std::uint8_t gasLibraryVersion = 12;
  std::uint8_t diagnosticUi = 0;      // 3 on, 0 off, as the set command sends it
  std::uint16_t datalogInterval = 60;
  std::uint8_t wirelessSelector = 2;
  std::vector<std::uint8_t> wirelessModules = {7};
  std::uint8_t wirelessModuleType = 7;
  std::vector<std::vector<std::uint8_t>> samplingRecords;
  std::uint16_t logPacketSize = 1024;  // bytes of a datalog record per reply packet
};
