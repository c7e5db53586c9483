/*
 * Checks a fixed-length sensor event payload field by field, keeps the values that pass, and turns
 * them into single field texts or one full sentence. Parse has to succeed before the text methods
 * describe a record, as they read only the stored members. The checks share failedValue_, from
 * which a derived class can report what was refused.
 */
#include "datalog/datalog_sensor_event_record.h"

#include "protocol/byte_reader.h"

namespace {

constexpr std::size_t kSerialAt = 10;
constexpr std::size_t kSerialLength = 12;

bool IsAsciiAlnum(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

int DatalogSensorEventRecord::Parse(const std::uint8_t* payload, std::size_t length) {
  // The length, index and id checks put their candidate here before testing it, so after success
  // the sensor id is left behind; only the return code tells whether Parse failed.
  failedValue_ = static_cast<std::uint32_t>(length);
  if (length != kEventPayloadLength) return 1;
  const DatalogRawTime time = ReadRawTime(payload);
  if (const int bad = CheckRtcRecord(time); bad != 0) {
    failedValue_ = static_cast<std::uint32_t>(bad);
    return 2;
  }
  time_ = time;
  failedValue_ = payload[7];
  if (payload[7] > kMaxSensorIndex) return 3;
  sensorIndex_ = payload[7];
  failedValue_ = ReadU16Be(payload + 8);
  if (!IsSensorDefined(ReadU16Be(payload + 8))) return 4;
  sensorId_ = ReadU16Be(payload + 8);
  for (std::size_t i = 0; i < kSerialLength; ++i) {
    if (!IsAsciiAlnum(payload[kSerialAt + i])) {
      failedValue_ = payload[kSerialAt + i];
      return 5;
    }
  }
  serial_.assign(reinterpret_cast<const char*>(payload + kSerialAt), kSerialLength);
  return 0;
}

std::string DatalogSensorEventRecord::GetFieldText(int index) const {
  switch (index) {
    case 0: return TimeFieldText(time_);
    case 1: return UnsignedText(sensorIndex_);
    case 2: return SensorName(sensorId_);
    case 3: return serial_;
    default: return {};
  }
}

std::string DatalogSensorEventRecord::LineWithVerb(const char* verb) const {
  return SensorName(sensorId_) + " sensor, sn: " + serial_ + ", index " +
         UnsignedText(sensorIndex_) + "#, " + verb + " at " + TimeFieldText(time_) + ".";
}
