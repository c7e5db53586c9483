// The multi-gas instrument's general settings: one-byte settings in both directions, the
// language list, feature bits, pump STT threshold, the set-result replies, encrypted transfer
// and the diagnostic user-interface state.
#include <glog/logging.h>

#include <algorithm>

#include "model/multi_gas/multi_gas.h"
#include "model/product/set_result_rule.h"

namespace {

constexpr std::size_t kValueByte = 2;
constexpr std::size_t kSubCommandValueByte = 3;
constexpr std::uint16_t kMinLanguageReply = 3;
constexpr std::uint16_t kMaxLanguageReply = 22;
constexpr std::uint16_t kFeatureReply = 6;
constexpr std::uint16_t kPumpSttReply = 10;
constexpr std::uint16_t kDiagnosticStateReply = 4;
constexpr std::uint8_t kDiagnosticUiOn = 3;
constexpr std::chrono::milliseconds kRunningModePause{200};

constexpr std::uint32_t kUidSetEncryptType = 0x10001400;
constexpr std::uint32_t kUidSetUnitRunningMode = 0x10001E00;
constexpr std::uint32_t kUidSetPasswordAuthMode = 0x10015C00;
constexpr std::uint32_t kUidSetTimeDisplayFormat = 0x10015E00;
constexpr std::uint32_t kUidSetConfidenceLed = 0x10016200;

constexpr CommandStep kSetEncryptList[] = {{kUidSetEncryptType, "set encrypt type"}};
constexpr CommandStep kSetRunningModeList[] = {{kUidSetUnitRunningMode, "set unit runing mode"}};
constexpr CommandStep kWriteDiagnosticList[] = {
    {0x10FFF900, "diagnostic command - unlock"},
    {0x10FFF906, "diagnostic command - set diagnostic mode user interface status"},
    {0x10FFF901, "diagnostic command - lock"},
};

// How a get reply's one byte is checked before it counts.
struct ByteRule {
  std::uint8_t MultiGas::*field;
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

void MultiGas::RegisterSettingsCommands() {
  using P = Product;
  using M = MultiGas;
  Bind(0x10001400, &P::SendEncryptType, &M::ParseSetEncryptType);
  Bind(0x10001D00, &P::SendEmptyRequest, &M::ParseUnitRunningMode);
  Bind(0x10001E00, &M::BuildSetUnitRunningModeRequest, &M::ParseSetSnResult);
  Bind(0x10003300, &P::SendEmptyRequest, &M::ParseAlarmDevice);
  Bind(0x10003400, &M::BuildSetAlarmDeviceRequest, &M::ParseSetAlarmDevice);
  Bind(0x10003B00, &P::SendEmptyRequest, &M::ParseFeature);
  Bind(0x10003C00, &M::BuildSetFeatureRequest, &M::ParseSetFeature);
  Bind(0x10004900, &P::SendEmptyRequest, &M::ParseTemperatureUnit);
  Bind(0x10004A00, &M::BuildSetTemperatureUnitRequest, &M::ParseSetTemperatureUnit);
  Bind(0x10005A00, &P::SendEmptyRequest, &M::ParseSetDefaultConfiguration);
  Bind(0x10010500, &P::SendEmptyRequest, &M::ParsePumpSpeed);
  Bind(0x10010600, &M::BuildSetPumpSpeedRequest, &M::ParseSetPumpSpeed);
  Bind(0x10010B00, &P::SendEmptyRequest, &M::ParseBacklightMode);
  Bind(0x10010C00, &M::BuildSetBacklightModeRequest, &M::ParseSetBacklightResult);
  Bind(0x10010D00, &P::SendEmptyRequest, &M::ParseLcdContrast);
  Bind(0x10010E00, &M::BuildSetLcdContrastRequest, &M::ParseSetLcdContrast);
  Bind(0x10010F00, &P::SendEmptyRequest, &M::ParseLanguage);
  Bind(0x10011000, &M::BuildSetLanguageRequest, &M::ParseSetLanguage);
  Bind(0x10011300, &P::SendEmptyRequest, &M::ParseAlarmModel);
  Bind(0x10011400, &M::BuildSetAlarmModelRequest, &M::ParseSetAlarmModelResult);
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
  Bind(0x10011D00, &P::SendEmptyRequest, &M::ParsePolicy);
  Bind(0x10011E00, &M::BuildSetPolicyRequest, &M::ParseSetAlarmModelResult);
  Bind(0x10012700, &P::SendEmptyRequest, &M::ParseLcdRotateState);
  Bind(0x10012800, &M::BuildSetLcdRotateStateRequest, &M::ParseSetLcdRotateState);
  Bind(0x10014F00, &P::SendEmptyRequest, &M::ParseRTDEnableStatus);
  Bind(0x10015000, &M::BuildSetRTDEnableStatusRequest, &M::ParseSetBacklightResult);
  Bind(0x10015B00, &P::SendEmptyRequest, &M::ParsePasswordAuthenticateMode);
  Bind(0x10015C00, &M::BuildSetPasswordAuthenticateModeRequest, &M::ParseSetPasswordResult);
  Bind(0x10015D00, &P::SendEmptyRequest, &M::ParseTimeDisplayFormat);
  Bind(0x10015E00, &M::BuildSetTimeDisplayFormatRequest, &M::ParseSetPasswordResult);
  Bind(0x10015F00, &P::SendEmptyRequest, &M::ParsePumpSTTThreshold);
  Bind(0x10016100, &P::SendEmptyRequest, &M::ParseConfidenceLedInterval);
  Bind(0x10016200, &M::BuildSetConfidenceLedIntervalRequest, &M::ParseSetPasswordResult);
  Bind(0x10FFF900, &M::SendDiagnosticAccessCode, &P::ParseSubCommandSetResult);
  Bind(0x10FFF901, &P::SendEmptyRequest, &P::ParseSubCommandSetResult);
  Bind(0x10FFF906, &M::BuildDiagnosticSetDiagnosticModeUserInterfaceStatRequest,
       &P::ParseSubCommandSetResult);
  Bind(0x10FFF907, &P::SendEmptyRequest, &M::ParseDiagnosticGetDiagnosticModeUserInterfaceStat);
}

// ---- get replies of one byte ----

namespace {

std::uint8_t ParseByte(MultiGas& gas, const ByteRule& rule, const std::uint8_t* payload,
                       std::uint16_t length) {
  if (length <= kValueByte) {
    LOG(INFO) << "the length of payload is " << length << " should be 3";
    return kProductRespWrong;
  }
  const std::uint8_t value = payload[kValueByte];
  const bool inRange = rule.prefix == nullptr || (value >= rule.min && value <= rule.max);
  if (inRange || rule.storedFirst) gas.*rule.field = value;
  if (inRange) return kProductOk;
  LOG(INFO) << rule.prefix << static_cast<int>(value) << rule.suffix;
  return kProductRespWrong;
}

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

std::uint8_t MultiGas::ParseAlarmDevice(const std::uint8_t* payload, std::uint16_t length) {
  return ParseByte(*this, {&MultiGas::alarmDevice_, 0, 0, false, nullptr, nullptr}, payload,
                   length);
}

std::uint8_t MultiGas::ParseAlarmModel(const std::uint8_t* payload, std::uint16_t length) {
  return ParseByte(*this,
                   {&MultiGas::alarmModel_, 0, 1, true, "the result data of get alarm mode ",
                    " is out of range"},
                   payload, length);
}

std::uint8_t MultiGas::ParseBacklightMode(const std::uint8_t* payload, std::uint16_t length) {
  return ParseByte(*this,
                   {&MultiGas::backlightMode_, 0, 2, true, "the result data of get backlight ",
                    " is out of range"},
                   payload, length);
}

std::uint8_t MultiGas::ParseLcdContrast(const std::uint8_t* payload, std::uint16_t length) {
  return ParseByte(*this,
                   {&MultiGas::lcdContrast_, 0, 100, true,
                    "the result data of get lcd contrast ", " is out of range"},
                   payload, length);
}

std::uint8_t MultiGas::ParseLcdRotateState(const std::uint8_t* payload, std::uint16_t length) {
  return ParseByte(*this,
                   {&MultiGas::lcdRotateState_, 0, 1, false,
                    "the result data of get lcd rotate is ", " out of range"},
                   payload, length);
}

std::uint8_t MultiGas::ParseTemperatureUnit(const std::uint8_t* payload, std::uint16_t length) {
  return ParseByte(*this,
                   {&MultiGas::temperatureUnit_, 10, 11, false,
                    "the result data of get temperature is ", " out of range"},
                   payload, length);
}

std::uint8_t MultiGas::ParsePumpSpeed(const std::uint8_t* payload, std::uint16_t length) {
  return ParseByte(*this,
                   {&MultiGas::pumpSpeed_, 0, 3, false, "the result data of get pump speed is ",
                    " out of range"},
                   payload, length);
}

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

std::uint8_t MultiGas::ParseUnitRunningMode(const std::uint8_t* payload, std::uint16_t length) {
  return ParseByte(*this, {&MultiGas::runningMode_, 0, 0, false, nullptr, nullptr}, payload,
                   length);
}

std::uint8_t MultiGas::ParsePolicy(const std::uint8_t* payload, std::uint16_t length) {
  return ParseAtLeastThree(
      *this, {&MultiGas::policy_, "the length of get policy ", " should be more than 3"},
      payload, length);
}

std::uint8_t MultiGas::ParseRTDEnableStatus(const std::uint8_t* payload, std::uint16_t length) {
  return ParseAtLeastThree(
      *this,
      {&MultiGas::realtimeDataEnable_, "the length of string for get realtime data enable status ",
       " should be more than 3"},
      payload, length);
}

std::uint8_t MultiGas::ParseTimeDisplayFormat(const std::uint8_t* payload, std::uint16_t length) {
  return ParseAtLeastThree(*this,
                           {&MultiGas::timeDisplayFormat_,
                            "the length of string for Get time display format ",
                            " should be more than 3"},
                           payload, length);
}

std::uint8_t MultiGas::ParsePasswordAuthenticateMode(const std::uint8_t* payload,
                                                     std::uint16_t length) {
  return ParseAtLeastThree(*this,
                           {&MultiGas::passwordAuthMode_,
                            "the length of string for get password authenticate mode ",
                            " should be more than 3"},
                           payload, length);
}

std::uint8_t MultiGas::ParseConfidenceLedInterval(const std::uint8_t* payload,
                                                  std::uint16_t length) {
  return ParseAtLeastThree(*this,
                           {&MultiGas::confidenceLedInterval_, "the length of payload is ",
                            " should be more than 3 for command get confidence Led interval"},
                           payload, length);
}

std::uint8_t MultiGas::ParseLanguage(const std::uint8_t* payload, std::uint16_t length) {
  languages_.clear();
  if (length < kMinLanguageReply || length > kMaxLanguageReply) {
    LOG(INFO) << "the result data of get language is "
              << (length > kValueByte ? static_cast<int>(payload[kValueByte]) : -1)
              << " out of range";
    return kProductRespWrong;
  }
  language_ = payload[kValueByte];
  languages_.assign(payload + kValueByte, payload + length);
  std::sort(languages_.begin(), languages_.end());
  return kProductOk;
}

std::uint8_t MultiGas::ParseFeature(const std::uint8_t* payload, std::uint16_t length) {
  if (length < kFeatureReply) {
    LOG(INFO) << "the length of payload is " << length << " should be 6 for command get feature";
    return kProductRespWrong;
  }
  feature_ = static_cast<std::uint32_t>(payload[2]) << 24 |
               static_cast<std::uint32_t>(payload[3]) << 16 |
               static_cast<std::uint32_t>(payload[4]) << 8 | payload[5];
  featureRead_ = 1;
  return kProductOk;
}

std::uint8_t MultiGas::ParsePumpSTTThreshold(const std::uint8_t* payload, std::uint16_t length) {
  if (length < kPumpSttReply) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 10 for command get pump stt threshold";
    return kProductRespWrong;
  }
  for (std::size_t i = 0; i < pumpSttThreshold_.size(); ++i) {
    const std::uint8_t* p = payload + 2 + 4 * i;
    pumpSttThreshold_[i] = static_cast<std::uint32_t>(p[0]) << 24 |
                              static_cast<std::uint32_t>(p[1]) << 16 |
                              static_cast<std::uint32_t>(p[2]) << 8 | p[3];
  }
  return kProductOk;
}

std::uint8_t MultiGas::ParseDiagnosticGetDiagnosticModeUserInterfaceStat(
    const std::uint8_t* payload, std::uint16_t length) {
  if (length != kDiagnosticStateReply) {
    LOG(INFO) << "the length of get diagnostic enable " << length << " should be equal 4";
    return kProductRespWrong;
  }
  const std::uint8_t state = payload[kSubCommandValueByte];
  diagnosticUiState_ = (state == 0 || state == 2) ? 0 : 1;
  return kProductOk;
}

// ---- set replies ----

std::uint8_t MultiGas::ParseSetAlarmDevice(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set alarm device is ");
}

std::uint8_t MultiGas::ParseSetAlarmModelResult(const std::uint8_t* payload,
                                                std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set alarm mode is ");
}

std::uint8_t MultiGas::ParseSetBacklightResult(const std::uint8_t* payload,
                                               std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set backlight is ");
}

std::uint8_t MultiGas::ParseSetBumpCalIntervalResult(const std::uint8_t* payload,
                                                     std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set bump/cal interval is ");
}

std::uint8_t MultiGas::ParseSetDefaultConfiguration(const std::uint8_t* payload,
                                                    std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte,
                       "the result data of set default configuration ", " is out of range");
}

std::uint8_t MultiGas::ParseSetEncryptType(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the response type data is ");
}

std::uint8_t MultiGas::ParseSetFeature(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set feature is ");
}

std::uint8_t MultiGas::ParseSetLanguage(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set language is ");
}

std::uint8_t MultiGas::ParseSetLcdContrast(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set lcd contrast is ");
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

std::uint8_t MultiGas::ParseSetPasswordResult(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set password is ");
}

std::uint8_t MultiGas::ParseSetPumpSpeed(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set pump speed is ");
}

std::uint8_t MultiGas::ParseSetSensitivityLevel(const std::uint8_t* payload,
                                                std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte,
                       "the result data of set sensitivity level is ");
}

std::uint8_t MultiGas::ParseSetSensorParameters(const std::uint8_t* payload,
                                                std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set sensor para is ");
}

std::uint8_t MultiGas::ParseSetSnResult(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set sn is ");
}

std::uint8_t MultiGas::ParseSetTeamUsers(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set team user is ");
}

std::uint8_t MultiGas::ParseSetTemperatureUnit(const std::uint8_t* payload,
                                               std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte,
                       "the result data of set temperature configuration is ");
}

// ---- set requests ----

std::uint8_t MultiGas::BuildSetAlarmDeviceRequest(int index) {
  return SendBytes(index, {alarmDevice_});
}
std::uint8_t MultiGas::BuildSetAlarmModelRequest(int index) {
  return SendBytes(index, {alarmModel_});
}
std::uint8_t MultiGas::BuildSetBacklightModeRequest(int index) {
  return SendBytes(index, {backlightMode_});
}
std::uint8_t MultiGas::BuildSetLcdContrastRequest(int index) {
  return SendBytes(index, {lcdContrast_});
}
std::uint8_t MultiGas::BuildSetLcdRotateStateRequest(int index) {
  return SendBytes(index, {lcdRotateState_});
}
std::uint8_t MultiGas::BuildSetLanguageRequest(int index) { return SendBytes(index, {language_}); }
std::uint8_t MultiGas::BuildSetTemperatureUnitRequest(int index) {
  return SendBytes(index, {temperatureUnit_});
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
std::uint8_t MultiGas::BuildSetPolicyRequest(int index) { return SendBytes(index, {policy_}); }
std::uint8_t MultiGas::BuildSetRTDEnableStatusRequest(int index) {
  return SendBytes(index, {realtimeDataEnable_});
}
std::uint8_t MultiGas::BuildSetTimeDisplayFormatRequest(int index) {
  return SendBytes(index, {timeDisplayFormat_});
}
std::uint8_t MultiGas::BuildSetPasswordAuthenticateModeRequest(int index) {
  return SendBytes(index, {passwordAuthMode_});
}
std::uint8_t MultiGas::BuildSetConfidenceLedIntervalRequest(int index) {
  return SendBytes(index, {confidenceLedInterval_});
}
std::uint8_t MultiGas::BuildSetUnitRunningModeRequest(int index) {
  return SendBytes(index, {runningMode_});
}

std::uint8_t MultiGas::BuildSetFeatureRequest(int index) {
  return SendBytes(index, {static_cast<std::uint8_t>(feature_ >> 24),
                           static_cast<std::uint8_t>(feature_ >> 16),
                           static_cast<std::uint8_t>(feature_ >> 8),
                           static_cast<std::uint8_t>(feature_)});
}

std::uint8_t MultiGas::BuildDiagnosticSetDiagnosticModeUserInterfaceStatRequest(int index) {
  return SendBytes(index, {static_cast<std::uint8_t>(diagnosticUiState_ != 0 ? kDiagnosticUiOn : 0)});
}

// The diagnostic unlock takes the same instrument access code as the boot loader's.
std::uint8_t MultiGas::SendDiagnosticAccessCode(int index) { return Product::SendAccessCode(index); }

// ---- operations ----

bool MultiGas::SetEncryption(bool on) {
  encryption_ = on ? 1 : 0;
  SetEncryptTypeByte(on ? 1 : 0);
  const bool ok = RunList(kSetEncryptList);
  // The instrument may have switched even when its reply got lost, so the routing follows the
  // request, not the reply.
  SetCommandResult(on ? 1 : 0);
  if (!ok) LOG(WARNING) << (on ? "Failed to set encrypt true." : "Failed to set encrypt false.");
  return ok;
}

std::uint8_t MultiGas::WriteDiagnosticUiState() { return ExecuteCommandList(kWriteDiagnosticList); }

bool MultiGas::WritePasswordAuthenticateMode() { return RunOne(kUidSetPasswordAuthMode); }
bool MultiGas::WriteTimeDisplayFormat() { return RunOne(kUidSetTimeDisplayFormat); }
bool MultiGas::WriteConfidenceLedInterval() { return RunOne(kUidSetConfidenceLed); }

bool MultiGas::WriteRunningMode(std::uint8_t mode) {
  for (int attempt = 0; attempt < LinkRetryCount() && !LinkLost(); ++attempt) {
    runningMode_ = mode;
    if (RunList(kSetRunningModeList)) return true;
    Sleep(kRunningModePause);
  }
  return false;
}
