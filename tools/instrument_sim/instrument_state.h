#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "alarm_event_store.h"
#include "diffusion_state.h"
#include "fixed_state.h"
#include "flash_image.h"
#include "hcho_state.h"
#include "multi_gas_log_state.h"
#include "multi_gas_module_state.h"
#include "multi_gas_state.h"
#include "pid_state.h"
#include "single_gas_state.h"
#include "station_state.h"

// What the simulated instrument knows and keeps: its identity, clock and switches, and every
// value the program writes to it. Model families add their own records next to these.
struct InstrumentState {
  std::uint32_t productId = 0x00010001;
  std::string productModel = "GX600";
  std::string productName = "Simulated instrument";
  std::string serialNumber = "SIM00000001";  // 12 characters at most on the wire
  std::string versionNumber = "V1.00.00";
  std::string firmwareDate = "2024-01-15";
  std::string firmwareTime = "12:00:00";
  std::string locationName = "Bench";
  std::string bootloaderVersion = "BL1.02";
  // Year (big-endian), month, day, hour, minute, second; set from the PC clock at start.
  std::array<std::uint8_t, 7> clock{};
  std::uint8_t busyStatus = 0;
  std::uint8_t encryptType = 0;
  std::uint8_t runMode = 0;
  std::uint32_t displayReadings = 0;  // "get display reading" requests answered
  std::uint8_t relayChannel = 0;  // 0: relay off
  std::uint16_t lastErrorCode = 0;
  bool inBootloader = false;
  bool bootloaderUnlocked = false;
  std::optional<std::string> accessCode;     // nothing configured: unlock is refused
  std::optional<std::string> baudResetCode;  // nothing configured: reset frames are ignored
  // Records returned by "datalog command - burst get log data", by record index.
  std::vector<std::vector<std::uint8_t>> datalogRecords;
  // Datalog records answered oddly, by record index: with a reply too short to hold the
  // record's bytes, or as holding none.
  std::optional<std::uint32_t> shortDatalogRecord;
  std::optional<std::uint32_t> emptyDatalogRecord;
  SingleGasState singleGas;  // families 1-4 and 17-20
  AlarmEventStore alarmEvents;  // single-gas families
  StationState station;         // station families 5, 7, 12, 15, 16
  PidState pid;                 // family 10
  FlashImage flash;             // what the boot loader erases, writes and reads
  HchoState hcho;               // formaldehyde detectors (family 9)
  MultiGasState multiGas;       // pumped multi-gas detectors (families 8 and 11)
  MultiGasLogState multiGasLog;  // their logs
  MultiGasModuleState multiGasModules;  // their sensors, modules, users, gases and radio
  FixedState fixed;             // fixed detectors' controllers (family 26)
  DiffusionState diffusion;     // diffusion multi-gas detectors (families 14 and 22)
};

// The PC's local time in the clock layout.
std::array<std::uint8_t, 7> LocalClockNow();
