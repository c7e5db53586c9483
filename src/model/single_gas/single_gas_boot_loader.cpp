// The single-gas boot-loader operations: the shared boot loader with this family's idle
// wake-up before the operations that may meet a sleeping instrument, and its activity tick.
#include <glog/logging.h>

#include <algorithm>
#include <climits>

#include "model/single_gas/single_gas.h"

namespace {

// Ties command ids to send and response actions and runs the boot-loader operations on top of
// them. An operation hands *this to bootLoader_, or a command list to ExecuteCommandList; the
// bound send action then builds its data and calls Transact, and the bound response action checks
// the payload, mostly through bootLoader_. Entering, reading the version and the non-direct device
// value read call EnsureConnection first and set the activity tick on success. Erase, read and
// sector write do neither here, so they rely on an instrument that is already awake.
constexpr int kVersionTries = 3;
constexpr CommandStep kVersionList[] = {{0x10FFFB03, "boot loader command - get version"}};
constexpr CommandStep kProductIdList[] = {{0x10001500, "get product id"}};

}  // namespace

// The ids must match those in the command lists, because a list step names its command by id
// alone.
void SingleGas::RegisterLogAndBootCommands() {
  using S = SingleGas;
  Bind(0x10001100, &S::SendAlarmEventQuery, &S::ParseAlarmEvents);
  Bind(0x10FFF300, &S::SendLogRecordCountQuery, &S::ParseLogRecordCount);
  Bind(0x10FFF301, &S::SendLogDataQuery, &S::ParseLogData);
  Bind(0x10FFF302, &S::SendClearDatalog, &S::ParseClearDatalog);
  BindBootLoaderRows();
}

void SingleGas::BindBootLoaderRows() {
  using P = Product;
  using S = SingleGas;
  Bind(0x10FFFB00, &P::SendAccessCode, &P::ParseUnlockBootloader);
  Bind(0x10FFFB01, &P::SendEmptyRequest, &P::ParseRunBootloader);
  Bind(0x10FFFB02, &P::SendEmptyRequest, &S::ParseLockBootloader);
  Bind(0x10FFFB03, &P::SendEmptyRequest, &P::ParseBootloaderVersion);
  Bind(0x10FFFB04, &P::SendEmptyRequest, &S::ParseFlashInfo);
  // Read and erase share one send action, since both requests carry the same range data; the
  // response action is what tells them apart.
  Bind(0x10FFFB05, &S::SendBootloaderRange, &S::ParseBootloaderData);
  Bind(0x10FFFB06, &S::SendBootloaderRange, &S::ParseEraseBootloaderData);
  Bind(0x10FFFB07, &S::SendBootloaderData, &S::ParseWriteBootloaderData);
  Bind(0x10FFFB08, &P::SendEmptyRequest, &P::ParseRunApp);
  Bind(0x10FFFB09, &P::SendEmptyRequest, &S::ParseBootloaderInfo);
  Bind(0x10FFFB0A, &P::SendStartAddress, &P::ParseRunApp);
  Bind(0x10FFFB0B, &P::SendEmptyRequest, &S::ParseMcuId);
}

// ---- operations ----

bool SingleGas::EnterBootloader() {
  if (!EnsureConnection()) return false;
  if (!bootLoader_.Enter(*this)) return false;
  // Set after the success check, so a failed entry does not count as activity.
  SetLastActivityTick(CurrentTick());
  return true;
}

// Returns nullptr both when the connection cannot be ensured and when the version read fails, so
// callers must test the pointer before using the text.
const char* SingleGas::ReadBootloaderVersion() {
  if (!EnsureConnection()) return nullptr;
  const auto version = bootLoader_.ReadVersion(*this);
  if (!version) return nullptr;
  SetLastActivityTick(CurrentTick());
  return *version;
}

// Probes without EnsureConnection. The version is asked up to three times; the first success leads
// to a single product id request, and that result decides the answer. Two failed versions, a good
// third and a failed product id therefore give false, with no further try.
bool SingleGas::TryBootloader() {
  LOG(INFO) << "Try bootloader";
  std::uint8_t result = kProductSendOrRespFailed;
  for (int attempt = 0; attempt < kVersionTries; ++attempt) {
    result = ExecuteCommandList(kVersionList);
    if (result == kProductOk) {
      result = ExecuteCommandList(kProductIdList);
      break;
    }
  }
  if (result != kProductOk) return false;
  SetLastActivityTick(CurrentTick());
  return true;
}

bool SingleGas::EraseBootloaderData(std::uint32_t address, std::uint16_t length) {
  return bootLoader_.Erase(*this, address, length);
}

bool SingleGas::ReadBootloaderData(std::uint32_t address, std::uint16_t length) {
  return bootLoader_.Read(*this, address, length);
}

bool SingleGas::WriteSector(std::uint32_t address, std::uint16_t length,
                            const std::uint8_t* data) {
  return bootLoader_.WriteSector(*this, address, length, data);
}

bool SingleGas::ReadMcuId(bool direct) {
  // The direct form sends the request as things stand: no wake-up, no detour through the boot
  // loader and no activity tick.
  if (direct) return bootLoader_.ReadDeviceValue(*this);
  if (!EnsureConnection()) return false;
  if (!bootLoader_.ReadDeviceValue(*this)) {
    // Some instruments answer it only in their boot loader.
    if (!EnterBootloader()) return false;
    // The outcome is kept in a local because RunApp must follow even a failed read; otherwise the
    // instrument would be left in its boot loader.
    const bool read = bootLoader_.ReadDeviceValue(*this);
    (void)RunApp();
    if (!read) return false;
  }
  SetLastActivityTick(CurrentTick());
  return true;
}

void SingleGas::SetFlashWait(std::uint32_t ms) {
  // Clamped before the cast, as a value above INT_MAX does not fit an int: 3000000000 becomes
  // 2147483647 instead of a negative wait.
  SetFlashWaitMs(static_cast<int>(std::min<std::uint32_t>(ms, INT_MAX)));
}

// ---- send actions ----

std::uint8_t SingleGas::SendBootloaderRange(int index) {
  // RangeRequest takes no arguments, so the address and length must already be held by bootLoader_
  // when the command is sent.
  const auto data = bootLoader_.RangeRequest();
  return Transact(index, data.data(), static_cast<std::uint16_t>(data.size()));
}

std::uint8_t SingleGas::SendBootloaderData(int index) {
  // Left uninitialised on purpose of size alone: WriteRequest fills it and returns the used
  // length, and no byte past that length is sent.
  std::array<std::uint8_t, BootLoader::kMaxWriteRequestSize> data;
  const auto length = bootLoader_.WriteRequest(data);
  if (!length) return kProductPackFailed;  // never sends a cut sector
  return Transact(index, data.data(), static_cast<std::uint16_t>(*length));
}

// ---- response actions ----

std::uint8_t SingleGas::ParseBootloaderVersion(const std::uint8_t* payload,
                                               std::uint16_t length) {
  return bootLoader_.ParseVersion(payload, length);
}

std::uint8_t SingleGas::ParseBootloaderInfo(const std::uint8_t* payload, std::uint16_t length) {
  return bootLoader_.ParseDescription(payload, length);
}

std::uint8_t SingleGas::ParseLockBootloader(const std::uint8_t* payload, std::uint16_t length) {
  return BootLoader::ParseResult(payload, length, "lock bootloader");
}

std::uint8_t SingleGas::ParseFlashInfo(const std::uint8_t* payload, std::uint16_t length) {
  return bootLoader_.ParseFlashInfo(payload, length);
}

std::uint8_t SingleGas::ParseBootloaderData(const std::uint8_t* payload, std::uint16_t length) {
  return bootLoader_.ParseData(payload, length);
}

std::uint8_t SingleGas::ParseEraseBootloaderData(const std::uint8_t* payload,
                                                 std::uint16_t length) {
  return bootLoader_.ParseEraseReply(payload, length);
}

std::uint8_t SingleGas::ParseWriteBootloaderData(const std::uint8_t* payload,
                                                 std::uint16_t length) {
  return bootLoader_.ParseWriteReply(payload, length);
}

std::uint8_t SingleGas::ParseMcuId(const std::uint8_t* payload, std::uint16_t length) {
  const std::uint8_t result = bootLoader_.ParseDeviceValue(payload, length);
  // The value is also published as the transfer index, but after an accepted reply only; a
  // rejected one leaves the earlier index in place.
  if (result == 0) SetTransferIndex(static_cast<int>(bootLoader_.GetDeviceValue()));
  return result;
}
