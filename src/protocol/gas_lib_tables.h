#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// One real gas of a gas library edition, stored compactly (UTF-8 texts, no padding); the gas
// library expands it into a GasRecord on request.
struct GasRow {
  std::uint16_t gasId;
  std::string_view name;
  std::string_view formula;
  std::string_view casNumber;
  float molecularWeight;
  float cf98;
  float cf106;
  float cf117;
  float lelFactor;
  float sixthFactor;
  std::uint32_t high;
  std::uint32_t low;
  std::uint32_t twa;
  std::uint32_t stel;
  std::uint32_t span;
};

// One edition: its record count and the real gases known for it, in record order from
// position 16 (positions 0 to 15 are the no-gas record and the user-gas slots, the same in
// every edition). Positions from 16 + realGases.size() up to recordCount hold no data yet.
struct GasLibEdition {
  std::size_t recordCount;
  std::span<const GasRow> realGases;
};

// The edition read for a library type byte: 7, 9, 10, 11, 12, anything else 14.
const GasLibEdition& GasLibEditionForType(std::uint8_t type);
