/*
 * Works out the unit, label and average columns of one sensor from its 16-bit code, which is
 * turned into two different ids: one for unit and names, one for the class checks.
 */
#include "datalog/multi_gas_channel_layout.h"

#include "protocol/instrument_id.h"
#include "protocol/measurement_unit.h"
#include "protocol/sensor_type.h"
#include "utils/kivrel/sensor_gas_table.h"

namespace {

constexpr std::uint32_t kUnitPpm = 2;
constexpr std::uint32_t kUnitPercent = 3;
constexpr std::uint32_t kUnitLel = 4;

}  // namespace

// A sensor that is neither LEL nor oxygen falls through to ppm.
std::uint32_t MultiGasSensorUnit(std::uint32_t instrumentId) {
  if (InstrumentId::IsLelSensor(instrumentId)) return kUnitLel;
  if (InstrumentId::IsO2Sensor(instrumentId)) return kUnitPercent;
  return kUnitPpm;
}

std::uint32_t MultiGasSensorClassId(std::uint16_t sensorCode) {
  // Code 0x0012 gives 0xFFFE0012. With the top bit set the sign extension fills bit 16 too, so
  // 0x8001 gives 0xFFFF8001.
  return 0xFFFE0000u | static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(sensorCode)));
}

MultiGasChannelLayout MultiGasChannelLayoutOf(std::uint16_t sensorCode) {
  MultiGasChannelLayout layout;
  // The id the tables name the sensor by; the class checks take the code as it is.
  layout.instrumentId = SensorType::GetSensorInstrumentId(sensorCode);
  layout.unit = MultiGasSensorUnit(layout.instrumentId);
  const std::uint32_t classId = MultiGasSensorClassId(sensorCode);
  // Tests the class id, not layout.instrumentId, which the unit above was chosen by.
  layout.averages = !InstrumentId::IsO2Sensor(classId) && !InstrumentId::IsLelSensor(classId);
  layout.label = std::string(SensorGasTable::SensorTypeName(layout.instrumentId)) + "(" +
                 std::string(MeasurementUnit::GetName(layout.unit)) + ")";
  return layout;
}
