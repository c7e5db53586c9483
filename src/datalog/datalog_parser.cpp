/*
 * Checks a record's frame, passes the payload to the decoder member for its kind and remembers
 * that kind. The setters and getters below then use the remembered kind to pick the member that
 * answers, so they always refer to the latest record. Set the gas library before parsing, since
 * the session decoder works with it, and set formats after ParseRecord, when the kind is known.
 * Decoder members are reused from record to record, so copy out what must outlast the next parse.
 */
#include "datalog/datalog_parser.h"

#include "protocol/crc.h"

namespace {

// The two header bytes plus the 30-byte payload of an event record.
constexpr std::size_t kMinRecordLength = 32;
constexpr std::size_t kHeaderLength = 2;  // kind, CRC-8
constexpr std::size_t kUnitTextMaxChars = 9;

enum Kind : std::uint8_t {
  kNone = 0,
  kAlarm = 1,
  kStatus = 2,
  kBattery = 3,
  kSensorRemoved = 4,
  kSensorAdded = 5,
  kParaChange = 6,
  kBump = 7,
  kCalibration = 8,
  kAlarm9 = 9,
  kAlarm10 = 10,
  kBump11 = 11,
  kCalibration12 = 12,
  kBump13 = 13,
  kCalibration14 = 14,
  kAlarm16 = 16,
  kCalibration17 = 17,
  kSampleBlock = 252,
  kTextBlock = 253,
  kSessionBlock = 254,
  kUndecoded = 255,
};

// Rejects 15 and 18 to 251. Kind 0 counts as known here, and ParseRecord then turns it away with
// kBadCrc, not kBadKind.
bool IsKnownKind(std::uint8_t kind) { return kind <= 14 || kind == 16 || kind == 17 || kind >= 252; }

// The CRC-8 covers at most a 16-bit count of payload bytes; no record kind comes near it.
constexpr std::size_t kMaxRecordLength = 0xFFFF + kHeaderLength;

}  // namespace

DatalogParser::DatalogParser(const DatalogTables& tables)
    : alarm_(tables),
      status_(tables),
      battery_(tables),
      sensorRemove_(tables),
      sensorAdd_(tables),
      paraChange_(tables),
      bump_(tables),
      calibration_(tables),
      sessions_(tables),
      samples_(tables) {}

void DatalogParser::SetGasLibrary(const DatalogGasLibrary* library) {
  bump_.SetGasLibrary(library);
  calibration_.SetGasLibrary(library);
  sessions_.SetGasLibrary(library);
}

// The kind is stored before the remaining checks, so GetKind also describes a record rejected for
// its kind or CRC. A null or too short record leaves the previous kind in place. Use the other
// getters only after a result that means decoded.
std::uint16_t DatalogParser::ParseRecord(const std::uint8_t* record, std::size_t length, int mode) {
  if (record == nullptr || length < kMinRecordLength) return kTooShort;
  kind_ = record[0];
  if (!IsKnownKind(kind_)) return kBadKind;
  // The length limit must come before the cast below: a payload of 65536 bytes would become 0 as a
  // 16-bit count, and the CRC would then cover nothing.
  if (kind_ == kNone || length > kMaxRecordLength) return kBadCrc;
  const std::size_t payloadLength = length - kHeaderLength;
  // The CRC is taken over the payload alone; the kind byte and the CRC byte itself are not part of
  // it.
  if (Crc8(record + kHeaderLength, static_cast<std::uint16_t>(payloadLength)) != record[1]) {
    return kBadCrc;
  }
  return Decode(record + kHeaderLength, payloadLength, mode);
}

std::uint16_t DatalogParser::Decode(const std::uint8_t* payload, std::size_t length, int mode) {
  // Event decoders report their own codes shifted by 4 so that they do not meet the frame codes.
  auto shifted = [](int code) { return static_cast<std::uint16_t>(code == 0 ? 0 : code + 4); };
  // With the shift, a parameter change that fails with 2 (date-time) is reported as 6 and cannot
  // be taken for kBadKind. Success stays 0.
  switch (kind_) {
    case kAlarm: return shifted(alarm_.ParseKind1(payload, length));
    case kAlarm9: return shifted(alarm_.ParseKind9(payload, length));
    case kAlarm10:
    case kAlarm16: return shifted(alarm_.ParseKind10(payload, length));
    case kStatus: return shifted(status_.Parse(payload, length));
    case kBattery: return shifted(battery_.Parse(payload, length));
    case kSensorRemoved: return shifted(sensorRemove_.Parse(payload, length));
    case kSensorAdded: return shifted(sensorAdd_.Parse(payload, length));
    case kParaChange: return shifted(paraChange_.Parse(payload, length));
    case kBump:
    case kBump11:
    case kBump13:
      // Three kinds share this decoder, so it is told which one it has before it parses.
      bump_.SetKind(kind_);
      return shifted(bump_.Parse(payload, length));
    case kCalibration:
    case kCalibration12:
    case kCalibration14: return shifted(calibration_.Parse(payload, length));
    case kCalibration17:
      // Kind 17 returns its decoder's code unshifted, unlike calibration kinds 8, 12 and 14; the
      // sample and text blocks below do the same.
      return static_cast<std::uint16_t>(calibration_.ParseKind17(payload, length));
    case kSampleBlock: return static_cast<std::uint16_t>(samples_.ParseBlock(payload, length));
    case kTextBlock: return static_cast<std::uint16_t>(text_.Parse(payload, length, mode));
    case kSessionBlock: {
      // The store's own success code is mapped to 254, so that callers can tell a session block
      // from an event; its other codes are shifted like those of events.
      const int code = sessions_.ParseBlock(payload, length, mode);
      return code == DatalogSessionStore::kDecoded ? kSessionBlockDecoded : shifted(code);
    }
    // Reached by kind 255, which passes the frame checks.
    default: return kNoDecoder;
  }
}

bool DatalogParser::IsAlarmKind() const {
  return kind_ == kAlarm || kind_ == kAlarm9 || kind_ == kAlarm10 || kind_ == kAlarm16;
}

bool DatalogParser::IsBumpKind() const {
  return kind_ == kBump || kind_ == kBump11 || kind_ == kBump13;
}

bool DatalogParser::IsCalibrationKind() const {
  return kind_ == kCalibration || kind_ == kCalibration12 || kind_ == kCalibration14 ||
         kind_ == kCalibration17;
}

// Acts on the record parsed last, so call it after ParseRecord and before asking for texts. For
// text and session blocks the format goes to the session store and the gas id is not used; for the
// remaining kinds the call does nothing.
void DatalogParser::SetSensorFormat(std::uint8_t unitId, std::uint16_t decimals, std::uint16_t gasId) {
  if (IsAlarmKind()) {
    alarm_.SetFormat(unitId, decimals, gasId);
  } else if (IsBumpKind()) {
    bump_.SetFormat(unitId, decimals, gasId);
  } else if (IsCalibrationKind()) {
    calibration_.SetFormat(unitId, decimals, gasId);
  } else if (kind_ == kTextBlock || kind_ == kSessionBlock) {
    sessions_.SetChannelFormat(unitId, decimals);
  }
}

// Leaves the gas id that the record carried in place, whereas SetSensorFormat replaces it.
void DatalogParser::SetBumpCalFormat(std::uint8_t unitId, std::uint16_t decimals) {
  if (kind_ == kBump13) {
    bump_.SetUnitAndDecimals(unitId, decimals);
  } else if (kind_ == kCalibration14 || kind_ == kCalibration17) {
    calibration_.SetUnitAndDecimals(unitId, decimals);
  }
}

std::uint16_t DatalogParser::GetSensorId() const {
  if (IsAlarmKind()) return alarm_.GetSensorId();
  if (IsBumpKind()) return bump_.GetSensorId();
  if (IsCalibrationKind()) return calibration_.GetSensorId();
  return 0xFFFF;
}

// Alarm, bump and calibration counts are fixed; a session block's count comes from the session
// store.
int DatalogParser::GetColumnCount() const {
  if (IsAlarmKind()) return 8;
  if (IsBumpKind()) return 6;
  if (IsCalibrationKind()) return 10;
  if (kind_ == kSessionBlock) return sessions_.GetColumnCount();
  return 0;
}

std::string DatalogParser::RecordText() const {
  switch (kind_) {
    case kAlarm: return alarm_.AlarmText();
    case kStatus: return status_.Text();
    case kBattery: return battery_.Text();
    case kSensorRemoved: return sensorRemove_.Text();
    case kSensorAdded: return sensorAdd_.Text();
    case kParaChange: return paraChange_.Text();
    default: break;
  }
  // These groups span several kinds, so they are tested through the helpers after the single
  // kinds. Sample, text and session blocks fall through to the empty text.
  if (IsBumpKind()) return bump_.Text();
  if (IsCalibrationKind()) return calibration_.Text();
  return {};
}

std::string DatalogParser::GetEventNameText() const {
  return IsAlarmKind() ? alarm_.GetEventName() : " ";
}

std::uint32_t DatalogParser::GetEventDuration() const {
  return IsAlarmKind() ? alarm_.GetDurationSeconds() : 0;
}

// nullopt means the current record is no alarm, which stays distinct from an alarm whose text is
// empty; the three getters below follow the same rule.
std::optional<std::string> DatalogParser::GetDurationText() const {
  if (!IsAlarmKind()) return std::nullopt;
  return alarm_.GetDurationTextA();
}

std::optional<std::string> DatalogParser::GetStartDateText() const {
  if (!IsAlarmKind()) return std::nullopt;
  return alarm_.GetStartDateTextA();
}

std::optional<std::string> DatalogParser::GetStartTimeText() const {
  if (!IsAlarmKind()) return std::nullopt;
  return alarm_.GetStartTimeTextA();
}

std::optional<std::string> DatalogParser::GetPeakText() const {
  if (!IsAlarmKind()) return std::nullopt;
  return alarm_.GetPeakReadingTextA();
}

// The limit counts UTF-8 characters, not bytes, so a multi-byte sign in a unit name counts once.
std::string DatalogParser::GetUnitText() const {
  return IsAlarmKind() ? CutToChars(alarm_.GetUnitName(), kUnitTextMaxChars) : std::string();
}
