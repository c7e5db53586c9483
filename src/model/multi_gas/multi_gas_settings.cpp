// The multi-gas instrument's general settings: one-byte settings in both directions, the
// language list, feature bits, pump STT threshold, the set-result replies, encrypted transfer
// and the diagnostic user-interface state.
#include <glog/logging.h>

#include <algorithm>

#include "model/multi_gas/multi_gas.h"
#include "model/product/set_result_rule.h"

namespace {

// Replies carry two bytes ahead of the value, so reading it needs a length of at least 3. Each
// reader below tests the length before it uses this offset.
constexpr std::size_t kValueByte = 2;
constexpr std::uint16_t kMinLanguageReply = 3;
// Two leading bytes and up to 20 language bytes: 22 - 2 = 20.
constexpr std::uint16_t kMaxLanguageReply = 22;
// Two leading bytes and two 4-byte numbers: 2 + 2 x 4 = 10. ParsePumpSTTThreshold loops over the
// size of its array, not over the length, so a larger array needs a larger minimum here.
constexpr std::uint16_t kPumpSttReply = 10;
constexpr std::chrono::milliseconds kRunningModePause{200};

// The same id is written out as a literal in RegisterSettingsCommands; the two must stay equal for
// SetEncryption to reach the handlers bound there.
constexpr std::uint32_t kUidSetEncryptType = 0x10001400;
constexpr std::uint32_t kUidSetUnitRunningMode = 0x10001E00;
constexpr std::uint32_t kUidSetPasswordAuthMode = 0x10015C00;
constexpr std::uint32_t kUidSetTimeDisplayFormat = 0x10015E00;
constexpr std::uint32_t kUidSetConfidenceLed = 0x10016200;

constexpr CommandStep kSetEncryptList[] = {{kUidSetEncryptType, "set encrypt type"}};
constexpr CommandStep kSetRunningModeList[] = {{kUidSetUnitRunningMode, "set unit runing mode"}};
// The order matters: the status is written between the unlock and the lock.
constexpr CommandStep kWriteDiagnosticList[] = {
    {0x10FFF900, "diagnostic command - unlock"},
    {0x10FFF906, "diagnostic command - set diagnostic mode user interface status"},
    {0x10FFF901, "diagnostic command - lock"},
};

// How a get reply's one byte is checked before it counts.
struct ByteRule {
  // A pointer to member lets one parser serve many fields. It is formed inside the MultiGas
  // methods, so the free function needs no access of its own to the member.
  std::uint8_t MultiGas::*field;
  // Both bounds are inclusive, and they are ignored when prefix is null.
  int min;
  int max;
  bool storedFirst;    // an out-of-range value is kept in the field (and still refused)
  const char* prefix;  // null: no range test
  const char* suffix;
};

// A reply that must hold at least the value byte; the rejection names the command.
struct LengthRule {
  std::uint8_t MultiGas::*field;
  const char* prefix;
  const char* suffix;
};

}  // namespace

// Pairs each command id with the function that sends its request and the one that parses its
// reply. A set id is its get id plus 0x100, as with 0x10010500 and 0x10010600 for the pump speed.
// Gets send an empty request and store the answer in a field; the one-byte set builders send that
// same field back.
void MultiGas::RegisterSettingsCommands() {
  using P = Product;
  using M = MultiGas;
  Bind(0x10001300, &P::SendEmptyRequest, &P::ParseEncryptType);
  Bind(0x10001400, &P::SendEncryptType, &M::ParseSetEncryptType);
  Bind(0x10010500, &P::SendEmptyRequest, &M::ParsePumpSpeed);
  Bind(0x10010600, &M::BuildSetPumpSpeedRequest, &M::ParseSetPumpSpeed);
  Bind(0x10011500, &P::SendEmptyRequest, &M::ParseManDownAlarm);
  Bind(0x10011600, &M::BuildSetManDownAlarmRequest, &M::ParseSetManDownAlarm);
  Bind(0x10011700, &P::SendEmptyRequest, &M::ParseSensitivityLevel);
  Bind(0x10011800, &M::BuildSetSensitivityLevelRequest, &M::ParseSetSensitivityLevel);
  Bind(0x10011900, &P::SendEmptyRequest, &M::ParseManDownAlarmMotionlessTime);
  Bind(0x10011A00, &M::BuildSetManDownAlarmMotionlessTimeRequest,
       &M::ParseSetManDownAlarmMotionlessTime);
  Bind(0x10011B00, &P::SendEmptyRequest, &M::ParseManDownAlarmWarningTime);
  Bind(0x10011C00, &M::BuildSetManDownAlarmWarningTimeRequest,
       &M::ParseSetManDownAlarmWarningTime);
  Bind(0x10012700, &P::SendEmptyRequest, &M::ParseLcdRotateState);
  Bind(0x10012800, &M::BuildSetLcdRotateStateRequest, &M::ParseSetLcdRotateState);
  Bind(0x10014F00, &P::SendEmptyRequest, &M::ParseRTDEnableStatus);
  Bind(0x10015000, &M::BuildSetRTDEnableStatusRequest, &M::ParseSetReply<kSetBacklightLine>);
  Bind(0x10015F00, &P::SendEmptyRequest, &M::ParsePumpSTTThreshold);
}

// ---- get replies of one byte ----

namespace {

// Checks the length, then the range, and stores the value through the rule's member pointer. The
// caller learns of a refusal from kProductRespWrong, whether or not the field was changed.
std::uint8_t ParseByte(MultiGas& gas, const ByteRule& rule, const std::uint8_t* payload,
                       std::uint16_t length) {
  // A short reply returns before the field is touched. Bytes after the value are ignored, so a
  // longer reply passes.
  if (length <= kValueByte) {
    LOG(INFO) << "the length of payload is " << length << " should be 3";
    return kProductRespWrong;
  }
  const std::uint8_t value = payload[kValueByte];
  const bool inRange = rule.prefix == nullptr || (value >= rule.min && value <= rule.max);
  // With the range 0 to 1 and a reply of 2, the man-down alarm field becomes 2 while the LCD
  // rotation field keeps its old value; both replies are refused.
  if (inRange || rule.storedFirst) gas.*rule.field = value;
  if (inRange) return kProductOk;
  // Reached only with a non-null prefix, since a null one makes inRange true; a rule that has a
  // prefix therefore needs a suffix too.
  LOG(INFO) << rule.prefix << static_cast<int>(value) << rule.suffix;
  return kProductRespWrong;
}

// Differs from ParseByte in that the value itself is never tested: the rule's texts serve the
// length message, which prints the length between them.
std::uint8_t ParseAtLeastThree(MultiGas& gas, const LengthRule& rule, const std::uint8_t* payload,
                               std::uint16_t length) {
  if (length < 3) {
    LOG(INFO) << rule.prefix << length << rule.suffix;
    return kProductRespWrong;
  }
  gas.*rule.field = payload[kValueByte];
  return kProductOk;
}

}  // namespace

std::uint8_t MultiGas::ParseLcdRotateState(const std::uint8_t* payload, std::uint16_t length) {
  return ParseByte(*this,
                   {&MultiGas::lcdRotateState_, 0, 1, false,
                    "the result data of get lcd rotate is ", " out of range"},
                   payload, length);
}

// Speeds 0 to 3 are accepted. A refused 4 leaves pumpSpeed_ alone, so a later set request still
// sends the last value held.
std::uint8_t MultiGas::ParsePumpSpeed(const std::uint8_t* payload, std::uint16_t length) {
  return ParseByte(*this,
                   {&MultiGas::pumpSpeed_, 0, 3, false, "the result data of get pump speed is ",
                    " out of range"},
                   payload, length);
}

// The value is stored even when refused, so after kProductRespWrong the field may hold something
// other than 0 or 1.
std::uint8_t MultiGas::ParseManDownAlarm(const std::uint8_t* payload, std::uint16_t length) {
  return ParseByte(*this,
                   {&MultiGas::manDownAlarm_, 0, 1, true,
                    "the result data of get man down alarm ", " is out of range"},
                   payload, length);
}

std::uint8_t MultiGas::ParseSensitivityLevel(const std::uint8_t* payload, std::uint16_t length) {
  return ParseByte(*this,
                   {&MultiGas::sensitivityLevel_, 0, 2, true,
                    "the result data of get sensitivity level is ", " out of range"},
                   payload, length);
}

// The null prefix turns the range test off, so any byte from 0 to 255 is stored; the two zeros are
// not limits.
std::uint8_t MultiGas::ParseManDownAlarmMotionlessTime(const std::uint8_t* payload,
                                                       std::uint16_t length) {
  return ParseByte(*this, {&MultiGas::motionlessTime_, 0, 0, false, nullptr, nullptr}, payload,
                   length);
}

std::uint8_t MultiGas::ParseManDownAlarmWarningTime(const std::uint8_t* payload,
                                                    std::uint16_t length) {
  return ParseByte(*this, {&MultiGas::warningTime_, 0, 0, false, nullptr, nullptr}, payload,
                   length);
}

std::uint8_t MultiGas::ParseRTDEnableStatus(const std::uint8_t* payload, std::uint16_t length) {
  return ParseAtLeastThree(
      *this,
      {&MultiGas::realtimeDataEnable_, "the length of string for get realtime data enable status ",
       " should be more than 3"},
      payload, length);
}

// The list is cleared before the length test, so a refused reply leaves it empty while language_
// keeps its earlier value.
std::uint8_t MultiGas::ParseLanguage(const std::uint8_t* payload, std::uint16_t length) {
  languages_.clear();
  if (length < kMinLanguageReply || length > kMaxLanguageReply) {
    // Replies of 0 to 2 bytes have no value byte to print, so -1 is logged in its place.
    LOG(INFO) << "the result data of get language is "
              << (length > kValueByte ? static_cast<int>(payload[kValueByte]) : -1)
              << " out of range";
    return kProductRespWrong;
  }
  // Taken from the payload before the sort, which loses the position of the first entry. Language
  // bytes 3, 1, 2 give language_ 3 and the list 1, 2, 3.
  language_ = payload[kValueByte];
  languages_.assign(payload + kValueByte, payload + length);
  std::sort(languages_.begin(), languages_.end());
  return kProductOk;
}

std::uint8_t MultiGas::ParsePumpSTTThreshold(const std::uint8_t* payload, std::uint16_t length) {
  if (length < kPumpSttReply) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 10 for command get pump stt threshold";
    return kProductRespWrong;
  }
  for (std::size_t i = 0; i < pumpSttThreshold_.size(); ++i) {
    // Entry 0 is read from bytes 2 to 5 and entry 1 from bytes 6 to 9, high byte first: 00 00 01
    // F4 gives 500. The casts keep the shifts unsigned, as a plain byte would be promoted to a
    // signed int.
    const std::uint8_t* p = payload + 2 + 4 * i;
    pumpSttThreshold_[i] = static_cast<std::uint32_t>(p[0]) << 24 |
                              static_cast<std::uint32_t>(p[1]) << 16 |
                              static_cast<std::uint32_t>(p[2]) << 8 | p[3];
  }
  return kProductOk;
}

// ---- set replies ----

std::uint8_t MultiGas::ParseSetEncryptType(const std::uint8_t* payload, std::uint16_t length) {
  // Like the other set-reply parsers here, this passes on the value's offset and its own log text,
  // and assigns no setting itself.
  return SetResultRule(payload, length, kValueByte, "the response type data is ");
}

std::uint8_t MultiGas::ParseSetLanguage(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set language is ");
}

std::uint8_t MultiGas::ParseSetLcdRotateState(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set auto rotate is ");
}

std::uint8_t MultiGas::ParseSetManDownAlarm(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set man down alarm is ");
}

std::uint8_t MultiGas::ParseSetManDownAlarmMotionlessTime(const std::uint8_t* payload,
                                                          std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set motionless time is ");
}

std::uint8_t MultiGas::ParseSetManDownAlarmWarningTime(const std::uint8_t* payload,
                                                       std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set warning time is ");
}

std::uint8_t MultiGas::ParseSetPumpSpeed(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set pump speed is ");
}

std::uint8_t MultiGas::ParseSetSensitivityLevel(const std::uint8_t* payload,
                                                std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte,
                       "the result data of set sensitivity level is ");
}

std::uint8_t MultiGas::ParseSetTeamUsers(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set team user is ");
}

// ---- set requests ----

std::uint8_t MultiGas::BuildSetLcdRotateStateRequest(int index) {
  // The payload is the field's current value, unchecked here, so the field must be set before the
  // command runs. The builders below work the same way.
  return SendBytes(index, {lcdRotateState_});
}
std::uint8_t MultiGas::BuildSetPumpSpeedRequest(int index) {
  return SendBytes(index, {pumpSpeed_});
}
std::uint8_t MultiGas::BuildSetManDownAlarmRequest(int index) {
  return SendBytes(index, {manDownAlarm_});
}
std::uint8_t MultiGas::BuildSetSensitivityLevelRequest(int index) {
  return SendBytes(index, {sensitivityLevel_});
}
std::uint8_t MultiGas::BuildSetManDownAlarmMotionlessTimeRequest(int index) {
  return SendBytes(index, {motionlessTime_});
}
std::uint8_t MultiGas::BuildSetManDownAlarmWarningTimeRequest(int index) {
  return SendBytes(index, {warningTime_});
}
std::uint8_t MultiGas::BuildSetRTDEnableStatusRequest(int index) {
  return SendBytes(index, {realtimeDataEnable_});
}

// ---- operations ----

bool MultiGas::SetEncryption(bool on) {
  // Both the flag and the type byte are set before the command runs, and neither is put back if it
  // fails.
  encryption_ = on ? 1 : 0;
  SetEncryptTypeByte(on ? 1 : 0);
  const bool ok = RunList(kSetEncryptList);
  // The instrument may have switched even when its reply got lost, so the routing follows the
  // request, not the reply.
  SetCommandResult(on ? 1 : 0);
  // A false return means the command list failed, not that the old state was kept: the flag, type
  // byte and routing already follow the request.
  if (!ok) LOG(WARNING) << (on ? "Failed to set encrypt true." : "Failed to set encrypt false.");
  return ok;
}

// Hands back the list's status code, unlike the bool operations below.
std::uint8_t MultiGas::WriteDiagnosticUiState() { return ExecuteCommandList(kWriteDiagnosticList); }

bool MultiGas::WritePasswordAuthenticateMode() { return RunOne(kUidSetPasswordAuthMode); }
bool MultiGas::WriteTimeDisplayFormat() { return RunOne(kUidSetTimeDisplayFormat); }
bool MultiGas::WriteConfidenceLedInterval() { return RunOne(kUidSetConfidenceLed); }

bool MultiGas::WriteRunningMode(std::uint8_t mode) {
  // The link is tested before each attempt. If it is already lost, or the retry count is 0, the
  // result is false and runningMode_ is not changed.
  for (int attempt = 0; attempt < LinkRetryCount() && !LinkLost(); ++attempt) {
    // Set ahead of the command and kept on failure, so after a failed attempt the field holds the
    // requested mode, not a confirmed one.
    runningMode_ = mode;
    if (RunList(kSetRunningModeList)) return true;
    // Follows every failed attempt, the last one included: three failures add 600 ms before the
    // false return.
    Sleep(kRunningModePause);
  }
  return false;
}
