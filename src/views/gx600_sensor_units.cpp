/*
 * Turns a sensor's description text into a table row by prefix, and the row into a gas name and a
 * unit set. UnitList turns the set into the units to offer; a text without a row gives set 0 and
 * so the six-unit list. The tables are constants, so the row pointers, spans and views handed out
 * stay valid for the whole run.
 */
#include "views/gx600_sensor_units.h"

#include <array>

namespace gx600_units {
namespace {

// Order decides between overlapping prefixes: "H2S" stands before "H2", so a text that starts with
// "H2S" gets set 5 and not set 1.
constexpr std::array<SensorRow, 36> kSensors = {{
    {0, "NONE", "NONE", 0},         {1, "CO", "CO", 1},
    {2, "H2S", "H2S", 5},           {3, "O2", "OXY, Lead", 3},
    {4, "SO2", "SO2", 1},           {5, "NH3", "NH3", 1},
    {6, "PID", "PID", 4},           {7, "Cl2", "Cl2", 1},
    {8, "ClO2", "ClO2", 1},         {9, "COCl2", "COCl2", 1},
    {10, "HCN", "HCN", 1},          {11, "NO", "NO", 1},
    {12, "NO2", "NO2", 1},          {13, "PH3", "PH3", 1},
    {14, "ETO", "ETO", 1},          {15, "O3", "O3", 1},
    {16, "HF", "HF", 1},            {17, "HCl", "HCl", 1},
    {18, "CH3SH", "CH3SH", 1},      {19, "O2", "O2, SPE", 3},
    {20, "H2", "H2", 1},            {21, "AsH3", "AsH3", 1},
    {22, "SiH4", "SiH4", 1},        {23, "B2H6", "B2H6", 1},
    {24, "GeH4", "GeH4", 1},        {25, "LEL", "LEL", 2},
    {26, "O2", "O2", 3},            {27, "C2H3Cl", "C2H3Cl", 1},
    {28, "GX680 PID", "GX680 PID", 4}, {29, "F2", "F2", 1},
    {30, "7R PID", "7R PID", 4},    {31, "CO2", "CO2", 1},
    {40, "C4H8S", "THT", 1},        {42, "HCHO", "HCHO", 1},
    {45, "C3H3N", "C3H3N", 1},      {0xFFFF, "NONE", "NONE", 0},
}};

// The ids have gaps, so a position in the list is not an id: position 2 here is unit 5.
constexpr std::array<UnitEntry, 4> kToxicUnits = {{{1, "10^-6"}, {2, "ppm"}, {5, "mg/m³"}, {6, "μmol/mol"}}};
constexpr std::array<UnitEntry, 1> kLelUnits = {{{4, "%LEL"}}};
constexpr std::array<UnitEntry, 1> kOxygenUnits = {{{3, "%"}}};
constexpr std::array<UnitEntry, 6> kPidUnits = {
    {{1, "10^-6"}, {2, "ppm"}, {5, "mg/m³"}, {6, "μmol/mol"}, {7, "ppb"}, {8, "μg/m³"}}};
constexpr std::array<UnitEntry, 6> kOtherUnits = {
    {{1, "10^-6"}, {2, "ppm"}, {3, "%"}, {4, "%LEL"}, {5, "mg/m³"}, {6, "μmol/mol"}}};

}  // namespace

std::span<const SensorRow> SensorTable() { return kSensors; }

const SensorRow* FindSensorRow(std::string_view description) {
  for (const SensorRow& row : kSensors) {
    if (description.starts_with(row.description)) return &row;
    // A row added behind the 0xFFFF row would never be found.
    if (row.sensorId == 0xFFFF) break;
  }
  return nullptr;
}

int FindUnitSetOfSensor(std::string_view description) {
  const SensorRow* row = FindSensorRow(description);
  // 0 is also the set of the "NONE" row, so the result does not tell whether a row was found.
  return row != nullptr ? row->unitSet : 0;
}

std::string_view GetGasNameOfSensor(std::string_view description) {
  const SensorRow* row = FindSensorRow(description);
  return row != nullptr ? row->gasName : std::string_view{};
}

std::span<const UnitEntry> UnitList(int unitSet) {
  switch (unitSet) {
    case 1:
    case 5:
      return kToxicUnits;
    case 2:
      return kLelUnits;
    case 3:
      return kOxygenUnits;
    case 4:
      return kPidUnits;
    default:
      return kOtherUnits;
  }
}

// No list has more than six entries, so the cast loses nothing.
std::uint8_t UnitSetSize(int unitSet) { return static_cast<std::uint8_t>(UnitList(unitSet).size()); }

std::uint16_t DefaultDecimals(std::uint32_t unitId) {
  switch (unitId) {
    case 3:
    case 4:
      return 1;
    case 5:
      return 2;
    default:
      return 0;
  }
}

}  // namespace gx600_units
