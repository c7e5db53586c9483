// The diffusion multi-gas detector's boot loader: the protocol's boot-loader requests and reply
// checks, with this detector's flash waits (erase +15 ms, write +70 ms over what it reports).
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

// ---- requests ----

std::uint8_t MulDiffuGas::SendAccessCode(int index) { return Product::SendAccessCode(index); }

// ---- replies ----

std::uint8_t MulDiffuGas::ParseBootloaderEraseData(Reply p, std::uint16_t n) {
  const std::uint8_t result = MultiGasProtocol::ParseBootloaderEraseData(p, n);
  if (result == 0) bootloaderWaitMs_ = bootLoader_.GetDelayMs() + kEraseMargin;
  return result;
}

// BootLoader::WriteSector hands the wait on through SetFlashWait once the write succeeded.
std::uint8_t MulDiffuGas::ParseBootloaderWriteData(Reply p, std::uint16_t n) {
  const std::uint8_t result = MultiGasProtocol::ParseBootloaderWriteData(p, n);
  if (result == 0) bootloaderWaitMs_ = bootLoader_.GetDelayMs() + kWriteMargin;
  return result;
}
