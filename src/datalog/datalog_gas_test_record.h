#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "datalog/datalog_record_base.h"

// What bump-test and calibration records share: the sensor tested, when, the outcome, the gas
// and how its concentrations are shown.
class DatalogGasTestRecord : public DatalogRecordBase {
 public:
  using DatalogRecordBase::DatalogRecordBase;

  bool IsPassed() const { return result_ == 1; }
  std::string GetDateTimeText() const { return TimeFieldText(time_); }
  std::string GetDateText() const { return DateText(time_); }
  std::string GetTimeText() const { return TimeText(time_); }
  DatalogRawTime CopyDate() const { return time_; }
  std::uint16_t GetSensorId() const { return sensorId_; }
  std::uint8_t GetSensorIndex() const { return sensorIndex_; }
  std::uint16_t GetGasId() const { return gasId_; }
  std::uint8_t GetUnitId() const { return unitId_; }
  std::uint16_t GetDecimals() const { return decimals_; }

  void SetUnitAndDecimals(std::uint8_t unitId, std::uint16_t decimals);
  // The caller's gas id replaces the one the record carried.
  void SetFormat(std::uint8_t unitId, std::uint16_t decimals, std::uint16_t gasId);
  // For the mass units; not owned, may be null (such values then read -1).
  void SetGasLibrary(const DatalogGasLibrary* library) { gasLibrary_ = library; }
  // The serial number (8-bit) of the instrument whose event file held the record; empty for a
  // record read from the instrument itself.
  void SetSerialText(std::string serial) { serial_ = std::move(serial); }
  const std::string& GetSerialText() const { return serial_; }

 protected:
  // A raw value decoded by the record's unit (-1 for units 0 and 10 or above).
  float DecodeRaw(std::uint32_t raw) const;
  // A decoded value with the record's decimals and " (<unit>)", at most 31 characters.
  std::string ValueText(float value) const;
  // "<sensor> sensor, index <i>#, <what> at <date-time>, with <value> <unit> gas, <result>."
  std::string Line(const char* what, const std::string& resultText) const;

  // Checks shared by both layouts; each stores its field when it passes. 0 or the failing code.
  int TakeTime(const DatalogRawTime& time, int failCode);
  int TakeSensor(const std::uint8_t* indexAndId, int indexFailCode);
  int TakeResult(std::uint8_t result, int failCode);
  void SetConcentration(std::uint32_t raw) { concentration_ = raw; }
  void SetGasId(std::uint16_t gasId) { gasId_ = gasId; }
  std::uint32_t Concentration() const { return concentration_; }
  std::uint8_t Result() const { return result_; }

 private:
  DatalogRawTime time_{};
  std::uint8_t sensorIndex_ = 0;
  std::uint16_t sensorId_ = 0;
  std::uint8_t result_ = 0;
  std::uint32_t concentration_ = 0;
  std::uint16_t gasId_ = 0;
  std::uint8_t unitId_ = 0;
  std::uint16_t decimals_ = 0;
  const DatalogGasLibrary* gasLibrary_ = nullptr;
  std::string serial_;
};
