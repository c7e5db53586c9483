#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "datalog/datalog_record_base.h"

// Battery low (kind 3): when, the voltage and how long the instrument had run.
class DatalogBatteryRecord : public DatalogRecordBase {
 public:
  using DatalogRecordBase::DatalogRecordBase;

  // 0, or 1 length, 2 date-time, 3 voltage not above 0 and below 6.
  int Parse(const std::uint8_t* payload, std::size_t length);

  // 0 date-time, 1 voltage "%.2f V", 2 run time "h:mm:ss".
  std::string GetFieldText(int index) const;
  std::string Text() const;

 private:
  DatalogRawTime time_{};
  float voltage_ = 0.0f;
  std::uint32_t runSeconds_ = 0;
};
