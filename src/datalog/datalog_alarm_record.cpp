/*
 * Decodes alarm payloads and renders them as field texts and a sentence. Each kind decoder first
 * runs ParseCommon, which checks and stores the shared fields, then reads the two places where the
 * kinds differ. The text methods only read the stored fields. Unit, decimals and gas do not come
 * from the payload: SetFormat supplies them, before or after decoding but ahead of any text that
 * shows a value.
 */
#include "datalog/datalog_alarm_record.h"

#include <cinttypes>
#include <cstdio>

#include "datalog/alarm_texts.h"
#include "protocol/byte_reader.h"
#include "protocol/measurement_unit.h"
#include "protocol/number_text.h"

namespace {

using alarm_texts::kHighAlarm;
using alarm_texts::kLowAlarm;
using alarm_texts::kStelAlarm;
using alarm_texts::kTwaAlarm;

// Payload offsets.
constexpr std::size_t kSensorIdAt = 0;
constexpr std::size_t kEventCodeAt = 2;
constexpr std::size_t kStartAt = 3;
// Four bytes in kinds 1 and 9, a single byte in ParseKind10.
constexpr std::size_t kValue1At = 10;
constexpr std::size_t kPeakAt = 14;
constexpr std::size_t kStopAt = 18;
// A 32-bit value in kind 1, packed decimal digits in the other two decoders.
constexpr std::size_t kValue2At = 25;

// Number texts are shown with at most this many digits.
constexpr std::size_t kNumberTextMax = 10;

// Above 255 stays out of range for the number texts instead of wrapping into range.
std::uint8_t DecimalsForNumberText(std::uint16_t decimals) {
  return static_cast<std::uint8_t>(decimals > 255 ? 255 : decimals);
}

}  // namespace

int DatalogAlarmRecord::ParseCommon(const std::uint8_t* payload, std::size_t length) {
  // The reads below use fixed offsets without bounds checks, so the exact length has to be settled
  // first.
  if (length != kEventPayloadLength) return 1;
  const std::uint16_t sensorId = ReadU16Be(payload + kSensorIdAt);
  if (!IsSensorDefined(sensorId)) return 2;
  sensorId_ = sensorId;
  const std::uint8_t code = payload[kEventCodeAt];
  if (code != kHighAlarm && code != kLowAlarm && code != kStelAlarm && code != kTwaAlarm) return 3;
  eventCode_ = code;
  const DatalogRawTime start = ReadRawTime(payload + kStartAt);
  if (CheckRtcRecord(start) != 0) return 4;
  start_ = start;
  // A bad stop returns after the new start is stored, leaving it beside the previous stop, so the
  // fields belong together only after a return of 0. Nothing here compares the two times;
  // ElapsedSeconds gives 0 for a stop that is not after its start.
  const DatalogRawTime stop = ReadRawTime(payload + kStopAt);
  if (CheckRtcRecord(stop) != 0) return 4;
  stop_ = stop;
  peak_ = ReadU32Be(payload + kPeakAt);
  return 0;
}

int DatalogAlarmRecord::ParseKind1(const std::uint8_t* payload, std::size_t length) {
  if (const int code = ParseCommon(payload, length); code != 0) return code;
  value1_ = ReadU32Be(payload + kValue1At);
  value2_ = ReadU32Be(payload + kValue2At);
  // Kind 1 carries no user: a number left from an earlier record of the parser is not its own.
  numberText_.clear();
  return 0;
}

int DatalogAlarmRecord::ParseKind9(const std::uint8_t* payload, std::size_t length) {
  if (const int code = ParseCommon(payload, length); code != 0) return code;
  value1_ = ReadU32Be(payload + kValue1At);
  // The digits go through an integer, so the zero-filled form re-creates leading zeros.
  const std::string digits = BcdDigits(payload + kValue2At);
  std::int64_t number = 0;
  for (char c : digits) {
    // Reading ends at the first other character: "12A4" would give 12 and the text "0000000012".
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
  }
  char text[24];
  // The width of ten is a minimum, so a longer number is not cut.
  std::snprintf(text, sizeof text, "%010" PRId64, number);
  numberText_ = text;
  return 0;
}

int DatalogAlarmRecord::ParseKind10(const std::uint8_t* payload, std::size_t length) {
  if (const int code = ParseCommon(payload, length); code != 0) return code;
  kind10Byte_ = payload[kValue1At];
  // Here the digits stay text, so leading zeros survive without padding; anything past ten
  // characters is dropped.
  numberText_ = BcdDigits(payload + kValue2At).substr(0, kNumberTextMax);
  return 0;
}

std::string DatalogAlarmRecord::GetFieldText(int index) const {
  switch (index) {
    case 0: return SensorName(sensorId_);
    case 1: return GetEventName();
    case 2: return TimeFieldText(start_);
    case 3: return FormatValue(value1_);
    case 4: return FormatValue(peak_);
    case 5: return TimeFieldText(stop_);
    case 6: return FormatValue(value2_);
    case 7: return numberText_;
    default: return {};
  }
}

// Scales the raw integer by the exponent between ppb and the unit and takes no account of the gas,
// whereas GetPeakReadingText decodes to a float, with the molecular weight where the unit needs
// it.
std::string DatalogAlarmRecord::FormatValue(std::uint32_t raw) const {
  return NumberText().FromScaledInt(raw, DecimalsForNumberText(decimals_),
                                    UnitConversionExponent(unitId_, datalog_unit::kPpb));
}

std::string DatalogAlarmRecord::GetPeakReadingText() const {
  return alarm_texts::PeakReadingText(Tables(), peak_, unitId_, decimals_, gasId_);
}

std::string DatalogAlarmRecord::GetDurationText() const {
  return HoursMinutesSeconds(GetDurationSeconds());
}

std::string DatalogAlarmRecord::GetEventName() const { return alarm_texts::EventName(Tables(), eventCode_); }

// A false return leaves *out untouched.
bool DatalogAlarmRecord::GetTimeField(int which, DatalogRawTime* out) const {
  if (which == 0) {
    *out = start_;
  } else if (which == 1) {
    *out = stop_;
  } else {
    return false;
  }
  return true;
}

// The decoders do not touch these three, so they carry over to the next record decoded into the
// same object.
void DatalogAlarmRecord::SetFormat(std::uint8_t unitId, std::uint16_t decimals, std::uint16_t gasId) {
  unitId_ = unitId;
  decimals_ = decimals;
  gasId_ = gasId;
}

std::string DatalogAlarmRecord::AlarmText() const {
  return SensorName(sensorId_) + " sensor " + GetEventName() + ", start at " +
         TimeFieldText(start_) + ", stop at " + TimeFieldText(stop_) + ", peak reading = " +
         GetPeakReadingText() + " " + GetUnitName() + ".";
}
