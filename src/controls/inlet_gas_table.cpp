/*
 * Keeps the inlet gases in a constant table and finds them by a linear search on id or name. A hit
 * copies the row into the caller's info; a miss leaves that info as it was. The limits are raw
 * values, so a typed concentration has to be encoded before it is compared with them.
 */
#include "controls/inlet_gas_table.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kPpm = 2;
constexpr std::uint8_t kPercent = 3;
constexpr std::uint8_t kLel = 4;
constexpr std::uint8_t kVol = 9;

// A row for a gas measured in ppm only, with one decimal. The unit slots not given are zero and so
// end the list.
constexpr InletGasInfo Gas(std::uint16_t id, std::string_view name, std::uint32_t maximum) {
  return {id, maximum, 1, name, {kPpm}};
}

// Maximum raw values: ppm x 1000, % and %VOL x 10 000 000.
constexpr std::array<InletGasInfo, 21> kGases = {{
    Gas(0x0250, "CO", 2'000'000),
    Gas(0x0840, "H2S", 1'000'000),
    {kGasIdO2, 300'000'000, 1, "O2", {kPercent}},
    {kGasIdCh4, 1'000'000'000, 1, "CH4", {kVol, kLel}},
    Gas(0x0D40, "SO2", 100'000),
    Gas(0x0810, "HCN", 100'000),
    Gas(0x00B0, "NH3", 500'000),
    Gas(0x0270, "Cl2", 50'000),
    Gas(0x07F0, "H2", 2'000'000),
    Gas(0x0B30, "NO", 250'000),
    Gas(0x0B60, "NO2", 20'000),
    Gas(0x0C40, "PH3", 20'000),
    Gas(0x0680, "ETO", 200'000),
    Gas(0x0AA0, "CH3SH", 10'000),
    Gas(0x0D8C, "THT", 40'000),
    Gas(0x08A0, "C4H8", 10'000'000),
    Gas(0x0237, "CO2", 1'000'000'000),
    Gas(0x0B66, "N2O", 1'000'000),
    Gas(0x0BD0, "C5H12", 3'500'000),
    Gas(0x0820, "HF", 20'000),
    Gas(0x0800, "HCl", 15'000),
}};

}  // namespace

std::span<const InletGasInfo> InletGasTable() { return kGases; }

bool FindGasById(std::uint16_t gasId, InletGasInfo& info) {
  const auto* found = std::find_if(kGases.begin(), kGases.end(), [&](const InletGasInfo& g) { return g.gasId == gasId; });
  if (found == kGases.end()) return false;
  info = *found;
  return true;
}

bool FindGasByName(std::string_view name, InletGasInfo& info) {
  const auto* found = std::find_if(kGases.begin(), kGases.end(), [&](const InletGasInfo& g) { return g.name == name; });
  if (found == kGases.end()) return false;
  info = *found;
  return true;
}

// The span points into info, so info must outlive it. For CH4 it holds units 9 and 4; with no 0 in
// the array it would cover all 12 slots.
std::span<const std::uint8_t> GasUnits(const InletGasInfo& info) {
  const auto end = std::find(info.units.begin(), info.units.end(), std::uint8_t{0});
  return {info.units.begin(), end};
}
