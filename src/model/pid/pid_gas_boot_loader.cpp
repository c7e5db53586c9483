// The photo-ionisation detector's boot loader: the shared single-gas boot loader without the
// idle wake-up, and an operation that only unlocks and starts it.
#include "model/pid/pid_gas.h"

namespace {

constexpr CommandStep kUnlock[] = {{0x10FFFB00, "boot loader command - unlock"}};
constexpr CommandStep kRunBootloader[] = {{0x10FFFB01, "boot loader command - run bootloader"}};

}  // namespace

bool PidGas::EnterBootloader() { return bootLoader_.Enter(BootHost()); }

bool PidGas::UnlockAndRunBootloader() {
  if (!RunList(kUnlock)) return false;
  (void)RunList(kRunBootloader);  // the instrument may restart before it answers
  return true;
}

bool PidGas::EraseBootloaderData(std::uint32_t address, std::uint16_t length) {
  return bootLoader_.Erase(BootHost(), address, length);
}

bool PidGas::ReadBootloaderData(std::uint32_t address, std::uint16_t length) {
  return bootLoader_.Read(BootHost(), address, length);
}

bool PidGas::WriteSector(std::uint32_t address, std::uint16_t length, const std::uint8_t* data) {
  return bootLoader_.WriteSector(BootHost(), address, length, data);
}

std::uint8_t PidGas::SendBootloaderRange(int index) { return SingleGas::SendBootloaderRange(index); }
std::uint8_t PidGas::SendBootloaderData(int index) { return SingleGas::SendBootloaderData(index); }
