// The multi-gas instrument's identity: the sensor module versions, the gas library version,
// and the relay through which the instrument reaches one sensor module at a time.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "model/multi_gas/multi_gas.h"

namespace {

constexpr std::uint16_t kMinVersionReply = 3;
constexpr std::uint16_t kMaxVersionReply = 17;
constexpr std::uint16_t kMaxSelectableModule = 300;
// Pause after a relay switch so the module behind it is powered before the next command.
constexpr std::chrono::milliseconds kRelayPause{200};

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
  Bind(0x10015900, &M::BuildGetSensorFirmwareVersionRequest, &M::ParseSensorFirmwareVersion);
  Bind(0x10FFF503, &P::SendEmptyRequest, &M::ParseRelayGetSubDeviceInfo);
}

// ---- replies ----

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

// ---- requests ----

// ---- operations ----

bool MultiGas::Identify() { return RunList(kIdentitySteps); }

bool MultiGas::ReadSensorModuleCount() { return RunList(kModuleCountList); }

bool MultiGas::SelectSensorModule(std::uint16_t index) {
  if (index >= subDeviceCount_ || index > kMaxSelectableModule) return false;
  currentSubDevice_ = index;
  // The relay may refuse a few times before it switches. Within an operation a silence ends it
  // (see LinkOperation): an instrument that does not answer is not asked again for each try,
  // nor for each module.
  for (int attempt = 0; attempt < LinkRetryCount() && !LinkLost(); ++attempt) {
    if (RunList(kRelayOnList)) return true;
    Sleep(kRelayPause);
  }
  return false;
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
