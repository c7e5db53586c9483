// The multi-gas instrument's identity: its serial number, the sensor serial numbers and
// module versions, the gas library version, and the relay through which the instrument reaches
// one sensor module at a time.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "model/multi_gas/multi_gas.h"
#include "model/product/set_result_rule.h"

namespace {

constexpr std::size_t kSnChars = 12;
constexpr std::size_t kSensorSnMaxReply = 34;
constexpr std::uint16_t kMinVersionReply = 3;
constexpr std::uint16_t kMaxVersionReply = 17;
constexpr std::uint16_t kMaxSelectableModule = 300;
// Pause after a relay switch so the module behind it is powered before the next command.
constexpr std::chrono::milliseconds kRelayPause{200};

bool IsLetterOrDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsPrintable(std::uint8_t c) { return c >= 0x20 && c < 0x7F; }

constexpr CommandStep kIdentitySteps[] = {
    {0x10000000, "query busy status"},
    {0x10001500, "get product id"},
    {0x10002100, "get product name"},
    {0x10001700, "get sn"},
    {0x10016500, "get instrument user name"},
    {0x10FFF500, "relay command - get sub device count"},
    {0x10FFF503, "relay command - get sub device info"},
};
constexpr CommandStep kModuleCountList[] = {
    {0x10000000, "query busy status"},
    {0x10FFF500, "relay command - get sub device count"},
};
constexpr CommandStep kRelayOnList[] = {{0x10FFF501, "relay command - set relay on"}};
constexpr CommandStep kRelayOffSteps[] = {{0x10FFF502, "relay command - set relay off"}};

const std::uint8_t kGasLibraryTypes[] = {7, 9, 10, 11, 12, 14};

}  // namespace

void MultiGas::RegisterIdentityCommands() {
  using P = Product;
  using M = MultiGas;
  Bind(0x10001700, &P::SendEmptyRequest, &M::ParseSn);
  Bind(0x10001800, &M::BuildSetSnRequest, &M::ParseSetSnResult);
  Bind(0x10002900, &M::BuildGetCustomSensorDisplayNameRequest, &M::ParseSensorSn);
  Bind(0x10014500, &P::SendEmptyRequest, &M::ParseGasLibraryVersion);
  Bind(0x10015900, &M::BuildGetSensorFirmwareVersionRequest, &M::ParseSensorFirmwareVersion);
  Bind(0x10FFF500, &P::SendEmptyRequest, &M::ParseRelayGetSubDeviceCount);
  Bind(0x10FFF501, &M::BuildRelaySetRelayOnRequest, &M::ParseRelaySetRelayOn);
  Bind(0x10FFF502, &P::SendEmptyRequest, &P::ParseSubCommandSetResult);
  Bind(0x10FFF503, &P::SendEmptyRequest, &M::ParseRelayGetSubDeviceInfo);
}

// ---- replies ----

std::uint8_t MultiGas::ParseSn(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 2 + kSnChars) {
    LOG(INFO) << "the length of payload is " << length << " should be 14 for command get sn";
    return kProductRespWrong;
  }
  char* sn = MutableProductSn();
  for (std::size_t j = 0; j < kSnChars; ++j) {
    const std::uint8_t c = payload[2 + j];
    if (!IsLetterOrDigit(c)) {
      LOG(INFO) << "the byte " << static_cast<int>(c) << " is invalid to sn";
      return kProductRespWrong;
    }
    sn[j] = static_cast<char>(c);
  }
  return kProductOk;
}

std::uint8_t MultiGas::ParseSensorSn(const std::uint8_t* payload, std::uint16_t length) {
  if (length > kSensorSnMaxReply) {
    LOG(INFO) << "the length of string for product sn is out of range for command get product sn";
    return kProductRespWrong;
  }
  if (length <= 2) {
    LOG(INFO) << "the sensor " << static_cast<int>(currentSensor_) << " sn should not be empty";
    return kProductRespWrong;
  }
  if (currentSensor_ >= kMaxSensors) {
    LOG(INFO) << "the sensor " << static_cast<int>(currentSensor_) << " is out of range";
    return kProductRespWrong;
  }
  auto& sn = sensors_[currentSensor_].serialNumber;
  sn.fill(0);
  const std::size_t available = length - 2u;
  std::size_t copied = 0;
  for (; copied < available; ++copied) {
    const std::uint8_t c = payload[2 + copied];
    if (c == 0) break;
    if (copied == sn.size() - 1) {
      // The field keeps its terminator; a longer text is cut.
      LOG(INFO) << "the length of string for product sn is out of range for command get product sn";
      break;
    }
    if (!IsPrintable(c)) {
      LOG(INFO) << "not printable character " << static_cast<int>(c) << " at payload "
                << 2 + copied << " for command get product sn";
      sn[copied] = '\0';
      return kProductRespWrong;
    }
    sn[copied] = static_cast<char>(c);
  }
  sn[copied] = '\0';
  return kProductOk;
}

std::uint8_t MultiGas::ParseSensorFirmwareVersion(const std::uint8_t* payload,
                                                  std::uint16_t length) {
  if (length < kMinVersionReply) {
    LOG(INFO) << "the length of string for get version " << length << " should be more than 3";
    return kProductRespWrong;
  }
  if (length > kMaxVersionReply) {
    LOG(INFO) << "the length of string for get version " << length << " should be lesse than 18";
    return kProductRespWrong;
  }
  if (currentSubDevice_ >= kMaxSensors) {
    LOG(INFO) << "the sub device " << currentSubDevice_ << " has no version entry";
    return kProductRespWrong;
  }
  auto& version = moduleVersions_[currentSubDevice_];
  version.fill(0);
  // 15 characters at most; the 16th byte stays the terminator.
  std::copy_n(payload + 2, std::min<std::size_t>(length - 2u, version.size() - 1), version.begin());
  return kProductOk;
}

std::uint8_t MultiGas::ParseGasLibraryVersion(const std::uint8_t* payload, std::uint16_t length) {
  const int type = length > 2 ? payload[2] : -1;
  const bool known = std::find(std::begin(kGasLibraryTypes), std::end(kGasLibraryTypes), type) !=
                     std::end(kGasLibraryTypes);
  if (known) {
    gasLibraryVersion_ = static_cast<std::uint8_t>(type);
  } else {
    LOG(INFO) << "the result data of get gas library version is " << type << " out of range";
    gasLibraryVersion_ = kDefaultGasLibraryVersion;
  }
  return kProductOk;
}

std::uint8_t MultiGas::ParseRelayGetSubDeviceCount(const std::uint8_t* payload,
                                                   std::uint16_t length) {
  if (length < 5) {
    LOG(INFO) << "the length of payload is " << length
              << " should be 5 for command get sub device count";
    return kProductRespWrong;
  }
  subDeviceCount_ = static_cast<std::uint16_t>(payload[3] << 8 | payload[4]);
  return kProductOk;
}

std::uint8_t MultiGas::ParseRelayGetSubDeviceInfo(const std::uint8_t* payload,
                                                  std::uint16_t length) {
  if (length < 3) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get sub device info";
    return kProductRespWrong;
  }
  const std::size_t count = std::min<std::size_t>(length - 3u, subDeviceInfo_.size());
  std::copy_n(payload + 3, count, subDeviceInfo_.begin());
  return kProductOk;
}

std::uint8_t MultiGas::ParseRelaySetRelayOn(const std::uint8_t* payload, std::uint16_t length) {
  return SetResultRule(payload, length, 3, "the result data of set relay on is ");
}

// ---- requests ----

std::uint8_t MultiGas::BuildSetSnRequest(int index) {
  const char* sn = GetProductSn();
  const auto length = static_cast<std::uint16_t>(strnlen(sn, kSerialNumberSize));
  return Transact(index, reinterpret_cast<const std::uint8_t*>(sn), length);
}

std::uint8_t MultiGas::BuildRelaySetRelayOnRequest(int index) {
  return SendBytes(index, {static_cast<std::uint8_t>(currentSubDevice_ >> 8),
                           static_cast<std::uint8_t>(currentSubDevice_)});
}

// ---- operations ----

bool MultiGas::Identify() { return RunList(kIdentitySteps); }

bool MultiGas::ReadSensorModuleCount() { return RunList(kModuleCountList); }

bool MultiGas::SelectSensorModule(std::uint16_t index) {
  if (index >= subDeviceCount_ || index > kMaxSelectableModule) return false;
  currentSubDevice_ = index;
  // The relay may take a few tries to switch.
  return ProbeLink([this] {
    for (int attempt = 0; attempt < LinkRetryCount(); ++attempt) {
      if (RunList(kRelayOnList)) return true;
      Sleep(kRelayPause);
    }
    return false;
  });
}

std::uint8_t MultiGas::SetRelayOff() {
  std::uint8_t result = kProductOk;
  for (int attempt = 0; attempt < LinkRetryCount() && !LinkLost(); ++attempt) {
    result = ExecuteCommandList(kRelayOffSteps);
    Sleep(kRelayPause);
    if (result == kProductOk) return kProductOk;
  }
  Sleep(kRelayPause);
  return result;
}
