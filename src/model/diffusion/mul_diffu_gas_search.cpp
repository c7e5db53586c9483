// The diffusion multi-gas detector's search, identity, running mode and link speed. The
// instrument takes configuration traffic only in running mode 8; on a serial link it may
// answer at 19200 or at 115200 bit/s and is moved to the faster speed before the traffic.
#include <glog/logging.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "model/diffusion/mul_diffu_gas.h"
#include "model/product/identity_search.h"
#include "platform/legacy_code_page.h"
#include "protocol/convert_helper.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/kvcommon.h"

namespace {

// "kora " keeps the two spaces of the diffusion log line; the family is the probe's.
constexpr IdentitySearchRule kSearchRule = {"kora ", true, true};
constexpr std::size_t kSearchUserIdChars = 12;
constexpr std::size_t kSearchUserNameChars = 31;
constexpr int kFamily22 = 22;
// A link at neither speed counts no switch; its failed reads end the loop after this many.
constexpr int kMostModeReads = 4;
constexpr int kMostSpeedSwitches = 2;

constexpr CommandStep kIdentifySteps[] = {{0x10000000, "query busy status"},
                                         {0x10001500, "get product id"},
                                         {0x10002100, "get product name"},
                                         {0x10001700, "get sn"}};
constexpr CommandStep kReadMode[] = {{0x10001D00, "get unit runing mode"}};
constexpr CommandStep kWriteMode[] = {{0x10001E00, "set unit runing mode"}};
constexpr CommandStep kProductId[] = {{0x10001500, "get product id"}};
constexpr CommandStep kCurrentUser[] = {{0x10012B00, "get current user name and id"}};

template <std::size_t N>
void CopyCut(std::array<char, N>& field, std::string_view text, std::size_t most) {
  const std::size_t n = std::min({text.size(), most, N - 1});
  std::copy_n(text.begin(), n, field.begin());
  field[n] = '\0';
}

}  // namespace

bool MulDiffuGas::Identify() { return RunList(kIdentifySteps); }
bool MulDiffuGas::ReadProductId() { return RunList(kProductId); }
bool MulDiffuGas::ReadProductIdOnce() { return RunList(kProductId); }

bool MulDiffuGas::ReadIdentity() {
  if (!IsSerialLink()) return Identify();
  if (!SwitchRunningMode()) return false;
  return CheckConnection();
}

bool MulDiffuGas::SetBaudRate(std::uint32_t baudRate) { return Rebaud(baudRate); }

bool MulDiffuGas::SwitchRunningMode() {
  if (!IsSerialLink()) {
    if (!IsLinkOpen()) (void)OpenPort();
    return true;
  }
  // Asked at the wrong rate the instrument stays silent: only the end result counts.
  return ProbeLink([this] { return SwitchRunningModeOnSerial(); });
}

bool MulDiffuGas::SwitchRunningModeOnSerial() {
  if (!OpenPort()) {
    ClosePort();
    return false;
  }
  int switches = 0;
  int failedReads = 0;
  // A reply missed at the speed the instrument talks at would switch it away: each speed is
  // asked twice before the other is tried.
  const auto readMode = [this] { return RunList(kReadMode) || (!LinkGone() && RunList(kReadMode)); };
  while (!readMode()) {
    ++failedReads;
    const std::uint32_t baud = GetBaudRate();
    if (baud == kSlowBaud || baud == kFastBaud) {
      ClosePort();
      Product::SetBaudRate(baud == kSlowBaud ? kFastBaud : kSlowBaud);
      ++switches;
    }
    if (switches >= kMostSpeedSwitches || failedReads >= kMostModeReads) {
      ClosePort();
      return false;
    }
    if (!OpenPort()) {
      ClosePort();
      return false;
    }
  }
  bool ready = false;
  const std::uint32_t baud = GetBaudRate();
  if (runningMode_ == kLockedMode) {
    ready = false;
  } else if (runningMode_ == kConfigurationMode) {
    ready = true;
  } else if (baud == kSlowBaud) {
    runningMode_ = kConfigurationMode;
    ready = RunList(kWriteMode) && Rebaud(kFastBaud);
  } else if (baud == kFastBaud) {
    if (GetModelFamily() == kFamily22) {
      runningMode_ = kConfigurationMode;
      (void)RunList(kWriteMode);  // the instrument switches even when its answer is lost
    }
    ready = true;
  }
  if (!ready) ClosePort();
  return ready;
}

std::uint8_t MulDiffuGas::ReadRunningMode() {
  for (int attempt = 0; attempt < GetCommandRetries() && !LinkLost(); ++attempt) {
    if (RunList(kReadMode)) return runningMode_;
    (void)Sleep(kRetryPause);
  }
  return kModeReadFailed;
}

bool MulDiffuGas::WriteRunningMode(std::uint8_t mode) {
  for (int attempt = 0; attempt < GetCommandRetries() && !LinkLost(); ++attempt) {
    runningMode_ = mode;
    if (RunList(kWriteMode)) return true;
    (void)Sleep(kRetryPause);
  }
  return false;
}

bool MulDiffuGas::ReadCurrentUser() {
  currentUserRead_ = 0;
  currentUserRead_ = RunList(kCurrentUser) ? 1 : 0;
  return currentUserRead_ != 0;
}

std::string MulDiffuGas::GetNumericId() {
  const std::string digits =
      GetConvertHelper().BcdToDigits(std::span(currentUser_).subspan(kUserNameChars, 5));
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  char text[24] = {};
  const auto written = std::to_chars(text, text + sizeof text - 1, error == std::errc{} ? value : 0).ptr;
  CopyCut(userIdText_, std::string_view(text, static_cast<std::size_t>(written - text)), kUserIdDigits);
  (void)end;
  return digits;
}

std::string MulDiffuGas::GetCurrentUserName() {
  const auto* name = reinterpret_cast<const char*>(currentUser_.data());
  CopyCut(instrumentUserName_, std::string_view(name, strnlen(name, kUserNameChars)), kUserNameChars);
  return instrumentUserName_.data();
}

// Talks at the speed the search worker opened the link with: no running-mode switch here.
bool MulDiffuGas::Search(bool bootloader) {
  return RunIdentitySearch(*this, GetSearchSink(), bootloader, kSearchRule, [this](DeviceRecord& record) {
    if (!ReadCurrentUser()) return;
    CopyCut(record.userId, GetNumericId(), kSearchUserIdChars);
    const std::string user = GetCurrentUserName();
    const std::string name = LegacyCodePage::Configured().ToUtf8(
        std::string_view(user.c_str(), strnlen(user.c_str(), kUserNameChars + 1)));
    CopyCut(record.userName, name, kSearchUserNameChars);
  });
}
