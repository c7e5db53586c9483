// The multi-gas instrument's radio module: its type, the module list and the communication
// channel.
#include <glog/logging.h>

#include "model/multi_gas/multi_gas.h"
#include "model/product/set_result_rule.h"

namespace {

constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr std::uint8_t kHighestModuleType = 7;
constexpr std::uint8_t kNoModuleType = 255;
constexpr std::uint8_t kNoChannelEntry = 0xFF;
constexpr std::uint16_t kChannelReplyLength = 4;

constexpr CommandStep kModuleListStep[] = {{0x10015100, "get wireless module list"}};
constexpr CommandStep kChannelStep[] = {{0x10009C00, "get wireless communication channel"}};

}  // namespace

void MultiGas::RegisterWirelessCommands() {
  using P = Product;
  using M = MultiGas;
  Bind(0x10012D00, &P::SendEmptyRequest, &M::ParseWirelessModuleType);
  Bind(0x10015100, &M::BuildGetWirelessModuleListRequest, &M::ParseWirelessModuleList);
  Bind(0x10009C00, &M::BuildGetCommunicationChannelRequest, &M::ParseCommunicationChannel);
  Bind(0x10009B00, &M::BuildSetCommunicationChannelRequest, &M::ParseSetCommunicationChannel);
}

// ---- operations ----

bool MultiGas::ReadWirelessSettings() {
  SetCommandResult(0);
  if (ExecuteCommandList(kModuleListStep) != kProductOk) {
    // The caller falls back to the module type.
    SetInfoRead(true);
    return false;
  }
  if (wirelessModuleCount_ != 0) {
    SetInfoRead(ExecuteCommandList(kChannelStep) == kProductOk);
  } else {
    SetInfoRead(true);
  }
  return true;
}

// ---- send actions ----

std::uint8_t MultiGas::BuildGetWirelessModuleListRequest(int index) {
  return Transact(index, &channelKind_, 1);
}

std::uint8_t MultiGas::BuildGetCommunicationChannelRequest(int index) {
  const std::uint8_t data[] = {channelKind_, wirelessChannelIndex_};
  return Transact(index, data, sizeof data);
}

std::uint8_t MultiGas::BuildSetCommunicationChannelRequest(int index) {
  const std::uint8_t data[] = {channelKind_, wirelessChannelIndex_, communicationChannel_};
  return Transact(index, data, sizeof data);
}

// ---- response actions ----

std::uint8_t MultiGas::ParseWirelessModuleType(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 3) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 2 for command get wireless module type";
    return kReject;
  }
  const std::uint8_t type = payload[2];
  if (type > kHighestModuleType && type != kNoModuleType) {
    LOG(INFO) << "the result data of get wireless module is " << int{type} << " out of range";
    wirelessModuleType_ = kNoModuleType;
    return kReject;
  }
  wirelessModuleType_ = type;
  return kAccept;
}

std::uint8_t MultiGas::ParseWirelessModuleList(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 4) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get wireless module list";
    return kReject;
  }
  channelKind_ = payload[2];
  wirelessModuleCount_ = payload[3];
  // Only a list of exactly one module names the entry the channel commands address.
  if (wirelessModuleCount_ == 1 && length > 4) {
    wirelessChannels_[0] = payload[4];
    wirelessChannelIndex_ = 0;
  } else {
    wirelessChannelIndex_ = kNoChannelEntry;
  }
  return kAccept;
}

std::uint8_t MultiGas::ParseCommunicationChannel(const std::uint8_t* payload,
                                                 std::uint16_t length) {
  if (length < kChannelReplyLength) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get communication channel";
    return kReject;
  }
  channelKind_ = payload[2];
  communicationChannel_ = payload[3];
  return kAccept;
}

std::uint8_t MultiGas::ParseSetCommunicationChannel(const std::uint8_t* payload,
                                                    std::uint16_t length) {
  if (length < kChannelReplyLength) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command set communication channel";
    return kReject;
  }
  channelKind_ = payload[2];
  return SetResultRule(payload, length, 3, "the result data of set communication channel is ");
}
