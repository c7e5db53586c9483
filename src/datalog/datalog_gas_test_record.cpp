/*
 * Holds the parsing checks and text building that bump and calibration records share. During a
 * parse the Take methods validate a field and store it, while the raw concentration is kept
 * undecoded. Unit, decimals and gas can be set afterwards, because values are decoded again at
 * each call.
 */
#include "datalog/datalog_gas_test_record.h"

#include "protocol/byte_reader.h"

namespace {

constexpr std::size_t kValueTextMaxChars = 31;

}  // namespace

void DatalogGasTestRecord::SetUnitAndDecimals(std::uint8_t unitId, std::uint16_t decimals) {
  unitId_ = unitId;
  decimals_ = decimals;
}

void DatalogGasTestRecord::SetFormat(std::uint8_t unitId, std::uint16_t decimals,
                                     std::uint16_t gasId) {
  SetUnitAndDecimals(unitId, decimals);
  gasId_ = gasId;
}

// The weight is looked up only for the two mass units; with no library it stays 0, which
// DecodeByUnit answers with -1.
float DatalogGasTestRecord::DecodeRaw(std::uint32_t raw) const {
  float molecularWeight = 0.0f;
  if ((unitId_ == datalog_unit::kMgPerM3 || unitId_ == datalog_unit::kUgPerM3) && gasLibrary_) {
    molecularWeight = gasLibrary_->GetMolecularWeightById(gasId_);
  }
  return DecodeByUnit(unitId_, static_cast<std::int32_t>(raw), molecularWeight);
}

std::string DatalogGasTestRecord::ValueText(float value) const {
  return CutToChars(FixedText(value, decimals_) + " (" + UnitName(unitId_) + ")",
                    kValueTextMaxChars);
}

std::string DatalogGasTestRecord::Line(const char* what, const std::string& resultText) const {
  return SensorName(sensorId_) + " sensor, index " + UnsignedText(sensorIndex_) + "#, " + what +
         " at " + TimeFieldText(time_) + ", with " + ValueText(DecodeRaw(concentration_)) + " " +
         UnitName(unitId_) + " gas, " + resultText + ".";
}

int DatalogGasTestRecord::TakeTime(const DatalogRawTime& time, int failCode) {
  if (CheckRtcRecord(time) != 0) return failCode;
  time_ = time;
  return 0;
}

// Reads three bytes: the index, then the big-endian sensor id. A bad id returns indexFailCode + 1,
// so callers must keep that code free; the index is already stored by then.
int DatalogGasTestRecord::TakeSensor(const std::uint8_t* indexAndId, int indexFailCode) {
  if (indexAndId[0] > kMaxSensorIndex) return indexFailCode;
  sensorIndex_ = indexAndId[0];
  const std::uint16_t sensorId = ReadU16Be(indexAndId + 1);
  if (!IsSensorDefined(sensorId)) return indexFailCode + 1;
  sensorId_ = sensorId;
  return 0;
}

int DatalogGasTestRecord::TakeResult(std::uint8_t result, int failCode) {
  if (result > 1) return failCode;
  result_ = result;
  return 0;
}
