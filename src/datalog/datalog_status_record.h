#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "datalog/datalog_record_base.h"

// Power on or off (kind 2), with the keys held, battery and charger state at that moment.
class DatalogStatusRecord : public DatalogRecordBase {
 public:
  using DatalogRecordBase::DatalogRecordBase;

  // 0, or 1 length, 2 date-time, 3 power, 4 keys, 5 battery low, 6 charger, 7 voltage.
  int Parse(const std::uint8_t* payload, std::size_t length);

  // 0 date-time, 1 power, 2 keys, 3 battery, 4 charger, 5 voltage.
  std::string GetFieldText(int index) const;
  // "Mode Key, Yes Key, No Key Pressed" for the keys held; empty when none.
  std::string KeysText() const;
  std::uint8_t GetPowerState() const { return power_; }
  DatalogDateTime GetDateTime() const { return ToDateTime(time_); }
  // The record's line.
  std::string Text() const;

 private:
  DatalogRawTime time_{};
  std::uint8_t power_ = 0;
  std::uint8_t keys_ = 0;
  std::uint8_t batteryLow_ = 0;
  std::uint8_t charger_ = 0;
  float voltage_ = 0.0f;
};
