#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "datalog/datalog_alarm_record.h"
#include "datalog/datalog_battery_record.h"
#include "datalog/datalog_bump_record.h"
#include "datalog/datalog_calibration_record.h"
#include "datalog/datalog_para_change_record.h"
#include "datalog/datalog_sample_store.h"
#include "datalog/datalog_sensor_add.h"
#include "datalog/datalog_sensor_data.h"
#include "datalog/datalog_sensor_remove.h"
#include "datalog/datalog_status_record.h"
#include "datalog/datalog_tables.h"
#include "datalog/datalog_text_record.h"

// Decodes instrument log records: checks each record's frame (length, kind, CRC-8), hands it to
// the decoder of its kind, and answers questions about the last record parsed. One per parsing
// job, used by one thread at a time; every text is returned by value.
class DatalogParser {
 public:
  // Results of ParseRecord besides the decoders' own codes.
  static constexpr std::uint16_t kEventDecoded = 0;
  static constexpr std::uint16_t kTooShort = 1;
  static constexpr std::uint16_t kBadKind = 2;
  static constexpr std::uint16_t kBadCrc = 3;
  static constexpr std::uint16_t kSampleBlockDecoded = 252;
  static constexpr std::uint16_t kSessionBlockDecoded = 254;
  // A record of kind 255 passes the frame checks but nothing decodes it.
  static constexpr std::uint16_t kNoDecoder = 255;

  explicit DatalogParser(const DatalogTables& tables);

  // Hands the library to the alarm, bump and calibration records and the session store. Not
  // owned; it must outlive the parser.
  void SetGasLibrary(const DatalogGasLibrary* library);

  // 0 an event record or text block decoded, 252 and 254 sample and session blocks decoded;
  // every other value is a record to skip. mode 11 lets session blocks through whose gas ids
  // the library does not know.
  [[nodiscard]] std::uint16_t ParseRecord(const std::uint8_t* record, std::size_t length, int mode);
  std::uint8_t GetKind() const { return kind_; }

  // The caller's unit, decimals and gas id for the current record's values.
  void SetSensorFormat(std::uint8_t unitId, std::uint16_t decimals, std::uint16_t gasId);
  // Unit and decimals for bump kind 13 and calibration kinds 14 and 17 only.
  void SetBumpCalFormat(std::uint8_t unitId, std::uint16_t decimals);

  // 0xFFFF unless the current record is an alarm, bump or calibration.
  std::uint16_t GetSensorId() const;
  int GetColumnCount() const;
  std::uint16_t GetCalibrationGasId() const { return calibration_.GetGasId(); }
  // The current record's line; empty for kinds without one.
  std::string RecordText() const;
  // The alarm's event name; " " for other kinds.
  std::string GetEventNameText() const;
  std::uint32_t GetEventDuration() const;
  // Alarm kinds only; no text (nullopt) for the others.
  std::optional<std::string> GetDurationText() const;
  std::optional<std::string> GetStartDateText() const;
  std::optional<std::string> GetStartTimeText() const;
  std::optional<std::string> GetPeakText() const;
  // The alarm's unit name, at most 9 characters; empty for other kinds.
  std::string GetUnitText() const;

  const DatalogAlarmRecord& GetAlarmRecord() const { return alarm_; }
  const DatalogStatusRecord& GetStatusRecord() const { return status_; }
  const DatalogBatteryRecord& GetBatteryRecord() const { return battery_; }
  const DatalogSensorRemoveRecord& GetSensorRemoveRecord() const { return sensorRemove_; }
  const DatalogSensorAddRecord& GetSensorAddRecord() const { return sensorAdd_; }
  const DatalogParaChangeRecord& GetParaChangeRecord() const { return paraChange_; }
  const DatalogBumpRecord& GetBumpRecord() const { return bump_; }
  const DatalogCalibrationRecord& GetCalibrationRecord() const { return calibration_; }
  const DatalogTextRecord& GetTextRecord() const { return text_; }
  DatalogSessionStore& GetSessionStore() { return sessions_; }
  DatalogSampleStore& GetSampleStore() { return samples_; }

 private:
  bool IsAlarmKind() const;
  bool IsBumpKind() const;
  bool IsCalibrationKind() const;
  std::uint16_t Decode(const std::uint8_t* payload, std::size_t length, int mode);

  DatalogAlarmRecord alarm_;
  DatalogStatusRecord status_;
  DatalogBatteryRecord battery_;
  DatalogSensorRemoveRecord sensorRemove_;
  DatalogSensorAddRecord sensorAdd_;
  DatalogParaChangeRecord paraChange_;
  DatalogBumpRecord bump_;
  DatalogCalibrationRecord calibration_;
  DatalogTextRecord text_;
  DatalogSessionStore sessions_;
  DatalogSampleStore samples_;
  std::uint8_t kind_ = 0;
};
