#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "datalog/datalog_gas_test_record.h"

// A bump test (kinds 7, 11, 13): a sensor exposed to a known gas and whether it answered.
class DatalogBumpRecord : public DatalogGasTestRecord {
 public:
  using DatalogGasTestRecord::DatalogGasTestRecord;

  // The layout depends on the kind: kind 7 keeps the concentration two bytes earlier.
  void SetKind(std::uint8_t kind) { kind_ = kind; }
  // 0, or 1 length, 2 date-time, 3 sensor index, 4 sensor id, 5 result.
  int Parse(const std::uint8_t* payload, std::size_t length);

  static constexpr int GetFieldCount() { return 6; }
  // 0 sensor name, 1 "Bump fail"/"Bump pass", 2 date-time.
  std::string GetFieldName(int index) const;
  // 0 sensor index, 2 date-time, 3 sensor name, 4 result, 5 value A (low 16 bits),
  // 6 concentration, 8 unit name; others empty.
  std::string GetFieldText(int index) const;
  std::string GetResultText(int passed) const;
  std::string GetConcentrationText() const { return ValueText(DecodeRaw(Concentration())); }
  std::string GetGasText() const { return GetConcentrationText(); }
  std::uint8_t GetKind() const { return kind_; }
  std::uint32_t GetValueA() const { return valueA_; }
  std::uint32_t GetRawConcentration() const { return Concentration(); }
  std::string Text() const;

 private:
  std::uint8_t kind_ = 0;
  std::uint32_t valueA_ = 0;
  std::uint8_t extraByte_ = 0;
};
