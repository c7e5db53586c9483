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
// 2 + 16 x 8 = 130 bytes: two bytes ahead of the table, then the sixteen fixed-width slots.
constexpr std::uint16_t kTeamUsersFullReply = 2 + kTeamUserSlots * kTeamUserChars;
constexpr std::size_t kUserNameChars = 8;
constexpr std::size_t kUserIdDigits = 10;
constexpr std::size_t kCurrentUserBytes = 13;  // 8-byte name, 5 BCD bytes of the id
constexpr std::uint16_t kCurrentUserReply = 2 + kCurrentUserBytes;
constexpr std::size_t kInstrumentUserNameChars = 19;
// One byte more than the 2 + 19 = 21 that ParseInstrumentUserName reads, so the last byte of a
// 22-byte reply is checked for but not copied.
constexpr std::uint16_t kInstrumentUserNameReply = 22;

constexpr CommandStep kSetTeamUsersStep[] = {{0x10014200, "set tandrel user list"}};

}  // namespace

void MultiGas::RegisterUserCommands() {
  using M = MultiGas;
  Bind(0x10014100, &M::BuildGetTeamUsersRequest, &M::ParseTeamUsers);
  Bind(0x10014200, &M::BuildSetTeamUsersRequest, &M::ParseSetTeamUsers);
  // This model writes the instrument user name alone, not the current-user record.
  Bind(0x10016600, &M::BuildSetInstrumentUserNameRequest, &M::ParseSetReply<kSetBumpCalIntervalLine>);
}

// Sends teamUsers_ as it stands, so the list must be filled in first. The step's id is the one
// RegisterUserCommands binds to BuildSetTeamUsersRequest. The result is kept before the port is
// closed, so a refused write still closes it.
bool MultiGas::WriteTeamUsers() {
  if (!OpenPort()) return false;
  const std::uint8_t result = ExecuteCommandList(kSetTeamUsersStep);
  ClosePort();
  return result == kProductOk;
}

// ---- password ----

// ---- team users ----

std::uint8_t MultiGas::ParseTeamUsers(const std::uint8_t* payload, std::uint16_t length) {
  // Only 2 or 130 bytes pass. The check comes before the clear, so a reply of another length
  // leaves the earlier list in place.
  if (length != kTeamUsersEmptyReply && length != kTeamUsersFullReply) return kReject;
  teamUsers_.clear();
  // Here the list stays empty, whereas a full reply always yields sixteen entries, blank ones
  // included.
  if (length == kTeamUsersEmptyReply) return kAccept;
  const LegacyCodePage& codePage = LegacyCodePage::Configured();
  for (std::size_t slot = 0; slot < kTeamUserSlots; ++slot) {
    // Slot 3, for example, starts at payload + 2 + 24. A name that fills all eight bytes has no
    // terminator, hence the bounded strnlen.
    const char* at = reinterpret_cast<const char*>(payload + 2 + slot * kTeamUserChars);
    // Empty slots are kept so that the slot numbers stay.
    teamUsers_.push_back(codePage.ToUtf8(std::string_view(at, strnlen(at, kTeamUserChars))));
  }
  return kAccept;
}

std::uint8_t MultiGas::BuildSetTeamUsersRequest(int index) {
  // Zeroed so that short names and slots beyond the end of the list go out as zero bytes; the
  // request is 128 bytes however many users there are.
  std::uint8_t data[kTeamUserSlots * kTeamUserChars] = {};
  const LegacyCodePage& codePage = LegacyCodePage::Configured();
  const std::size_t users = std::min(teamUsers_.size(), kTeamUserSlots);
  for (std::size_t slot = 0; slot < users; ++slot) {
    const std::string legacy = codePage.FromUtf8(teamUsers_[slot]);
    // The limit counts bytes in the legacy code page, not UTF-8 bytes, so it applies after the
    // conversion.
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
  // Reached only once the length is accepted; a rejected reply keeps the previous record and
  // support flag.
  std::fill(currentUser_.begin(), currentUser_.end(), '\0');
  std::memcpy(currentUser_.data(), payload + 2, kCurrentUserBytes);
  currentUserSupported_ = 1;
  return kAccept;
}

// Rebuilds currentUser_ from the first eight bytes of instrumentUserName_ and from currentUserId_,
// replacing whatever ParseCurrentUserNameAndId stored there.
std::uint8_t MultiGas::BuildSetCurrentUserNameAndIdRequest(int index) {
  std::fill(currentUser_.begin(), currentUser_.end(), '\0');
  std::memcpy(currentUser_.data(), instrumentUserName_.data(), kUserNameChars);
  // The id right-aligned in ten places, the places before it '0'.
  const std::string_view id(currentUserId_.data(), strnlen(currentUserId_.data(), kUserIdDigits));
  // The id is capped at ten characters above, so this subtraction cannot wrap. An id of "12345"
  // gets five zeros and becomes "0000012345"; ten digits pack into the five BCD bytes.
  std::string digits(kUserIdDigits - id.size(), '0');
  digits += id;
  for (char& c : digits) {
    // Blanks inside the id count as zeros too, since a space is not a BCD digit.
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
  // The whole 19-byte field is sent, including the zeros after a short name.
  return Transact(index, reinterpret_cast<const std::uint8_t*>(instrumentUserName_.data()),
                  kInstrumentUserNameChars);
}
