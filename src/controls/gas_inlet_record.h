#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/local_time.h"
#include "platform/ole_date_time.h"

// One gas of a calibration-gas bottle.
struct InletGasEntry {
  std::uint16_t gasId = 0;          // gas library id, 0 in a free entry
  std::uint32_t concentration = 0;  // raw instrument integer in the entry's unit
  std::uint8_t decimals = 0;        // digits shown after the point
  std::int32_t unitId = 0;          // measurement unit id; the low byte counts
};

// One gas inlet of a docking or calibration station: the bottle connected to it. A plain value,
// copied whole between the gas-inlet grid and the station pages.
struct GasInletRecord {
  static constexpr int kMaxGases = 5;
  static constexpr std::size_t kLotUnits = 16;  // 15 characters and a terminator

  std::array<char16_t, kLotUnits> lot{};
  std::int16_t soakTime = 0;  // seconds; carried for the station pages, never shown
  OleDateTime expiry;         // the zero date, valid
  std::int8_t gasCount = 0;   // used entries; -1 marks a column that failed to read
  std::array<InletGasEntry, kMaxGases> gases{};
};

// The lot as text: the units before the first terminator, at most 16 (a lot read from a file
// or an instrument may lack its terminator).
std::u16string LotText(const GasInletRecord& record);
// Stores at most 15 units and the terminator; the rest of the buffer becomes zero.
void SetLotText(GasInletRecord& record, std::u16string_view text);

// The used entries that the record's gases can really address: gasCount held to 0 to 5.
int UsableGasCount(const GasInletRecord& record);

// The defaults a record gets before a grid column is read into it: empty lot, the expiry one
// year after now (28 February next year from 29 February), soak time 0, no gases, every entry
// in "ppm".
void ResetInletRecord(GasInletRecord& record, LocalTime now = LocalNow());
