#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datalog/datalog_fields.h"
#include "datalog/datalog_tables.h"

// One sampling record of an instrument (a 1024-byte block of kind 252): a short header, the
// channels with their sensors and gases, and rows of readings.
class DatalogSampleStore {
 public:
  static constexpr int kDecoded = 252;

  explicit DatalogSampleStore(const DatalogTables& tables) : tables_(&tables) {}

  // 252, or 1 length, 2 more channels than the block can describe, 8 start date-time,
  // 9 value format. Fields read before a failing check are kept.
  int ParseBlock(const std::uint8_t* payload, std::size_t length);
  void Free();

  std::uint8_t GetSensorCount() const { return static_cast<std::uint8_t>(channels_.size()); }
  std::uint16_t GetSensorId(std::size_t channel) const;
  std::uint16_t GetGasId(std::size_t channel) const;
  float GetMolecularWeight(std::size_t channel) const;
  // User gases (ids up to 15) carry their name in the block; others come from the library.
  std::string GetGasName(std::size_t channel) const;
  std::string GetGasNameA(std::size_t channel) const { return GetGasName(channel); }
  // Name of the sensor type in the low 8 bits of the id.
  std::string GetSensorTypeName(std::uint16_t sensorId) const;
  std::string GetSensorTypeNameA(std::uint16_t sensorId) const { return GetSensorTypeName(sensorId); }
  // First row's value of a channel with the unit name, as the instrument family shows it.
  std::string FormatReading(std::size_t channel, std::uint32_t unitId, std::uint32_t instrumentId) const;
  std::string FormatReadingA(std::size_t channel, std::uint32_t unitId) const;
  const std::string& GetHeaderText1() const { return header1_; }
  const std::string& GetHeaderText2() const { return header2_; }
  const std::string& GetHeaderTextA1() const { return header1_; }
  const std::string& GetHeaderTextA2() const { return header2_; }
  std::string GetStartTimeText() const { return DateTimeText(start_, tables_->DatesYearFirst()); }
  std::string GetStartTimeTextA() const { return GetStartTimeText(); }
  const std::string& GetNumberText() const { return number_; }
  std::uint8_t GetValueFormat() const { return format_; }
  std::uint8_t GetRowCount() const { return rowCount_; }
  // A row value of a channel; 0 outside the rows read.
  double GetValue(std::size_t channel, std::size_t row) const;

 private:
  struct Channel {
    std::uint16_t sensorId = 0;
    std::uint16_t gasId = 0;
    std::string gasName;
    float molecularWeight = 0.0f;
    std::vector<double> rows;
  };

  // "%7.Nf" of a value followed by the unit name.
  std::string ReadingText(double value, int decimals, std::uint32_t unitId) const;
  std::string ReadingForChannel(std::size_t channel, std::uint32_t unitId, int decimals) const;

  const DatalogTables* tables_;
  std::string number_;
  std::string header1_;
  std::string header2_;
  DatalogRawTime start_{};
  std::uint8_t format_ = 0;
  std::uint8_t rowCount_ = 0;
  std::vector<Channel> channels_;
};
