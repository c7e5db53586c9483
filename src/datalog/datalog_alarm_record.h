#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "datalog/datalog_record_base.h"

// An alarm of the event log (kinds 1, 9, 10 and 16): which sensor alarmed, how, from when to
// when, and its peak. The kinds differ only in the fields at payload offsets 10 and 25.
class DatalogAlarmRecord : public DatalogRecordBase {
 public:
  using DatalogRecordBase::DatalogRecordBase;

  // Decoders: 0, or the first failing check (1 length, 2 sensor id, 3 event code, 4 a
  // date-time). Checked fields are stored as they pass.
  int ParseKind1(const std::uint8_t* payload, std::size_t length);
  int ParseKind9(const std::uint8_t* payload, std::size_t length);
  int ParseKind10(const std::uint8_t* payload, std::size_t length);  // kinds 10 and 16

  // 0 sensor name, 1 event name, 2 start, 3 value 1, 4 peak, 5 stop, 6 value 2, 7 number text.
  std::string GetFieldText(int index) const;
  // A raw value in ppb shown in the record's unit.
  std::string FormatValue(std::uint32_t raw) const;
  // The peak decoded by the record's unit.
  std::string GetPeakReadingText() const;
  std::string GetPeakReadingTextA() const { return GetPeakReadingText(); }
  std::string GetUnitName() const { return UnitName(unitId_); }
  std::string GetDurationText() const;
  std::string GetDurationTextA() const { return GetDurationText(); }
  std::uint32_t GetDurationSeconds() const { return ElapsedSeconds(start_, stop_); }
  std::string GetStartDateTextA() const { return DateText(start_); }
  std::string GetStartTimeTextA() const { return TimeText(start_); }
  std::string GetEventName() const;
  std::string GetEventNameString() const { return GetEventName(); }
  std::uint8_t GetEventCode() const { return eventCode_; }
  std::uint16_t GetSensorId() const { return sensorId_; }
  std::uint8_t GetUnitId() const { return unitId_; }
  std::uint16_t GetDecimals() const { return decimals_; }
  std::uint16_t GetGasId() const { return gasId_; }
  std::uint8_t GetKind10Byte() const { return kind10Byte_; }
  std::uint32_t GetValue1() const { return value1_; }
  std::uint32_t GetValue2() const { return value2_; }
  std::uint32_t GetPeak() const { return peak_; }
  const std::string& GetNumberText() const { return numberText_; }
  std::size_t GetNumberTextSize() const { return numberText_.size(); }
  // 0 the start, 1 the stop; false for other values.
  bool GetTimeField(int which, DatalogRawTime* out) const;
  void SetFormat(std::uint8_t unitId, std::uint16_t decimals, std::uint16_t gasId);
  // The line of a kind-1 record.
  std::string AlarmText() const;

 private:
  // Its compact form keeps the fields and makes the record again.
  friend class EventFileAlarm;

  // The checks and fields all kinds share; the kind decoders add offsets 10 and 25.
  int ParseCommon(const std::uint8_t* payload, std::size_t length);

  std::uint16_t sensorId_ = 0;
  std::uint8_t eventCode_ = 0;
  DatalogRawTime start_{};
  DatalogRawTime stop_{};
  std::uint32_t value1_ = 0;
  std::uint8_t kind10Byte_ = 0;
  std::uint32_t peak_ = 0;
  std::uint32_t value2_ = 0;
  std::string numberText_;
  std::uint8_t unitId_ = 0;
  std::uint16_t decimals_ = 0;
  std::uint16_t gasId_ = 0;
};
