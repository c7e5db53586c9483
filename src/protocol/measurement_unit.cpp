/*
 * Answers unit questions from one fixed table and gives the power of ten between two units.
 * Functions taking an id look only at its low 8 bits. Conversion maps each unit to its group and
 * reads the exponent from a grid of groups, so two units of one group give 0.
 */
#include "protocol/measurement_unit.h"

#include <glog/logging.h>

#include <array>

namespace {

constexpr std::size_t kUnitCount = 12;

constexpr std::array<MeasurementUnitEntry, kUnitCount> kUnits{{
    {0, ""},
    {1, "10^-6"},
    {2, "ppm"},
    {3, "%"},
    {4, "%LEL"},
    {5, "mg/m\u00B3"},
    {6, "\u03BCmol/mol"},
    {7, "ppb"},
    {8, "\u03BCg/m\u00B3"},
    {9, "%VOL"},
    {10, "\u00BA" "C"},  // the masculine ordinal sign, not the degree sign
    {11, "\u00BA" "F"},
}};

// Unit groups: ppm-like (P), percentage (C), ppb-like (B) and units that never convert (N).
enum Group : std::uint8_t { P, C, B, N };
// Indexed by unit id, so its order must follow the rows of kUnits.
constexpr Group kGroupOf[kUnitCount] = {N, P, P, C, C, P, P, B, B, C, N, N};

// [source group][destination group]
constexpr std::int8_t kGroupExponent[4][4] = {
    {0, 4, -3, 0},
    {-4, 0, -7, 0},
    {3, 7, 0, 0},
    {0, 0, 0, 0},
};

constexpr std::uint32_t Low8(std::uint32_t id) { return id & 0xFF; }

}  // namespace

std::span<const MeasurementUnitEntry> MeasurementUnitTable() { return kUnits; }

std::string_view MeasurementUnit::GetName(std::uint32_t id) {
  for (const auto& unit : kUnits) {
    if (unit.id == Low8(id)) return unit.name;
  }
  LOG(INFO) << "the measurement unit id " << id << " not be defined";
  return {};
}

std::uint32_t MeasurementUnit::FindIdByName(std::string_view name) {
  for (const auto& unit : kUnits) {
    if (unit.name == name) return unit.id;
  }
  // No log line here: a caller cannot tell an unknown name from a real "ppb".
  return kPpb;
}

std::size_t MeasurementUnit::GetCount() { return kUnitCount; }

std::string_view MeasurementUnit::GetNameByIndex(std::size_t index) {
  if (index < kUnitCount) return kUnits[index].name;
  LOG(INFO) << "the measurement unit index " << index << " beyond set size " << kUnitCount;
  return {};
}

bool MeasurementUnit::IsDefined(std::uint32_t id) {
  const std::uint32_t key = Low8(id);
  // The range test relies on table ids running from 0 without gaps. Id 0x102 has key 2 and counts
  // as defined.
  return key != 0 && key < kUnitCount;
}

std::int8_t UnitConversionExponent(std::uint32_t destination, std::uint32_t source) {
  if (!MeasurementUnit::IsDefined(destination) || !MeasurementUnit::IsDefined(source)) {
    LOG(INFO) << "the destination measurement id " << destination << " or source measurement id "
              << source << " is invalid";
    // 0 is also a valid answer within one group, so the result alone does not show the failure.
    return 0;
  }
  // From ppm (2, group P) to %VOL (9, group C) this reads row 0, column 1, which is 4: 10000 ppm
  // becomes 1 %VOL.
  return kGroupExponent[kGroupOf[Low8(source)]][kGroupOf[Low8(destination)]];
}
