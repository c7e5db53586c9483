#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a simulated photo-ionisation detector keeps beyond the single-gas record: its own
// settings as raw wire bytes, the two gases, the wireless module and the datalog interval.
struct PidState {
  std::uint8_t temperatureUnit = 10;
  std::uint8_t pumpSpeed = 1;
  std::uint8_t backlight = 1;
  std::uint8_t lcdContrast = 50;
  std::uint8_t language = 0;
  std::uint8_t alarmModel = 0;
  std::uint8_t manDownAlarm = 0;
  std::uint8_t sensitivity = 1;
  std::uint8_t motionlessTime = 30;
  std::uint8_t warningTime = 15;
  std::uint8_t diagnosticEnable = 0;
  std::uint8_t gasLibraryVersion = 14;
  std::uint8_t wirelessModule = 0;  // none fitted
  std::uint8_t wirelessChannel = 0;
  std::uint16_t measurementGasId = 3;  // user gases need no library entry
  std::uint16_t calibrationGasId = 4;
  std::uint16_t datalogInterval = 10;
  // Gas option of the second form of the gas requests (0 VOC, 1 benzene, 2 butadiene); none:
  // the detector answers the first form only.
  std::optional<std::uint8_t> gasMode;
  std::array<char, 8> siteId = {'S', 'I', 'T', 'E', '0', '0', '0', '1'};
  // Packet size of the datalog records in "get log data" replies.
  std::uint16_t logPacketSize = 1024;
  // Sensor modules behind the relay (--sub-devices); the relay channel selects one from 1.
  std::uint16_t subDevices = 0;
  // Fifteen custom gases as 67-byte wire images ("User gas 1" ...), kept as written.
  std::vector<std::vector<std::uint8_t>> customGases;
  // Event records (log type 2) and sampling records (log type 8, framed sample blocks).
  std::vector<std::array<std::uint8_t, 32>> events;
  std::vector<std::vector<std::uint8_t>> samplingRecords;
};
