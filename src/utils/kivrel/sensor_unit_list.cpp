/*
 * Gives the display units offered for a sensor or a gas, as a list ended by zero entries. The main
 * table is built at compile time from groups of sensor types that share units; a second, shorter
 * table holds its own lists for some types. Gas lookups first ask SensorGasTable for a sensor id
 * and then search one of the two tables. On family 14 neither table is used and the list follows
 * from the sensor kind.
 */
#include "utils/kivrel/sensor_unit_list.h"

#include <algorithm>
#include <initializer_list>
#include <span>

#include "protocol/instrument_id.h"
#include "utils/kivrel/sensor_gas_table.h"

namespace {

constexpr std::uint32_t kBare = 0xFFFE0000;
constexpr std::uint8_t kFamilyGx920 = 14;
constexpr std::uint32_t kMethaneGas = 0x0990;
constexpr std::uint32_t kEthyleneOxideGas = 0x0680;
constexpr std::uint32_t kFormaldehydeGas = 0x0700;

// Entries after the copied units stay 0, which marks the end of the list for readers such as
// FindUnitIndex. The units passed in must fit the array of the list.
constexpr SensorUnitList MakeList(std::uint32_t sensorId, std::span<const std::uint32_t> units) {
  SensorUnitList list{sensorId, {}};
  std::copy(units.begin(), units.end(), list.units.begin());
  return list;
}

constexpr SensorUnitList MakeList(std::uint32_t sensorId,
                                  std::initializer_list<std::uint32_t> units) {
  return MakeList(sensorId, std::span<const std::uint32_t>(units.begin(), units.size()));
}

// Sensor types sharing one unit list.
struct UnitGroup {
  std::span<const std::uint32_t> units;
  std::span<const std::uint16_t> types;
};

constexpr std::uint32_t kPpmUnits[] = {1, 2, 5, 6};
// A type may stand in one group only; listed twice, it would get two entries in the table, and the
// sort does not settle which comes first.
constexpr std::uint16_t kPpmTypes[] = {
    0x01, 0x02, 0x04, 0x05, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x14, 0x15, 0x16, 0x17, 0x18, 0x1B, 0x1D, 0x1F, 0x20, 0x21,
    0x28, 0x2A, 0x2D, 0x2E, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x38};
constexpr std::uint32_t kPpmMassUnits[] = {1, 2, 5, 6, 8};
constexpr std::uint16_t kPpmMassTypes[] = {0x06, 0x1C, 0x1E, 0x22, 0x23, 0x24, 0x29,
                                           0x3C, 0x3D, 0x3F, 0x40, 0x45, 0x46, 0x49};
constexpr std::uint32_t kPpmPpbUnits[] = {1, 2, 5, 6, 7, 8};
constexpr std::uint16_t kPpmPpbTypes[] = {0x25, 0x2B, 0x2C, 0x2F};
constexpr std::uint32_t kPercentUnits[] = {3};
constexpr std::uint16_t kPercentTypes[] = {0x03, 0x13, 0x1A, 0x42, 0x43};
constexpr std::uint32_t kLelUnits[] = {4};
constexpr std::uint16_t kLelTypes[] = {0x19, 0x44, 0x4A};
// The order within a unit list is the order of positions on the page. ChooseSensorUnit counts on 4
// before 9 here, and on 2 before 4 in kPpmLelUnits.
constexpr std::uint32_t kLelVolUnits[] = {4, 9};
constexpr std::uint16_t kLelVolTypes[] = {0x26, 0x36, 0x39, 0x3B, 0x3E, 0x4B, 0x51};
constexpr std::uint32_t kVolUnits[] = {9};
constexpr std::uint16_t kVolTypes[] = {0x27, 0x37, 0x3A, 0x4C, 0x4D, 0x4F};
constexpr std::uint32_t kPpmLelUnits[] = {2, 4};
constexpr std::uint16_t kPpmLelTypes[] = {0x41};
constexpr std::uint32_t kVolMassUnits[] = {9, 8};
constexpr std::uint16_t kVolMassTypes[] = {0x48};
constexpr std::uint32_t kPpmVolUnits[] = {2, 9};
constexpr std::uint16_t kPpmVolTypes[] = {0x50};

constexpr UnitGroup kUnitGroups[] = {
    {kPpmUnits, kPpmTypes},       {kPpmMassUnits, kPpmMassTypes}, {kPpmPpbUnits, kPpmPpbTypes},
    {kPercentUnits, kPercentTypes}, {kLelUnits, kLelTypes},       {kLelVolUnits, kLelVolTypes},
    {kVolUnits, kVolTypes},       {kPpmLelUnits, kPpmLelTypes},   {kVolMassUnits, kVolMassTypes},
    {kPpmVolUnits, kPpmVolTypes},
};

constexpr std::size_t CountTypes() {
  std::size_t n = 0;
  for (const auto& group : kUnitGroups) n += group.types.size();
  return n;
}

constexpr std::size_t kTableSize = 79;
// Ties the array size to the groups, so adding a type means raising kTableSize; the build loop
// then fills the table exactly.
static_assert(CountTypes() == kTableSize);

// One list per sensor type, in ascending sensor type.
constexpr std::array<SensorUnitList, kTableSize> BuildSensorUnitListTable() {
  std::array<SensorUnitList, kTableSize> table{};
  std::size_t n = 0;
  for (const auto& group : kUnitGroups) {
    for (auto type : group.types) table[n++] = MakeList(kBare + type, group.units);
  }
  // The groups interleave, as 0x03 is in a later group than 0x04, so joining them does not give
  // ascending types.
  std::sort(table.begin(), table.end(),
            [](const auto& a, const auto& b) { return a.sensorType < b.sensorType; });
  return table;
}

constexpr std::array<SensorUnitList, kTableSize> kSensorUnitListTable =
    BuildSensorUnitListTable();

// Lists can differ from the main table: type 0x19 has {4, 9} here and {4} there.
constexpr std::array<SensorUnitList, 22> kSensorUnitListTableB{{
    MakeList(kBare + 0x01, {2}),    MakeList(kBare + 0x02, {2}),    MakeList(kBare + 0x03, {3}),
    MakeList(kBare + 0x19, {4, 9}), MakeList(kBare + 0x26, {4, 9}), MakeList(kBare + 0x27, {9}),
    MakeList(kBare + 0x08, {2}),    MakeList(kBare + 0x06, {2}),    MakeList(kBare + 0x05, {2}),
    MakeList(kBare + 0x04, {2}),    MakeList(kBare + 0x0E, {2}),    MakeList(kBare + 0x0A, {2}),
    MakeList(kBare + 0x0B, {2}),    MakeList(kBare + 0x0D, {2}),    MakeList(kBare + 0x12, {2}),
    MakeList(kBare + 0x07, {2}),    MakeList(kBare + 0x0C, {2}),    MakeList(kBare + 0x14, {2}),
    MakeList(kBare + 0x28, {2}),    MakeList(kBare + 0x1F, {2}),    MakeList(kBare + 0x10, {2}),
    MakeList(kBare + 0x46, {2}),
}};

SensorUnitList Lookup(std::span<const SensorUnitList> table, std::uint32_t sensorId) {
  for (const auto& list : table) {
    if (list.sensorType == sensorId) return list;
  }
  // An unknown id gives an empty list, which GetUnitCodeAt reads as 0 at any position.
  return {};
}

}  // namespace

SensorUnitList SensorUnitLists::GetSensorUnitList(std::uint8_t modelFamily,
                                                  std::uint32_t sensorId) {
  if (modelFamily == kFamilyGx920) {
    if (InstrumentId::IsO2Sensor(sensorId)) return MakeList(sensorId, {3});
    if (InstrumentId::IsLelSensor(sensorId)) return MakeList(sensorId, {4});
    // Any other id gets this list, even one that the tables do not know.
    return MakeList(sensorId, {2, 6});
  }
  // Drops bits 12 to 15, so 0xFFFE3019 finds the list of 0xFFFE0019.
  return Lookup(kSensorUnitListTable, sensorId & 0xFFFF0FFF);
}

SensorUnitList SensorUnitLists::GetSensorUnitListB(std::uint32_t sensorId) {
  // The id is not masked here, so it must be bare; with bits 12 to 15 set it finds nothing.
  return Lookup(kSensorUnitListTableB, sensorId);
}

SensorUnitList SensorUnitLists::GetGasUnitList(std::uint32_t gasId) {
  // Gas 0x0250 leads to sensor 0xFFFE0001 and units {1, 2, 5, 6}. An unknown gas gives kNoSensor,
  // which no entry has, so the list is empty.
  const std::uint32_t sensorId = SensorGasTable::SensorTypeForGas(gasId & 0xFFFF);
  return Lookup(kSensorUnitListTable, sensorId);
}

SensorUnitList SensorUnitLists::GetCh4UnitList() {
  // The gas resolves to type 0x26, whose list is {4, 9}.
  return GetSensorUnitListB(SensorGasTable::SensorTypeForGas(kMethaneGas));
}

SensorUnitList SensorUnitLists::GetEtoUnitList() {
  // The gas resolves to type 0x0E, which has the single unit 2 in the second table but four units
  // in the main one.
  return GetSensorUnitListB(SensorGasTable::SensorTypeForGas(kEthyleneOxideGas));
}

// Type 0x2A, found for this gas, is absent from the second table, so the main table is used.
SensorUnitList SensorUnitLists::GetHchoUnitList() { return GetGasUnitList(kFormaldehydeGas); }
