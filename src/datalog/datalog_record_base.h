#pragma once

#include <cstdint>
#include <string>

#include "datalog/datalog_fields.h"
#include "datalog/datalog_tables.h"

// What every record object shares: the tables its texts come from. Record objects are plain
// values that views copy and keep; the tables outlive them.
class DatalogRecordBase {
 public:
  explicit DatalogRecordBase(const DatalogTables& tables) : tables_(&tables) {}

  const DatalogTables& Tables() const { return *tables_; }

 protected:
  std::string SensorName(std::uint16_t sensorId) const { return tables_->SensorName(sensorId); }
  bool IsSensorDefined(std::uint16_t sensorId) const { return tables_->IsSensorDefined(sensorId); }
  std::string UnitName(std::uint32_t unitId) const { return tables_->UnitName(unitId); }
  std::string UiText(int id) const { return tables_->UiText(id); }
  std::string TimeFieldText(const DatalogRawTime& raw) const {
    return DateTimeText(raw, tables_->DatesYearFirst());
  }

 private:
  const DatalogTables* tables_;
};

// Payload length of every 32-byte event record.
inline constexpr std::size_t kEventPayloadLength = 30;
// Sensor positions 0 to 15.
inline constexpr std::uint8_t kMaxSensorIndex = 15;
