#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The single-gas sensors the GX600 view knows by their description text, and the lists of
// measurement units it offers for each kind of sensor. Stateless; any thread.
namespace gx600_units {

struct SensorRow {
  std::uint16_t sensorId;
  std::string_view gasName;      // as the gas library names the gas
  std::string_view description;  // the start of the instrument-id description
  int unitSet;
};

struct UnitEntry {
  std::uint8_t unitId;
  std::string_view name;
};

// Searched in table order: "O2, SPE" is found before the plain "O2".
std::span<const SensorRow> SensorTable();

// The first row whose description begins the given text (case-sensitive); none when no row
// matches (the search stops after the 0xFFFF row).
const SensorRow* FindSensorRow(std::string_view description);
int FindUnitSetOfSensor(std::string_view description);
// Empty when no row matches.
std::string_view GetGasNameOfSensor(std::string_view description);

// The units of a unit set in combo order; set 0 and any unknown set give the six-unit list.
std::span<const UnitEntry> UnitList(int unitSet);
std::uint8_t UnitSetSize(int unitSet);

// Decimal places a unit is shown with when it is not the instrument's own unit.
std::uint16_t DefaultDecimals(std::uint32_t unitId);

}  // namespace gx600_units
