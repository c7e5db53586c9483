// Request data and reply checks of the single-gas configuration commands. Every reply is
// untrusted: each read is checked against the payload length first.
#include <glog/logging.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include "model/single_gas/single_gas.h"
#include "platform/app_registry.h"
#include "protocol/byte_reader.h"
#include "protocol/convert_helper.h"

namespace {

// Turns configuration members into request data and reply payloads back into members. Send actions
// lay out their bytes, multi-byte numbers big-endian, and pass them to Transact; response actions
// check the length, store the values and return kAccept or kReject. Sensor parameters pass through
// one pair of methods keyed by mask bit, so reading and setting agree on what a bit means. Some
// commands depend on earlier ones: the socket id reply is decoded with the stored sensor count,
// and the interval reply decides the width in which intervals are later sent.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
// SendSn copies this many bytes straight from GetProductSn, so that buffer must be at least this
// long, whatever the length of the text in it.
constexpr std::size_t kSetSnBytes = 31;
constexpr std::size_t kSnChars = 12;
constexpr std::size_t kParameterBits = 16;
constexpr int kSentParameterBits = 9;  // the set command carries parameters 0-8 only
constexpr std::size_t kDefaultPasswordDigits = 4;

// The upper bound keeps out bytes from 0x80 up, which isalnum may accept as letters in some
// locales.
bool IsLetterOrDigit(std::uint8_t c) { return std::isalnum(c) != 0 && c < 0x80; }

// The rule of the set commands: 1 accepts, 0 rejects quietly, anything else is logged.
std::uint8_t ResultByte(const std::uint8_t* payload, std::uint16_t length, std::size_t offset,
                        const char* text) {
  // The byte at offset exists only if length is greater than offset: offset 2 needs a reply of
  // three bytes or more.
  if (length <= offset) {
    LOG(INFO) << "the length of payload is " << length << " too short for " << text;
    return kReject;
  }
  const std::uint8_t value = payload[offset];
  if (value == 1) return kAccept;
  if (value != 0) LOG(INFO) << text << static_cast<int>(value) << " out of range";
  return kReject;
}

// The configured digits a password read starts from; never logged.
std::string DefaultPasswordDigits() {
  // A missing setting and a malformed one both give an empty string, so the caller sees either
  // exactly four digits or nothing.
  auto value = AppRegistry().Get("Instrument", SingleGas::kDefaultPasswordKey);
  if (!value) return {};
  const bool digits = value->size() == kDefaultPasswordDigits &&
                      std::all_of(value->begin(), value->end(),
                                  [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    // Names the key but not the value, as the value is a password.
    LOG(WARNING) << "the setting Instrument/" << SingleGas::kDefaultPasswordKey
                 << " is not 4 digits and is ignored";
    return {};
  }
  return *value;
}

}  // namespace

// ---- send actions ----

std::uint8_t SingleGas::SendSn(int index) {
  std::uint8_t data[kSetSnBytes];
  std::memcpy(data, GetProductSn(), kSetSnBytes);
  return Transact(index, data, sizeof data);
}

std::uint8_t SingleGas::SendSensorIndex(int index) {
  return Transact(index, &selectedSensor_, 1);
}

std::uint8_t SingleGas::SendSensorParameterQuery(int index) {
  std::uint8_t data[3] = {selectedSensor_};
  // The mask tells the instrument which parameters to return; ParseSensorParameters later compares
  // the reply's mask with it. Sensor 0 with mask 0x01FF is sent as 00 01 FF.
  WriteU16Be(data + 1, requestedMask_);
  return Transact(index, data, sizeof data);
}

std::uint8_t SingleGas::SendSensorParameters(int index) {
  return SendSensorParameterBits(index, kSentParameterBits);
}

// Sends a zero byte, the mask, then one 32-bit value for each set bit below the limit, lowest bit
// first and without gaps. Mask 0x0021 with values 10 and 100 gives 00 0021 0000000A 00000064, 11
// bytes. The mask goes out unchanged, so setMask_ must hold no bit at or above the limit, or it
// would announce values that do not follow.
std::uint8_t SingleGas::SendSensorParameterBits(int index, int bits) {
  std::uint8_t data[3 + 4 * kParameterBits] = {0x00};
  WriteU16Be(data + 1, setMask_);
  std::size_t at = 3;
  for (int bit = 0; bit < bits && bit < static_cast<int>(kParameterBits); ++bit) {
    if ((setMask_ >> bit & 1) == 0) continue;
    WriteU32Be(data + at, SensorParameterValue(bit));
    at += 4;
  }
  return Transact(index, data, static_cast<std::uint16_t>(at));
}

// The inverse of StoreSensorParameter; a change to the meaning of a bit must be made in both. Bits
// without a member give 0.
std::uint32_t SingleGas::SensorParameterValue(int bit) const {
  if (bit < kAlarmParameterCount) return alarms_[static_cast<std::size_t>(bit)].value;
  switch (bit) {
    case 5: return sensorRange_;
    // Read from a signed 32-bit number, so the round trip keeps its bit pattern.
    case 6: return static_cast<std::uint32_t>(static_cast<std::int64_t>(parameter6_));
    // Two 16-bit members share this parameter, the first in the upper half: 2 and 1 are packed as
    // 0x00020001.
    case 7: return std::uint32_t{parameter7First_} << 16 | decimalPlaces_;
    case 8: return measurementUnit_.value;
    default: return 0;
  }
}

// Bits without a member are ignored, so a reply may carry parameters that have no place here.
void SingleGas::StoreSensorParameter(int bit, std::uint32_t v) {
  if (bit < kAlarmParameterCount) {
    alarms_[static_cast<std::size_t>(bit)].value = v;
  } else if (bit == 5) {
    sensorRange_ = v;
  } else if (bit == 6) {
    // Going through the signed type keeps negative numbers: 0xFFFFFFFB is stored as -5, not as
    // 4294967291.
    parameter6_ = static_cast<float>(static_cast<std::int32_t>(v));
  } else if (bit == 7) {
    parameter7First_ = static_cast<std::uint16_t>(v >> 16);
    // The cast keeps the low 16 bits, the half that the line above shifted out.
    decimalPlaces_ = static_cast<std::uint16_t>(v);
  } else if (bit == 8) {
    measurementUnit_.value = v;
  }
}

void SingleGas::ApplySensorParameters(const SensorParameterRecord& record,
                                      std::initializer_list<int> bits) {
  // The whole mask is taken over, while only the listed bits get values from the record. A mask
  // bit missing from the list would be sent with whatever its member already holds.
  setMask_ = record.mask;
  for (const int bit : bits) {
    StoreSensorParameter(bit, record.values[SensorParameterRecord::ValueOfBit(bit)]);
  }
}

std::uint8_t SingleGas::SendAlarmDevice(int index) {
  return Transact(index, &alarmDevice_.value, 1);
}

std::uint8_t SingleGas::SendPassword(int index) {
  // Checked before the copy, because data has room for the length byte and kPasswordSize
  // characters and no more.
  if (passwordLength_ > kPasswordSize) {
    LOG(INFO) << "password buffer size " << kPasswordSize << " less than password length "
              << static_cast<int>(passwordLength_) << " in set password";
    return kProductPackFailed;
  }
  std::uint8_t data[1 + kPasswordSize] = {passwordLength_};
  std::memcpy(data + 1, password_.value.data(), passwordLength_);
  // The request is a length byte followed by that many characters, so a length of 4 sends five
  // bytes. The result is held in a local so that the buffer is cleared after success and failure
  // alike.
  const std::uint8_t result = Transact(index, data, static_cast<std::uint16_t>(1 + passwordLength_));
  std::fill(std::begin(data), std::end(data), std::uint8_t{0});
  return result;
}

std::uint8_t SingleGas::SendFeature(int index) {
  std::uint8_t data[4];
  WriteU32Be(data, feature_.value);
  return Transact(index, data, sizeof data);
}

std::uint8_t SingleGas::SendSilenceMode(int index) {
  const std::uint8_t data[2] = {selectedSensor_, silenceMode_.value};
  return Transact(index, data, sizeof data);
}

// Uses the width that ParseBumpCalInterval found in the last interval reply, so the intervals
// should be read before they are set.
std::uint8_t SingleGas::SendBumpCalInterval(int index) {
  std::uint8_t data[5] = {selectedSensor_};
  if (wideIntervals_ != 0) {
    WriteU16Be(data + 1, bumpInterval_.value);
    WriteU16Be(data + 3, calInterval_.value);
    return Transact(index, data, 5);
  }
  // The narrow form has one byte per interval, so values must not exceed 255: 300 would go out as
  // 44.
  data[1] = static_cast<std::uint8_t>(bumpInterval_.value);
  data[2] = static_cast<std::uint8_t>(calInterval_.value);
  return Transact(index, data, 3);
}

std::uint8_t SingleGas::SendCurrentUser(int index) {
  std::uint8_t data[kUserNameSize + kUserIdBcdSize];
  // The name field has a fixed width and is copied whole, including what follows a shorter name.
  std::memcpy(data, userName_.value.data(), kUserNameSize);
  // Right-aligned in ten places, the gaps filled with zero digits.
  const std::size_t used = strnlen(userId_.value.data(), kUserIdDigits);
  // strnlen stops at kUserIdDigits, so this subtraction cannot wrap and an id that fills its field
  // needs no terminator. The id "12 45" becomes "0000012045" after padding and replacing the
  // space.
  std::string digits(kUserIdDigits - used, '0');
  digits.append(userId_.value.data(), used);
  std::replace(digits.begin(), digits.end(), ' ', '0');
  const auto bcd = GetConvertHelper().DigitsToBcd(digits);
  // Copies a fixed number of bytes, so the conversion must return at least kUserIdBcdSize of them;
  // padding gives it the same number of digits each time.
  std::memcpy(data + kUserNameSize, bcd.data(), kUserIdBcdSize);
  return Transact(index, data, sizeof data);
}

std::uint8_t SingleGas::SendConfidenceBeepInterval(int index) {
  std::uint8_t data[2];
  WriteU16Be(data, confidenceBeepInterval_);
  return Transact(index, data, sizeof data);
}

// ---- response actions that store values ----

// Keeps at most the five sockets the record has; a reply shorter than its count needs stores
// nothing.
std::uint8_t SingleGas::StoreSensorIds(const std::uint8_t* ids, std::size_t available,
                                       std::size_t count) {
  // The full count must be present, not just the part that is kept: a count of 7 needs 14 bytes
  // even though five ids are stored.
  if (available < 2 * count) {
    LOG(INFO) << "the sensor id list holds " << available / 2 << " ids but the count is "
              << count;
    return kReject;
  }
  if (count > kSensorSlots) {
    LOG(INFO) << "sensor count " << count << " is more than " << kSensorSlots
              << ", the first " << kSensorSlots << " ids are kept";
  }
  for (std::size_t i = 0; i < std::min(count, kSensorSlots); ++i) {
    // The reply carries the low 16 bits of an id and the prefix supplies the rest. Slots past the
    // count keep their earlier ids, so readers must go by the sensor count.
    sensorIds_[i] = kSensorIdPrefix | ReadU16Be(ids + 2 * i);
  }
  return kAccept;
}

std::uint8_t SingleGas::ParseInstalledSensorList(const std::uint8_t* payload,
                                                 std::uint16_t length) {
  if (length <= 2) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get installed sensor list";
    return kReject;
  }
  const std::uint8_t count = payload[2];
  if (StoreSensorIds(payload + 3, length - 3u, count) != kAccept) return kReject;
  // Stored after the ids were accepted, so a short list leaves the old count. It is the number
  // reported, which may be greater than the number of ids kept; bound it by kSensorSlots before
  // using it as an index limit.
  sensorCount_ = count;
  return kAccept;
}

std::uint8_t SingleGas::ParseSn(const std::uint8_t* payload, std::uint16_t length) {
  // Two leading bytes and twelve characters are the minimum; a longer reply is accepted and its
  // tail ignored.
  if (length < 2 + kSnChars) {
    LOG(INFO) << "the length of payload is " << length << " should be 14 for command get sn";
    return kReject;
  }
  char* field = MutableProductSn();
  for (std::size_t i = 0; i < kSnChars; ++i) {
    const std::uint8_t c = payload[2 + i];
    if (c == 0xFF) {
      field[i] = '0';  // an unprogrammed serial number reads as zeros
    } else if (IsLetterOrDigit(c)) {
      field[i] = static_cast<char>(c);
    } else {
      LOG(INFO) << "the byte " << static_cast<int>(c) << " is invalid to sn";
      // Characters are stored as they are checked, so those before the refused byte are already in
      // the field.
      return kReject;
    }
  }
  return kAccept;
}

std::uint8_t SingleGas::ParseSensorRange(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 6) return kReject;
  // The same member as parameter bit 5, so whichever of the two replies came last sets it.
  sensorRange_ = ReadU32Be(payload + 2);
  return kAccept;
}

std::uint8_t SingleGas::ParseSensorParameters(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 4) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get sensor parameter";
    return kReject;
  }
  const std::uint16_t mask = ReadU16Be(payload + 2);
  if (mask != requestedMask_) {
    // A differing mask is logged but not refused, because the values are decoded by the reply's
    // own mask.
    LOG(INFO) << "request para mask is " << requestedMask_ << " but response para mask is "
              << mask << " for command get sensor parameter";
  }
  // Four leading bytes and four for each set bit: mask 0x0003 needs exactly 12. This check is what
  // lets the loop below read without testing the length again.
  const std::size_t expected = 4 + 4 * static_cast<std::size_t>(std::popcount(mask));
  if (length != expected) {
    LOG(INFO) << "the length of payload is " << length << " should be " << expected
              << " for command get sensor parameter";
    return kReject;
  }
  returnedMask_ = mask;
  const std::uint8_t* value = payload + 4;
  for (std::size_t bit = 0; bit < kParameterBits; ++bit) {
    if ((mask >> bit & 1) == 0) continue;
    StoreSensorParameter(static_cast<int>(bit), ReadU32Be(value));
    // Moves on for each set bit, including those that StoreSensorParameter ignores, so the values
    // stay in step with the mask.
    value += 4;
  }
  return kAccept;
}

std::uint8_t SingleGas::ParseAlarmDevice(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 3) return kReject;
  alarmDevice_.value = payload[2];
  return kAccept;
}

// Accepted whatever it holds, as the instrument's password is shown, not relied on; the text
// never grows past its ten places or reads past the reply.
std::uint8_t SingleGas::ParsePassword(const std::uint8_t* payload, std::uint16_t length) {
  const std::string defaults = DefaultPasswordDigits();
  // The default goes in first, so it remains when the reply is too short to hold a password. In
  // that case passwordLength_ is not changed.
  std::fill_n(password_.value.begin(), kDefaultPasswordDigits, '\0');
  std::copy(defaults.begin(), defaults.end(), password_.value.begin());
  if (length < 4) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get password";
    return kAccept;
  }
  const std::size_t n = payload[2];
  if (length != n + 3) {
    LOG(INFO) << "the length of payload is " << length << " but expect " << n + 3
              << " for command get password";
  }
  if (n > kPasswordSize) {
    LOG(INFO) << "password length " << n << " is more than " << kPasswordSize
              << ", the first " << kPasswordSize << " characters are kept";
  }
  // The smallest of the announced count, the room and the bytes that came: a count of 12 in a
  // 9-byte reply stores 6. The length is at least 4 here, so the subtraction cannot wrap.
  const std::size_t stored = std::min({n, kPasswordSize, std::size_t{length} - 3u});
  passwordLength_ = static_cast<std::uint8_t>(stored);
  for (std::size_t i = 0; i < stored; ++i) {
    const std::uint8_t c = payload[3 + i];
    if (IsLetterOrDigit(c)) {
      // A position with an invalid byte is skipped, not closed up, and keeps the character it held
      // before.
      password_.value[i] = static_cast<char>(c);
    } else {
      // The position, not the byte: the reply is a secret.
      LOG(INFO) << "the byte at " << i << " is invalid to password";
    }
  }
  // A password that fills all places gets no terminator here, so its end is known from
  // passwordLength_. A count of 0 makes the text empty, hiding the default.
  if (stored < kPasswordSize) password_.value[stored] = '\0';
  return kAccept;
}

std::uint8_t SingleGas::ParseFeature(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 6) return kReject;
  feature_.value = ReadU32Be(payload + 2);
  return kAccept;
}

std::uint8_t SingleGas::ParseAlarmTime(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 7) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 6 for command get alarm time";
    return kReject;
  }
  const std::size_t k = payload[2];
  // With the minimum of 7 bytes above, this also rules out a count of 0: one field needs 7 bytes,
  // two need 11.
  if (length != 4 * k + 3) {
    LOG(INFO) << "the length of payload is " << length << " but time field number is " << k
              << " for command get alarm time";
    return kReject;
  }
  for (std::size_t i = 0; i < kTimeInAlarmCount; ++i) {
    // Fields the instrument did not send are set to 0 so that no older time survives; fields
    // beyond kTimeInAlarmCount pass the length check but are not kept.
    timeInAlarm_[i] = i < k ? ReadU32Be(payload + 3 + 4 * i) : 0;
  }
  return kAccept;
}

std::uint8_t SingleGas::ParseRemainLifeTime(const std::uint8_t* payload, std::uint16_t length) {
  if (length <= 5) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 5 for command get remain life time";
    return kReject;
  }
  remainLifeTime_ = ReadU32Be(payload + 2);
  return kAccept;
}

std::uint8_t SingleGas::ParseSilenceMode(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 3) return kReject;
  const std::uint8_t mode = payload[2];
  // Checked before storing, since SendSilenceMode sends the stored byte back as it is.
  if (mode > 1) {
    LOG(INFO) << "the result data of get silence mode is " << static_cast<int>(mode)
              << " out of range";
    return kReject;
  }
  silenceMode_.value = mode;
  return kAccept;
}

// The reply length alone tells the form: 6 bytes hold two 16-bit intervals, 4 bytes hold two
// single-byte ones. The form is remembered for SendBumpCalInterval; another length changes
// nothing.
std::uint8_t SingleGas::ParseBumpCalInterval(const std::uint8_t* payload, std::uint16_t length) {
  if (length == 6) {
    bumpInterval_.value = ReadU16Be(payload + 2);
    calInterval_.value = ReadU16Be(payload + 4);
    wideIntervals_ = 1;
    return kAccept;
  }
  if (length == 4) {
    bumpInterval_.value = payload[2];
    calInterval_.value = payload[3];
    wideIntervals_ = 0;
    return kAccept;
  }
  LOG(INFO) << "the length of payload is should be 4 or 6  for command get bump/cal parameter";
  return kReject;
}

std::uint8_t SingleGas::ParseConfidenceBeepInterval(const std::uint8_t* payload,
                                                    std::uint16_t length) {
  if (length <= 3) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get confidence beep interval";
    return kReject;
  }
  confidenceBeepInterval_ = ReadU16Be(payload + 2);
  return kAccept;
}

std::uint8_t SingleGas::ParseCurrentUser(const std::uint8_t* payload, std::uint16_t length) {
  if (length <= 14) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get current user name and ID";
    return kReject;
  }
  // The limit above guarantees 13 bytes after the first two, so the name and id sizes together
  // must not exceed that; if either grows, the limit must grow too. The id stays in its packed
  // form here.
  std::memcpy(currentUser_.data(), payload + 2, kUserNameSize + kUserIdBcdSize);
  currentUser_[kUserNameSize + kUserIdBcdSize] = 0;
  return kAccept;
}

std::uint8_t SingleGas::ParsePowerOff(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 4) return kReject;
  const std::uint8_t result = payload[3];
  if (result > 1) {
    LOG(INFO) << "the result data of set power off is " << static_cast<int>(result)
              << " out of range";
    return kReject;
  }
  // Unlike the set checks below, a result of 0 is accepted too, so callers must look at
  // powerOffResult_ to learn whether it was 0 or 1.
  powerOffResult_ = result;
  return kAccept;
}

std::uint8_t SingleGas::ParseSocketCount(const std::uint8_t* payload, std::uint16_t length) {
  if (length <= 3) {
    LOG(INFO) << "the length of get socket count " << length << " less than 3";
    return kReject;
  }
  // Must be stored before the socket id reply is parsed, as that reply is decoded with this count.
  sensorCount_ = payload[3];
  return kAccept;
}

std::uint8_t SingleGas::ParseSocketSensorIds(const std::uint8_t* payload, std::uint16_t length) {
  if (length <= 4) {
    LOG(INFO) << "the length of get sensor id " << length << " less than 4";
    return kReject;
  }
  // The number of ids comes from the last stored sensor count, not from this reply; a count larger
  // than the reply can hold makes StoreSensorIds refuse it.
  return StoreSensorIds(payload + 3, length - 3u, sensorCount_);
}

// ---- result checks of the set commands ----

std::uint8_t SingleGas::ParseSetSn(const std::uint8_t* payload, std::uint16_t length) {
  // The set checks from here on read their result at offset 2, so a two-byte reply is refused and
  // logged, and a third byte of 1 accepts.
  return ResultByte(payload, length, 2, "the result data of set sn is ");
}

std::uint8_t SingleGas::ParseSetSensorParameters(const std::uint8_t* payload,
                                                 std::uint16_t length) {
  // A single byte answers for the whole request, so a refusal does not tell which parameter of the
  // mask caused it.
  return ResultByte(payload, length, 2, "the result data of set sensor para is ");
}

std::uint8_t SingleGas::ParseSetAlarmDevice(const std::uint8_t* payload, std::uint16_t length) {
  return ResultByte(payload, length, 2, "the result data of set alarm device is ");
}

std::uint8_t SingleGas::ParseSetPassword(const std::uint8_t* payload, std::uint16_t length) {
  return ResultByte(payload, length, 2, "the result data of set password is ");
}

std::uint8_t SingleGas::ParseSetFeature(const std::uint8_t* payload, std::uint16_t length) {
  return ResultByte(payload, length, 2, "the result data of set feature is ");
}

std::uint8_t SingleGas::ParseSetDefaultConfiguration(const std::uint8_t* payload,
                                                     std::uint16_t length) {
  return ResultByte(payload, length, 2, "the result data of set default configuration is ");
}

std::uint8_t SingleGas::ParseSetSilenceMode(const std::uint8_t* payload, std::uint16_t length) {
  return ResultByte(payload, length, 2, "the result data of set silence mode is ");
}

std::uint8_t SingleGas::ParseSetIntervalResult(const std::uint8_t* payload,
                                               std::uint16_t length) {
  // The stored intervals are not touched here; after a refusal the members still hold the values
  // that were sent.
  return ResultByte(payload, length, 2, "the result data of set interval is ");
}
