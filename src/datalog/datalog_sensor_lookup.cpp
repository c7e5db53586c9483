/*
 * Answers questions about a sensor or gas by scanning the two vectors the object holds, and
 * formats readings with the result. User gases take precedence over the gas library, and a null
 * library pointer falls back to a default one built on first use. Record lookups go through Find
 * and gas lookups through FindGas, so the first match wins when ids repeat.
 */
#include "datalog/datalog_sensor_lookup.h"

#include "datalog/datalog_value_text.h"
#include "protocol/gas_lib.h"
#include "protocol/instrument_id.h"

namespace {

constexpr std::int32_t kLelFullScale = 50000000;     // 100 %LEL in LEL steps
// One step under 15 %LEL: 50000000 * 15 / 100 = 7500000, so the strict comparison accepts an alarm
// of exactly 7500000.
constexpr std::int32_t kLelAlarmThreshold = 7499999;  // 15 %LEL

const GasLib& DefaultLibrary() {
  static const GasLib library = [] {
    GasLib made;
    made.SetDefaultType();
    return made;
  }();
  return library;
}

}  // namespace

// The vectors are taken over, but the library is only pointed to and must outlive this object.
DatalogSensorLookup::DatalogSensorLookup(std::vector<DatalogSensorInfo> sensors, std::vector<DatalogUserGas> userGases,
                                         const GasLib* library)
    : sensors_(std::move(sensors)), userGases_(std::move(userGases)), library_(library) {}

// The result points into sensors_, so it is valid only while this object exists and is not
// assigned to.
const DatalogSensorInfo* DatalogSensorLookup::Find(std::uint32_t sensorId) const {
  for (const DatalogSensorInfo& sensor : sensors_) {
    if (sensor.sensorId == sensorId) return &sensor;
  }
  return nullptr;
}

std::uint16_t DatalogSensorLookup::GetSensorDecimals(std::uint32_t sensorId) const {
  const DatalogSensorInfo* sensor = Find(sensorId);
  return sensor != nullptr ? sensor->decimals : kNone;
}

std::uint16_t DatalogSensorLookup::GetSensorGasId(std::uint32_t sensorId) const {
  const DatalogSensorInfo* sensor = Find(sensorId);
  return sensor != nullptr ? sensor->gasId : kNone;
}

std::uint16_t DatalogSensorLookup::GetSensorUnit(std::uint32_t sensorId) {
  if (InstrumentId::IsLelSensor(sensorId)) return kUnitLel;
  if (InstrumentId::IsO2Sensor(sensorId)) return kUnitPercent;
  return kUnitPpm;
}

std::uint16_t DatalogSensorLookup::GetLel41SensorUnit(std::uint32_t sensorId) const {
  const DatalogSensorInfo* sensor = Find(sensorId);
  if (sensor != nullptr && sensor->range == kLelFullScale && sensor->highAlarm > kLelAlarmThreshold) return kUnitLel;
  return kUnitPpm;
}

const DatalogUserGas* DatalogSensorLookup::FindGas(std::uint16_t gasId) const {
  for (const DatalogUserGas& gas : userGases_) {
    if (gas.gasId == gasId) return &gas;
  }
  return nullptr;
}

std::string DatalogSensorLookup::GetGasName(std::uint16_t gasId) const {
  if (const DatalogUserGas* gas = FindGas(gasId)) return gas->name;
  return std::string((library_ != nullptr ? *library_ : DefaultLibrary()).GetNameById(gasId));
}

float DatalogSensorLookup::GetGasMolecularWeight(std::uint16_t gasId) const {
  if (const DatalogUserGas* gas = FindGas(gasId)) return gas->molecularWeight;
  return (library_ != nullptr ? *library_ : DefaultLibrary()).GetMolecularWeightById(gasId);
}

std::string DatalogSensorLookup::ValueText(double reading, std::uint16_t unit, std::uint16_t decimals,
                                           std::uint16_t gasId) const {
  constexpr std::uint16_t kMgPerM3 = 5;
  constexpr std::uint16_t kUgPerM3 = 8;
  // Only the two mass units need the gas's weight; for the others the gas lookup is skipped and 0
  // is passed.
  const float weight = unit == kMgPerM3 || unit == kUgPerM3 ? GetGasMolecularWeight(gasId) : 0.0f;
  return DatalogValueText(reading, unit, decimals, weight);
}
