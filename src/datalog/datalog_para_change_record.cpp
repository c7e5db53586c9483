/*
 * Decodes the payload of a setting-change event and shows it as separate fields or as one
 * sentence. Parse stores members as their checks pass, so after a failure the object mixes new
 * fields with earlier ones; use the texts only after it returned 0.
 */
#include "datalog/datalog_para_change_record.h"

#include <bit>

#include "protocol/byte_reader.h"

namespace {

constexpr std::uint32_t kHighestParameterBit = 1u << 8;

}  // namespace

// Layout by offset: 0 date-time, 7 sensor index, 8 sensor id, 10 parameter code, 14 old value, 18
// new value, the numbers big-endian. The exact length test comes first and keeps all these reads
// inside the payload.
int DatalogParaChangeRecord::Parse(const std::uint8_t* payload, std::size_t length) {
  if (length != kEventPayloadLength) return 1;
  const DatalogRawTime time = ReadRawTime(payload);
  if (CheckRtcRecord(time) != 0) return 2;
  time_ = time;
  if (payload[7] > kMaxSensorIndex) return 3;
  sensorIndex_ = payload[7];
  const std::uint16_t sensorId = ReadU16Be(payload + 8);
  if (!IsSensorDefined(sensorId)) return 4;
  sensorId_ = sensorId;
  const std::uint32_t code = ReadU32Be(payload + 10);
  // Exactly one bit from 0 to 8 may be set: 256 passes, while 0, 3 and 512 fail. Every accepted
  // code therefore has a name in ParameterName.
  if (!std::has_single_bit(code) || code > kHighestParameterBit) return 5;
  code_ = code;
  oldValue_ = ReadU32Be(payload + 14);
  newValue_ = ReadU32Be(payload + 18);
  return 0;
}

std::string DatalogParaChangeRecord::ParameterName(std::uint32_t code) {
  switch (code) {
    case 1: return "High Alarm Limit";
    case 2: return "Low Alarm Limit";
    case 4: return "STEL Alarm Limit";
    case 8: return "TWA Alarm Limit";
    case 16: return "Span Value";
    case 32: return "Range";
    case 64: return "Correct Factor";
    case 128: return "Decimal Point";
    case 256: return "Measurement Unit";
    default: return {};
  }
}

std::string DatalogParaChangeRecord::GetFieldText(int index) const {
  switch (index) {
    case 0: return TimeFieldText(time_);
    case 1: return UnsignedText(sensorIndex_);
    case 2: return SensorName(sensorId_);
    case 3: return ParameterName(code_);
    // Old and new values are printed as the stored integers, with no unit or decimals applied.
    case 4: return UnsignedText(oldValue_);
    case 5: return UnsignedText(newValue_);
    default: return {};
  }
}

std::string DatalogParaChangeRecord::Text() const {
  return SensorName(sensorId_) + " sensor, index " + UnsignedText(sensorIndex_) + "#, " +
         ParameterName(code_) + " para changed from " + UnsignedText(oldValue_) + " to " +
         UnsignedText(newValue_) + " at " + TimeFieldText(time_) + ".";
}
