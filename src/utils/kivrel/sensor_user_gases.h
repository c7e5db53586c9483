#pragma once

#include <cstdint>
#include <vector>

#include "protocol/gas_record.h"

class GasLib;

// The user gases a sensor page offers before the gas library's, kept by ascending gas id, and
// the gas ids behind a position of its gas combos (user gases first, then the library's list).
namespace sensor_user_gases {

// Inserts the gas before the first with a larger id (true), replaces one with the same id or
// appends it (false).
bool AddUserGas(std::vector<GasRecord>& gases, const GasRecord& gas);

// The gas at a combo position of a PID sensor: user gas p, else the library's PID gas p - n.
std::uint16_t SelectedPidGasId(const std::vector<GasRecord>& gases, const GasLib& library, int position);
// Of an LEL sensor: only user gases with an LEL/NDIR factor count before the library's LEL gases.
std::uint16_t SelectedLelGasId(const std::vector<GasRecord>& gases, const GasLib& library, int position);

}  // namespace sensor_user_gases
