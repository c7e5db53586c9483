// Request data and reply checks of the formaldehyde detector's configuration commands. Every
// reply is untrusted: each read is checked against the payload length first.
#include <glog/logging.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "model/hcho/hcho_gas.h"
#include "model/product/gas_library_version_reply.h"
#include "protocol/byte_reader.h"

namespace {

// Builds the data bytes of the detector's commands from its stored settings and turns the replies
// back into those settings. A send action fills a small request and passes it with the command's
// index to a shared sender. A reply action checks the length, then the value, and returns 0 to
// accept or a nonzero code to reject. Several readers hand the value to the settings before
// judging it, so a rejected reply can still change them. The wireless requests depend on an
// earlier list reply, which supplies the selector byte and the selected position.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
// Given only for a set datalog interval reply whose result is 0, which keeps a reported failure
// apart from a reply that is too short or holds another value.
constexpr std::uint8_t kSetFailed = 3;
constexpr std::size_t kSnChars = 12;
constexpr int kSentParameterBits = 10;  // parameters 0-8 and this family's parameter 9

// The 0x80 test keeps the answer independent of the locale, in which isalnum could accept bytes
// above ASCII.
bool IsLetterOrDigit(std::uint8_t c) { return c < 0x80 && std::isalnum(c) != 0; }

// The set commands' reply: result byte 2; 1 accepts, 0 rejects quietly, others are logged.
std::uint8_t SetResult(const std::uint8_t* payload, std::uint16_t length, const char* text) {
  // Byte 2 is the highest one read, so three bytes are enough; longer replies pass and their extra
  // bytes are ignored.
  if (length < 3) {
    LOG(INFO) << "the length of payload is " << length << " too short for " << text;
    return kReject;
  }
  const std::uint8_t value = payload[2];
  if (value == 1) return kAccept;
  // The int conversion prints the byte as a number; streamed as it is, it would come out as a
  // character.
  if (value != 0) LOG(INFO) << text << int{value} << " out of range";
  return kReject;
}

}  // namespace

// ---- send actions ----

std::uint8_t HchoGas::SendSensorParameters(int index) {
  // The constant is a count, so 10 covers bits 0 to 9. Bit 9 is the one the two methods below keep
  // in this class.
  return SendSensorParameterBits(index, kSentParameterBits);
}

// Has to pick the same member for a bit as StoreSensorParameter does, or a value read from the
// detector would not be the one sent back.
std::uint32_t HchoGas::SensorParameterValue(int bit) const {
  return bit == 9 ? sensorParameter9_ : SingleGas::SensorParameterValue(bit);
}

void HchoGas::StoreSensorParameter(int bit, std::uint32_t value) {
  if (bit == 9) {
    sensorParameter9_ = value;
  } else {
    SingleGas::StoreSensorParameter(bit, value);
  }
}

std::uint8_t HchoGas::SendLogType(int index) {
  const auto data = log_.LogTypeRequest();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t HchoGas::SendLogDataQuery(int index) {
  // Layout: log type in byte 0, record index in bytes 1 to 4, record count in byte 5, read option
  // in byte 6.
  std::uint8_t data[7] = {log_.GetLogType()};
  // Sampling logs advance their own index; other types use the start index. Index 258 goes out as
  // 00 00 01 02.
  WriteU32Be(data + 1, log_.GetLogType() == DetectorLogReader::kSampling ? log_.GetSamplingIndex()
                                                                        : log_.GetLogStartIndex());
  data[5] = 1;  // one record per request
  data[6] = log_.GetLogReadOption();
  return Transact(index, data, sizeof data);
}

std::uint8_t HchoGas::SendDiagnosticUiStatus(int index) {
  const auto data = settings_.DiagnosticUiRequest();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

// The diagnostic screens open with the same access code as the boot loader.
std::uint8_t HchoGas::SendUnlockDiagnostic(int index) { return Product::SendAccessCode(index); }

std::uint8_t HchoGas::SendBacklightMode(int index) {
  const auto data = settings_.BacklightRequest();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t HchoGas::SendLcdContrast(int index) {
  const auto data = settings_.LcdContrastRequest();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t HchoGas::SendLanguage(int index) {
  const auto data = settings_.LanguageRequest();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t HchoGas::SendTemperatureUnit(int index) {
  // The byte goes out in the encoding that ParseTemperatureUnit stores, so a unit that was read
  // can be written back without conversion.
  return Transact(index, &temperatureUnit_, 1);
}

std::uint8_t HchoGas::SendWirelessModuleListQuery(int index) {
  // The list reply overwrites this selector with its own byte 2, so later requests carry what the
  // detector answered.
  return Transact(index, &wirelessSelector_, 1);
}

std::uint8_t HchoGas::SendWirelessModuleType(int index) {
  // The position is 0 after a list of exactly one module and kNoWirelessModule after other lists,
  // so with several modules one has to be selected first.
  const std::uint8_t type = GetWirelessModuleType(selectedWireless_);
  return Transact(index, &type, 1);
}

std::uint8_t HchoGas::SendWirelessModule(int index) {
  const std::uint8_t type = GetWirelessModuleType(selectedWireless_);
  // The middle byte is a flag derived from the type: 1 for kWirelessModuleType7, 0 for other
  // types.
  const std::uint8_t data[3] = {wirelessSelector_,
                                static_cast<std::uint8_t>(type == kWirelessModuleType7 ? 1 : 0),
                                type};
  return Transact(index, data, sizeof data);
}

std::uint8_t HchoGas::SendDatalogInterval(int index) {
  const auto data = settings_.DatalogIntervalRequest();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t HchoGas::SendBaudRate(int index) {
  // Called on the class and not on settings_, so the request takes nothing from this detector's
  // stored settings.
  const auto data = DetectorSettings::BaudRateRequest();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

// ---- replies that carry values ----

std::uint8_t HchoGas::ParseSn(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 2 + kSnChars) {
    LOG(INFO) << "the length of payload is " << length << " should be 14 for command get sn";
    return kReject;
  }
  // All twelve characters are checked before the field is touched, so a rejected reply leaves the
  // earlier serial number whole.
  for (std::size_t i = 0; i < kSnChars; ++i) {
    if (!IsLetterOrDigit(payload[2 + i])) {
      LOG(INFO) << "the byte " << int{payload[2 + i]} << " is invalid to sn";
      return kReject;
    }
  }
  char* field = MutableProductSn();
  // Clearing the whole field removes the tail of a longer earlier text and leaves zeros after the
  // twelve characters to end the string.
  std::memset(field, 0, kSerialNumberSize);
  std::memcpy(field, payload + 2, kSnChars);
  return kAccept;
}

std::uint8_t HchoGas::ParsePassword(const std::uint8_t* payload, std::uint16_t length) {
  // A length of 3 would mean an empty password, which is rejected here; past this point at least
  // one character is present.
  if (length <= 3) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get password";
    return kReject;
  }
  // Byte 2 counts the characters and must match the payload exactly: a count of 6 needs 9 bytes.
  const std::size_t n = payload[2];
  if (length != n + 3) {
    LOG(INFO) << "the length of payload is " << length << " but expect " << n + 3
              << " for command get password";
    return kReject;
  }
  // The field holds nine characters and the terminator.
  if (n >= kPasswordSize) {
    LOG(INFO) << "password length " << n << " not less than password buffer size "
              << kPasswordSize << " for command get password";
    return kReject;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsLetterOrDigit(payload[3 + i])) {
      // The position, not the byte: the reply is a secret.
      LOG(INFO) << "the byte at " << i << " is invalid to password";
      return kReject;
    }
  }
  char text[kPasswordSize] = {};
  // The count is below kPasswordSize by now, so the copy fits and at least one zero remains as
  // terminator.
  std::memcpy(text, payload + 3, n);
  SingleGas::SetPassword(text, static_cast<std::uint8_t>(n), true);
  std::fill(std::begin(text), std::end(text), '\0');
  return kAccept;
}

std::uint8_t HchoGas::ParseDiagnosticUiStatus(const std::uint8_t* payload, std::uint16_t length) {
  if (length != 4) {
    LOG(INFO) << "the length of get diagnostic enable " << length << " should be equal 4";
    return kReject;
  }
  // Both 0 and 2 count as off; other values, such as 1 or 3, count as on.
  settings_.SetDiagnosticUiStatus(payload[3] != 0 && payload[3] != 2);
  return kAccept;
}

std::uint8_t HchoGas::ParseBacklightMode(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 3) return kReject;
  settings_.StoreBacklightMode(payload[2]);
  // kBacklightModes is a count, so the value equal to it is already out of range. The contrast
  // limit below is a maximum and is itself accepted.
  if (payload[2] >= DetectorSettings::kBacklightModes) {
    LOG(INFO) << "the result data of get backlight is " << int{payload[2]} << " out of range";
    return kReject;
  }
  return kAccept;
}

std::uint8_t HchoGas::ParseLcdContrast(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 3) return kReject;
  settings_.StoreLcdContrast(payload[2]);
  if (payload[2] > DetectorSettings::kMaxLcdContrast) {
    LOG(INFO) << "the result data of get lcd contrast is " << int{payload[2]} << " out of range";
    return kReject;
  }
  return kAccept;
}

std::uint8_t HchoGas::ParseLanguage(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 3) return kReject;
  const std::uint8_t language = payload[2];
  settings_.StoreLanguage(language);
  // Two layouts exist: three bytes carry just the language, seven or more add a word of supported
  // languages. Lengths 4 to 6 are rejected, though the language has been handed to the settings by
  // then.
  if (length == 3) {
    if (language >= DetectorSettings::kLanguages) {
      LOG(INFO) << "the result data of get language configuration is " << int{language}
                << " out of range";
      return kReject;
    }
    return kAccept;
  }
  if (length < 7) {
    LOG(INFO) << "the length of payload is " << length << " too short for command get language";
    return kReject;
  }
  const std::uint32_t word = ReadU32Be(payload + 3);
  settings_.StoreLanguageConfiguration(word);
  // Bit n of the word stands for language n. With word 0x05, languages 0 and 2 pass, while 1 gives
  // 0x05 >> 1 = 2, whose lowest bit is 0, and is rejected. The test against 32 must come first,
  // because shifting a 32-bit value by 32 or more is undefined.
  if (language >= 32 || (word >> language & 1) == 0) {
    LOG(INFO) << "the result data of get language is " << int{language} << " out of range";
    return kReject;
  }
  return kAccept;
}

std::uint8_t HchoGas::ParseAlarmModel(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 3) return kReject;
  settings_.StoreAlarmModel(payload[2]);
  if (payload[2] > 1) {
    LOG(INFO) << "the result data of get alarm model is " << int{payload[2]} << " out of range";
    return kReject;
  }
  return kAccept;
}

std::uint8_t HchoGas::ParseTemperatureUnit(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 3) return kReject;
  // Checked before storing, unlike the backlight, contrast and language readers, so a bad reply
  // keeps the previous unit.
  if (payload[2] != kCelsius && payload[2] != kFahrenheit) {
    LOG(INFO) << "the result data of get temperature is " << int{payload[2]} << " out of range";
    return kReject;
  }
  temperatureUnit_ = payload[2];
  return kAccept;
}

std::uint8_t HchoGas::ParseGasLibraryVersion(const std::uint8_t* payload, std::uint16_t length) {
  return StoreGasLibraryVersionReply(payload, length, gasLibraryVersion_);
}

std::uint8_t HchoGas::ParseDatalogInterval(const std::uint8_t* payload, std::uint16_t length) {
  // The settings object does the checks, and its result code is returned unchanged.
  return settings_.ParseDatalogInterval(payload, length);
}

std::uint8_t HchoGas::ParseWirelessModuleList(const std::uint8_t* payload, std::uint16_t length) {
  if (length <= 3) return kReject;
  wirelessSelector_ = payload[2];
  wirelessCount_ = payload[3];
  // A single module with its type byte present is selected at once. Otherwise the selection is
  // cleared and the type table keeps its old content; this also holds for a count of 1 in a reply
  // of just four bytes.
  if (wirelessCount_ == 1 && length > 4) {
    wirelessTypes_[0] = payload[4];
    selectedWireless_ = 0;
  } else {
    selectedWireless_ = kNoWirelessModule;
  }
  return kAccept;
}

std::uint8_t HchoGas::ParseDisplayReading(const std::uint8_t* payload, std::uint16_t length) {
  return ParseDisplayReadingReply(payload, length, displayReading_) ? kAccept : kReject;
}

// ---- set replies ----

std::uint8_t HchoGas::ParseSetDatalogInterval(const std::uint8_t* payload, std::uint16_t length) {
  // The result sits in byte 3 here, one later than in the replies SetResult handles, so four bytes
  // are needed.
  if (length < 4) return kReject;
  if (payload[3] == 1) return kAccept;
  if (payload[3] == 0) {
    LOG(INFO) << "the result data of set datalog interval time is " << int{payload[3]} << " failed";
    return kSetFailed;
  }
  return kReject;
}

// The text is a log prefix that the value follows: result 5 logs "the result data of set sn is 5
// out of range".
std::uint8_t HchoGas::ParseSetSn(const std::uint8_t* p, std::uint16_t n) {
  return SetResult(p, n, "the result data of set sn is ");
}
std::uint8_t HchoGas::ParseSetSensorParameters(const std::uint8_t* p, std::uint16_t n) {
  return SetResult(p, n, "the result data of set sensor para is ");
}
std::uint8_t HchoGas::ParseSetAlarmDevice(const std::uint8_t* p, std::uint16_t n) {
  return SetResult(p, n, "the result data of set alarm device is ");
}
std::uint8_t HchoGas::ParseSetPassword(const std::uint8_t* p, std::uint16_t n) {
  return SetResult(p, n, "the result data of set password is ");
}
std::uint8_t HchoGas::ParseSetFeature(const std::uint8_t* p, std::uint16_t n) {
  return SetResult(p, n, "the result data of set feature is ");
}
std::uint8_t HchoGas::ParseSetDefaultConfiguration(const std::uint8_t* p, std::uint16_t n) {
  return SetResult(p, n, "the result data of set default configuration is ");
}
std::uint8_t HchoGas::ParseSetBaudRate(const std::uint8_t* p, std::uint16_t n) {
  return SetResult(p, n, "the result data of set baud rate is ");
}
std::uint8_t HchoGas::ParseSetBacklightMode(const std::uint8_t* p, std::uint16_t n) {
  return SetResult(p, n, "the result data of set backlight is ");
}
std::uint8_t HchoGas::ParseSetLcdContrast(const std::uint8_t* p, std::uint16_t n) {
  return SetResult(p, n, "the result data of set lcd contrast is ");
}
std::uint8_t HchoGas::ParseSetLanguage(const std::uint8_t* p, std::uint16_t n) {
  return SetResult(p, n, "the result data of set language is ");
}
std::uint8_t HchoGas::ParseSetTemperatureUnit(const std::uint8_t* p, std::uint16_t n) {
  return SetResult(p, n, "the result data of set temperature configuration is ");
}
std::uint8_t HchoGas::ParseSetAlarmModel(const std::uint8_t* p, std::uint16_t n) {
  return SetResult(p, n, "the result data of set alarm mode is ");
}
// Like the other SetResult wrappers, this returns just the verdict and changes no member, so
// keeping or restoring the local value is up to the caller.
std::uint8_t HchoGas::ParseSetGas(const std::uint8_t* p, std::uint16_t n) {
  return SetResult(p, n, "the result data of set gas is ");
}
