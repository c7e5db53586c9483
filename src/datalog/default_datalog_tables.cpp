/*
 * Adapts the program's sensor, unit and interface-text lookups and its locale-aware date
 * formatting to the DatalogTables interface, giving names as strings that the caller owns.
 */
#include "datalog/default_datalog_tables.h"

#include "protocol/check_valid.h"
#include "protocol/measurement_unit.h"
#include "protocol/sensor_type.h"
#include "utils/kivrel/kvcommon.h"

bool DefaultDatalogTables::IsSensorDefined(std::uint16_t sensorType) const {
  return SensorType::IsDefined(sensorType);
}

std::string DefaultDatalogTables::SensorName(std::uint16_t sensorType) const {
  return std::string(SensorType::GetName(sensorType));
}

std::string DefaultDatalogTables::UnitName(std::uint32_t unitId) const {
  return std::string(MeasurementUnit::GetName(unitId));
}

std::string DefaultDatalogTables::UiText(int stringId) const {
  // A negative id would become a very large one in the unsigned conversion, so it gives the empty
  // text without a lookup.
  return stringId < 0 ? std::string() : GetCommonUtils().LoadUiText(static_cast<unsigned>(stringId));
}

bool DefaultDatalogTables::DatesYearFirst() const {
  // The validators decide the date order from the locale; ask them with a telling date.
  return FormatDateTimeByLocale(2000, 1, 2, 3, 4, 5).starts_with("2000");
}
