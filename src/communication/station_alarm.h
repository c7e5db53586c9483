#pragma once

#include <cstdint>
#include <string>

#include "datalog/datalog_fields.h"
#include "datalog/packed_number_text.h"

class DatalogAlarmRecord;
class DatalogTables;

// An alarm of a station disk's event files as its list keeps it: only what the list and its
// export show, in 24 bytes, since a full disk holds millions of them. Texts are made when asked
// for, as the decoded record gives them, from the tables the list was read with (the list keeps
// them once, not each alarm).
class StationAlarm {
 public:
  explicit StationAlarm(const DatalogAlarmRecord& record);

  // 0 sensor name, 1 event name, 2 start, 7 number text (user id); empty for the other fields,
  // which the list does not keep.
  std::string GetFieldText(const DatalogTables& tables, int index) const;
  std::string GetPeakReadingText(const DatalogTables& tables) const;
  std::string GetUnitName(const DatalogTables& tables) const;
  std::string GetDurationText() const;
  std::uint16_t GetSensorId() const { return sensorId_; }
  std::uint8_t GetEventCode() const { return eventCode_; }
  const DatalogRawTime& GetStart() const { return start_; }
  // Values are shown in unitId (ppm, % or %LEL) with one decimal; until then, as decoded, in
  // no unit and without decimals.
  void SetUnit(std::uint8_t unitId);
  std::uint8_t GetUnitId() const { return unitId_; }

 private:
  std::uint16_t Decimals() const { return GetUnitId() != 0 ? 1 : 0; }

  std::uint32_t peak_;
  std::uint32_t durationSeconds_;
  std::uint16_t sensorId_;
  DatalogRawTime start_{};
  std::uint8_t eventCode_ = 0;
  PackedNumberText number_;
  std::uint8_t unitId_ = 0;
};
