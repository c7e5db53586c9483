// The multi-gas instrument's boot loader: the shared boot loader driven through this model's
// command runner (every command retried), a wait after the run, and the device information
// going to the transfer index that the firmware upgrade reads.
#include <glog/logging.h>

#include <algorithm>
#include <climits>

#include "model/multi_gas/multi_gas.h"

namespace {

constexpr std::uint8_t kReject = 7;
// Shortest device information reply that can still be told from an empty one.
constexpr std::uint16_t kDeviceInfoMinimum = 4;
constexpr auto kAfterRunBootloader = std::chrono::milliseconds(1000);

}  // namespace

// What the boot loader borrows from this model: its command runner (so every command is
// retried) and the waits of its link.
class MultiGas::BootHost final : public BootLoader::Host {
 public:
  explicit BootHost(MultiGas& owner) : owner_(owner) {}
  std::uint8_t RunBootCommands(std::span<const CommandStep> list) override {
    return owner_.ExecuteCommandList(list);
  }
  bool SleepOnLink(std::chrono::milliseconds duration) override { return owner_.Sleep(duration); }
  std::chrono::milliseconds ReportedDelayLimit() override { return owner_.FlashWaitLimit(); }
  void SetFlashWait(std::uint32_t ms) override {
    owner_.SetFlashWaitMs(static_cast<int>(std::min<std::uint32_t>(ms, INT_MAX)));
  }

 private:
  MultiGas& owner_;
};

// ---- operations ----

bool MultiGas::EnterBootloader() {
  BootHost host(*this);
  return bootLoader_.Enter(host);
}

bool MultiGas::EraseBootloaderData(std::uint32_t address, std::uint16_t length) {
  BootHost host(*this);
  return bootLoader_.Erase(host, address, length);
}

bool MultiGas::ReadBootloaderData(std::uint32_t address, std::uint16_t length) {
  BootHost host(*this);
  return bootLoader_.Read(host, address, length);
}

bool MultiGas::WriteSector(std::uint32_t address, std::uint16_t length,
                           const std::uint8_t* data) {
  // A sector larger than the buffer is refused whole: a cut sector would leave a broken image.
  BootHost host(*this);
  return bootLoader_.WriteSector(host, address, length, data);
}

bool MultiGas::ReadDeviceInformation() {
  BootHost host(*this);
  return bootLoader_.ReadDeviceValue(host);
}

// ---- response actions ----

std::uint8_t MultiGas::ParseRunBootloader(const std::uint8_t* payload, std::uint16_t length) {
  const std::uint8_t result = MultiGasProtocol::ParseRunBootloader(payload, length);
  // The boot loader needs a moment before it takes the next command.
  if (result == kProductOk) (void)Sleep(kAfterRunBootloader);
  return result;
}

std::uint8_t MultiGas::ParseBootloaderGetDeviceInformation(const std::uint8_t* payload,
                                                           std::uint16_t length) {
  if (length < kDeviceInfoMinimum) {
    LOG(INFO) << "the bootloader info should not be empty";
    return kReject;
  }
  const std::uint8_t result = MultiGasProtocol::ParseBootloaderGetDeviceInformation(payload, length);
  // The firmware upgrade reads the value as the transfer index; the instrument id stays.
  if (result == kProductOk) SetTransferIndex(static_cast<int>(bootLoader_.GetDeviceValue()));
  return result;
}
