// The diffusion multi-gas detector's own take on commands of the shared protocol: its gas
// library versions, its one-byte sub-device count, the language list with its default-only
// form, its display names and its current-user record. The rest of the protocol is
// MultiGasProtocol's.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "model/diffusion/mul_diffu_gas.h"
#include "model/product/gas_library_version_reply.h"
#include "protocol/convert_helper.h"

namespace {

constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr std::size_t kUserNameReplyMin = 22;

}  // namespace

// ---- identity ----

std::uint8_t MulDiffuGas::ParseGasLibraryVersion(Reply p, std::uint16_t n) {
  return StoreGasLibraryVersionReply(p, n, gasLibraryVersion_);
}

// The count's low byte only: the diffusion instrument has few sub-devices.
std::uint8_t MulDiffuGas::ParseRelayGetSubDeviceCount(Reply p, std::uint16_t n) {
  if (n < 5) {
    LOG(INFO) << "the length of payload is " << n << " should be 5 for command get sub device count";
    return kReject;
  }
  subDeviceCount_ = p[4];
  return kAccept;
}

// ---- language ----

// The current language and the others the instrument offers, sorted; [1 0 0 0 1] is the
// answer of an instrument with its default language only.
std::uint8_t MulDiffuGas::ParseLanguage(Reply p, std::uint16_t n) {
  languages_.clear();
  if (n <= 2) {
    LOG(INFO) << "the result data of get language is " << n << " out of range";
    return kReject;
  }
  static constexpr std::uint8_t kOnlyDefault[] = {1, 0, 0, 0, 1};
  if (n == 7 && std::equal(std::begin(kOnlyDefault), std::end(kOnlyDefault), p + 2)) {
    language_ = 0;
    languages_.push_back(0);
    return kAccept;
  }
  language_ = p[2];
  languages_.assign(p + 2, p + n);
  std::sort(languages_.begin(), languages_.end());
  return kAccept;
}

// A refused language puts back the one read, so the view shows what the instrument keeps.
std::uint8_t MulDiffuGas::ParseSetLanguage(Reply p, std::uint16_t n) {
  if (n >= 3 && p[2] == 1) return kAccept;
  if (n >= 3 && p[2] != 0) {
    LOG(INFO) << "the result data of set language is " << static_cast<int>(p[2]) << " out of range";
  }
  language_ = languageRead_;
  return kReject;
}

// ---- display names: five characters and a terminator, sent as long as the name ----

std::uint8_t MulDiffuGas::ParseCustomSensorDisplayName(Reply p, std::uint16_t n) {
  if (n < 5) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 5 for command get custom sensor display name";
    return kReject;
  }
  MultiGasDisplayName& slot =
      displayNames_[0].channel == MultiGasDisplayName::kUnused ? displayNames_[0] : displayNames_[1];
  slot.channel = currentSensor_;
  slot.name.fill('\0');
  // A longer name is cut to the slot, which keeps its terminating zero.
  const std::size_t kept = std::min<std::size_t>(n - 2u, slot.name.size() - 1);
  std::memcpy(slot.name.data(), p + 2, kept);
  return kAccept;
}

std::uint8_t MulDiffuGas::BuildSetCustomSensorDisplayNameRequest(int index) {
  std::uint8_t data[1 + MultiGasDisplayName::kNameSize + 1] = {currentSensor_};
  for (const MultiGasDisplayName& slot : displayNames_) {
    if (slot.channel != currentSensor_) continue;
    const std::size_t length = strnlen(slot.name.data(), slot.name.size());
    std::memcpy(data + 1, slot.name.data(), length);
    return Transact(index, data, static_cast<std::uint16_t>(1 + length + 1));
  }
  return Transact(index, data, 1);
}

// ---- current user ----

std::uint8_t MulDiffuGas::ParseCurrentUserNameAndId(Reply p, std::uint16_t n) {
  if (n < 2 + kCurrentUserSize) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 3 for command get current user name and ID";
    return kReject;
  }
  std::memcpy(currentUser_.data(), p + 2, kCurrentUserSize);
  currentUser_[kCurrentUserSize] = 0;
  return kAccept;
}

// Eight name bytes, then the id right-aligned in ten digits as packed BCD.
std::uint8_t MulDiffuGas::BuildSetCurrentUserNameAndIdRequest(int index) {
  std::array<std::uint8_t, kCurrentUserSize> data{};
  std::memcpy(data.data(), instrumentUserName_.data(), kUserNameChars);
  const std::size_t digits = strnlen(userIdText_.data(), kUserIdDigits);
  std::string padded(kUserIdDigits - digits, '0');
  padded.append(userIdText_.data(), digits);
  const ConvertHelper::BcdField bcd = GetConvertHelper().DigitsToBcd(padded);
  std::copy_n(bcd.begin(), 5, data.begin() + kUserNameChars);
  std::memcpy(currentUser_.data(), data.data(), data.size());
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t MulDiffuGas::ParseInstrumentUserName(Reply p, std::uint16_t n) {
  if (n < kUserNameReplyMin) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 21 for command get instrument user name";
    return kReject;
  }
  instrumentUserName_.fill('\0');
  std::memcpy(instrumentUserName_.data(), p + 2, kUserNameChars);
  return kAccept;
}
