#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// One known instrument id with the texts shown for it. Texts are UTF-8 and live for the
// whole program.
struct InstrumentIdEntry {
  std::uint32_t id;
  std::string_view model;        // never empty
  std::string_view description;  // may be empty
};

inline constexpr std::size_t kInstrumentIdCount = 408;

// Single-gas lines first, then the other instruments, then the bare sensors. Lookups scan it
// from the start and take the first match, so an id listed twice resolves to its first row.
std::span<const InstrumentIdEntry> InstrumentIdTable();
