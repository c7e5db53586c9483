#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// One measurement unit: id 0 to 11 and its UTF-8 name.
struct MeasurementUnitEntry {
  std::uint32_t id;
  std::string_view name;
};

std::span<const MeasurementUnitEntry> MeasurementUnitTable();

// Unit lookups. Unit ids are compared by their low 8 bits. Stateless.
class MeasurementUnit {
 public:
  static constexpr std::uint32_t kPpb = 7;

  // Empty text (and a log line) for an unknown id.
  static std::string_view GetName(std::uint32_t id);
  // Exact, case-sensitive; 7 ("ppb") when no name matches.
  static std::uint32_t FindIdByName(std::string_view name);
  static std::size_t GetCount();
  // Empty text (and a log line) from index 12 on.
  static std::string_view GetNameByIndex(std::size_t index);
  // False for id 0, the unit-less row.
  static bool IsDefined(std::uint32_t id);
};

// Power of ten by which a number in the source unit is divided to express it in the
// destination unit (negative: multiplied). 0 (and a log line) when either id is undefined.
std::int8_t UnitConversionExponent(std::uint32_t destination, std::uint32_t source);
