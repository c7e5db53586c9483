#pragma once

#include <cstddef>
#include <cstdint>

#include "datalog/datalog_alarm_record.h"
#include "datalog/datalog_fields.h"
#include "datalog/packed_number_text.h"

class DatalogTables;

// An alarm of an event file as a list of up to 65 535 of them keeps it: what the list and its
// export show, in fixed-size fields, and the index of its file's serial in a list of serials the
// owner keeps once. The tables its texts come from are the owner's too.
class EventFileAlarm {
 public:
  EventFileAlarm(const DatalogAlarmRecord& record, std::uint32_t serial);

  // The alarm as a record of the tables, for its texts. Values 1 and 2, which no list of event
  // files shows, are zero.
  DatalogAlarmRecord Record(const DatalogTables& tables) const;
  std::uint32_t GetSerial() const { return serial_; }
  std::uint16_t GetSensorId() const { return sensorId_; }
  std::uint8_t GetEventCode() const { return eventCode_; }
  std::uint8_t GetUnitId() const { return unitId_; }
  std::uint16_t GetDecimals() const { return decimals_; }
  std::uint16_t GetGasId() const { return gasId_; }
  std::uint32_t GetPeak() const { return peak_; }
  std::size_t GetNumberTextSize() const { return number_.Size(); }
  std::uint32_t GetDurationSeconds() const { return ElapsedSeconds(start_, stop_); }
  const DatalogRawTime& GetStart() const { return start_; }
  void SetFormat(std::uint8_t unitId, std::uint16_t decimals, std::uint16_t gasId);

 private:
  std::uint32_t peak_;
  std::uint32_t serial_;
  std::uint16_t sensorId_;
  std::uint16_t decimals_;
  std::uint16_t gasId_;
  DatalogRawTime start_;
  DatalogRawTime stop_;
  std::uint8_t eventCode_;
  std::uint8_t unitId_;
  PackedNumberText number_;
};
