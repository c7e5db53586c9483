// The multi-gas instrument's boot loader: the shared boot loader driven through this model's
// command runner (every command retried), with the device information going to the transfer
// index that the firmware upgrade reads.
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
  return loader_.Enter(host);
}

bool MultiGas::EraseBootloaderData(std::uint32_t address, std::uint16_t length) {
  BootHost host(*this);
  return loader_.Erase(host, address, length);
}

bool MultiGas::ReadBootloaderData(std::uint32_t address, std::uint16_t length) {
  BootHost host(*this);
  return loader_.Read(host, address, length);
}

bool MultiGas::WriteSector(std::uint32_t address, std::uint16_t length,
                           const std::uint8_t* data) {
  // A sector larger than the buffer is refused whole: a cut sector would leave a broken image.
  BootHost host(*this);
  return loader_.WriteSector(host, address, length, data);
}

bool MultiGas::ReadDeviceInformation() {
  BootHost host(*this);
  return loader_.ReadDeviceValue(host);
}

// ---- send actions ----

std::uint8_t MultiGas::BuildBootloaderGetDataRequest(int index) {
  const auto data = loader_.RangeRequest();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t MultiGas::BuildBootloaderWriteDataRequest(int index) {
  std::array<std::uint8_t, BootLoader::kMaxWriteRequestSize> data;
  const auto length = loader_.WriteRequest(data);
  if (!length) return kProductPackFailed;  // never sends a cut sector
  return Transact(index, data.data(), static_cast<std::uint16_t>(*length));
}

// ---- response actions ----

std::uint8_t MultiGas::ParseUnlockBootloader(const std::uint8_t* payload, std::uint16_t length) {
  return BootLoader::ParseResult(payload, length, "unlock bootloader");
}

std::uint8_t MultiGas::ParseRunBootloader(const std::uint8_t* payload, std::uint16_t length) {
  const std::uint8_t result = BootLoader::ParseResult(payload, length, "run bootloader");
  // The boot loader needs a moment before it takes the next command.
  if (result == kProductOk) (void)Sleep(kAfterRunBootloader);
  return result;
}

std::uint8_t MultiGas::ParseBootloaderLock(const std::uint8_t* payload, std::uint16_t length) {
  return BootLoader::ParseResult(payload, length, "lock bootloader");
}

std::uint8_t MultiGas::ParseRunApp(const std::uint8_t* payload, std::uint16_t length) {
  return BootLoader::ParseResult(payload, length, "run app");
}

std::uint8_t MultiGas::ParseBootloaderVersion(const std::uint8_t* payload,
                                              std::uint16_t length) {
  return loader_.ParseVersion(payload, length);
}

std::uint8_t MultiGas::ParseBootloaderGetBootloaderDescription(const std::uint8_t* payload,
                                                               std::uint16_t length) {
  return loader_.ParseDescription(payload, length);
}

std::uint8_t MultiGas::ParseBootloaderGetFlashInformation(const std::uint8_t* payload,
                                                          std::uint16_t length) {
  return loader_.ParseFlashInfo(payload, length);
}

std::uint8_t MultiGas::ParseBootloaderGetData(const std::uint8_t* payload, std::uint16_t length) {
  return loader_.ParseData(payload, length);
}

std::uint8_t MultiGas::ParseBootloaderEraseData(const std::uint8_t* payload,
                                                std::uint16_t length) {
  return loader_.ParseEraseReply(payload, length);
}

std::uint8_t MultiGas::ParseBootloaderWriteData(const std::uint8_t* payload,
                                                std::uint16_t length) {
  return loader_.ParseWriteReply(payload, length);
}

std::uint8_t MultiGas::ParseBootloaderGetDeviceInformation(const std::uint8_t* payload,
                                                           std::uint16_t length) {
  if (length < kDeviceInfoMinimum) {
    LOG(INFO) << "the bootloader info should not be empty";
    return kReject;
  }
  const std::uint8_t result = loader_.ParseDeviceValue(payload, length);
  // The firmware upgrade reads the value as the transfer index; the instrument id stays.
  if (result == kProductOk) SetTransferIndex(static_cast<int>(loader_.GetDeviceValue()));
  return result;
}

// ---- flash layout ----

std::uint8_t MultiGas::GetFlashBlockCount() const {
  return static_cast<std::uint8_t>(loader_.GetFlashBlockCount());
}
std::uint32_t MultiGas::GetFlashBlockStart(std::size_t index) const {
  return loader_.GetFlashBlockStart(index);
}
std::uint32_t MultiGas::GetFlashBlockEnd(std::size_t index) const {
  return loader_.GetFlashBlockEnd(index);
}
std::uint32_t MultiGas::GetFlashBlockSegmentSize(std::size_t index) const {
  return loader_.GetFlashBlockSegmentSize(index);
}
std::uint32_t MultiGas::GetFlashLowestStart() const { return loader_.GetFlashStartAddress(); }
std::uint32_t MultiGas::GetFlashHighestEnd() const { return loader_.GetFlashEndAddress(); }
