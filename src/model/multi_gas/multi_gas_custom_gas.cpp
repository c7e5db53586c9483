// The multi-gas instrument's fifteen custom (user) gases: one slot per get and set.
#include <glog/logging.h>

#include "model/product/custom_gas_wire.h"
#include "model/multi_gas/multi_gas.h"

namespace {

constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;

constexpr CommandStep kSetCustomGasStep[] = {{0x10015800, "Set custom gas parameter"}};

}  // namespace

void MultiGas::RegisterCustomGasCommands() {
  using M = MultiGas;
  Bind(0x10015700, &M::BuildGetCustomGasParameterRequest, &M::ParseCustomGasParameter);
  Bind(0x10015800, &M::BuildSetCustomGasParameterRequest, &M::ParseSetPasswordResult);
}

bool MultiGas::WriteCustomGas() {
  bool all = true;
  // Every slot is sent even after a failure, so one bad slot does not hold back the others.
  for (std::uint8_t slot = 0; slot < customGasCount_; ++slot) {
    currentCustomGas_ = slot;
    if (ExecuteCommandList(kSetCustomGasStep) != kProductOk) all = false;
  }
  return all;
}

std::uint8_t MultiGas::BuildSetCustomGasParameterRequest(int index) {
  if (currentCustomGas_ >= customGases_.size()) {
    LOG(INFO) << "the custom gas slot " << int{currentCustomGas_} << " beyond slot count "
              << customGases_.size();
    return kProductPackFailed;
  }
  std::array<std::uint8_t, custom_gas_wire::kImageSize> data;
  custom_gas_wire::Encode(currentCustomGas_, customGases_[currentCustomGas_], data);
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t MultiGas::ParseCustomGasParameter(const std::uint8_t* payload, std::uint16_t length) {
  if (length < custom_gas_wire::kReplySize) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 69 for command get user gas parameter";
    return kReject;
  }
  if (customGasCount_ >= customGases_.size()) {
    LOG(INFO) << "the custom gas count " << int{customGasCount_} << " is already full";
    return kReject;
  }
  // The read asks slots 0, 1, 2 ... in order, so the next free entry is the slot asked for.
  CustomGasRecord& gas = customGases_[customGasCount_];
  gas.gasId = static_cast<std::uint16_t>(currentCustomGas_ + 1);
  custom_gas_wire::Decode(std::span<const std::uint8_t, custom_gas_wire::kImageSize>(
                              payload + custom_gas_wire::kReplyOffset, custom_gas_wire::kImageSize),
                          gas);
  ++customGasCount_;
  return kAccept;
}
