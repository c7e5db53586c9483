#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// A gas that a calibration-gas bottle of a station may hold, with its limit and units.
struct InletGasInfo {
  std::uint16_t gasId = 0;
  std::uint32_t maxConcentration = 0;  // raw, compared with the raw value of any of its units
  std::uint8_t defaultDecimals = 1;
  std::string_view name;
  std::array<std::uint8_t, 12> units{};  // unit ids, ending at the first 0
};

inline constexpr std::uint16_t kGasIdO2 = 0x0BB0;
inline constexpr std::uint16_t kGasIdCh4 = 0x0990;

// The 21 gases of the station gas inlets.
std::span<const InletGasInfo> InletGasTable();

// The first row with that id, or with exactly that name (case-sensitive); false when none.
bool FindGasById(std::uint16_t gasId, InletGasInfo& info);
bool FindGasByName(std::string_view name, InletGasInfo& info);

// The units of a gas in table order.
std::span<const std::uint8_t> GasUnits(const InletGasInfo& info);
