#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "datalog/datalog_record_base.h"

// The layout that sensor-added (kind 5) and sensor-removed (kind 4) records share: when, the
// sensor position, its type and its 12-character serial number.
class DatalogSensorEventRecord : public DatalogRecordBase {
 public:
  using DatalogRecordBase::DatalogRecordBase;

  // 0, or 1 length, 2 date-time, 3 sensor index, 4 sensor id, 5 serial number.
  int Parse(const std::uint8_t* payload, std::size_t length);

  // 0 date-time, 1 sensor index, 2 sensor name, 3 serial number.
  std::string GetFieldText(int index) const;
  std::uint16_t GetSensorId() const { return sensorId_; }
  std::uint8_t GetSensorIndex() const { return sensorIndex_; }
  const std::string& GetSerialNumber() const { return serial_; }

 protected:
  // The value that made the last Parse fail (the field's value, or the offending byte).
  std::uint32_t FailedValue() const { return failedValue_; }
  const DatalogRawTime& Time() const { return time_; }
  // "<sensor> sensor, sn: <serial>, index <i>#, <verb> at <date-time>."
  std::string LineWithVerb(const char* verb) const;

 private:
  DatalogRawTime time_{};
  std::uint8_t sensorIndex_ = 0;
  std::uint16_t sensorId_ = 0;
  std::string serial_;
  std::uint32_t failedValue_ = 0;
};
