// What the multi-gas views read and set: checked local setters, setters that queue a write,
// the current user's name and id, and the request builders that address one sensor, point,
// slot or sub device.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "model/multi_gas/multi_gas.h"

namespace {

// Ids of the write steps queued below. The product id, password and clock steps go to
// identityWriteSteps_, and the two user steps go to settingsWriteSteps_.
constexpr std::uint32_t kUidSetProductId = 0x10001600;
constexpr std::uint32_t kUidSetPassword = 0x10003600;
constexpr std::uint32_t kUidSetRtc = 0x10001000;
constexpr std::uint32_t kUidSetCurrentUser = 0x10012C00;
constexpr std::uint32_t kUidSetInstrumentUserName = 0x10016600;
constexpr std::size_t kUserNameBytes = 8;   // of the current-user reply
constexpr std::size_t kUserIdBcdBytes = 5;  // after the name
constexpr std::size_t kUserIdDigits = 10;
constexpr std::uint32_t kFeatureBit10 = 0x10;
// The feature bits SetFeatureBits may change; bits outside this list keep their value in feature_.
constexpr std::uint32_t kSettableFeatureBits[] = {0x01, 0x02, 0x80, 0x10, 0x100, 0x200};

// Stores the value when lo <= value <= hi, else logs "<prefix><value><suffix>".
bool CheckedSet(std::uint8_t& field, std::uint8_t value, int lo, int hi, const char* prefix,
                const char* suffix = "out of range ") {
  // Both limits are inclusive, and a rejected value leaves the field as it was. The cast in the
  // log prints the value as a number, since a std::uint8_t would be streamed as a character.
  if (value < lo || value > hi) {
    LOG(INFO) << prefix << static_cast<int>(value) << suffix;
    return false;
  }
  field = value;
  return true;
}

// Copies at most `limit` characters of text into a zero-filled fixed field.
template <std::size_t N>
void CopyText(std::array<char, N>& field, const char* text, std::size_t limit) {
  // Clearing first removes the tail of a longer old text, so text must not point into field
  // itself. Null text leaves the field empty.
  field.fill(0);
  if (text == nullptr) return;
  // The N - 1 cap keeps the last byte zero, so the result is terminated even when text fills the
  // field.
  std::memcpy(field.data(), text, strnlen(text, std::min(limit, N - 1)));
}

}  // namespace

// ---- getters that look something up ----

const char* MultiGas::GetSensorSerialNumber(std::size_t position) const {
  // The pointer refers to the member itself, not a copy, so later changes to the record show
  // through it. Callers must handle nullptr for a bad position.
  return position < kMaxSensors ? sensors_[position].serialNumber.data() : nullptr;
}

const char* MultiGas::GetSensorModuleVersion(std::size_t position) const {
  return position < kMaxSensors ? moduleVersions_[position].data() : nullptr;
}

const MultiGasCalibrationPoint* MultiGas::GetCalibrationPoints(std::size_t position) const {
  return position < kMaxSensors ? calibrationPoints_[position].data() : nullptr;
}

CustomGasRecord MultiGas::GetCustomGas(std::size_t slot) const {
  // Returns a copy. A slot out of range yields a default record rather than an error.
  return slot < kCustomGasSlots ? customGases_[slot] : CustomGasRecord{};
}

std::uint8_t MultiGas::GetWirelessChannelEntry(std::size_t i) const {
  return i < kWirelessEntries ? wirelessChannels_[i] : 0;
}

std::uint8_t MultiGas::GetWirelessState() const {
  return (fwAbove0046_ != 0 && fwAbove0046B_ != 0) ? 1 : 0;
}

const char* MultiGas::GetCurrentUserName() {
  // With current-user support the name is refreshed from the first 8 bytes of currentUser_ on each
  // call, replacing what SetUserName stored. Otherwise the stored name is returned as it is.
  if (currentUserSupported_ != 0) {
    instrumentUserName_.fill(0);
    std::memcpy(instrumentUserName_.data(), currentUser_.data(), kUserNameBytes);
  }
  return instrumentUserName_.data();
}

const char* MultiGas::GetCurrentUserId() {
  // Rebuilds the same buffer that SetCurrentUserId compares with and writes, so a call here
  // replaces text set there with the digits held in currentUser_.
  currentUserId_.fill(0);
  std::size_t digits = 0;
  for (std::size_t i = 0; i < kUserIdBcdBytes; ++i) {
    const auto byte = static_cast<std::uint8_t>(currentUser_[kUserNameBytes + i]);
    // Two digits are packed per byte, high half first, and a half of 0xF ends the id. Bytes 0x12
    // 0x34 0x5F give "12345": the last byte passes this test, adds '5' and stops at its low half.
    if (byte >= 0xF0) break;
    currentUserId_[digits++] = static_cast<char>('0' + (byte >> 4));
    if ((byte & 0x0F) == 0x0F) break;
    currentUserId_[digits++] = static_cast<char>('0' + (byte & 0x0F));
  }
  return currentUserId_.data();
}

MultiGasSensorRecord* MultiGas::MutableSensorRecord(std::size_t position) {
  return position < kMaxSensors ? &sensors_[position] : nullptr;
}

// ---- checked local setters ----

bool MultiGas::SetAlarmModel(std::uint8_t value) {
  return CheckedSet(alarmModel_, value, 0, 1,
                    "failed to set alarm model because set alarm model ");
}
bool MultiGas::SetBacklightMode(std::uint8_t value) {
  return CheckedSet(backlightMode_, value, 0, 2, "failed to set backlight because backlight ");
}
bool MultiGas::SetLanguage(std::uint8_t value) {
  return CheckedSet(language_, value, 0, 19, "failed to set language because set language ");
}
bool MultiGas::SetLcdContrast(std::uint8_t value) {
  return CheckedSet(lcdContrast_, value, 0, 100,
                    "failed to set LCD contrast because set LCD contrast ");
}
bool MultiGas::SetLcdAutoRotate(std::uint8_t value) {
  return CheckedSet(lcdRotateState_, value, 0, 1,
                    "failed to set LCD auto rotate because set LCD auto rotate ");
}
bool MultiGas::SetManDownAlarm(std::uint8_t value) {
  return CheckedSet(manDownAlarm_, value, 0, 1,
                    "failed to set man down alarm because set man down alarm ");
}
bool MultiGas::SetSensitivityLevel(std::uint8_t value) {
  return CheckedSet(sensitivityLevel_, value, 0, 2,
                    "failed to set sensitivity level because set sensitivity level ");
}
bool MultiGas::SetPumpSpeed(std::uint8_t value) {
  return CheckedSet(pumpSpeed_, value, 0, 3,
                    "failed to set pump speed because pump speed value ");
}
bool MultiGas::SetTemperatureUnit(std::uint8_t value) {
  return CheckedSet(temperatureUnit_, value, 10, 11, "failed to set temperature unit ");
}

bool MultiGas::SetPassword(const std::uint8_t* bytes, std::size_t length) {
  // The length must stay below the buffer size, which leaves at least one zero byte at the end.
  // Null is accepted only with length 0, and that clears the password.
  if (length >= kPasswordSize || (bytes == nullptr && length != 0)) {
    LOG(INFO) << "failed to set password because password length " << length
              << " not less than password buffer size " << kPasswordSize << " in local set password";
    return false;
  }
  password_.fill(0);
  if (length != 0) std::memcpy(password_.data(), bytes, length);
  passwordLength_ = static_cast<std::uint8_t>(length);
  return true;
}

// ---- plain setters with more than an assignment ----

void MultiGas::SetCustomGas(std::size_t slot, const CustomGasRecord& gas) {
  if (slot < kCustomGasSlots) customGases_[slot] = gas;
}

void MultiGas::SetWirelessChannelEntry(std::uint8_t index, std::uint8_t value) {
  // A bad index leaves both the remembered index and the table untouched.
  if (index >= kWirelessEntries) return;
  wirelessChannelIndex_ = index;
  wirelessChannels_[index] = value;
}

void MultiGas::SetProductSerial(const char* text) {
  char* sn = MutableProductSn();
  std::memset(sn, 0, kSerialNumberSize);
  if (text != nullptr) std::memcpy(sn, text, strnlen(text, kSerialNumberSize - 1));
}

void MultiGas::SetFeatureBit(bool on) {
  feature_ = on ? (feature_ | kFeatureBit10) : (feature_ & ~kFeatureBit10);
}

void MultiGas::SetFeatureBits(std::uint32_t flags) {
  for (const std::uint32_t bit : kSettableFeatureBits) {
    // Each listed bit is copied from flags, on or off. With feature_ 0x84 and flags 0x09 the
    // result is 0x05: 0x01 is set, 0x80 cleared, 0x04 kept, and 0x08 ignored because it is not
    // listed.
    feature_ = (flags & bit) != 0 ? (feature_ | bit) : (feature_ & ~bit);
  }
}

// ---- setters that queue a write ----

void MultiGas::SetCurrentUserId(const char* text, bool force) {
  const char* id = text != nullptr ? text : "";
  // An unchanged id queues nothing unless force is set. Only the first 10 characters count, as no
  // more are stored.
  if (!force && std::strncmp(currentUserId_.data(), id, kUserIdDigits) == 0) return;
  // SetUserName can queue this same id, so changing both name and id still leaves one step. The
  // step holds just the id and a label; the text stays in the member.
  if (!PairListContains(settingsWriteSteps_, kUidSetCurrentUser)) {
    PairListAdd(settingsWriteSteps_, {kUidSetCurrentUser, "set current user name and id"});
  }
  CopyText(currentUserId_, id, kUserIdDigits);
}

void MultiGas::SetUserName(const char* text, bool force) {
  const char* name = text != nullptr ? text : "";
  const bool currentUser = currentUserSupported_ != 0;
  if (!force && std::strncmp(instrumentUserName_.data(), name, kInstrumentUserNameSize) == 0) {
    return;
  }
  // Instruments with current-user support take the name together with the id in one step; others
  // have a step for the name alone.
  const std::uint32_t uid = currentUser ? kUidSetCurrentUser : kUidSetInstrumentUserName;
  if (!PairListContains(settingsWriteSteps_, uid)) {
    PairListAdd(settingsWriteSteps_, {uid, "set current user name and id"});
  }
  // An unforced name for the current user is cut to 8 characters, the width GetCurrentUserName
  // reads back. A forced one may fill the buffer up to its terminator.
  const std::size_t limit = (!force && currentUser) ? kUserNameBytes : kInstrumentUserNameSize - 1;
  CopyText(instrumentUserName_, name, limit);
}

void MultiGas::SetCustomSensorDisplayName(std::uint8_t channel, const char* text) {
  // Only the first entry with this channel is renamed, and null text blanks its name. An unknown
  // channel is just logged, and no write is queued in either case.
  for (MultiGasDisplayName& entry : displayNames_) {
    if (entry.channel == channel) {
      CopyText(entry.name, text, MultiGasDisplayName::kNameSize - 1);
      return;
    }
  }
  LOG(INFO) << "Set custom sensor display name error!";
}

void MultiGas::QueueSetProductId() { PairListAdd(identityWriteSteps_, {kUidSetProductId, "set product id"}); }
void MultiGas::QueueSetPassword() {
  // SetPassword only stores the bytes locally; this separate call queues the step. Unlike the user
  // setters, the three identity calls do not look for an existing step first.
  PairListAdd(identityWriteSteps_, {kUidSetPassword, "set password of instrument"});
}
void MultiGas::QueueSetRtc() { PairListAdd(identityWriteSteps_, {kUidSetRtc, "set rtc of instrument"}); }

void MultiGas::ClearModuleSlots() { moduleSlots_.fill(kModuleSlotFree); }

void MultiGas::AssignModuleSlot(std::uint8_t position) {
  // Takes the first free slot, so after ClearModuleSlots positions fill the table in call order.
  // When no slot is free the position is dropped silently.
  const auto free = std::find(moduleSlots_.begin(), moduleSlots_.end(), kModuleSlotFree);
  if (free != moduleSlots_.end()) *free = position;
}

bool MultiGas::SetTeamUsers(const std::vector<std::string>& users) {
  teamUsers_ = users;
  return true;
}

// ---- per-sensor request builders ----

std::uint8_t MultiGas::BuildGetSensorFirmwareVersionRequest(int index) {
  // The payload is one byte, the low 8 bits of currentSubDevice_ at the time of the call, so the
  // sub device must be selected beforehand.
  return SendBytes(index, {static_cast<std::uint8_t>(currentSubDevice_)});
}

std::uint8_t MultiGas::BuildGetTeamUsersRequest(int index) { return Transact(index, nullptr, 0); }
