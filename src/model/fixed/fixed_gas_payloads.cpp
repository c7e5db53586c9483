// Request data and reply checks of the fixed detector's own commands. Every reply is
// untrusted: each read is checked against the payload length first.
#include <glog/logging.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string_view>

#include "model/fixed/fixed_gas.h"
#include "model/product/serial_number_reply.h"
#include "protocol/byte_reader.h"

namespace {

// Every parser here returns one of these two. Where a base class parses first, its result is
// compared with kAccept, so any other code it gives is turned into 7.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr std::size_t kSetSnBytes = 31;
constexpr std::size_t kSubDeviceCountLength = 5;  // code, sub-command, uint16 count
constexpr std::size_t kSubDeviceInfoHead = 3;
constexpr int kParameterBits = 10;
constexpr std::chrono::milliseconds kAfterSetSn{2000};
// Clearing those bits lets one comparison match a model in all its variants: 0x00083002 &
// 0xFFFF0FFF gives 0x00080002.
constexpr std::uint32_t kIdMask = 0xFFFF0FFF;  // bits 12-15 name a variant of the same model
constexpr std::uint32_t kPhotoIonisationUnit2B = 0xFFFE002B;
constexpr std::uint32_t kPhotoIonisationUnit2C = 0xFFFE002C;
// The region whose detectors take region byte 0; every other name takes 1.
constexpr std::string_view kRegionZeroName = "VELKAR";

// Constant settings of the controller, as its firmware expects them after an upgrade.
constexpr std::uint8_t kPumpDuty[] = {80, 50, 60};
// Each pair is one 16-bit value, high byte first: 0x03, 0x20 is 3 * 256 + 32 = 800.
constexpr std::uint8_t kPumpThreshold[] = {0x03, 0x20, 0x03, 0x20, 0x03, 0x20};  // 3 x 800
constexpr std::uint32_t kPumpSttVoc[] = {3000, 2000};
constexpr std::uint32_t kPumpSttOther[] = {5000, 3000};
constexpr float kGainRatio[] = {34.0F, 1.0F};
constexpr std::uint8_t kHeaterSwitchTemperature[] = {20, 5};

// The diagnostic settings answer their sub-command and 1; anything else is logged whole.
std::uint8_t DiagnosticResult(const std::uint8_t* payload, std::uint16_t length,
                              std::uint8_t subCommand, const char* what) {
  // A missing byte becomes -1, which no byte value can equal, so a short reply is rejected and the
  // log shows which part was absent. A reply of three bytes still logs its real sub-command.
  const int echoed = length > 2 ? payload[2] : -1;
  const int result = length > 3 ? payload[3] : -1;
  if (echoed == subCommand && result == 1) return kAccept;
  LOG(INFO) << what << " response: sub_command = " << echoed << " result = " << result;
  return kReject;
}

// The result is a view into the caller's characters, so it is valid only as long as they are. Text
// made of blanks alone gives an empty view.
std::string_view Trimmed(std::string_view text) {
  // The cast is needed because std::isspace is undefined for a negative char, which a byte above
  // 0x7F can be.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has, and
  // would run past the end of a shorter b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

// ---- send actions ----

// While the relay is on, the identity commands address the sensor unit.
std::uint8_t FixedGas::SendProductId(int index) {
  std::uint8_t data[4];
  WriteU32Be(data, relayOn_ != 0 ? dockedInstrumentId_ : GetInstrumentId());
  return Transact(index, data, sizeof data);
}

std::uint8_t FixedGas::SendSn(int index) {
  std::uint8_t data[kSetSnBytes];
  // All 31 bytes are copied whatever the length of the text in them, so both source buffers must
  // hold at least that many.
  std::memcpy(data, relayOn_ != 0 ? dockedSn_.data() : GetProductSn(), kSetSnBytes);
  return Transact(index, data, sizeof data);
}

std::uint8_t FixedGas::SendSensorParameterQuery(int index) {
  // The mask is set before the base class sends the query, so that the request is made for this
  // model's parameters.
  SetRequestedParameterMask(kRequestMask);
  return SingleGas::SendSensorParameterQuery(index);
}

std::uint8_t FixedGas::SendSensorParameters(int index) {
  return SendSensorParameterBits(index, kParameterBits);
}

std::uint8_t FixedGas::SendPumpDuty(int index) {
  return Transact(index, kPumpDuty, sizeof kPumpDuty);
}

std::uint8_t FixedGas::SendPumpThreshold(int index) {
  return Transact(index, kPumpThreshold, sizeof kPumpThreshold);
}

std::uint8_t FixedGas::SendPumpSttThreshold(int index) {
  // The mask drops the variant, so 0x00081002 also compares as 0x00080002 and gets the values 3000
  // and 2000.
  const bool voc = (GetInstrumentId() & kIdMask) == 0x80002;
  const std::uint32_t* values = voc ? kPumpSttVoc : kPumpSttOther;
  std::uint8_t data[8];
  // Both values go out as four bytes, high byte first: 3000 is 00 00 0B B8 and 2000 is 00 00 07
  // D0.
  WriteU32Be(data, values[0]);
  WriteU32Be(data + 4, values[1]);
  return Transact(index, data, sizeof data);
}

// "Write green led switch" in the command table; this controller takes it as its gain ratio.
std::uint8_t FixedGas::SendGreenLedSwitch(int index) {
  std::uint8_t data[8];
  for (std::size_t i = 0; i < std::size(kGainRatio); ++i) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof kGainRatio[0]);
    // Copying the bytes gives the float's bit pattern without the undefined behaviour of a pointer
    // cast. 34.0F becomes 0x42080000 and 1.0F becomes 0x3F800000, sent high byte first.
    std::memcpy(&bits, &kGainRatio[i], sizeof bits);
    WriteU32Be(data + 4 * i, bits);
  }
  return Transact(index, data, sizeof data);
}

std::uint8_t FixedGas::SendProductRegion(int index) {
  // strnlen stops at the buffer's size, so a name that fills it without a terminating zero is not
  // read past its end.
  const std::string_view name(GetProductName(), strnlen(GetProductName(), kProductNameSize));
  // Blanks and case do not count: " Velkar " gives 0. An empty name gives 1, like any other that
  // does not match.
  const std::uint8_t region = EqualsIgnoringCase(Trimmed(name), kRegionZeroName) ? 0 : 1;
  return Transact(index, &region, 1);
}

std::uint8_t FixedGas::SendHeaterSwitchTemperature(int index) {
  return Transact(index, kHeaterSwitchTemperature, sizeof kHeaterSwitchTemperature);
}

std::uint8_t FixedGas::SendRelayOn(int index) {
  std::uint8_t data[2];
  WriteU16Be(data, relayChannel_);
  return Transact(index, data, sizeof data);
}

// ---- sensor parameters ----

std::uint32_t FixedGas::SensorParameterValue(int bit) const {
  // Bit 9 is kept in this class and the other bits in the base class. StoreSensorParameter must
  // split them the same way, or a value read from the detector would not be the one sent back.
  return bit == 9 ? sensorParameter9_ : SingleGas::SensorParameterValue(bit);
}

void FixedGas::StoreSensorParameter(int bit, std::uint32_t value) {
  if (bit == 9) {
    sensorParameter9_ = value;
  } else {
    SingleGas::StoreSensorParameter(bit, value);
  }
}

std::uint8_t FixedGas::ParseSensorParameters(const std::uint8_t* payload, std::uint16_t length) {
  if (SingleGas::ParseSensorParameters(payload, length) != kAccept) return kReject;
  // Only parameters that were both reported and are writable are marked for setting. A rejected
  // reply returns earlier and leaves the previous mask in place.
  SetSetParameterMask(GetSensorParameterMask() & kWritableParameters);
  return kAccept;
}

// ---- response actions ----

std::uint8_t FixedGas::ParseInstrumentId(const std::uint8_t* payload, std::uint16_t length) {
  if (Product::ParseInstrumentId(payload, length) != kAccept) return kReject;
  // The docked id below is derived from the controller's model, so a reply received while the
  // relay is on must not change it.
  if (relayOn_ != 0) return kAccept;
  // The photo-ionisation variants carry a bare sensor unit, known by its sensor type's id.
  const std::uint32_t model = GetInstrumentId() & kIdMask;
  // Bits 8 to 11 survive the mask, which is why three ids are listed: 0x00081102 becomes
  // 0x00080102. A model that matches neither branch leaves the docked id as it was.
  if (model == 0x80002 || model == 0x80102 || model == 0x80202) {
    dockedInstrumentId_ = kPhotoIonisationUnit2B;
  } else if (model == 0x80005) {
    dockedInstrumentId_ = kPhotoIonisationUnit2C;
  }
  return kAccept;
}

std::uint8_t FixedGas::ParseSn(const std::uint8_t* payload, std::uint16_t length) {
  // The same relay test as in SendSn picks the buffer, so the sensor unit's number does not
  // overwrite the controller's.
  return StoreSerialNumberReply(payload, length, relayOn_ != 0 ? dockedSn_.data() : MutableProductSn());
}

std::uint8_t FixedGas::ParseSetSn(const std::uint8_t* payload, std::uint16_t length) {
  // A rejected reply returns without the wait. The wait's own result is discarded, so it cannot
  // turn an accepted reply into a failure.
  if (SingleGas::ParseSetSn(payload, length) != kAccept) return kReject;
  (void)Sleep(kAfterSetSn);  // the controller stores the number before its next command
  return kAccept;
}

// The three pump settings share the set-password result check and its log text.
std::uint8_t FixedGas::ParsePumpSetting(const std::uint8_t* payload, std::uint16_t length) {
  return SingleGas::ParseSetPassword(payload, length);
}

std::uint8_t FixedGas::ParseGreenLedSwitch(const std::uint8_t* payload, std::uint16_t length) {
  return DiagnosticResult(payload, length, 0x83, "set gain ratio");
}

std::uint8_t FixedGas::ParseProductRegion(const std::uint8_t* payload, std::uint16_t length) {
  return DiagnosticResult(payload, length, 0xA0, "set product region");
}

std::uint8_t FixedGas::ParseHeaterSwitchTemperature(const std::uint8_t* payload,
                                                    std::uint16_t length) {
  return DiagnosticResult(payload, length, 0xA2, "set heater switch temperature");
}

std::uint8_t FixedGas::ParseSubDeviceCount(const std::uint8_t* payload, std::uint16_t length) {
  if (length < kSubDeviceCountLength) {
    LOG(INFO) << "the length of payload is " << length << " should be " << kSubDeviceCountLength
              << " for command get sub device count";
    return kReject;
  }
  // The count is in bytes 3 and 4, high byte first: 00 0C is 12. ParseSubDeviceInfo checks its
  // reply against this number, so the count has to be read first.
  subDeviceCount_ = ReadU16Be(payload + 3);
  return kAccept;
}

std::uint8_t FixedGas::ParseSubDeviceInfo(const std::uint8_t* payload, std::uint16_t length) {
  if (length <= 2) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get sub device info";
    return kReject;
  }
  // The reply must be exactly the head and one byte for each sub-device: 12 of them need 15 bytes.
  // A count of zero passes with 3 bytes and copies nothing.
  if (length != std::size_t{subDeviceCount_} + kSubDeviceInfoHead) {
    LOG(INFO) << "the length of payload is " << length << " but sub device count is "
              << subDeviceCount_;
    return kReject;
  }
  // The copy is limited to the array's size. With a larger count the positions that fit are still
  // stored before the reply is rejected below; with a smaller one the remaining positions keep
  // their old values.
  const std::size_t stored = std::min<std::size_t>(subDeviceCount_, kSubDevicePositions);
  std::copy_n(payload + kSubDeviceInfoHead, stored, subDevicePositions_.begin());
  if (subDeviceCount_ > kSubDevicePositions) {
    LOG(INFO) << "the sub_device_count is " << subDeviceCount_ << " out of sub_device_pos size";
    return kReject;
  }
  return kAccept;
}

std::uint8_t FixedGas::ParseSetRelayOn(const std::uint8_t* payload, std::uint16_t length) {
  return BootLoader::ParseResult(payload, length, "set relay on");
}
