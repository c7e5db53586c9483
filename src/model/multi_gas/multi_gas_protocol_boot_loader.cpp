// The boot loader of both multi-gas families: its requests and reply checks, read into the
// protocol's BootLoader. The families add only their waits (multi_gas_boot_loader.cpp,
// mul_diffu_gas_boot_loader.cpp).
#include <algorithm>
#include <array>

#include "model/multi_gas/multi_gas_protocol.h"

// ---- requests ----

std::uint8_t MultiGasProtocol::BuildBootloaderGetDataRequest(int index) {
  // The range comes from the state of bootLoader_, not from an argument, so it must be set there
  // before this builder runs. The local keeps the bytes alive while Transact reads them through
  // the pointer.
  const auto data = bootLoader_.RangeRequest();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

// WriteRequest fills a buffer sized for the largest request and returns the length it used, or
// nothing when it cannot build one. That case returns kProductPackFailed before Transact is
// reached, so nothing goes out.
std::uint8_t MultiGasProtocol::BuildBootloaderWriteDataRequest(int index) {
  std::array<std::uint8_t, BootLoader::kMaxWriteRequestSize> data{};
  const auto length = bootLoader_.WriteRequest(data);
  if (!length) return kProductPackFailed;  // never sends a cut sector
  // Sends only the filled part; passing data.size() would append the unused zero bytes. The
  // dereference relies on the check above.
  return Transact(index, data.data(), static_cast<std::uint16_t>(*length));
}

// ---- replies ----

std::uint8_t MultiGasProtocol::ParseUnlockBootloader(const std::uint8_t* payload, std::uint16_t length) {
  // ParseResult is called on the class and gets no bootLoader_, so this reply leaves the stored
  // layout and texts alone and its outcome is only the return value. The text tells the commands
  // sharing this check apart.
  return BootLoader::ParseResult(payload, length, "unlock bootloader");
}

std::uint8_t MultiGasProtocol::ParseRunBootloader(const std::uint8_t* payload, std::uint16_t length) {
  return BootLoader::ParseResult(payload, length, "run bootloader");
}

std::uint8_t MultiGasProtocol::ParseBootloaderLock(const std::uint8_t* payload, std::uint16_t length) {
  return BootLoader::ParseResult(payload, length, "lock bootloader");
}

std::uint8_t MultiGasProtocol::ParseRunApp(const std::uint8_t* payload, std::uint16_t length) {
  return BootLoader::ParseResult(payload, length, "run app");
}

std::uint8_t MultiGasProtocol::ParseBootloaderVersion(const std::uint8_t* payload, std::uint16_t length) {
  return bootLoader_.ParseVersion(payload, length);
}

std::uint8_t MultiGasProtocol::ParseBootloaderGetBootloaderDescription(const std::uint8_t* payload,
                                                                       std::uint16_t length) {
  return bootLoader_.ParseDescription(payload, length);
}

std::uint8_t MultiGasProtocol::ParseBootloaderGetFlashInformation(const std::uint8_t* payload,
                                                                  std::uint16_t length) {
  // The flash block getters answer from bootLoader_, so this reply has to be parsed before their
  // values describe the instrument.
  return bootLoader_.ParseFlashInfo(payload, length);
}

std::uint8_t MultiGasProtocol::ParseBootloaderGetData(const std::uint8_t* payload, std::uint16_t length) {
  return bootLoader_.ParseData(payload, length);
}

std::uint8_t MultiGasProtocol::ParseBootloaderEraseData(const std::uint8_t* payload, std::uint16_t length) {
  return bootLoader_.ParseEraseReply(payload, length);
}

std::uint8_t MultiGasProtocol::ParseBootloaderWriteData(const std::uint8_t* payload, std::uint16_t length) {
  return bootLoader_.ParseWriteReply(payload, length);
}

std::uint8_t MultiGasProtocol::ParseBootloaderGetDeviceInformation(const std::uint8_t* payload,
                                                                   std::uint16_t length) {
  return bootLoader_.ParseDeviceValue(payload, length);
}

// ---- flash layout ----

// The flash information reply counts its blocks in one byte.
std::uint8_t MultiGasProtocol::GetFlashBlockCount() const {
  // Clamps before narrowing: 256 blocks would otherwise wrap to 0 and 300 to 44, while here both
  // give 255.
  return static_cast<std::uint8_t>(std::min<std::size_t>(bootLoader_.GetFlashBlockCount(), 0xFF));
}
