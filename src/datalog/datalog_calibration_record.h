#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "datalog/datalog_gas_test_record.h"

// A calibration (kinds 8, 12, 14, and 17 with a flags byte and a two-digit year).
class DatalogCalibrationRecord : public DatalogGasTestRecord {
 public:
  using DatalogGasTestRecord::DatalogGasTestRecord;

  // Kinds 8, 12, 14: 0, or 1 length, 2 value C all ones, 3 date-time, 4 sensor index,
  // 5 sensor id, 6 result.
  int Parse(const std::uint8_t* payload, std::size_t length);
  // Kind 17: as Parse, plus 8 for flags that name no calibration type (checked before the date).
  int ParseKind17(const std::uint8_t* payload, std::size_t length);

  // 0 sensor name, 1 "Calibration fail"/"Calibration pass", 2 date-time.
  std::string GetFieldName(int index) const;
  // 0 date-time, 1 sensor index, 2 sensor name, 3 result, 4 value B, 5 raw concentration,
  // 6 and 7 two values no record fills, 8 concentration, 9 unit name.
  std::string GetFieldText(int index) const;
  // "Passed" for 1, "Failed" for 0, empty otherwise.
  std::string GetResultText(std::uint32_t result) const;
  std::string GetNameByIndex(std::uint32_t result) const { return GetResultText(result); }
  float GetGasConcentration() const { return DecodeRaw(Concentration()); }
  std::string GetGasConcentrationText() const { return ValueText(GetGasConcentration()); }
  std::string GetGasText() const { return GetGasConcentrationText(); }
  // The raw concentration as a share of divisor; empty for a divisor of 0.
  std::string GetReadingText(std::uint32_t divisor) const;
  std::string GetSpanValue() const { return ValueText(DecodeRaw(span_)); }
  // The calibration reading decoded by the record's unit, and as text with " (<unit>)".
  float GetSpanFloat() const { return DecodeRaw(span_); }
  std::string GetCalReadingText() const { return ValueText(GetSpanFloat()); }
  // The reading against a %LEL scale: -1 (none) with unit %LEL reads in steps of 1/500000.
  std::string GetLelReadingText(std::int64_t scale) const { return GetReadingText(static_cast<std::uint32_t>(scale)); }
  std::uint32_t GetValue32() const { return span_; }
  std::uint32_t GetRawConcentration() const { return Concentration(); }
  std::uint32_t GetValueB() const { return valueB_; }
  std::uint32_t GetValueC() const { return valueC_; }
  std::uint8_t GetType() const { return type_; }
  bool GetFlagBit7() const { return flagBit7_; }
  bool IsUntyped() const { return !typed_; }
  void SetTyped() { typed_ = true; }
  void SetType(std::uint8_t type) { type_ = type; }
  std::string Text() const;

 private:
  // Shared tail of both decoders, from the sensor index on.
  int ParseFromIndex(const std::uint8_t* payload);

  bool typed_ = false;
  std::uint8_t type_ = 0;
  bool flagBit7_ = false;
  std::uint32_t valueB_ = 0;
  std::uint32_t valueC_ = 0;
  std::uint32_t span_ = 0;
  std::uint8_t extraByte_ = 0;
  // Shown by field texts 6 and 7; no record kind carries them.
  std::uint16_t unfilled1_ = 0;
  std::uint16_t unfilled2_ = 0;
};
