// Request data and reply checks of the photo-ionisation model's own commands. Every reply is
// untrusted: each field is read only after the payload length has been checked.
#include <glog/logging.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "model/product/custom_gas_wire.h"
#include "model/product/gas_library_version_reply.h"
#include "model/pid/pid_gas.h"
#include "protocol/byte_reader.h"
#include "protocol/gas_lib.h"

namespace {

// Turns the photo-ionisation model's stored settings into command data and turns the instrument's
// answers back into stored settings. The sending methods take their bytes from the object's fields
// and pass them to Transact; the parsing methods return zero for an accepted reply and another
// value for a refused one. Both sides share those fields, so what one reply stores is what a later
// request sends or a later reply is judged by. The sub-device count must therefore be read before
// the sub-device positions, and the gas library version before a gas id. Gas queries go further:
// they set the expected reply form before Transact and step to the other gas after an answer was
// parsed.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
// Differs from kReject so that a caller can tell an interval the instrument turned down from a
// malformed reply.
constexpr std::uint8_t kSetIntervalRefused = 3;
// ParseSn writes a terminator at this index, so the product's serial number field must hold at
// least 13 characters.
constexpr std::size_t kSnChars = 12;
constexpr std::uint8_t kBaudRateCode = 0x16;
// Replaced by kUnsetGasReadAs before a reply's id is stored, so the id fields do not receive
// 0xFFFF from a gas reply.
constexpr std::uint16_t kUnsetGasId = 0xFFFF;
constexpr std::uint16_t kUnsetGasReadAs = 832;
// Ids 0 to 15 are accepted without a library lookup; from 16 on the id must be found in the gas
// library.
constexpr std::uint16_t kLastUserGasId = 15;
// Serves as the announced reply length and also as the marker by which ParseMeasurementGas
// recognises the first reply form. The second form announces 0.
constexpr std::uint8_t kGasReplyFirstForm = 4;
// Tested as a mask on the flag byte: 0x05 announces an option byte, 0x03 does not.
constexpr std::uint8_t kGasFlagWithOption = 0x04;
// Decode gets a fixed-size view that starts at kReplyOffset, so this minimum must not be less than
// kReplyOffset plus kImageSize.
constexpr std::size_t kCustomGasReplyMin = 69;
// The highest parameter bit handled here. Arrays indexed by bit need one entry more, which is ten.
constexpr std::size_t kBitNine = 9;

// The range test comes first to keep the check to ASCII: in some locales isalnum also accepts
// bytes from 0x80 up.
bool IsLetterOrDigit(std::uint8_t c) { return c < 0x80 && std::isalnum(c) != 0; }

// A result byte: 1 accepts, 0 rejects quietly, anything else is logged as out of range.
std::uint8_t ResultByte(const std::uint8_t* payload, std::uint16_t length, std::size_t offset,
                        const char* words) {
  // The byte at offset exists only if the length is greater than offset: offset 2 needs three
  // bytes, offset 3 needs four.
  if (length <= offset) {
    LOG(INFO) << "the length of payload is " << length << " too short for " << words;
    return kReject;
  }
  const std::uint8_t value = payload[offset];
  if (value == 1) return kAccept;
  // Affects the log alone; a value of 0 and a value of 5 both end in kReject.
  if (value != 0) LOG(INFO) << words << static_cast<int>(value) << " out of range";
  return kReject;
}

// A one-byte value at offset 2, stored first and then checked against its highest value.
std::uint8_t StoredByte(const std::uint8_t* payload, std::uint16_t length, std::uint8_t& field,
                        std::uint8_t highest, const char* words) {
  // Returning here leaves the field at its earlier value, unlike a value that is out of range.
  if (length < 3) {
    LOG(INFO) << "the length of payload is " << length << " too short for " << words;
    return kReject;
  }
  // The caller must look at the return value and not just at the field: a contrast of 120 against
  // a highest value of 100 is stored and still returns kReject.
  field = payload[2];
  if (field <= highest) return kAccept;
  LOG(INFO) << words << static_cast<int>(field) << " out of range";
  return kReject;
}

}  // namespace

// ---- send actions ----

std::uint8_t PidGas::SendAccessCode(int index) { return Product::SendAccessCode(index); }
// Shares the access code data with the method above, so a change to Product::SendAccessCode
// affects both commands.
std::uint8_t PidGas::SendUnlockDiagnostic(int index) { return Product::SendAccessCode(index); }
std::uint8_t PidGas::SendLogType(int index) {
  const auto data = log_.LogTypeRequest();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}
// The one-byte senders from here on pass the address of the field itself, so the request carries
// whatever the field holds at that moment. No range is checked here; the field has to be set
// beforehand by a caller or by a parsed reply.
std::uint8_t PidGas::SendTemperatureUnit(int index) { return Transact(index, &temperatureUnit_, 1); }
std::uint8_t PidGas::SendPumpSpeed(int index) { return Transact(index, &pumpSpeed_, 1); }
std::uint8_t PidGas::SendDiagnosticEnable(int index) { return Transact(index, &diagnosticEnable_, 1); }
std::uint8_t PidGas::SendBacklightMode(int index) { return Transact(index, &backlight_, 1); }
std::uint8_t PidGas::SendLcdContrast(int index) { return Transact(index, &lcdContrast_, 1); }
std::uint8_t PidGas::SendLanguage(int index) { return Transact(index, &language_, 1); }
std::uint8_t PidGas::SendAlarmModel(int index) { return Transact(index, &alarmModel_, 1); }
std::uint8_t PidGas::SendManDownAlarm(int index) { return Transact(index, &manDownAlarm_, 1); }
std::uint8_t PidGas::SendSensitivityLevel(int index) { return Transact(index, &sensitivity_, 1); }
std::uint8_t PidGas::SendManDownMotionlessTime(int index) { return Transact(index, &motionlessTime_, 1); }
std::uint8_t PidGas::SendManDownWarningTime(int index) { return Transact(index, &warningTime_, 1); }
std::uint8_t PidGas::SendWirelessModuleListQuery(int index) { return Transact(index, &wirelessTag_, 1); }
// ParseCustomGasParameter derives the gas id and the slot from the same customGasIndex_, so the
// index must not change between this query and its reply.
std::uint8_t PidGas::SendCustomGasParameterQuery(int index) { return Transact(index, &customGasIndex_, 1); }

std::uint8_t PidGas::SendDiagnosticUiStatus(int index) {
  // On goes out as 3 and off as 0. ParseDiagnosticUiStatus reads 3 as on and 0 as off, so the two
  // directions agree.
  const std::uint8_t status = diagnosticEnable_ != 0 ? 3 : 0;
  return Transact(index, &status, 1);
}

std::uint8_t PidGas::SendBaudRate(int index) {
  const std::uint8_t code = kBaudRateCode;  // the same code whatever the link's speed
  return Transact(index, &code, 1);
}

std::uint8_t PidGas::SendDatalogInterval(int index) {
  std::uint8_t data[2];
  // High byte first: an interval of 300 is sent as 0x01 0x2C.
  WriteU16Be(data, datalogInterval_);
  return Transact(index, data, sizeof data);
}

std::uint8_t PidGas::SendRelayOn(int index) {
  std::uint8_t data[2];
  WriteU16Be(data, selectedSubDevice_);
  return Transact(index, data, sizeof data);
}

std::uint8_t PidGas::SendCommunicationChannelQuery(int index) {
  // ParseWirelessModuleList sets both bytes, so the module list should be read first. After an
  // empty list the module byte is 255 and is sent like that.
  const std::uint8_t data[2] = {wirelessTag_, selectedModule_};
  return Transact(index, data, sizeof data);
}

std::uint8_t PidGas::SendCommunicationChannel(int index) {
  const std::uint8_t data[3] = {wirelessTag_, selectedModule_, wirelessChannel_};
  return Transact(index, data, sizeof data);
}

std::uint8_t PidGas::SendWirelessModule(int index) {
  // The lead byte comes from GetWirelessLeadByte and not from wirelessTag_, which the two channel
  // commands send in the same place.
  const std::uint8_t data[3] = {GetWirelessLeadByte(), selectedModule_,
                                GetWirelessModuleEntry(selectedModule_)};
  return Transact(index, data, sizeof data);
}

std::uint8_t PidGas::SendSiteId(int index) {
  // Sends the fixed number of characters without the terminator that ParseSiteId stores behind
  // them.
  return Transact(index, reinterpret_cast<const std::uint8_t*>(siteId_.data()), kSiteIdChars);
}

std::uint8_t PidGas::SendPassword(int index) {
  // The length must be checked before the copy below, because data has room for kPidPasswordSize
  // characters and no more. On failure nothing is sent.
  if (pidPasswordLength_ > kPidPasswordSize) {
    LOG(INFO) << "password buffer size " << kPidPasswordSize << " less than password length "
              << static_cast<int>(pidPasswordLength_) << " in set password";
    return kProductPackFailed;
  }
  // A length byte comes first and then the characters: a password of four characters makes a
  // request of five bytes. The unused rest of the buffer is zero and is not sent.
  std::uint8_t data[1 + kPidPasswordSize] = {pidPasswordLength_};
  std::memcpy(data + 1, pidPassword_.data(), pidPasswordLength_);
  const std::uint8_t result = Transact(index, data, static_cast<std::uint16_t>(1 + pidPasswordLength_));
  // This has to follow Transact, which is given a pointer to the buffer; filling it earlier would
  // send zeros in place of the password.
  std::fill(std::begin(data), std::end(data), std::uint8_t{0});
  return result;
}

// Byte 0, the set mask, then one value per set bit 0-9 in bit order.
std::uint8_t PidGas::SendSensorParameters(int index) {
  const std::uint16_t mask = GetSetParameterMask();
  // Room for the largest request: 3 head bytes and ten values of 4 bytes, 43 in all.
  std::uint8_t data[3 + 4 * (kBitNine + 1)] = {0x00};
  WriteU16Be(data + 1, mask);
  // The position in this table is the bit number in the mask, so the entries must not be
  // reordered. Entry 7 packs two values into one word: a first part of 1 with 2 decimal places
  // becomes 0x00010002.
  const std::uint32_t values[kBitNine + 1] = {
      GetHighAlarm(), GetLowAlarm(), GetStelAlarm(), GetTwaAlarm(), GetSpanConcentration(),
      GetSensorRange(),
      // Through a signed integer, so that the round trip keeps the bit pattern.
      static_cast<std::uint32_t>(static_cast<std::int64_t>(GetParameter6())),
      std::uint32_t{GetParameter7First()} << 16 | GetDecimalPlaces(), GetMeasurementUnit(),
      parameter9_};
  std::size_t at = 3;
  for (std::size_t bit = 0; bit <= kBitNine; ++bit) {
    // A clear bit takes no room in the request. With mask 0x0005 the values of bits 0 and 2 go to
    // offsets 3 and 7 and the request is 11 bytes long; with mask 0 it is just the three head
    // bytes.
    if ((mask >> bit & 1) == 0) continue;
    WriteU32Be(data + at, values[bit]);
    at += 4;
  }
  return Transact(index, data, static_cast<std::uint16_t>(at));
}

std::uint8_t PidGas::SendCustomGasParameter(int index) {
  // An index outside the record array fails before anything is encoded or sent.
  if (customGasIndex_ >= customGases_.size()) return kProductPackFailed;
  // The array is not initialised and is sent whole, so Encode has to write every byte of the
  // image.
  std::array<std::uint8_t, custom_gas_wire::kImageSize> data;
  // The slot number and the record are taken at the same index, so the two arrays must be kept in
  // step.
  custom_gas_wire::Encode(customGasSlots_[customGasIndex_], customGases_[customGasIndex_], data);
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

// ---- result-byte replies ----

std::uint8_t PidGas::ParseSetPumpSpeed(const std::uint8_t* p, std::uint16_t n) {
  // This reply and the following ones carry the result in byte 2, so three bytes are enough. The
  // text is a log prefix to which ResultByte adds the refused value.
  return ResultByte(p, n, 2, "the result data of set pump speed is ");
}
std::uint8_t PidGas::ParseSetLcdContrast(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set lcd contrast is ");
}
std::uint8_t PidGas::ParseSetLanguage(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set language is ");
}
std::uint8_t PidGas::ParseSetAlarmModel(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set alarm mode is ");
}
std::uint8_t PidGas::ParseSetManDownAlarm(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set man down alarm is ");
}
std::uint8_t PidGas::ParseSetSensitivityLevel(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set sensitivity level is ");
}
std::uint8_t PidGas::ParseSetManDownMotionlessTime(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set motionless time is ");
}
std::uint8_t PidGas::ParseSetManDownWarningTime(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set warning time is ");
}
std::uint8_t PidGas::ParseSetTemperatureUnit(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set temperature configuration is ");
}
std::uint8_t PidGas::ParseSetMeasurementGas(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set gas is ");
}
std::uint8_t PidGas::ParseSetBaudRate(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set baud rate is ");
}
std::uint8_t PidGas::ParseSetBacklightMode(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set backlight is ");
}
std::uint8_t PidGas::ParseSetPassword(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set password is ");
}
std::uint8_t PidGas::ParseSetFeature(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set feature is ");
}
std::uint8_t PidGas::ParseSetAlarmDevice(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set alarm device is ");
}
std::uint8_t PidGas::ParseSetSn(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set sn is ");
}
std::uint8_t PidGas::ParseSetSensorParameters(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set sensor para is ");
}
std::uint8_t PidGas::ParseSetDefaultConfiguration(const std::uint8_t* p, std::uint16_t n) {
  return ResultByte(p, n, 2, "the result data of set default configuration is ");
}
std::uint8_t PidGas::ParseSetRelayOn(const std::uint8_t* p, std::uint16_t n) {
  // The result sits one byte further on than in the replies above. A three-byte reply is refused
  // as too short, and byte 2 is not looked at.
  return ResultByte(p, n, 3, "the result data of set relay on is ");
}
std::uint8_t PidGas::ParseSubCommandSetResult(const std::uint8_t* p, std::uint16_t n) {
  // The log speaks of relay off whichever command's reply is handed to this method.
  return ResultByte(p, n, 3, "the result data of set relay off is ");
}

std::uint8_t PidGas::ParseSetCommunicationChannel(const std::uint8_t* p, std::uint16_t n) {
  // ResultByte checks the length too, but p[2] is read before it is called, so the check is needed
  // here as well.
  if (n <= 3) {
    LOG(INFO) << "the length of payload is " << n
              << " should be more than 3 for command set communication channel";
    return kReject;
  }
  // Stored before the result is judged, so the tag changes even if the instrument refuses the
  // channel. wirelessChannel_ is left alone.
  wirelessTag_ = p[2];
  return ResultByte(p, n, 3, "the result data of set communication channel is ");
}

std::uint8_t PidGas::ParseSetDatalogInterval(const std::uint8_t* p, std::uint16_t n) {
  if (n <= 3) {
    LOG(INFO) << "the length of payload is " << n
              << " should be more than 3 for command set datalog interval time";
    return kReject;
  }
  // Byte 3 decides: 1 returns kAccept, 0 returns kSetIntervalRefused, and another value such as 5
  // returns kReject. Byte 2 appears in the log and has no other effect.
  if (p[3] == 1) return kAccept;
  if (p[3] == 0) {
    LOG(INFO) << "the result data of set datalog interval time is " << static_cast<int>(p[2]) << " failed";
    return kSetIntervalRefused;
  }
  LOG(INFO) << "the result data of set datalog interval time is " << static_cast<int>(p[3]) << " out of range";
  return kReject;
}

// Module count and types; only as many types as the reply and the three slots hold are kept.
std::uint8_t PidGas::ParseSetWirelessModule(const std::uint8_t* p, std::uint16_t n) {
  if (n <= 3) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command set wireless module";
    return kReject;
  }
  // The smallest of the three limits wins: a count of 5 in a 6-byte reply keeps 2 types, in a
  // 10-byte reply 3. The subtraction cannot wrap, because n is at least 4 here.
  moduleCount_ = static_cast<std::uint8_t>(std::min<std::size_t>({p[3], kWirelessModules, n - 4u}));
  // Entries beyond the new count keep their old types, and selectedModule_ is not reset;
  // ParseWirelessModuleList does both.
  for (std::size_t i = 0; i < moduleCount_; ++i) moduleTypes_[i] = p[4 + i];
  return kAccept;
}

// ---- value replies ----

std::uint8_t PidGas::ParseTemperatureUnit(const std::uint8_t* p, std::uint16_t n) {
  if (n < 3) return kReject;
  // Tested before the field is written, so a refused reply keeps the last accepted unit, which
  // SendTemperatureUnit would send.
  if (p[2] != 10 && p[2] != 11) {
    LOG(INFO) << "the result data of get temperature is " << static_cast<int>(p[2]) << " out of range";
    return kReject;
  }
  temperatureUnit_ = p[2];
  return kAccept;
}

std::uint8_t PidGas::ParsePumpSpeed(const std::uint8_t* p, std::uint16_t n) {
  if (n < 3) return kReject;
  // Accepts 0 to 2. As with the temperature unit, a refused value does not reach the field.
  if (p[2] > 2) {
    LOG(INFO) << "the result data of get pump speed is " << static_cast<int>(p[2]) << " out of range";
    return kReject;
  }
  pumpSpeed_ = p[2];
  return kAccept;
}

std::uint8_t PidGas::ParseDiagnosticEnable(const std::uint8_t* p, std::uint16_t n) {
  // The length must match exactly; a longer reply is refused too. The byte itself is stored
  // without a range check.
  if (n != 3) {
    LOG(INFO) << "the length of get diagnostic enable " << n << " should be equal 3";
    return kReject;
  }
  diagnosticEnable_ = p[2];
  return kAccept;
}

std::uint8_t PidGas::ParseDiagnosticUiStatus(const std::uint8_t* p, std::uint16_t n) {
  if (n != 4) {
    LOG(INFO) << "the length of get diagnostic enable " << n << " should be equal 4";
    return kReject;
  }
  // Byte 3 is reduced to on or off: 0 and 2 mean off, and the rest, such as 1 and 3, mean on. Byte
  // 2 is ignored.
  diagnosticEnable_ = (p[3] != 0 && p[3] != 2) ? 1 : 0;
  return kAccept;
}

std::uint8_t PidGas::ParseBacklightMode(const std::uint8_t* p, std::uint16_t n) {
  return StoredByte(p, n, backlight_, 2, "the result data of get backlight is ");
}
std::uint8_t PidGas::ParseLcdContrast(const std::uint8_t* p, std::uint16_t n) {
  // The limit is inclusive: 100 is accepted and 101 refused.
  return StoredByte(p, n, lcdContrast_, 100, "the result data of get lcd contrast is ");
}
std::uint8_t PidGas::ParseAlarmModel(const std::uint8_t* p, std::uint16_t n) {
  return StoredByte(p, n, alarmModel_, 1, "the result data of get alarm mode is ");
}
std::uint8_t PidGas::ParseManDownAlarm(const std::uint8_t* p, std::uint16_t n) {
  return StoredByte(p, n, manDownAlarm_, 1, "the result data of get man down alarm is ");
}
std::uint8_t PidGas::ParseSensitivityLevel(const std::uint8_t* p, std::uint16_t n) {
  return StoredByte(p, n, sensitivity_, 2, "the result data of get sensitivity level is ");
}
std::uint8_t PidGas::ParseManDownMotionlessTime(const std::uint8_t* p, std::uint16_t n) {
  // With 0xFF as the highest value no byte is out of range, so a reply fails here only by being
  // too short.
  return StoredByte(p, n, motionlessTime_, 0xFF, "the result data of get motionless time is ");
}
std::uint8_t PidGas::ParseManDownWarningTime(const std::uint8_t* p, std::uint16_t n) {
  return StoredByte(p, n, warningTime_, 0xFF, "the result data of get warning time is ");
}

std::uint8_t PidGas::ParseLanguage(const std::uint8_t* p, std::uint16_t n) {
  if (n < 3) return kReject;
  // Both reply forms have the language at byte 2. It is stored before the checks, so it also
  // changes when the reply is refused.
  language_ = p[2];
  if (n == 3) {
    // The three-byte form carries no bitmap, so the language is held against the fixed range 0 to
    // 2.
    if (language_ < 3) return kAccept;
    LOG(INFO) << "the result data of get language configuration is " << static_cast<int>(language_)
              << " out of range";
    return kReject;
  }
  // Replies of 4 to 6 bytes would cut the bitmap at bytes 3 to 6 short, so they are refused before
  // it is read.
  if (n < 7) {
    LOG(INFO) << "the length of payload is " << n << " should be 3 or more than 6 for command get language";
    return kReject;
  }
  languageBitmap_ = ReadU32Be(p + 3);
  // One set bit stands for one language: bitmap 0x0000000B gives a count of 3.
  languageCount_ = static_cast<std::uint8_t>(std::popcount(languageBitmap_));
  // The comparison with 32 must come first, because shifting a 32-bit value by 32 or more is
  // undefined. With bitmap 0x0000000B languages 0, 1 and 3 are accepted and 2 is refused.
  if (language_ < 32 && (languageBitmap_ >> language_ & 1) != 0) return kAccept;
  LOG(INFO) << "the result data of get language is " << static_cast<int>(language_) << " out of range";
  return kReject;
}

std::uint8_t PidGas::ParseGasLibraryVersion(const std::uint8_t* p, std::uint16_t n) {
  // The stored version later selects the library type in ParseMeasurementGas, so this reply should
  // be handled before a gas id is checked.
  return StoreGasLibraryVersionReply(p, n, gasLibraryVersion_);
}

std::uint8_t PidGas::ParseWirelessModuleType(const std::uint8_t* p, std::uint16_t n) {
  if (n < 3) return kReject;
  // Accepts 0 to 7 and 255.
  if (p[2] < 8 || p[2] == 255) {
    wirelessModuleType_ = p[2];
    return kAccept;
  }
  LOG(INFO) << "the result data of get wireless module is " << static_cast<int>(p[2]) << " out of range";
  // Overwrites the earlier type, so a refused reply leaves 255 and not a stale value.
  wirelessModuleType_ = 255;
  return kReject;
}

// Tag, count and types; a count beyond the reply or the three slots keeps what both hold.
std::uint8_t PidGas::ParseWirelessModuleList(const std::uint8_t* p, std::uint16_t n) {
  if (n <= 3) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command get wireless module list";
    return kReject;
  }
  wirelessTag_ = p[2];
  // Logs without refusing: a 6-byte reply that announces 3 modules is accepted with the 2 types it
  // holds.
  if (p[3] > kWirelessModules || p[3] > n - 4u) {
    LOG(INFO) << "the wireless module count " << static_cast<int>(p[3]) << " is more than the reply holds";
  }
  moduleCount_ = static_cast<std::uint8_t>(std::min<std::size_t>({p[3], kWirelessModules, n - 4u}));
  // Clears types left from a longer list, so that entries beyond the new count read as zero.
  moduleTypes_.fill(0);
  for (std::size_t i = 0; i < moduleCount_; ++i) moduleTypes_[i] = p[4 + i];
  // The old selection may lie outside the new list, so it goes back to the first module, or to 255
  // if the list is empty.
  selectedModule_ = moduleCount_ > 0 ? 0 : 255;
  return kAccept;
}

std::uint8_t PidGas::ParseCommunicationChannel(const std::uint8_t* p, std::uint16_t n) {
  if (n <= 3) {
    LOG(INFO) << "the length of payload is " << n
              << " should be more than 3 for command get communication channel";
    return kReject;
  }
  wirelessTag_ = p[2];
  wirelessChannel_ = p[3];
  return kAccept;
}

std::uint8_t PidGas::ParseSiteId(const std::uint8_t* p, std::uint16_t n) {
  // At least ten bytes leave eight from byte 2 on, so kSiteIdChars must not exceed 8 or the copy
  // below would read past the checked length.
  if (n <= 9) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 9 for command get site id";
    return kReject;
  }
  std::memcpy(siteId_.data(), p + 2, kSiteIdChars);
  // The copied characters need not contain a zero, so the terminator is written separately;
  // siteId_ needs kSiteIdChars + 1 entries.
  siteId_[kSiteIdChars] = '\0';
  return kAccept;
}

std::uint8_t PidGas::ParseSubDeviceCount(const std::uint8_t* p, std::uint16_t n) {
  if (n < 5) return kReject;
  // ParseSubDeviceInfo checks its length against this count, so this reply must be handled first.
  // Byte 2 is skipped.
  subDeviceCount_ = ReadU16Be(p + 3);
  return kAccept;
}

std::uint8_t PidGas::ParseSubDeviceInfo(const std::uint8_t* p, std::uint16_t n) {
  if (n <= 2) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 2 for command get sub device info";
    return kReject;
  }
  // The position list has to match the stored count exactly: a count of 4 needs 7 bytes. This also
  // keeps the reads below within the payload.
  if (n != subDeviceCount_ + 3u) {
    LOG(INFO) << "the length of payload is " << n << " but sub device count is " << subDeviceCount_;
    return kReject;
  }
  const std::size_t kept = std::min<std::size_t>(subDeviceCount_, kSubDevicePositions);
  for (std::size_t i = 0; i < kept; ++i) subDevicePositions_[i] = p[3 + i];
  // Tested after the copy, so a list that is too long still leaves its first kSubDevicePositions
  // entries stored, although the reply is refused.
  if (subDeviceCount_ > kSubDevicePositions) {
    LOG(INFO) << "the sub_device_count is " << subDeviceCount_ << " out of sub_device_pos size";
    return kReject;
  }
  return kAccept;
}

std::uint8_t PidGas::ParseDatalogInterval(const std::uint8_t* p, std::uint16_t n) {
  if (n < 5) return kReject;
  datalogInterval_ = ReadU16Be(p + 3);
  return kAccept;
}

// ---- single-gas replies with this family's differences ----

// Twelve letters or digits with no filler; the characters before a bad one stay stored.
std::uint8_t PidGas::ParseSn(const std::uint8_t* p, std::uint16_t n) {
  // Needs 14 bytes; a longer reply passes and its extra bytes are ignored.
  if (n < 2 + kSnChars) {
    LOG(INFO) << "the length of payload is " << n << " should be 14 for command get sn";
    return kReject;
  }
  // Points straight into the product's field with no local copy. If the character at index 5 is
  // refused, 0 to 4 are already new and the rest of the field is as before.
  char* field = MutableProductSn();
  for (std::size_t i = 0; i < kSnChars; ++i) {
    if (!IsLetterOrDigit(p[2 + i])) {
      LOG(INFO) << "the byte " << static_cast<int>(p[2 + i]) << " is invalid to sn";
      return kReject;
    }
    field[i] = static_cast<char>(p[2 + i]);
  }
  field[kSnChars] = '\0';
  return kAccept;
}

std::uint8_t PidGas::ParseSensorParameters(const std::uint8_t* p, std::uint16_t n) {
  // The base class goes first: the mask read below is taken from its result, and bit 9 is this
  // method's own addition.
  const std::uint8_t result = SingleGas::ParseSensorParameters(p, n);
  if (result != kAccept) return result;
  const std::uint16_t mask = GetSensorParameterMask();
  if ((mask >> kBitNine & 1) != 0) {
    // After the values of bits 0-8; the length was checked against every set bit.
    const std::size_t before = static_cast<std::size_t>(std::popcount(static_cast<unsigned>(mask & 0x1FF)));
    // Each lower set bit moves the value by 4 bytes. With mask 0x0203, bits 0 and 1 come before
    // bit 9, so the value is read from 4 + 8 = 12.
    parameter9_ = ReadU32Be(p + 4 + 4 * before);
  }
  return kAccept;
}

// A password longer than the field is refused rather than cut; the bytes are a secret and are
// never logged.
std::uint8_t PidGas::ParsePassword(const std::uint8_t* p, std::uint16_t n) {
  // This also refuses an empty password, whose reply would be three bytes with a length of 0.
  if (n <= 3) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command get password";
    return kReject;
  }
  const std::size_t length = p[2];
  // The payload must be exactly as long as its length byte says: a length of 6 needs 9 bytes.
  if (n != length + 3) {
    LOG(INFO) << "the length of payload is " << n << " but expect " << length + 3 << " for command get password";
    return kReject;
  }
  if (length > kPidPasswordSize) {
    LOG(INFO) << "the password length " << length << " is more than " << kPidPasswordSize;
    return kReject;
  }
  // The whole password is checked before the stored one is touched, so a refused reply leaves the
  // earlier password and its length intact.
  for (std::size_t i = 0; i < length; ++i) {
    if (!IsLetterOrDigit(p[3 + i])) {
      LOG(INFO) << "the byte at " << i << " is invalid to password";
      return kReject;
    }
  }
  // Zeroes the field first, so that a shorter password is not followed by the end of a longer one.
  pidPassword_.fill('\0');
  std::memcpy(pidPassword_.data(), p + 3, length);
  pidPasswordLength_ = static_cast<std::uint8_t>(length);
  return kAccept;
}

std::uint8_t PidGas::ParseBumpCalInterval(const std::uint8_t* p, std::uint16_t n) {
  // Done before the base class parses the reply. The setting stays on even when the length check
  // below refuses it.
  SetWideIntervals(true);
  if (n != 6) {
    LOG(INFO) << "the length of payload is should be 6  for command get bump/cal parameter";
    return kReject;
  }
  return SingleGas::ParseBumpCalInterval(p, n);
}

std::uint8_t PidGas::ParseAlarmEvents(const std::uint8_t* p, std::uint16_t n) {
  // A reply shorter than four bytes does not count as empty, because its event count cannot be
  // read.
  const bool empty = n >= 4 && ReadU16Be(p + 2) == 0;
  // Once the list is full, further events are dropped and reported as accepted, so a full list
  // does not count as a failure. A reply with zero events still goes to the base class.
  if (!empty && alarmEventIndex_ >= kMaxAlarmEvents) {
    LOG(INFO) << "the number of alarm event " << alarmEventIndex_ << " is more than " << kMaxAlarmEvents
              << " for command get alarm event";
    return kAccept;
  }
  return SingleGas::ParseAlarmEvents(p, n);
}

// ---- gas selection ----

std::uint8_t PidGas::TransactGasQuery(int index, const std::uint8_t* data, std::uint16_t length,
                                      std::uint8_t replyLength) {
  // Must be set before Transact, because ParseMeasurementGas chooses the reply form by it.
  SetGasResponseLength(replyLength);
  // Cleared for this exchange, so that an earlier answer cannot move the selector when no reply
  // comes.
  gasReplySeen_ = false;
  const std::uint8_t result = Transact(index, data, length);
  // One step per answered get keeps the next get and its reply on the same gas.
  if (gasReplySeen_) gasSelector_ ^= 1;
  return result;
}

std::uint8_t PidGas::SendMeasurementGasQuery(int index) {
  if (gasCommandVersion_ == 1) {
    return TransactGasQuery(index, &gasSelector_, 1, kGasReplyFirstForm);
  }
  if (gasCommandVersion_ == 2) {
    // In this form the selector travels as 5 or 6: 5 asks for the gas stored as measurementGasId_,
    // 6 for the one stored as calibrationGasId_. The announced length 0 makes the parser expect
    // the second reply form.
    const std::uint8_t data[2] = {0, static_cast<std::uint8_t>(5 + gasSelector_)};
    const std::uint8_t result = TransactGasQuery(index, data, 2, 0);
    if (result == kProductOk) LOG(INFO) << "Device gas command version " << 2;
    return result;
  }
  // The form is not known yet, so the first one is tried and then the second. The one that
  // succeeds is remembered, and later calls skip the trial.
  if (TransactGasQuery(index, &gasSelector_, 1, kGasReplyFirstForm) == kProductOk) {
    gasCommandVersion_ = 1;
    LOG(INFO) << "Device gas command version " << 1;
    return kProductOk;
  }
  const std::uint8_t data[2] = {0, static_cast<std::uint8_t>(5 + gasSelector_)};
  const std::uint8_t result = TransactGasQuery(index, data, 2, 0);
  if (result == kProductOk) {
    // Set on success alone; if both forms fail, the next call tries them again.
    gasCommandVersion_ = 2;
    LOG(INFO) << "Device gas command version " << 2;
  }
  return result;
}

std::uint8_t PidGas::ParseMeasurementGas(const std::uint8_t* p, std::uint16_t n) {
  std::uint16_t id = 0;
  if (GetGasResponseLength() == kGasReplyFirstForm) {
    if (n < 4) return kReject;
    id = ReadU16Be(p + 2);
    gasOption_ = 0;
  } else {
    if (n < 3) return kReject;
    const bool withOption = (p[2] & kGasFlagWithOption) != 0;
    // The second form has a flag byte at 2, the id at 3 and 4, and with the option flag two more
    // bytes, of which the last is the option. So the length must be exactly 7 with the option and
    // 5 without it.
    if (n != (withOption ? 7 : 5)) {
      LOG(INFO) << "the length of string" << n << " is not euqal of range for command get gas id";
      return kReject;
    }
    id = ReadU16Be(p + 3);
    gasOption_ = withOption ? p[6] : 0;
  }
  // Done before the id is stored and looked up, so both use 832 in place of 0xFFFF.
  if (id == kUnsetGasId) id = kUnsetGasReadAs;
  (gasSelector_ == 0 ? measurementGasId_ : calibrationGasId_) = id;
  // Raised once the id is stored and before the library check, so the selector moves on even if
  // the id turns out to be unknown.
  gasReplySeen_ = true;
  if (id <= kLastUserGasId) return kAccept;
  GasLib library;
  library.SetType(gasLibraryVersion_);
  float factor = 0;
  // The lookup is used just to learn whether the id exists; the factor is not used afterwards.
  if (library.GetPidCfById(id, factor) == GasLib::kNotFound) {
    LOG(INFO) << "the gas id " << id << " out of range";
    return kReject;
  }
  return kAccept;
}

std::uint8_t PidGas::SendMeasurementGas(int index) {
  std::uint8_t data[4];
  std::uint16_t length = 0;
  // One call sends one pending gas, with bit 0 first. With both bits set, the first call sends the
  // measurement gas, the second the calibration gas, and a third returns kProductNotSupported.
  const bool measurement = (gasWriteFlags_ & 1) != 0;
  if (!measurement && (gasWriteFlags_ & 2) == 0) return kProductNotSupported;  // nothing pending
  const std::uint16_t id = measurement ? measurementGasId_ : calibrationGasId_;
  // Cleared before sending, so a failed Transact does not leave the write pending; the caller has
  // to set the bit again for another try.
  gasWriteFlags_ &= static_cast<std::uint8_t>(measurement ? ~1u : ~2u);
  // A version other than 1 takes the longer form, also while no query has settled it. Measurement
  // gas 832 goes out as 00 03 40 in the first form and as 00 01 03 40 in the second.
  if (gasCommandVersion_ == 1) {
    data[0] = measurement ? 0 : 1;
    WriteU16Be(data + 1, id);
    length = 3;
  } else {
    data[0] = 0;
    data[1] = measurement ? 1 : 2;
    WriteU16Be(data + 2, id);
    length = 4;
  }
  return Transact(index, data, length);
}

// ---- custom gases ----

std::uint8_t PidGas::ParseCustomGasParameter(const std::uint8_t* p, std::uint16_t n) {
  if (n < kCustomGasReplyMin) {
    LOG(INFO) << "the length of payload is " << n << " should be at least " << kCustomGasReplyMin
              << " for command get custom gas parameter";
    return kReject;
  }
  // Accepted replies fill the records one after another, so the count is also the next free
  // position and must be checked before it is used as an index.
  if (customGasCount_ >= kCustomGasSlots) {
    LOG(INFO) << "the custom gas count " << static_cast<int>(customGasCount_) << " is already full";
    return kReject;
  }
  CustomGasRecord& gas = customGases_[customGasCount_];
  // Custom gas ids start at 1 while the index starts at 0: index 4 becomes gas id 5.
  gas.gasId = static_cast<std::uint16_t>(customGasIndex_ + 1);
  // Records are stored in order of arrival, so the index asked for is kept beside them;
  // SendCustomGasParameter passes it to Encode.
  customGasSlots_[customGasCount_] = customGasIndex_;
  custom_gas_wire::Decode(std::span<const std::uint8_t, custom_gas_wire::kImageSize>(
                              p + custom_gas_wire::kReplyOffset, custom_gas_wire::kImageSize),
                          gas);
  // Raised after the record is filled, so the count covers complete records.
  ++customGasCount_;
  return kAccept;
}
