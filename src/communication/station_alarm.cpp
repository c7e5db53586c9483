/*
 * Copies from a decoded alarm record the few values a list of alarms shows, and makes their texts
 * when asked. The tables come in with each text call, so the alarm keeps no pointer to them and
 * the caller must pass the ones its ids belong to.
 */
#include "communication/station_alarm.h"

#include "datalog/alarm_texts.h"
#include "datalog/datalog_alarm_record.h"
#include "datalog/datalog_tables.h"

static_assert(sizeof(StationAlarm) <= 24, "a full station disk lists millions of alarms");

StationAlarm::StationAlarm(const DatalogAlarmRecord& record)
    : peak_(record.GetPeak()),
      durationSeconds_(record.GetDurationSeconds()),
      sensorId_(record.GetSensorId()),
      eventCode_(record.GetEventCode()),
      // The decoders give at most ten digits (kind 9 zero-filled, kind 10 from BCD nibbles).
      number_(record.GetNumberText()) {
  // Field 0 of the record is the start, which GetFieldText gives as index 2.
  record.GetTimeField(0, &start_);
}

std::string StationAlarm::GetFieldText(const DatalogTables& tables, int index) const {
  switch (index) {
    case 0: return tables.SensorName(sensorId_);
    case 1: return alarm_texts::EventName(tables, eventCode_);
    case 2: return DateTimeText(start_, tables.DatesYearFirst());
    case 7: return number_.Text();
    default: return {};
  }
}

// The list's units need no gas's molecular weight.
std::string StationAlarm::GetPeakReadingText(const DatalogTables& tables) const {
  return alarm_texts::PeakReadingText(tables, peak_, GetUnitId(), Decimals(), 0);
}

std::string StationAlarm::GetUnitName(const DatalogTables& tables) const { return tables.UnitName(GetUnitId()); }

std::string StationAlarm::GetDurationText() const { return HoursMinutesSeconds(durationSeconds_); }

// The unit sets the decimals too: 0 means no unit and no decimals, another id one decimal.
void StationAlarm::SetUnit(std::uint8_t unitId) { unitId_ = unitId; }
