#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Three fixed gas pick lists (sets 0, 1 and 2) of {gas id, short name}. Stateless.
class GasSet {
 public:
  static constexpr std::uint16_t kNotFound = 0xFFFF;

  // 15, 15 or 6; 0 for any other set.
  static std::size_t GasSetSize(int set);
  static std::size_t GasSetSizeOf(int set) { return GasSetSize(set); }
  // 0xFFFF for another set or an index beyond the set.
  static std::uint16_t GasIdInSet(int set, std::size_t index);
  // Exact name; 0xFFFF (and a log line) when none.
  static std::uint16_t GasIdByName(int set, std::string_view name);
  // Compared as 16 bits; no name (and a log line) when none.
  static std::optional<std::string_view> GasNameById(int set, std::uint32_t gasId);
};
