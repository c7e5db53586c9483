// Finding and identifying an instrument on a link: readiness, the wake-up burst, the serial
// baud-rate reset, the boot-loader probe and the base class's command lists.
#include <glog/logging.h>

#include <array>
#include <cstring>

#include "model/product/product.h"
#include "platform/secret_memory.h"
#include "platform/sleeper.h"
#include "utils/tool/common_com.h"

namespace {

using std::chrono::milliseconds;

// A sleeping instrument wakes on a long run of FF bytes: 8 bytes written 180 times.
constexpr std::uint8_t kWakeUpPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Together with the pattern this makes one burst of 8 * 180 = 1440 bytes, the count TestConnect
// requires as written.
constexpr std::uint32_t kWakeUpRepeat = 180;
constexpr auto kAfterWakeUp = milliseconds(10);
constexpr auto kBetweenWakeUps = milliseconds(300);
constexpr auto kBetweenIdentifies = milliseconds(100);
constexpr int kIdentifyTries = 3;
constexpr int kBootloaderVersionTries = 3;
constexpr std::uint8_t kWakeUpTries = 5;
constexpr std::uint32_t kWakeUpBaudRate = 9600;

// The raw baud-reset frame: these bytes, then the 8-character code. It is sent at each of the
// rates an instrument may have been left at.
constexpr std::array<std::uint8_t, 7> kBaudResetPrefix = {0x00, 0x10, 0x02, 0x00,
                                                          0x00, 0x03, 0x06};
constexpr std::uint32_t kBaudResetRates[] = {19200, 9600, 4800};
constexpr auto kAfterClose = milliseconds(20);
// With three rates the pauses of a reset add up to 3 * (20 + 300) + 20 = 980 ms, besides opening,
// closing and writing.
constexpr auto kAfterResetFrame = milliseconds(300);

constexpr CommandStep kTryBootloaderVersionList[] = {
    {0x10FFFB03, "boot loader command - get version"}};
constexpr CommandStep kProductIdList[] = {{0x10001500, "get product id"}};
// The order matters: the unlock goes first, and the version is asked last, after the wait that
// Transact makes once the run command is answered.
constexpr CommandStep kEnterBootloaderList[] = {
    {0x10FFFB00, "boot loader command - unlock"},
    {0x10FFFB01, "boot loader command - run bootloader"},
    {0x10FFFB03, "boot loader command - get version"}};
constexpr CommandStep kVersionNumberList[] = {{0x10002300, "get version number"}};
constexpr CommandStep kRunAtStartAddressList[] = {
    {0x10FFFB0A, "boot loader command - run at start address"}};
constexpr CommandStep kCheckConnectionList[] = {{0x10000000, "query busy status"},
                                                {0x10001700, "get sn"}};
constexpr CommandStep kLocationNameList[] = {{0x10004300, "get location name"}};
constexpr CommandStep kWriteIdentityList[] = {{0x10001600, "set product id"},
                                              {0x10002000, "set product model"}};
constexpr CommandStep kRelayOffList[] = {{0x10FFF502, "relay command - set relay off"}};
constexpr CommandStep kRunAppList[] = {{0x10FFFB08, "boot loader command - run app"}};

}  // namespace

const CommandStep Product::kIsReadyList[] = {{0x10000000, "query busy status"}};
const CommandStep Product::kIdentifyList[] = {{0x10001500, "get product id"},
                                              {0x10002100, "get product name"}};

// True means that no step failed under the family's CommandRules. With kSkipMissing, for example,
// a command missing from the handler map is passed over and the list still ends as kProductOk.
bool Product::IsReady() { return ExecuteCommandList(kIsReadyList) == kProductOk; }

bool Product::Identify() {
  bool ready = IsReady();
  // The burst is kept for a silent instrument on a serial link at 9600 baud; on other links or
  // rates a failed readiness query ends the identification.
  if (!ready && IsSerialLink() && GetBaudRate() == kWakeUpBaudRate) {
    ready = TestConnect(kWakeUpTries);
  }
  return ready && ExecuteCommandList(kIdentifyList) == kProductOk;
}

// Each try sends a full burst, waits 10 ms and asks for readiness; a failed query is followed by
// 300 ms before the next burst. With zero tries nothing is written and the result is false.
bool Product::TestConnect(std::uint8_t tries) {
  return ProbeLink([&] {
    for (std::uint8_t attempt = 0; attempt < tries; ++attempt) {
      const int written =
          deviceManager_ && deviceEntry_
              ? deviceManager_->ActiveWrite(*deviceEntry_, kWakeUpPattern, sizeof kWakeUpPattern,
                                            kWakeUpRepeat)
              : 0;
      // A short write, or the 0 that stands for no device manager or entry, ends all tries at
      // once, since readiness is only asked after a whole burst.
      if (written < static_cast<int>(sizeof kWakeUpPattern * kWakeUpRepeat)) {
        LOG(INFO) << "command test connect fail to send";
        return false;
      }
      Sleep(kAfterWakeUp);
      if (IsReady()) return true;
      Sleep(kBetweenWakeUps);
    }
    return false;
  });
}

bool Product::CheckConnection() { return ExecuteCommandList(kCheckConnectionList) == kProductOk; }

bool Product::ReadLocationName() { return ExecuteCommandList(kLocationNameList) == kProductOk; }

bool Product::ReadProductInfo() {
  return IsReady() && ExecuteCommandList(kProductInfoSteps) == kProductOk;
}

bool Product::WriteProductIdentity() {
  return IsReady() && ExecuteCommandList(kWriteIdentityList) == kProductOk;
}

// Over the plain transaction kProductOk does not prove that the relay answered: NoReplyResult also
// gives it for silence on this command, unless the link hung up.
std::uint8_t Product::SetRelayOff() { return ExecuteCommandList(kRelayOffList); }

bool Product::RunApp() { return ExecuteCommandList(kRunAppList) == kProductOk; }

bool Product::RunAtStartAddress() {
  // ExecuteCommandListAll drops the command's own result, so a refusal by the instrument still
  // gives true; a link that does not open, a missing row or a link fault gives false.
  return ExecuteCommandListAll(kRunAtStartAddressList) == kProductOk;
}

// The result of the baud-rate reset is not used: whether the instrument can be identified decides.
bool Product::Reconnect() {
  if (IsSerialLink()) ResetInstrumentBaudRate();
  for (int attempt = 0; attempt < kIdentifyTries; ++attempt) {
    if (Identify()) return true;
    Sleep(kBetweenIdentifies);
  }
  return false;
}

bool Product::ResetInstrumentBaudRate() {
  const auto& code = Codes().baudResetCode;
  if (!code || !deviceManager_ || !deviceEntry_) {
    LOG(WARNING) << "no baud-reset code is configured (" << InstrumentCodes::kGroup << "/"
                 << InstrumentCodes::kBaudResetCodeKey << "); the reset frames are not sent";
    // Without a code the port is still opened, at the rate already set.
    return OpenPort();
  }
  std::array<std::uint8_t, kBaudResetPrefix.size() + InstrumentCodes::kCodeLength> frame{};
  std::memcpy(frame.data(), kBaudResetPrefix.data(), kBaudResetPrefix.size());
  std::memcpy(frame.data() + kBaudResetPrefix.size(), code->data(), InstrumentCodes::kCodeLength);
  // The loop overwrites the link's rate, so it is kept here and set again after the last frame.
  const std::uint32_t remembered = GetBaudRate();
  for (const std::uint32_t rate : kBaudResetRates) {
    SetBaudRate(rate);
    // OpenPort returns at once on an open link, so the port must be closed first to be opened
    // again after the rate change.
    ClosePort();
    Sleep(kAfterClose);
    OpenPort();
    (void)deviceManager_->Write(*deviceEntry_, frame.data(), frame.size());
    Sleep(kAfterResetFrame);
  }
  // The frame holds a copy of the reset code, which must not stay behind on the stack.
  WipeSecret(frame);
  SetBaudRate(remembered);
  ClosePort();
  Sleep(kAfterClose);
  return OpenPort();
}

// Succeeds only if the version query is answered within three tries and the product id can then be
// read as well.
bool Product::TryBootloader() {
  LOG(INFO) << "Try bootloader";
  bool answered = false;
  for (int attempt = 0; attempt < kBootloaderVersionTries && !answered; ++attempt) {
    answered = ExecuteCommandList(kTryBootloaderVersionList) == kProductOk;
  }
  return answered && ExecuteCommandList(kProductIdList) == kProductOk;
}

// The pointer leads into this product's own member: the caller must not free it or use it after
// the product is gone. It is null when the list fails.
const char* Product::EnterBootloader() {
  return ExecuteCommandList(kEnterBootloaderList) == kProductOk ? bootloaderVersion_.data()
                                                                : nullptr;
}

const char* Product::ReadVersionNumber() {
  // Readiness is asked first, so an instrument that fails it is not sent the version query; both
  // failures give null.
  if (!IsReady() || ExecuteCommandList(kVersionNumberList) != kProductOk) return nullptr;
  return versionNumber_.data();
}
