// The multi-gas instrument's password, team user list, signed-on user and instrument user
// name. The password is the user's to edit and is never written to a log line.
#include <glog/logging.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "model/multi_gas/multi_gas.h"
#include "platform/legacy_code_page.h"
#include "protocol/convert_helper.h"

namespace {

constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr std::size_t kTeamUserSlots = 16;
constexpr std::size_t kTeamUserChars = 8;
constexpr std::uint16_t kTeamUsersEmptyReply = 2;
constexpr std::uint16_t kTeamUsersFullReply = 2 + kTeamUserSlots * kTeamUserChars;
constexpr std::size_t kUserNameChars = 8;
constexpr std::size_t kUserIdDigits = 10;
constexpr std::size_t kCurrentUserBytes = 13;  // 8-byte name, 5 BCD bytes of the id
constexpr std::uint16_t kCurrentUserReply = 2 + kCurrentUserBytes;
constexpr std::size_t kInstrumentUserNameChars = 19;
constexpr std::uint16_t kInstrumentUserNameReply = 22;

constexpr CommandStep kSetTeamUsersStep[] = {{0x10014200, "set tandrel user list"}};

bool IsLetterOrDigit(std::uint8_t c) { return c < 0x80 && std::isalnum(c) != 0; }

}  // namespace

void MultiGas::RegisterUserCommands() {
  using P = Product;
  using M = MultiGas;
  Bind(0x10003500, &P::SendEmptyRequest, &M::ParsePassword);
  Bind(0x10003600, &M::BuildSetPasswordRequest, &M::ParseSetPasswordResult);
  Bind(0x10014100, &M::BuildGetTeamUsersRequest, &M::ParseTeamUsers);
  Bind(0x10014200, &M::BuildSetTeamUsersRequest, &M::ParseSetTeamUsers);
  Bind(0x10012B00, &P::SendEmptyRequest, &M::ParseCurrentUserNameAndId);
  Bind(0x10012C00, &M::BuildSetCurrentUserNameAndIdRequest, &M::ParseSetBumpCalIntervalResult);
  Bind(0x10016500, &P::SendEmptyRequest, &M::ParseInstrumentUserName);
  Bind(0x10016600, &M::BuildSetInstrumentUserNameRequest, &M::ParseSetBumpCalIntervalResult);
}

bool MultiGas::WriteTeamUsers() {
  if (!OpenPort()) return false;
  const std::uint8_t result = ExecuteCommandList(kSetTeamUsersStep);
  ClosePort();
  return result == kProductOk;
}

// ---- password ----

std::uint8_t MultiGas::ParsePassword(const std::uint8_t* payload, std::uint16_t length) {
  if (length < 4) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get password";
    return kReject;
  }
  const std::uint8_t count = payload[2];
  if (length != count + 3) {
    LOG(INFO) << "the length of payload is " << length << " but expect " << count + 3
              << " for command get password";
    return kReject;
  }
  if (count > kPasswordSize) {
    LOG(INFO) << "the password length " << int{count} << " is more than " << kPasswordSize;
    return kReject;
  }
  // Checked whole before anything is stored: a half-read password would be written back.
  for (std::size_t i = 0; i < count; ++i) {
    if (!IsLetterOrDigit(payload[3 + i])) {
      LOG(INFO) << "the byte at " << i << " is invalid to password";
      return kReject;
    }
  }
  std::fill(password_.begin(), password_.end(), std::uint8_t{0});
  std::memcpy(password_.data(), payload + 3, count);
  passwordLength_ = count;
  return kAccept;
}

std::uint8_t MultiGas::BuildSetPasswordRequest(int index) {
  if (passwordLength_ > kPasswordSize) {
    LOG(INFO) << "password buffer size " << kPasswordSize << " less than password length "
              << int{passwordLength_} << " in set password";
    return kProductPackFailed;
  }
  std::uint8_t data[1 + kPasswordSize] = {passwordLength_};
  std::memcpy(data + 1, password_.data(), passwordLength_);
  const std::uint8_t result = Transact(index, data, static_cast<std::uint16_t>(1 + passwordLength_));
  std::fill(std::begin(data), std::end(data), std::uint8_t{0});
  return result;
}

// ---- team users ----

std::uint8_t MultiGas::ParseTeamUsers(const std::uint8_t* payload, std::uint16_t length) {
  if (length != kTeamUsersEmptyReply && length != kTeamUsersFullReply) return kReject;
  teamUsers_.clear();
  if (length == kTeamUsersEmptyReply) return kAccept;
  const LegacyCodePage& codePage = LegacyCodePage::Configured();
  for (std::size_t slot = 0; slot < kTeamUserSlots; ++slot) {
    const char* at = reinterpret_cast<const char*>(payload + 2 + slot * kTeamUserChars);
    // Empty slots are kept so that the slot numbers stay.
    teamUsers_.push_back(codePage.ToUtf8(std::string_view(at, strnlen(at, kTeamUserChars))));
  }
  return kAccept;
}

std::uint8_t MultiGas::BuildSetTeamUsersRequest(int index) {
  std::uint8_t data[kTeamUserSlots * kTeamUserChars] = {};
  const LegacyCodePage& codePage = LegacyCodePage::Configured();
  const std::size_t users = std::min(teamUsers_.size(), kTeamUserSlots);
  for (std::size_t slot = 0; slot < users; ++slot) {
    const std::string legacy = codePage.FromUtf8(teamUsers_[slot]);
    std::memcpy(data + slot * kTeamUserChars, legacy.data(), std::min(legacy.size(), kTeamUserChars));
  }
  return Transact(index, data, sizeof data);
}

// ---- current user and instrument user name ----

std::uint8_t MultiGas::ParseCurrentUserNameAndId(const std::uint8_t* payload,
                                                 std::uint16_t length) {
  if (length < kCurrentUserReply) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 3 for command get current user name and ID";
    return kReject;
  }
  std::fill(currentUser_.begin(), currentUser_.end(), '\0');
  std::memcpy(currentUser_.data(), payload + 2, kCurrentUserBytes);
  currentUserSupported_ = 1;
  return kAccept;
}

std::uint8_t MultiGas::BuildSetCurrentUserNameAndIdRequest(int index) {
  std::fill(currentUser_.begin(), currentUser_.end(), '\0');
  std::memcpy(currentUser_.data(), instrumentUserName_.data(), kUserNameChars);
  // The id right-aligned in ten places, the places before it '0'.
  const std::string_view id(currentUserId_.data(), strnlen(currentUserId_.data(), kUserIdDigits));
  std::string digits(kUserIdDigits - id.size(), '0');
  digits += id;
  for (char& c : digits) {
    if (c == ' ') c = '0';
  }
  const ConvertHelper::BcdField bcd = ConvertHelper().DigitsToBcd(digits);
  std::memcpy(currentUser_.data() + kUserNameChars, bcd.data(), kCurrentUserBytes - kUserNameChars);
  return Transact(index, reinterpret_cast<const std::uint8_t*>(currentUser_.data()),
                  kCurrentUserBytes);
}

std::uint8_t MultiGas::ParseInstrumentUserName(const std::uint8_t* payload, std::uint16_t length) {
  if (length < kInstrumentUserNameReply) {
    LOG(INFO) << "the length of payload is " << length
              << " should be more than 21 for command get instrument user name";
    return kReject;
  }
  std::fill(instrumentUserName_.begin(), instrumentUserName_.end(), '\0');
  std::memcpy(instrumentUserName_.data(), payload + 2, kInstrumentUserNameChars);
  instrumentUserNameSupported_ = 1;
  return kAccept;
}

std::uint8_t MultiGas::BuildSetInstrumentUserNameRequest(int index) {
  return Transact(index, reinterpret_cast<const std::uint8_t*>(instrumentUserName_.data()),
                  kInstrumentUserNameChars);
}
