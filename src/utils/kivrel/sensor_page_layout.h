#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "utils/kivrel/sensor_unit_list.h"

struct MultiGasSensorRecord;

// The rows of the sensor parameter page, top to bottom, and which of them a sensor kind and a
// model family show. The page lays its rows out one after the other in this order; a table
// names the rows shown, so hidden rows take no space.
enum class SensorRow : std::uint8_t {
  kSn, kVersion, kRange, kUnit, kHigh, kLow, kStel, kTwa, kSpan, kThreePoint, kSpan2,
  kCalInt, kBumpInt, kCalGas, kCalCf, kMeasGas, kMeasCf, kLastCal, kLastBump,
};
inline constexpr std::size_t kSensorRowCount = 19;
inline constexpr std::size_t kSensorLayoutControls = 48;

// A row shown by a table, and whether the table enables its edit, combo or box.
struct SensorRowShown {
  SensorRow row;
  bool enabled;
};

// One entry of a 48-control layout table: the control, the control whose row it takes (its
// place), and whether it is shown and enabled.
struct SensorPageLayoutEntry {
  std::uint32_t controlId;
  std::uint32_t slotControlId;
  std::uint32_t showCommand;  // 5 show, 0 hide
  std::uint32_t enableFlag;   // 1, 0
};

// The 48 layout controls in table order with the row each belongs to.
struct SensorLayoutControl {
  std::uint32_t id;
  SensorRow row;
};
std::span<const SensorLayoutControl, kSensorLayoutControls> SensorLayoutControls();

// The rows a layout variant shows on a model family; product id matters on family 14 only. A
// pair without a table takes family 14's (other product ids) on family 22, else family 11's,
// and is logged.
std::span<const SensorRowShown> SensorLayoutRows(int variant, std::uint32_t modelFamily, std::uint32_t productId);
// Whether the pair has a table of its own.
bool HasSensorLayout(int variant, std::uint32_t modelFamily, std::uint32_t productId);
// The rows from Span2 down (from Span for the CH4 sensors 0x3B/0x4B) with Span2 shown or not.
std::span<const SensorRowShown> SensorSpan2Rows(bool ch4Sensor, bool span2Shown);

// A table's 48 entries: a shown row's controls take the k-th row's place when it is the k-th
// row shown; the date controls are hidden (the page's date rules show one of each pair).
std::array<SensorPageLayoutEntry, kSensorLayoutControls> BuildLayoutEntries(std::span<const SensorRowShown> rows);

// What the page shows a sensor record in when it loads it.
struct SensorUnitChoice {
  std::uint32_t unit = 0;     // display unit code
  int variant = 0;            // layout variant
  SensorUnitList unitRow;     // units offered
  int unitPosition = -1;      // position of unit in unitRow; -1 when absent
  std::uint32_t lelBase = 0;  // CH4 sensors 0x3B/0x4B: 5 % of the real range
};

// firmwareThreshold: CO2 sensors whose version is not above it use variant 1, else 2.
SensorUnitChoice ChooseSensorUnit(const MultiGasSensorRecord& record, std::uint32_t modelFamily,
                                  std::string_view sensorVersion, bool lelAsMethane);

// The unit row the page offers for a sensor (the LEL sensor 0x19 as methane when asked).
SensorUnitList LoadSensorUnitRow(std::uint32_t modelFamily, std::uint32_t sensorId, bool lelAsMethane);
// The unit code at a position of the row; 0 beyond its used entries or for a negative position.
std::uint32_t GetUnitCodeAt(const SensorUnitList& row, int position);
// The position of a unit in the row; -1 when absent.
int FindUnitIndex(const SensorUnitList& row, std::uint32_t unit);
