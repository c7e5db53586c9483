// What the multi-gas views read and set: checked local setters, setters that queue a write,
// the current user's name and id, and the request builders that address one sensor, point,
// slot or sub device.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "model/multi_gas/multi_gas.h"

namespace {

constexpr std::uint32_t kUidSetProductId = 0x10001600;
constexpr std::uint32_t kUidSetPassword = 0x10003600;
constexpr std::uint32_t kUidSetRtc = 0x10001000;
constexpr std::uint32_t kUidSetCurrentUser = 0x10012C00;
constexpr std::uint32_t kUidSetInstrumentUserName = 0x10016600;
constexpr std::size_t kUserNameBytes = 8;   // of the current-user reply
constexpr std::size_t kUserIdBcdBytes = 5;  // after the name
constexpr std::size_t kUserIdDigits = 10;
constexpr std::uint8_t kMeasurementGasSelector = 0x03;
constexpr std::uint32_t kFeatureBit10 = 0x10;
constexpr std::uint32_t kSettableFeatureBits[] = {0x01, 0x02, 0x80, 0x10, 0x100, 0x200};

// Stores the value when lo <= value <= hi, else logs "<prefix><value><suffix>".
bool CheckedSet(std::uint8_t& field, std::uint8_t value, int lo, int hi, const char* prefix,
                const char* suffix = "out of range ") {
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
  field.fill(0);
  if (text == nullptr) return;
  std::memcpy(field.data(), text, strnlen(text, std::min(limit, N - 1)));
}

}  // namespace

// ---- getters that look something up ----

const char* MultiGas::GetSensorSerialNumber(std::size_t position) const {
  return position < kMaxSensors ? m_astSensors[position].serialNumber.data() : nullptr;
}

const char* MultiGas::GetSensorModuleVersion(std::size_t position) const {
  return position < kMaxSensors ? m_aszModuleVersions[position].data() : nullptr;
}

const MultiGasCalibrationPoint* MultiGas::GetCalibrationPoints(std::size_t position) const {
  return position < kMaxSensors ? m_astCalibrationPoints[position].data() : nullptr;
}

CustomGasRecord MultiGas::GetCustomGas(std::size_t slot) const {
  return slot < kCustomGasSlots ? m_astCustomGases[slot] : CustomGasRecord{};
}

std::uint8_t MultiGas::GetWirelessChannelEntry(std::size_t i) const {
  return i < kWirelessEntries ? m_anWirelessChannels[i] : 0;
}

std::uint8_t MultiGas::GetWirelessState() const {
  return (m_bFwAbove0046 != 0 && m_bFwAbove0046B != 0) ? 1 : 0;
}

const char* MultiGas::GetCurrentUserName() {
  if (m_bCurrentUserSupported != 0) {
    m_szInstrumentUserName.fill(0);
    std::memcpy(m_szInstrumentUserName.data(), m_szCurrentUser.data(), kUserNameBytes);
  }
  return m_szInstrumentUserName.data();
}

const char* MultiGas::GetCurrentUserId() {
  m_szCurrentUserId.fill(0);
  std::size_t digits = 0;
  for (std::size_t i = 0; i < kUserIdBcdBytes; ++i) {
    const auto byte = static_cast<std::uint8_t>(m_szCurrentUser[kUserNameBytes + i]);
    if (byte >= 0xF0) break;
    m_szCurrentUserId[digits++] = static_cast<char>('0' + (byte >> 4));
    if ((byte & 0x0F) == 0x0F) break;
    m_szCurrentUserId[digits++] = static_cast<char>('0' + (byte & 0x0F));
  }
  return m_szCurrentUserId.data();
}

MultiGasSensorRecord* MultiGas::MutableSensorRecord(std::size_t position) {
  return position < kMaxSensors ? &m_astSensors[position] : nullptr;
}

// ---- checked local setters ----

bool MultiGas::SetAlarmModel(std::uint8_t value) {
  return CheckedSet(m_nAlarmModel, value, 0, 1,
                    "failed to set alarm model because set alarm model ");
}
bool MultiGas::SetBacklightMode(std::uint8_t value) {
  return CheckedSet(m_nBacklightMode, value, 0, 2, "failed to set backlight because backlight ");
}
bool MultiGas::SetLanguage(std::uint8_t value) {
  return CheckedSet(m_nLanguage, value, 0, 19, "failed to set language because set language ");
}
bool MultiGas::SetLcdContrast(std::uint8_t value) {
  return CheckedSet(m_nLcdContrast, value, 0, 100,
                    "failed to set LCD contrast because set LCD contrast ");
}
bool MultiGas::SetLcdAutoRotate(std::uint8_t value) {
  return CheckedSet(m_nLcdRotateState, value, 0, 1,
                    "failed to set LCD auto rotate because set LCD auto rotate ");
}
bool MultiGas::SetManDownAlarm(std::uint8_t value) {
  return CheckedSet(m_nManDownAlarm, value, 0, 1,
                    "failed to set man down alarm because set man down alarm ");
}
bool MultiGas::SetSensitivityLevel(std::uint8_t value) {
  return CheckedSet(m_nSensitivityLevel, value, 0, 2,
                    "failed to set sensitivity level because set sensitivity level ");
}
bool MultiGas::SetPumpSpeed(std::uint8_t value) {
  return CheckedSet(m_nPumpSpeed, value, 0, 3,
                    "failed to set pump speed because pump speed value ");
}
bool MultiGas::SetTemperatureUnit(std::uint8_t value) {
  return CheckedSet(m_nTemperatureUnit, value, 10, 11, "failed to set temperature unit ");
}

bool MultiGas::SetPassword(const std::uint8_t* bytes, std::size_t length) {
  if (length >= kPasswordSize || (bytes == nullptr && length != 0)) {
    LOG(INFO) << "failed to set password because password length " << length
              << " not less than password buffer size " << kPasswordSize << " in local set password";
    return false;
  }
  m_abPassword.fill(0);
  if (length != 0) std::memcpy(m_abPassword.data(), bytes, length);
  m_nPasswordLength = static_cast<std::uint8_t>(length);
  return true;
}

// ---- plain setters with more than an assignment ----

void MultiGas::SetCustomGas(std::size_t slot, const CustomGasRecord& gas) {
  if (slot < kCustomGasSlots) m_astCustomGases[slot] = gas;
}

void MultiGas::SetWirelessChannelEntry(std::uint8_t index, std::uint8_t value) {
  if (index >= kWirelessEntries) return;
  m_nWirelessChannelIndex = index;
  m_anWirelessChannels[index] = value;
}

void MultiGas::SetProductSerial(const char* text) {
  char* sn = MutableProductSn();
  std::memset(sn, 0, kSerialNumberSize);
  if (text != nullptr) std::memcpy(sn, text, strnlen(text, kSerialNumberSize - 1));
}

void MultiGas::SetFeatureBit(bool on) {
  m_nFeature = on ? (m_nFeature | kFeatureBit10) : (m_nFeature & ~kFeatureBit10);
}

void MultiGas::SetFeatureBits(std::uint32_t flags) {
  for (const std::uint32_t bit : kSettableFeatureBits) {
    m_nFeature = (flags & bit) != 0 ? (m_nFeature | bit) : (m_nFeature & ~bit);
  }
}

// ---- setters that queue a write ----

void MultiGas::SetCurrentUserId(const char* text, bool force) {
  const char* id = text != nullptr ? text : "";
  if (!force && std::strncmp(m_szCurrentUserId.data(), id, kUserIdDigits) == 0) return;
  if (!PairListContains(m_vSettingsWriteSteps, kUidSetCurrentUser)) {
    PairListAdd(m_vSettingsWriteSteps, {kUidSetCurrentUser, "set current user name and id"});
  }
  CopyText(m_szCurrentUserId, id, kUserIdDigits);
}

void MultiGas::SetUserName(const char* text, bool force) {
  const char* name = text != nullptr ? text : "";
  const bool currentUser = m_bCurrentUserSupported != 0;
  if (!force && std::strncmp(m_szInstrumentUserName.data(), name, kInstrumentUserNameSize) == 0) {
    return;
  }
  const std::uint32_t uid = currentUser ? kUidSetCurrentUser : kUidSetInstrumentUserName;
  if (!PairListContains(m_vSettingsWriteSteps, uid)) {
    PairListAdd(m_vSettingsWriteSteps, {uid, "set current user name and id"});
  }
  const std::size_t limit = (!force && currentUser) ? kUserNameBytes : kInstrumentUserNameSize - 1;
  CopyText(m_szInstrumentUserName, name, limit);
}

void MultiGas::SetCustomSensorDisplayName(std::uint8_t channel, const char* text) {
  for (MultiGasDisplayName& entry : m_astDisplayNames) {
    if (entry.channel == channel) {
      CopyText(entry.name, text, MultiGasDisplayName::kNameSize - 1);
      return;
    }
  }
  LOG(INFO) << "Set custom sensor display name error!";
}

void MultiGas::QueueSetProductId() { PairListAdd(m_vIdentityWriteSteps, {kUidSetProductId, "set product id"}); }
void MultiGas::QueueSetPassword() {
  PairListAdd(m_vIdentityWriteSteps, {kUidSetPassword, "set password of instrument"});
}
void MultiGas::QueueSetRtc() { PairListAdd(m_vIdentityWriteSteps, {kUidSetRtc, "set rtc of instrument"}); }

void MultiGas::ClearModuleSlots() { m_anModuleSlots.fill(kModuleSlotFree); }

void MultiGas::AssignModuleSlot(std::uint8_t position) {
  const auto free = std::find(m_anModuleSlots.begin(), m_anModuleSlots.end(), kModuleSlotFree);
  if (free != m_anModuleSlots.end()) *free = position;
}

bool MultiGas::SetTeamUsers(const std::vector<std::string>& users) {
  m_vTeamUsers = users;
  return true;
}

// ---- per-sensor request builders ----

std::uint8_t MultiGas::BuildSensorIndexRequest(int index) {
  return SendBytes(index, {m_nCurrentSensor});
}

std::uint8_t MultiGas::BuildCalibrationPointRequest(int index) {
  return SendBytes(index, {0x00, m_nCalibrationPointIndex});
}

std::uint8_t MultiGas::BuildGetCalibrationMeasurementGasRequest(int index) {
  return SendBytes(index, {m_nCurrentSensor, kMeasurementGasSelector});
}

std::uint8_t MultiGas::BuildGetSensorParametersRequest(int index) {
  return SendBytes(index, {m_nCurrentSensor, static_cast<std::uint8_t>(m_nParameterRequestMask >> 8),
                           static_cast<std::uint8_t>(m_nParameterRequestMask)});
}

std::uint8_t MultiGas::BuildGetCustomSensorDisplayNameRequest(int index) {
  return SendBytes(index, {m_nCurrentSensor});
}

std::uint8_t MultiGas::BuildGetCustomGasParameterRequest(int index) {
  return SendBytes(index, {m_nCurrentCustomGas});
}

std::uint8_t MultiGas::BuildGetSensorFirmwareVersionRequest(int index) {
  return SendBytes(index, {static_cast<std::uint8_t>(m_nCurrentSubDevice)});
}

std::uint8_t MultiGas::BuildGetTeamUsersRequest(int index) { return Transact(index, nullptr, 0); }
