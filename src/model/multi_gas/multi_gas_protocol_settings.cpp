// The shared multi-gas protocol's settings: one-byte settings in both directions, feature bits,
// policy, password, the set-result replies, the diagnostic user-interface state, time in alarm,
// the display reading and the datalog interval.
#include <glog/logging.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "model/multi_gas/multi_gas_protocol.h"
#include "model/product/set_result_rule.h"
#include "protocol/byte_reader.h"

namespace {

// Moves instrument settings between member fields and payload bytes, mostly one byte per setting.
// A get reply fills a field, the caller may change that field, and the matching set request sends
// it as it then stands, so a setting to be preserved has to be read before it is written. Get
// replies share two small helpers, one with an optional range test and one that only checks the
// length; most set replies go through SetResultRule. Settings wider than a byte, the password and
// the alarm times have their own layouts and length checks.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
// A code of its own for a well-formed reply that says no, apart from kReject for replies that
// cannot be used.
constexpr std::uint8_t kRefused = 3;
constexpr std::size_t kValueByte = 2;
// The diagnostic state reply has one more byte ahead of its value than the plain get replies.
constexpr std::size_t kSubCommandValueByte = 3;
constexpr std::uint16_t kFeatureReply = 6;
constexpr std::uint16_t kDiagnosticStateReply = 4;
// Sent to switch the user interface on. It is not the value of the field, which holds only 0 or 1
// after a read.
constexpr std::uint8_t kDiagnosticUiOn = 3;

// The bound keeps this to ASCII: some locales count bytes from 0x80 up as letters.
bool IsLetterOrDigit(std::uint8_t c) { return c < 0x80 && std::isalnum(c) != 0; }

// How a get reply's one byte is checked before it counts.
struct ByteRule {
  // Points at the member to fill; the rule does not own it and lives only for the one call.
  std::uint8_t* field;
  // Both limits are inclusive, and both are ignored when prefix is null.
  int min;
  int max;
  bool storedFirst;    // an out-of-range value is kept in the field (and still refused)
  const char* prefix;  // null: no range test
  // Used only in the range message, so it may be null together with prefix.
  const char* suffix;
};

// Runs one get reply through a rule: length first, then range, then the store. A value can be
// stored and refused at once: with limits 0 to 100 and storedFirst set, 120 lands in the field and
// the answer is still kReject.
std::uint8_t ParseByte(const ByteRule& rule, const std::uint8_t* payload, std::uint16_t length) {
  if (length <= kValueByte) {
    LOG(INFO) << "the length of payload is " << length << " should be 3";
    return kReject;
  }
  const std::uint8_t value = payload[kValueByte];
  // The null test comes first, so a rule without a range accepts each of the 256 values.
  const bool inRange = rule.prefix == nullptr || (value >= rule.min && value <= rule.max);
  if (inRange || rule.storedFirst) *rule.field = value;
  if (inRange) return kAccept;
  LOG(INFO) << rule.prefix << static_cast<int>(value) << rule.suffix;
  return kReject;
}

// A reply that must hold at least the value byte; the rejection names the command.
std::uint8_t ParseAtLeastThree(std::uint8_t& field, const char* prefix, const char* suffix,
                               const std::uint8_t* payload, std::uint16_t length) {
  // A short reply leaves the field as it was. Any value is taken, for there is no range test in
  // this helper.
  if (length < 3) {
    LOG(INFO) << prefix << length << suffix;
    return kReject;
  }
  field = payload[kValueByte];
  return kAccept;
}

}  // namespace

// ---- get replies of one byte ----

std::uint8_t MultiGasProtocol::ParseUnitRunningMode(const std::uint8_t* payload,
                                                    std::uint16_t length) {
  return ParseByte({&runningMode_, 0, 0, false, nullptr, nullptr}, payload, length);
}

std::uint8_t MultiGasProtocol::ParseAlarmDevice(const std::uint8_t* payload,
                                                std::uint16_t length) {
  return ParseByte({&alarmDevice_, 0, 0, false, nullptr, nullptr}, payload, length);
}

// Valid are 0 and 1. Another value is refused but still replaces the field, so the field alone
// does not show that a read succeeded; the return value does.
std::uint8_t MultiGasProtocol::ParseAlarmModel(const std::uint8_t* payload, std::uint16_t length) {
  return ParseByte(
      {&alarmModel_, 0, 1, true, "the result data of get alarm mode ", " is out of range"},
      payload, length);
}

// Accepts 0 to 2, and keeps a refused value in the field as the alarm model does.
std::uint8_t MultiGasProtocol::ParseBacklightMode(const std::uint8_t* payload,
                                                  std::uint16_t length) {
  return ParseByte(
      {&backlightMode_, 0, 2, true, "the result data of get backlight ", " is out of range"},
      payload, length);
}

// Accepts 0 to 100 inclusive. A reply of 130 returns kReject while lcdContrast_ becomes 130.
std::uint8_t MultiGasProtocol::ParseLcdContrast(const std::uint8_t* payload,
                                                std::uint16_t length) {
  return ParseByte(
      {&lcdContrast_, 0, 100, true, "the result data of get lcd contrast ", " is out of range"},
      payload, length);
}

// Only 10 and 11 are units. Here a refused value is not stored, so the previous unit survives a
// bad reply.
std::uint8_t MultiGasProtocol::ParseTemperatureUnit(const std::uint8_t* payload,
                                                    std::uint16_t length) {
  return ParseByte({&temperatureUnit_, 10, 11, false, "the result data of get temperature is ",
                    " out of range"},
                   payload, length);
}

// A policy reply also tells that the instrument has one.
std::uint8_t MultiGasProtocol::ParsePolicy(const std::uint8_t* payload, std::uint16_t length) {
  const std::uint8_t result = ParseAtLeastThree(policy_, "the length of get policy ",
                                                " should be more than 3", payload, length);
  // Set on success only and not cleared on failure: one good reply is enough to mark the policy as
  // supported.
  if (result == kAccept) policySupported_ = 1;
  return result;
}

// The format is stored without a range test; the only reason for rejection is a reply under three
// bytes.
std::uint8_t MultiGasProtocol::ParseTimeDisplayFormat(const std::uint8_t* payload,
                                                      std::uint16_t length) {
  return ParseAtLeastThree(timeDisplayFormat_, "the length of string for Get time display format ",
                           " should be more than 3", payload, length);
}

std::uint8_t MultiGasProtocol::ParsePasswordAuthenticateMode(const std::uint8_t* payload,
                                                             std::uint16_t length) {
  return ParseAtLeastThree(passwordAuthMode_,
                           "the length of string for get password authenticate mode ",
                           " should be more than 3", payload, length);
}

std::uint8_t MultiGasProtocol::ParseConfidenceLedInterval(const std::uint8_t* payload,
                                                          std::uint16_t length) {
  return ParseAtLeastThree(confidenceLedInterval_, "the length of payload is ",
                           " should be more than 3 for command get confidence Led interval",
                           payload, length);
}

// The bits fill bytes 2 to 5, high byte first. featureRead_ records that feature_ came from the
// instrument, which a value of zero could not show.
std::uint8_t MultiGasProtocol::ParseFeature(const std::uint8_t* payload, std::uint16_t length) {
  if (length < kFeatureReply) {
    LOG(INFO) << "the length of payload is " << length << " should be 6 for command get feature";
    return kReject;
  }
  feature_ = ReadU32Be(payload + 2);
  featureRead_ = 1;
  return kAccept;
}

// Folds the state into off or on: 0 and 2 count as off, every other value as on. The length must
// be exactly 4, with the state in the last byte.
std::uint8_t MultiGasProtocol::ParseDiagnosticGetDiagnosticModeUserInterfaceStat(
    const std::uint8_t* payload, std::uint16_t length) {
  if (length != kDiagnosticStateReply) {
    LOG(INFO) << "the length of get diagnostic enable " << length << " should be equal 4";
    return kReject;
  }
  const std::uint8_t state = payload[kSubCommandValueByte];
  diagnosticUiState_ = (state == 0 || state == 2) ? 0 : 1;
  return kAccept;
}

// Expects a count at byte 2 and then exactly that many letters or digits. A six-character password
// makes a 9-byte reply. An empty one is rejected by the first check, since it would come to only 3
// bytes.
std::uint8_t MultiGasProtocol::ParsePassword(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 4) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get password";
    return kReject;
  }
  const std::uint8_t count = payload[2];
  // The sum is done in int, so even a count of 255 gives 258 and does not wrap.
  if (length != count + 3) {
    LOG(INFO) << "the length of payload is " << length << " but expect " << count + 3
              << " for command get password";
    return kReject;
  }
  // Has to hold before the copy below, which trusts the count.
  if (count > kPasswordSize) {
    LOG(INFO) << "the password length " << int{count} << " is more than " << kPasswordSize;
    return kReject;
  }
  // Checked whole before anything is stored: a half-read password would be written back.
  for (std::size_t i = 0; i < count; ++i) {
    if (!IsLetterOrDigit(payload[3 + i])) {
      LOG(INFO) << "the byte at " << i << " is invalid to password";
      return kReject;
    }
  }
  // Clearing first removes the tail of a longer password kept before. The length is held
  // separately, and the set request relies on it rather than on a terminator.
  password_.fill(0);
  std::memcpy(password_.data(), payload + 3, count);
  passwordLength_ = count;
  return kAccept;
}

// ---- set replies ----

std::uint8_t MultiGasProtocol::ParseRelaySetRelayOn(const std::uint8_t* payload,
                                                    std::uint16_t length) {
  return SetResultRule(payload, length, 3, "the result data of set relay on is ");
}

std::uint8_t MultiGasProtocol::ParseSetAlarmDevice(const std::uint8_t* payload,
                                                   std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set alarm device is ");
}

// Passes its own closing text for the message, where the other set replies leave that argument to
// its default.
std::uint8_t MultiGasProtocol::ParseSetDefaultConfiguration(const std::uint8_t* payload,
                                                            std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte,
                       "the result data of set default configuration ", " is out of range");
}

std::uint8_t MultiGasProtocol::ParseSetFeature(const std::uint8_t* payload,
                                               std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set feature is ");
}

std::uint8_t MultiGasProtocol::ParseSetLcdContrast(const std::uint8_t* payload,
                                                   std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set lcd contrast is ");
}

std::uint8_t MultiGasProtocol::ParseSetSensorParameters(const std::uint8_t* payload,
                                                        std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte, "the result data of set sensor para is ");
}

std::uint8_t MultiGasProtocol::ParseSetTemperatureUnit(const std::uint8_t* payload,
                                                       std::uint16_t length) {
  return SetResultRule(payload, length, kValueByte,
                       "the result data of set temperature configuration is ");
}

// ---- set requests ----

std::uint8_t MultiGasProtocol::BuildSetUnitRunningModeRequest(int index) {
  return SendOneByte(index, runningMode_);
}
std::uint8_t MultiGasProtocol::BuildSetAlarmDeviceRequest(int index) {
  return SendOneByte(index, alarmDevice_);
}
std::uint8_t MultiGasProtocol::BuildSetAlarmModelRequest(int index) {
  return SendOneByte(index, alarmModel_);
}
std::uint8_t MultiGasProtocol::BuildSetBacklightModeRequest(int index) {
  return SendOneByte(index, backlightMode_);
}
std::uint8_t MultiGasProtocol::BuildSetLcdContrastRequest(int index) {
  return SendOneByte(index, lcdContrast_);
}
std::uint8_t MultiGasProtocol::BuildSetLanguageRequest(int index) {
  return SendOneByte(index, language_);
}
// The field uses the instrument's own codes, 10 or 11, so no conversion is needed in either
// direction.
std::uint8_t MultiGasProtocol::BuildSetTemperatureUnitRequest(int index) {
  return SendOneByte(index, temperatureUnit_);
}
std::uint8_t MultiGasProtocol::BuildSetPolicyRequest(int index) {
  return SendOneByte(index, policy_);
}
std::uint8_t MultiGasProtocol::BuildSetTimeDisplayFormatRequest(int index) {
  return SendOneByte(index, timeDisplayFormat_);
}
std::uint8_t MultiGasProtocol::BuildSetPasswordAuthenticateModeRequest(int index) {
  return SendOneByte(index, passwordAuthMode_);
}
std::uint8_t MultiGasProtocol::BuildSetConfidenceLedIntervalRequest(int index) {
  return SendOneByte(index, confidenceLedInterval_);
}

// Writes all 32 bits at once. To change one feature, read the word with ParseFeature, alter that
// bit and send the whole word; the other bits would otherwise be overwritten with whatever
// feature_ holds.
std::uint8_t MultiGasProtocol::BuildSetFeatureRequest(int index) {
  std::uint8_t data[4];
  WriteU32Be(data, feature_);
  return Transact(index, data, sizeof data);
}

// Translates the field back into the instrument's code: nonzero goes out as 3, zero as 0.
// ParseDiagnosticGetDiagnosticModeUserInterfaceStat reads a 3 as on, so the two agree.
std::uint8_t MultiGasProtocol::BuildDiagnosticSetDiagnosticModeUserInterfaceStatRequest(
    int index) {
  return SendOneByte(index, diagnosticUiState_ != 0 ? kDiagnosticUiOn : 0);
}

// Naming the class in the call picks Product's implementation directly, without virtual dispatch.
std::uint8_t MultiGasProtocol::SendDiagnosticAccessCode(int index) {
  return Product::SendAccessCode(index);
}

// The password is the user's to edit and is never written to a log line; the request buffer
// is wiped once sent.
std::uint8_t MultiGasProtocol::BuildSetPasswordRequest(int index) {
  // Must stay ahead of the copy: both the stored password and the request buffer are relied on for
  // at most kPasswordSize characters.
  if (passwordLength_ > kPasswordSize) {
    LOG(INFO) << "password buffer size " << kPasswordSize << " less than password length "
              << int{passwordLength_} << " in set password";
    return kProductPackFailed;
  }
  // The length goes first and the characters follow, as in the get reply from byte 2 on. Four
  // characters make a 5-byte request, and the unused rest of the buffer is not sent.
  std::uint8_t data[1 + kPasswordSize] = {passwordLength_};
  std::memcpy(data + 1, password_.data(), passwordLength_);
  // The result is held in a variable so that the buffer can be cleared before returning.
  const std::uint8_t result = Transact(index, data, static_cast<std::uint16_t>(1 + passwordLength_));
  std::fill(std::begin(data), std::end(data), std::uint8_t{0});
  return result;
}

// ---- time in alarm, display reading, datalog interval ----

std::uint8_t MultiGasProtocol::ParseTimeInAlarm(const std::uint8_t* payload,
                                                std::uint16_t length) {
  if (length < 7) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 6 for command get alarm time";
    return kReject;
  }
  const std::size_t count = payload[2];
  if (length != 4 * count + 3) {
    LOG(INFO) << "the length of payload is " << length << " but time field number is " << count
              << " for command get alarm time";
    return kReject;
  }
  // Runs over the array rather than the reply, so surplus times are ignored and entries the reply
  // does not reach become zero instead of keeping old values.
  for (std::size_t i = 0; i < timeInAlarm_.size(); ++i) {
    timeInAlarm_[i] = i < count ? ReadU32Be(payload + 3 + 4 * i) : 0;
  }
  return kAccept;
}

// The decoding is left to ParseDisplayReadingReply, which gets the reading to fill and the rule to
// apply; only its yes or no is translated here.
std::uint8_t MultiGasProtocol::ParseDisplayReading(const std::uint8_t* payload,
                                                   std::uint16_t length) {
  return ParseDisplayReadingReply(payload, length, displayReading_, displayRule_) ? kAccept
                                                                                  : kReject;
}

// The interval is a 16-bit number at byte 3, high byte first; byte 2 is not used.
std::uint8_t MultiGasProtocol::ParseDatalogGetDatalogIntervalTime(const std::uint8_t* payload,
                                                                  std::uint16_t length) {
  if (length < 5) {
    LOG(INFO) << "the length of payload is " << length
              << " should be 5 for command get datalog interval time";
    return kReject;
  }
  datalogInterval_ = ReadU16Be(payload + 3);
  return kAccept;
}

// Sends the two interval bytes alone, without the extra byte that precedes them in the get reply.
std::uint8_t MultiGasProtocol::BuildDatalogSetDatalogIntervalTimeRequest(int index) {
  std::uint8_t data[2];
  WriteU16Be(data, datalogInterval_);
  return Transact(index, data, sizeof data);
}

// Judges the result itself instead of using SetResultRule. At byte 3, 1 means done, 0 gives
// kRefused, and anything else is out of range and gives kReject, so a caller can tell a refusal
// from an unusable reply.
std::uint8_t MultiGasProtocol::ParseDatalogSetDatalogIntervalTime(const std::uint8_t* payload,
                                                                  std::uint16_t length) {
  if (length < 4) {
    LOG(INFO) << "the length of payload is " << length
              << " should be 4 for command set datalog interval time";
    return kReject;
  }
  const std::uint8_t result = payload[3];
  if (result == 1) return kAccept;
  if (result == 0) {
    LOG(INFO) << "the result data of set datalog interval time is " << int{result} << " failed";
    return kRefused;
  }
  LOG(INFO) << "the result data of set datalog interval time is " << int{result}
            << " out of range";
  return kReject;
}
