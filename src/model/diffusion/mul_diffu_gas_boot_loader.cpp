// The diffusion multi-gas detector's boot loader: the shared boot-loader requests and reply
// checks, with this detector's flash waits (erase +15 ms, write +70 ms over what it reports).
#include <glog/logging.h>

#include <algorithm>

#include "model/diffusion/mul_diffu_gas.h"

namespace {

constexpr std::uint32_t kEraseMargin = 15;
constexpr std::uint32_t kWriteMargin = 70;

constexpr CommandStep kEnter[] = {{0x10FFFB00, "boot loader command - unlock"},
                                  {0x10FFFB01, "boot loader command - run bootloader"},
                                  {0x10FFFB03, "boot loader command - get version"},
                                  {0x10FFFB04, "boot loader command - get flash information"}};
constexpr CommandStep kErase[] = {{0x10FFFB06, "boot loader command - erase data"}};
constexpr CommandStep kDeviceInformation[] = {{0x10FFFB0B, "boot loader command - get device information"}};

}  // namespace

bool MulDiffuGas::EnterBootloader() { return RunList(kEnter); }

bool MulDiffuGas::EraseBootloaderData(std::uint32_t address, std::uint16_t length) {
  bootLoader_.SetRange(address, length);
  if (!RunList(kErase)) return false;
  const std::chrono::milliseconds asked(bootloaderWaitMs_);
  (void)Sleep(std::min(asked, FlashWaitLimit()));
  return true;
}

// A sector larger than the buffer is refused before anything is sent: a cut sector would be
// written short at its address.
bool MulDiffuGas::WriteSector(std::uint32_t address, std::uint16_t length, const std::uint8_t* data) {
  return bootLoader_.WriteSector(*this, address, length, data);
}

bool MulDiffuGas::ReadBootloaderData(std::uint32_t address, std::uint16_t length) {
  return bootLoader_.Read(*this, address, length);
}

bool MulDiffuGas::ReadDeviceInformation() { return RunList(kDeviceInformation); }

std::uint8_t MulDiffuGas::GetFlashBlockCount() const {
  return static_cast<std::uint8_t>(std::min<std::size_t>(bootLoader_.GetFlashBlockCount(), 0xFF));
}
std::uint32_t MulDiffuGas::GetFlashBlockStart(std::size_t index) const { return bootLoader_.GetFlashBlockStart(index); }
std::uint32_t MulDiffuGas::GetFlashBlockEnd(std::size_t index) const { return bootLoader_.GetFlashBlockEnd(index); }
std::uint32_t MulDiffuGas::GetFlashBlockSegmentSize(std::size_t index) const {
  return bootLoader_.GetFlashBlockSegmentSize(index);
}

// ---- requests ----

std::uint8_t MulDiffuGas::SendAccessCode(int index) { return Product::SendAccessCode(index); }

std::uint8_t MulDiffuGas::BuildBootloaderGetDataRequest(int index) {
  const auto data = bootLoader_.RangeRequest();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t MulDiffuGas::BuildBootloaderWriteDataRequest(int index) {
  std::array<std::uint8_t, BootLoader::kMaxWriteRequestSize> data{};
  const auto length = bootLoader_.WriteRequest(data);
  if (!length) return kProductPackFailed;
  return Transact(index, data.data(), static_cast<std::uint16_t>(*length));
}

// ---- replies ----

std::uint8_t MulDiffuGas::ParseUnlockBootloader(Reply p, std::uint16_t n) {
  return BootLoader::ParseResult(p, n, "unlock bootloader");
}
std::uint8_t MulDiffuGas::ParseRunBootloader(Reply p, std::uint16_t n) {
  return BootLoader::ParseResult(p, n, "run bootloader");
}
std::uint8_t MulDiffuGas::ParseBootloaderLock(Reply p, std::uint16_t n) {
  return BootLoader::ParseResult(p, n, "lock bootloader");
}
std::uint8_t MulDiffuGas::ParseRunApp(Reply p, std::uint16_t n) { return BootLoader::ParseResult(p, n, "run app"); }
std::uint8_t MulDiffuGas::ParseBootloaderVersion(Reply p, std::uint16_t n) { return bootLoader_.ParseVersion(p, n); }
std::uint8_t MulDiffuGas::ParseBootloaderGetBootloaderDescription(Reply p, std::uint16_t n) {
  return bootLoader_.ParseDescription(p, n);
}
std::uint8_t MulDiffuGas::ParseBootloaderGetFlashInformation(Reply p, std::uint16_t n) {
  return bootLoader_.ParseFlashInfo(p, n);
}
std::uint8_t MulDiffuGas::ParseBootloaderGetData(Reply p, std::uint16_t n) { return bootLoader_.ParseData(p, n); }
std::uint8_t MulDiffuGas::ParseBootloaderGetDeviceInformation(Reply p, std::uint16_t n) {
  return bootLoader_.ParseDeviceValue(p, n);
}

std::uint8_t MulDiffuGas::ParseBootloaderEraseData(Reply p, std::uint16_t n) {
  const std::uint8_t result = bootLoader_.ParseEraseReply(p, n);
  if (result == 0) bootloaderWaitMs_ = bootLoader_.GetDelayMs() + kEraseMargin;
  return result;
}

// BootLoader::WriteSector hands the wait on through SetFlashWait once the write succeeded.
std::uint8_t MulDiffuGas::ParseBootloaderWriteData(Reply p, std::uint16_t n) {
  const std::uint8_t result = bootLoader_.ParseWriteReply(p, n);
  if (result == 0) bootloaderWaitMs_ = bootLoader_.GetDelayMs() + kWriteMargin;
  return result;
}
