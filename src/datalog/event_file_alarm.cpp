/*
 * Packs an alarm record into a compact list entry and rebuilds a full record from it on demand,
 * using tables the caller passes in.
 */
#include "datalog/event_file_alarm.h"

// At 36 bytes each, 65,535 entries take about 2.4 MB.
static_assert(sizeof(EventFileAlarm) <= 36, "an event file holds up to 65 535 alarms");

EventFileAlarm::EventFileAlarm(const DatalogAlarmRecord& record, std::uint32_t serial)
    : peak_(record.GetPeak()),
      serial_(serial),
      sensorId_(record.GetSensorId()),
      decimals_(record.GetDecimals()),
      gasId_(record.GetGasId()),
      start_(record.start_),
      stop_(record.stop_),
      eventCode_(record.GetEventCode()),
      unitId_(record.GetUnitId()),
      number_(record.GetNumberText()) {}

DatalogAlarmRecord EventFileAlarm::Record(const DatalogTables& tables) const {
  DatalogAlarmRecord record(tables);
  record.sensorId_ = sensorId_;
  record.eventCode_ = eventCode_;
  record.start_ = start_;
  record.stop_ = stop_;
  record.peak_ = peak_;
  record.numberText_ = number_.Text();
  record.SetFormat(unitId_, decimals_, gasId_);
  return record;
}

// The stored peak is left as it is, so the new format shows only in records built by later
// Record() calls.
void EventFileAlarm::SetFormat(std::uint8_t unitId, std::uint16_t decimals, std::uint16_t gasId) {
  unitId_ = unitId;
  decimals_ = decimals;
  gasId_ = gasId;
}
