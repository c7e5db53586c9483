#include "communication/station_alarm.h"

#include "datalog/alarm_texts.h"
#include "datalog/datalog_alarm_record.h"
#include "datalog/datalog_tables.h"

static_assert(sizeof(StationAlarm) <= 24, "a full station disk lists millions of alarms");

namespace {

// A number text's characters are BCD nibbles 0 to 14 written from '0' on.
constexpr char kFirstNumberChar = '0';
constexpr int kLastNumberNibble = 14;

}  // namespace

StationAlarm::StationAlarm(const DatalogAlarmRecord& record)
    : peak_(record.GetPeak()),
      durationSeconds_(record.GetDurationSeconds()),
      sensorId_(record.GetSensorId()),
      eventCode_(record.GetEventCode()) {
  record.GetTimeField(0, &start_);
  // The decoders give at most ten digits (kind 9 zero-filled, kind 10 from BCD nibbles).
  const std::string& number = record.GetNumberText();
  std::size_t length = 0;
  for (; length < number.size() && length < kNumberMax; ++length) {
    const int nibble = number[length] - kFirstNumberChar;
    if (nibble < 0 || nibble > kLastNumberNibble) break;
    number_[length / 2] |= static_cast<std::uint8_t>(length % 2 == 0 ? nibble << 4 : nibble);
  }
  unitAndLength_ = static_cast<std::uint8_t>(length << 4);
}

std::string StationAlarm::GetFieldText(const DatalogTables& tables, int index) const {
  switch (index) {
    case 0: return tables.SensorName(sensorId_);
    case 1: return alarm_texts::EventName(tables, eventCode_);
    case 2: return DateTimeText(start_, tables.DatesYearFirst());
    case 7: {
      std::string text(NumberLength(), kFirstNumberChar);
      for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t byte = number_[i / 2];
        text[i] = static_cast<char>(kFirstNumberChar + (i % 2 == 0 ? byte >> 4 : byte & 0x0F));
      }
      return text;
    }
    default: return {};
  }
}

// The list's units need no gas's molecular weight.
std::string StationAlarm::GetPeakReadingText(const DatalogTables& tables) const {
  return alarm_texts::PeakReadingText(tables, peak_, GetUnitId(), Decimals(), 0);
}

std::string StationAlarm::GetUnitName(const DatalogTables& tables) const { return tables.UnitName(GetUnitId()); }

std::string StationAlarm::GetDurationText() const { return HoursMinutesSeconds(durationSeconds_); }

void StationAlarm::SetUnit(std::uint8_t unitId) {
  unitAndLength_ = static_cast<std::uint8_t>((unitAndLength_ & ~kUnitMask) | (unitId & kUnitMask));
}
