#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "datalog/datalog_record_base.h"

// A sensor setting changed on the instrument (kind 6): which one, from what to what.
class DatalogParaChangeRecord : public DatalogRecordBase {
 public:
  using DatalogRecordBase::DatalogRecordBase;

  // 0, or 1 length, 2 date-time, 3 sensor index, 4 sensor id, 5 parameter code (one of bits 0-8).
  int Parse(const std::uint8_t* payload, std::size_t length);

  // 0 date-time, 1 sensor index, 2 sensor name, 3 parameter name, 4 old value, 5 new value.
  std::string GetFieldText(int index) const;
  // "High Alarm Limit" ... "Measurement Unit"; empty for other codes.
  static std::string ParameterName(std::uint32_t code);
  std::string Text() const;

 private:
  DatalogRawTime time_{};
  std::uint8_t sensorIndex_ = 0;
  std::uint16_t sensorId_ = 0;
  std::uint32_t code_ = 0;
  std::uint32_t oldValue_ = 0;
  std::uint32_t newValue_ = 0;
};
