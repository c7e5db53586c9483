/*
 * Decodes calibration payloads in two forms and turns the fields into texts. Both decoders check
 * the length and value C, bring the time to one seven-byte form and end in ParseFromIndex, since
 * the layout is the same from byte 7 on. A nonzero return can leave some fields already replaced,
 * so the getters describe one record only after a 0.
 */
#include "datalog/datalog_calibration_record.h"

#include "protocol/byte_reader.h"

namespace {

constexpr std::size_t kValueCAt = 19;
constexpr std::uint32_t kNoValueC = 0xFFFFFFFF;
constexpr std::uint8_t kFlagBit7 = 0x80;
// With divisor "all ones" a %LEL reading is shown in instrument steps of 1/500000.
constexpr std::uint32_t kLelDivisorMarker = 0xFFFFFFFF;
constexpr double kLelSteps = 500000.0;

bool IsKnownType(std::uint8_t flags) {
  // The low two bits are the type and bit 7 widens the range: 0x82 is type 2 and passes, 0x02 does
  // not, and type 3 fails either way.
  const std::uint8_t type = flags & 0x03;
  return (flags & kFlagBit7) ? type <= 2 : type <= 1;
}

}  // namespace

int DatalogCalibrationRecord::Parse(const std::uint8_t* payload, std::size_t length) {
  if (length != kEventPayloadLength) return 1;
  // Reset for a reused object. type_ keeps its earlier value, so IsUntyped has to be asked before
  // GetType is relied on.
  typed_ = false;
  if (ReadU32Be(payload + kValueCAt) == kNoValueC) return 2;
  if (const int code = TakeTime(ReadRawTime(payload), 3); code != 0) return code;
  return ParseFromIndex(payload);
}

int DatalogCalibrationRecord::ParseKind17(const std::uint8_t* payload, std::size_t length) {
  if (length != kEventPayloadLength) return 1;
  typed_ = true;
  if (ReadU32Be(payload + kValueCAt) == kNoValueC) return 2;
  const std::uint8_t flags = payload[0];
  if (!IsKnownType(flags)) return 8;
  type_ = flags & 0x03;
  flagBit7_ = (flags & kFlagBit7) != 0;
  // Bytes 1 to 6 hold the date and time with a one-byte year, checked in this form before the
  // century is added.
  if (CheckShortDateRecord(std::span<const std::uint8_t, 6>(payload + 1, 6)) != 0) return 3;
  // Stored as a full date-time so that every getter treats both forms alike.
  const std::uint16_t year = static_cast<std::uint16_t>(2000 + payload[1]);
  // The year goes in high byte first: 24 becomes 2024, stored as 0x07 0xE8.
  const DatalogRawTime time = {static_cast<std::uint8_t>(year >> 8),
                               static_cast<std::uint8_t>(year), payload[2], payload[3],
                               payload[4], payload[5], payload[6]};
  if (const int code = TakeTime(time, 3); code != 0) return code;
  return ParseFromIndex(payload);
}

int DatalogCalibrationRecord::ParseFromIndex(const std::uint8_t* payload) {
  // Returns 4 for the index or 5 for the id.
  if (const int code = TakeSensor(payload + 7, 4); code != 0) return code;
  if (const int code = TakeResult(payload[10], 6); code != 0) return code;
  valueB_ = ReadU32Be(payload + 11);
  SetConcentration(ReadU32Be(payload + 15));
  valueC_ = ReadU32Be(payload + kValueCAt);
  span_ = ReadU32Be(payload + 23);
  SetGasId(ReadU16Be(payload + 27));
  extraByte_ = payload[29];
  return 0;
}

std::string DatalogCalibrationRecord::GetFieldName(int index) const {
  switch (index) {
    case 0: return SensorName(GetSensorId());
    case 1: return IsPassed() ? "Calibration pass" : "Calibration fail";
    case 2: return GetDateTimeText();
    default: return {};
  }
}

std::string DatalogCalibrationRecord::GetFieldText(int index) const {
  switch (index) {
    case 0: return GetDateTimeText();
    case 1: return UnsignedText(GetSensorIndex());
    case 2: return SensorName(GetSensorId());
    case 3: return GetResultText(Result());
    case 4: return UnsignedText(valueB_);
    case 5: return UnsignedText(Concentration());
    case 6: return UnsignedText(unfilled1_);
    case 7: return UnsignedText(unfilled2_);
    case 8: return GetGasConcentrationText();
    case 9: return UnitName(GetUnitId());
    default: return {};
  }
}

std::string DatalogCalibrationRecord::GetResultText(std::uint32_t result) const {
  if (result == 1) return CutToChars(UiText(datalog_text::kPassed), 15);
  if (result == 0) return CutToChars(UiText(datalog_text::kFailed), 15);
  return {};
}

std::string DatalogCalibrationRecord::GetReadingText(std::uint32_t divisor) const {
  if (divisor == 0) return {};  // no share of nothing
  // A double holds all 32 bits of the raw value, which a float cannot.
  const double raw = Concentration();
  // Normally a percentage: raw 50 with divisor 200 gives 25. With the marker and unit %LEL, raw
  // 1000000 gives 2.
  const double value = divisor == kLelDivisorMarker && GetUnitId() == datalog_unit::kLel
                           ? raw / kLelSteps
                           : raw / divisor * 100.0;
  return ValueText(static_cast<float>(value));
}

std::string DatalogCalibrationRecord::Text() const {
  return Line("calibrated", GetResultText(Result()));
}
