/*
 * Decodes a bump-test payload and gives its fields as texts. Parse hands time, sensor and result
 * to the inherited Take methods, passing each the return code for its failure, and reads the rest
 * at fixed offsets. SetKind must come before Parse, because the kind decides where the
 * concentration lies.
 */
#include "datalog/datalog_bump_record.h"

#include "protocol/byte_reader.h"

namespace {

constexpr std::uint8_t kShortLayoutKind = 7;

}  // namespace

int DatalogBumpRecord::Parse(const std::uint8_t* payload, std::size_t length) {
  if (length != kEventPayloadLength) return 1;
  if (const int code = TakeTime(ReadRawTime(payload), 2); code != 0) return code;
  // Covers two codes, 3 for the index and 4 for the id, which is why the result starts at 5.
  if (const int code = TakeSensor(payload + 7, 3); code != 0) return code;
  if (const int code = TakeResult(payload[10], 5); code != 0) return code;
  // Value A fills bytes 11 to 14. The concentration is bytes 13 to 16 in kind 7 and 15 to 18
  // otherwise.
  valueA_ = ReadU32Be(payload + 11);
  // In kind 7 the concentration overlaps the low half of value A; both are read as they lie.
  SetConcentration(ReadU32Be(payload + (kind_ == kShortLayoutKind ? 13 : 15)));
  SetGasId(ReadU16Be(payload + 19));
  extraByte_ = payload[21];
  return 0;
}

std::string DatalogBumpRecord::GetFieldName(int index) const {
  switch (index) {
    case 0: return SensorName(GetSensorId());
    case 1: return IsPassed() ? "Bump pass" : "Bump fail";
    case 2: return GetDateTimeText();
    default: return {};
  }
}

std::string DatalogBumpRecord::GetFieldText(int index) const {
  switch (index) {
    case 0: return UnsignedText(GetSensorIndex());
    case 2: return GetDateTimeText();
    case 3: return SensorName(GetSensorId());
    case 4: return GetResultText(IsPassed());
    case 5: return UnsignedText(valueA_ & 0xFFFF);
    case 6: return GetConcentrationText();
    case 8: return UnitName(GetUnitId());
    default: return {};
  }
}

std::string DatalogBumpRecord::GetResultText(int passed) const {
  return UiText(passed ? datalog_text::kPassed : datalog_text::kFailed);
}

std::string DatalogBumpRecord::Text() const { return Line("bump", GetResultText(IsPassed())); }
