#include "datalog/datalog_battery_record.h"

#include <bit>

#include "protocol/byte_reader.h"

int DatalogBatteryRecord::Parse(const std::uint8_t* payload, std::size_t length) {
  if (length != kEventPayloadLength) return 1;
  const DatalogRawTime time = ReadRawTime(payload);
  if (CheckRtcRecord(time) != 0) return 2;
  time_ = time;
  // Unlike the status record, 0 V is no reading here.
  const float voltage = std::bit_cast<float>(ReadU32Be(payload + 7));
  if (!(voltage > 0.0f && voltage < 6.0f)) return 3;
  voltage_ = voltage;
  runSeconds_ = ReadU32Be(payload + 11);
  return 0;
}

std::string DatalogBatteryRecord::GetFieldText(int index) const {
  switch (index) {
    case 0: return TimeFieldText(time_);
    case 1: return FixedText(voltage_, 2) + " V";
    case 2: return HoursMinutesSeconds(runSeconds_);
    default: return {};
  }
}

std::string DatalogBatteryRecord::Text() const {
  // Two blanks after each "=" is how the line has always looked.
  return "Battery low at " + TimeFieldText(time_) + ", battery voltage =  " + GetFieldText(1) +
         ", run time =  " + GetFieldText(2) + ".";
}
