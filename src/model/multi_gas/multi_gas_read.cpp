// How a multi-gas instrument is recognised on a port and how its whole configuration is read.
#include <glog/logging.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>

#include "model/multi_gas/multi_gas.h"
#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"

namespace {

constexpr unsigned kTextInBootloader = 179;
constexpr std::size_t kSearchSnChars = 12;
constexpr std::size_t kSearchUserNameChars = 31;
constexpr std::size_t kCurrentUserNameBytes = 8;
constexpr std::chrono::milliseconds kRunningModePause{200};
constexpr std::uint16_t kRequestMaskBase = 0x1B3;
constexpr std::uint16_t kMaskStelTwa = 0x000C;
constexpr std::uint16_t kMaskBit9 = 0x0200;
constexpr std::uint8_t kFullReadMode = 11;
constexpr std::uint32_t kFeatureBit200 = 0x200;

constexpr std::uint32_t kUidGetProductId = 0x10001500;
constexpr std::uint32_t kUidGetVersion = 0x10002300;
constexpr std::uint32_t kUidGetUnitRunningMode = 0x10001D00;
constexpr std::uint32_t kUidGetCurrentUser = 0x10012B00;
constexpr std::uint32_t kUidGetInstrumentUserName = 0x10016500;
constexpr std::uint32_t kUidGetLanguage = 0x10010F00;
constexpr std::uint32_t kUidGetGasLibraryVersion = 0x10014500;
constexpr std::uint32_t kUidGetCustomGas = 0x10015700;
constexpr std::uint32_t kUidGetPasswordAuthMode = 0x10015B00;
constexpr std::uint32_t kUidGetTimeDisplayFormat = 0x10015D00;
constexpr std::uint32_t kUidGetPumpStt = 0x10015F00;
constexpr std::uint32_t kUidGetConfidenceLed = 0x10016100;
constexpr std::uint32_t kUidGetFeature = 0x10003B00;
constexpr std::uint32_t kUidGetRtdEnable = 0x10014F00;
constexpr std::uint32_t kUidGetPolicy = 0x10011D00;
constexpr std::uint32_t kUidGetWirelessModuleType = 0x10012D00;
constexpr std::uint32_t kUidGetSensorFirmwareVersion = 0x10015900;
constexpr std::uint32_t kUidGetDisplayName = 0x10015300;
constexpr std::uint32_t kUidGetDisplayReading = 0x10013E00;
constexpr std::uint32_t kUidGetTeamUsers = 0x10014100;
constexpr std::uint32_t kUidSetDefaultConfiguration = 0x10005A00;
constexpr std::uint32_t kUidGetSensorEnable = 0x10004500;
constexpr std::uint32_t kUidGetBumpCalInterval = 0x10012300;
constexpr std::uint32_t kUidGetGasId = 0x10011100;
constexpr std::uint32_t kUidGetPumpSpeed = 0x10010500;

constexpr CommandStep kReadIdentityList[] = {{0x10000000, "query busy status"},
                                             {kUidGetProductId, "get product id"},
                                             {0x10001700, "get sn"}};
constexpr CommandStep kBusyAndIdList[] = {{0x10000000, "query busy status"},
                                          {kUidGetProductId, "get product id"}};
constexpr CommandStep kProductIdList[] = {{kUidGetProductId, "get product id"}};
constexpr CommandStep kDisplaySettingsList[] = {{0x10010D00, "get lcd contrast"},
                                                {0x10011300, "get alarm mode"},
                                                {0x10004900, "get temperature unit"},
                                                {0x10012700, "get lcd rotate state"}};
constexpr CommandStep kSensorParametersList[] = {{0x10001B00, "get sensor parameters"}};
constexpr CommandStep kSensorDetailsList[] = {{kUidGetSensorEnable, "get sensor enable status"},
                                              {kUidGetBumpCalInterval, "get bump/cal interval"},
                                              {kUidGetGasId, "get gas id"},
                                              {0x10010100, "get last cal"},
                                              {0x10014300, "get last bump"}};
constexpr CommandStep kDiagnosticStateList[] = {{0x10FFF900, "diagnostic command - unlock"},
                                                {0x10FFF907, "get diagnostic enable"},
                                                {0x10FFF901, "diagnostic command - lock"}};

// Read-list edits of the compact (family 8) read, in order: true adds, false removes.
struct ListEdit {
  bool add;
  CommandStep step;
};
constexpr ListEdit kCompactReadEdits[] = {
    {false, {0x10000000, "query busy status"}},
    {false, {kUidGetProductId, "get product id"}},
    {false, {0x10FFF500, "relay command - get sub device count"}},
    {false, {0x10011500, "get man down alarm"}},
    {false, {0x10011700, "get man down alarm sensitivity level"}},
    {false, {0x10011900, "get motionless time"}},
    {false, {0x10011B00, "get warning time"}},
    {true, {0x10000100, "get installed sensor list"}},
    {true, {0x10010D00, "get lcd contrast"}},
    {true, {0x10011300, "get alarm mode"}},
    {true, {0x10004900, "get temperature unit"}},
    {true, {kUidGetVersion, "get version number"}},
    {true, {kUidGetPumpSpeed, "get pump speed"}},
    {true, {kUidGetFeature, "get feature"}},
    {true, {kUidGetWirelessModuleType, "get wireless module type"}},
    {true, {kUidGetGasLibraryVersion, "Get Gas Library version"}},
    {true, {kUidGetPasswordAuthMode, "get password authenticate mode"}},
    {true, {kUidGetTimeDisplayFormat, "get time display format"}},
};
constexpr CommandStep kDatalogIntervalStep = {0x10FFF304, "get datalog interval time"};

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return text;
}

std::string Widen(const char* text, std::size_t size) {
  return LegacyCodePage::Configured().ToUtf8(std::string_view(text, strnlen(text, size)));
}

template <std::size_t N>
void CopyTo(std::array<char, N>& field, const char* text, std::size_t limit) {
  field.fill(0);
  std::memcpy(field.data(), text, strnlen(text, std::min(limit, N - 1)));
}

}  // namespace

// ---- settings-store flags, replaceable for tests ----

bool MultiGas::IsFactoryMode() const {
  return factoryMode_ ? *factoryMode_ : GetSettingsStore().GetFactoryMode();
}

bool MultiGas::IsRtdWriteEnabled() const {
  return rtdEnable_ ? *rtdEnable_ : GetSettingsStore().GetRtdEnable();
}

// ---- search ----

bool MultiGas::SearchFromProbe(const Product& probe, bool bootloader,
                               const SearchServices& services) {
  auto model = std::make_unique<MultiGas>();
  {
    const MultiGas fromProbe(probe);
    model->AssignFrom(fromProbe);
  }
  model->SetSearchSink(services.sink);
  model->SetUserTableFactory(services.userTables);
  if (services.sink == nullptr || !model->Search(bootloader)) return false;
  (void)model.release();  // the sink took it
  return true;
}

bool MultiGas::Search(bool bootloader) {
  DeviceRecord record;
  SearchSink* sink = GetSearchSink();
  if (bootloader) {
    record.label = UpperCase(std::string(InstrumentId::GetModelName(GetInstrumentId())) + " - " +
                             GetCommonUtils().LoadUiText(kTextInBootloader));
    record.bootloader = 1;
  } else {
    if (!Identify()) {
      if (sink != nullptr) sink->OnNoAnswer();
      LOG(INFO) << "failed to search kora at " << GetDeviceIndex();
      return false;
    }
    record.label = UpperCase(Widen(GetProductName(), kProductNameSize) + " - " +
                             Widen(GetProductSn(), kSerialNumberSize));
    std::memcpy(record.serialNumber.data(), GetProductSn(),
                strnlen(GetProductSn(), kSearchSnChars));
    if ((GetInstrumentId() & 0xFFFF0000u) == 0x00040000u) FillSearchUserName(record);
    record.bootloader = 0;
  }
  record.deviceIndex = GetDeviceIndex();
  record.modelFamily = GetModelFamily();
  if ((GetInstrumentId() & 0xFFFF0000u) == 0x00130000u) record.modelSubType = GetModelSubType();
  record.model = this;
  if (sink != nullptr) sink->OnDeviceFound(record);
  return true;
}

void MultiGas::FillSearchUserName(DeviceRecord& record) {
  const auto limit = std::min(kSearchUserNameChars, record.userName.size() - 1);
  if (ReadCurrentUser() && m_bCurrentUserSupported != 0) {
    std::memcpy(record.userName.data(), m_szCurrentUser.data(),
                strnlen(m_szCurrentUser.data(), std::min(kCurrentUserNameBytes, limit)));
  } else if (ProbeInstrumentUserName() && m_bInstrumentUserNameSupported != 0) {
    std::memcpy(record.userName.data(), m_szInstrumentUserName.data(),
                strnlen(m_szInstrumentUserName.data(), limit));
  }
}

// ---- small reads ----

bool MultiGas::ReadIdentity() {
  return IsSerialLink() ? CheckConnection() : RunList(kReadIdentityList);
}

bool MultiGas::ReadBusyAndProductId() { return RunList(kBusyAndIdList); }

bool MultiGas::ReadProductId() { return RunList(kProductIdList); }

std::uint8_t MultiGas::ReadRunningMode() {
  for (int attempt = 0; attempt < LinkRetryCount(); ++attempt) {
    if (RunOne(kUidGetUnitRunningMode)) return m_nRunningMode;
    Sleep(kRunningModePause);
  }
  return 0;
}

bool MultiGas::ReadVersionAndFeatures() {
  if (!RunOne(kUidGetVersion)) return false;
  const std::string_view version = GetVersionNumber();
  const auto atMost = [&](std::size_t entry) {
    return CompareDottedVersions(version, m_aszFirmwareVersions[entry]);
  };
  std::uint8_t above46 = 1, above75 = 1, above79 = 1, above55 = 1;
  if (atMost(0)) {
    above46 = above75 = above79 = above55 = 0;
  } else if (atMost(1) || atMost(2)) {
    above75 = above79 = above55 = 0;
  } else if (atMost(3)) {
    above75 = above79 = 0;
  } else if (atMost(5)) {
    above79 = 0;
  }
  m_bFwAbove0046 = m_bFwAbove0046B = m_bFwAbove0046C = above46;
  m_bFwAbove0075 = above75;
  m_bFwAbove0079 = above79;
  m_bFwAbove0055 = above55;
  return true;
}

bool MultiGas::ReadCurrentUser() {
  if (!RunOne(kUidGetCurrentUser)) {
    m_bCurrentUserSupported = 0;
    return false;
  }
  m_bCurrentUserSupported = 1;
  return true;
}

bool MultiGas::ReadInstrumentUserName() { return RunOne(kUidGetInstrumentUserName); }

bool MultiGas::ProbeInstrumentUserName() {
  m_bInstrumentUserNameSupported = RunOne(kUidGetInstrumentUserName) ? 1 : 0;
  return m_bInstrumentUserNameSupported != 0;
}

bool MultiGas::ReadLanguage() { return RunOne(kUidGetLanguage); }

bool MultiGas::ReadGasLibraryVersion() {
  m_bGasLibraryVersionRead = RunOne(kUidGetGasLibraryVersion) ? 1 : 0;
  return m_bGasLibraryVersionRead != 0;
}

bool MultiGas::ReadPasswordAuthenticateMode() {
  m_bPasswordAuthModeRead = RunOne(kUidGetPasswordAuthMode) ? 1 : 0;
  return m_bPasswordAuthModeRead != 0;
}

bool MultiGas::ReadTimeDisplayFormat() {
  m_bTimeFormatRead = RunOne(kUidGetTimeDisplayFormat) ? 1 : 0;
  return m_bTimeFormatRead != 0;
}

bool MultiGas::ReadConfidenceLedInterval() {
  m_bConfidenceLedRead = RunOne(kUidGetConfidenceLed) ? 1 : 0;
  return m_bConfidenceLedRead != 0;
}

bool MultiGas::ReadPumpSttThreshold() {
  // Outside factory mode the threshold is never asked for.
  m_bPumpSttThresholdRead = (IsFactoryMode() && RunOne(kUidGetPumpStt)) ? 1 : 0;
  return m_bPumpSttThresholdRead != 0;
}

bool MultiGas::ReadFeature() {
  m_bFeature200 = 0;
  m_bFeatureRead = RunOne(kUidGetFeature) ? 1 : 0;
  if (m_bFeatureRead != 0 && (m_nFeature & kFeatureBit200) != 0) m_bFeature200 = 1;
  return m_bFeatureRead != 0;
}

std::uint8_t MultiGas::ReadDiagnosticUiState() { return ExecuteCommandList(kDiagnosticStateList); }

bool MultiGas::ReadDisplayReading() {
  SetCommandResult(0);
  return RunOne(kUidGetDisplayReading);
}

bool MultiGas::ReadTeamUsers() {
  if (!OpenPort()) return false;
  const bool ok = RunOne(kUidGetTeamUsers);
  ClosePort();
  return ok;
}

bool MultiGas::RestoreDefaultConfiguration() { return RunOne(kUidSetDefaultConfiguration); }

bool MultiGas::ReadCustomGases() {
  m_bCustomGasesRead = 0;
  m_nCustomGasCount = 0;
  for (std::uint8_t slot = 0; slot < kCustomGasSlots; ++slot) {
    m_nCurrentCustomGas = slot;
    if (!RunOne(kUidGetCustomGas)) break;
    m_bCustomGasesRead = 1;
  }
  return m_bCustomGasesRead != 0;
}

void MultiGas::ResetDisplayNames() {
  for (MultiGasDisplayName& entry : m_astDisplayNames) {
    entry.channel = MultiGasDisplayName::kUnused;
    entry.name.fill(0);
  }
}

bool MultiGas::ReadCustomSensorDisplayNames() {
  ResetDisplayNames();
  const std::size_t count = std::min<std::size_t>(m_nSensorModuleCount, kMaxSensors);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t id = m_astSensors[i].sensorId;
    if (!InstrumentId::HasSelectableGas(id) && !InstrumentId::IsCh4Sensor3B4B(id)) continue;
    m_nCurrentSensor = static_cast<std::uint8_t>(i);
    m_bDisplayNamesSupported = RunOne(kUidGetDisplayName) ? 1 : 0;
  }
  return false;
}

void MultiGas::ClearModuleVersions() {
  // The sixth entry is left as it is: only five module positions are read back.
  for (std::size_t i = 0; i + 1 < kMaxSensors; ++i) m_aszModuleVersions[i][0] = '\0';
}

// ---- the whole read ----

void MultiGas::BeginConfigurationRead() {
  m_nAlarmEventCount = 0;
  m_bAlarmEventsComplete = 0;
  ClearModuleVersions();
  InitCustomGases();
  m_nSubDeviceCount = 0;
  m_nSensorModuleCount = 0;
  SetInfoRead(false);
  SetEncryption(false);
}

bool MultiGas::EnterConfigurationMode(std::uint8_t& mode0) {
  mode0 = ReadRunningMode();
  return mode0 == kConfigurationMode || WriteRunningMode(kConfigurationMode);
}

void MultiGas::LeaveConfigurationMode(bool switched, std::uint8_t mode0) {
  if (switched && mode0 == kRunningMode) WriteRunningMode(kRunningMode);
}

void MultiGas::SetPumpSpeedReadStep() {
  if (InstrumentId::IsFourGasPumpModel(GetInstrumentId())) {
    PairListRemove(m_vReadSteps, kUidGetPumpSpeed, "get pump speed");
  } else if (!PairListContains(m_vReadSteps, kUidGetPumpSpeed)) {
    PairListAdd(m_vReadSteps, {kUidGetPumpSpeed, "get pump speed"});
  }
}

bool MultiGas::ReadProductInfo() {
  BeginConfigurationRead();
  std::uint8_t mode0 = 0;
  const bool switched = EnterConfigurationMode(mode0);
  if (!ReadVersionAndFeatures()) return IsInfoRead();
  if (!RunOne(kUidGetProductId)) return false;
  SetPumpSpeedReadStep();
  std::uint8_t r = RunSteps(m_vReadSteps);
  if (m_bFwAbove0046 != 0 && m_bFwAbove0046B != 0) r = ExecuteCommandList(kDisplaySettingsList);
  if (!ReadCurrentUser()) ProbeInstrumentUserName();
  ReadConfidenceLedInterval();
  r = ExecuteCommandById(kUidGetRtdEnable);
  m_bRtdEnableSupported = r == kProductOk ? 1 : 0;
  if (m_bFwAbove0055 != 0) {
    r = ExecuteCommandById(kUidGetPolicy);
    m_bPolicySupported = r == kProductOk ? 1 : 0;
  }
  ReadFeature();
  ReadSensorSerialNumbers();
  if (ReadSensorConfiguration(kFullReadMode) != kProductOk) return false;
  ReadPasswordAuthenticateMode();
  ReadTimeDisplayFormat();
  r = ReadDiagnosticUiState();
  ReadPumpSttThreshold();
  ReadLanguage();
  const bool moduleList = ReadWirelessSettings();
  if (moduleList) {
    m_bUsesWirelessModuleType = 0;
    SetInfoRead(true);
  } else {
    r = ReadModuleTypeFallback();
  }
  ReadGasLibraryVersion();
  ReadCustomGases();
  if (m_bFwAbove0055 != 0) ReadCustomSensorDisplayNames();
  LeaveConfigurationMode(switched, mode0);
  SetInfoRead(r == kProductOk);
  ReadModuleFirmwareVersions();
  if (IsFactoryMode()) {
    if (m_bSensorVersionsRead == 0) ReadSensorModuleVersions();
    ReadModuleCalibrationPoints();
    SetRelayOff();
    RunOne(kUidGetProductId);
  }
  return IsInfoRead();
}

std::uint8_t MultiGas::ReadModuleTypeFallback() {
  const std::uint8_t r = ExecuteCommandById(kUidGetWirelessModuleType);
  m_bUsesWirelessModuleType = 1;
  m_nWirelessChannelIndex = 0;
  const std::uint32_t type = m_nWirelessModuleType;
  if (type >= 1 && type <= 7) {
    m_anWirelessChannels[0] = static_cast<std::uint8_t>(type);
  } else {
    LOG(INFO) << "the result data of get wireless module type is " << type;
    m_anWirelessChannels[0] = 0;
  }
  return r;
}

void MultiGas::ReadModuleFirmwareVersions() {
  std::uint8_t r = kProductOk;
  for (std::uint16_t i = 0; i < m_nSensorModuleCount; ++i) {
    m_nCurrentSubDevice = i;
    r = ExecuteCommandById(kUidGetSensorFirmwareVersion);
    if (r != kProductOk) break;
  }
  m_bSensorVersionsRead = r == kProductOk ? 1 : 0;
}

bool MultiGas::ReadCompactProductInfo() {
  BeginConfigurationRead();
  std::uint8_t mode0 = 0;
  const bool switched = EnterConfigurationMode(mode0);
  if (!RunList(kBusyAndIdList)) return false;
  for (const ListEdit& edit : kCompactReadEdits) {
    if (edit.add) {
      if (!PairListContains(m_vReadSteps, edit.step.uid)) PairListAdd(m_vReadSteps, edit.step);
    } else {
      PairListRemove(m_vReadSteps, edit.step.uid, edit.step.name);
    }
  }
  if ((GetInstrumentId() & 0x100u) != 0) {
    PairListRemove(m_vReadSteps, kDatalogIntervalStep.uid, kDatalogIntervalStep.name);
  } else if (!PairListContains(m_vReadSteps, kDatalogIntervalStep.uid)) {
    PairListAdd(m_vReadSteps, kDatalogIntervalStep);
  }
  if (RunSteps(m_vReadSteps) != kProductOk) return false;
  if (ReadDiagnosticUiState() != kProductOk) return false;
  if (!ReadPasswordAuthenticateMode()) return false;
  ReadConfidenceLedInterval();
  ReadLanguage();
  if (!ReadWirelessSettings()) {
    if (ReadModuleTypeFallback() != kProductOk) return false;
  } else {
    m_bUsesWirelessModuleType = 0;
  }
  if (ReadSensorConfiguration(kConfigurationMode) != kProductOk) return false;
  ReadGasLibraryVersion();
  const std::uint32_t id = GetInstrumentId() & ~0xF000u;
  if (id == 0x130001 || id == 0x130002) ReadCustomGases();
  LeaveConfigurationMode(switched, mode0);
  SetInfoRead(true);
  return true;
}

// ---- per-sensor read ----

std::uint16_t MultiGas::SensorRequestMask(std::uint32_t id, std::uint8_t mode) const {
  std::uint16_t mask = kRequestMaskBase;
  bool stelTwa = true;
  bool bit9 = false;
  if (InstrumentId::IsCh4Sensor3B4B(id)) {
    stelTwa = false;
    bit9 = true;
  } else if (InstrumentId::IsPidSensor(id)) {
    bit9 = true;
  } else if (InstrumentId::IsO2Sensor(id) || InstrumentId::IsCombustibleSensor(id)) {
    stelTwa = mode == kFullReadMode && m_bFeature200 != 0;
  } else if (InstrumentId::IsCo2Sensor(id)) {
    stelTwa = !CompareDottedVersions(GetVersionNumber(), m_aszFirmwareVersions[4]);
  }
  mask = static_cast<std::uint16_t>(stelTwa ? (mask | kMaskStelTwa) : (mask & ~kMaskStelTwa));
  mask = static_cast<std::uint16_t>(bit9 ? (mask | kMaskBit9) : (mask & ~kMaskBit9));
  return mask;
}

void MultiGas::SetSensorDatesToday(MultiGasSensorRecord& sensor) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  sensor.calibrationYear = sensor.bumpYear = static_cast<std::uint16_t>(local.tm_year + 1900);
  sensor.calibrationMonth = sensor.bumpMonth = static_cast<std::uint8_t>(local.tm_mon + 1);
  sensor.calibrationDay = sensor.bumpDay = static_cast<std::uint8_t>(local.tm_mday);
}

std::uint8_t MultiGas::ReadSensorConfiguration(std::uint8_t mode) {
  const std::size_t count =
      std::min<std::size_t>(mode == kFullReadMode ? m_nSensorModuleCount : m_nSensorCount,
                            kMaxSensors);
  m_nParameterRequestMask = kRequestMaskBase;
  std::uint8_t r = kProductOk;
  for (std::size_t i = 0; i < count; ++i) {
    m_nCurrentSensor = static_cast<std::uint8_t>(i);
    m_nParameterRequestMask = SensorRequestMask(m_astSensors[i].sensorId, mode);
    r = ExecuteCommandList(kSensorParametersList);
    if (r != kProductOk && (m_nParameterRequestMask & kMaskBit9) != 0) {
      // Older sensors refuse parameter 9; ask again without it.
      m_nParameterRequestMask = static_cast<std::uint16_t>(m_nParameterRequestMask & ~kMaskBit9);
      r = ExecuteCommandList(kSensorParametersList);
    }
    if (mode == kFullReadMode) {
      if (m_bFwAbove0046 != 0 && m_bFwAbove0046B != 0) {
        r = ExecuteCommandList(kSensorDetailsList);
      } else {
        SetSensorDatesToday(m_astSensors[i]);
      }
    } else {
      r = ExecuteCommandById(kUidGetSensorEnable);
      r = ExecuteCommandById(kUidGetBumpCalInterval);
      r = ExecuteCommandById(kUidGetGasId);
    }
  }
  return r;
}
