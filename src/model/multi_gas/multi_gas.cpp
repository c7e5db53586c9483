// The multi-gas model's core: construction and copying, the command map, the list runners
// (every command retried, every list step run) and the reset of the record.
#include "model/multi_gas/multi_gas.h"

#include <glog/logging.h>

#include "protocol/gas_lib.h"

namespace {

constexpr std::size_t kFirstDefaultCustomGas = 16;

constexpr CommandStep kReadSteps[] = {
    {0x10000000, "query busy status"},
    {0x10FFF500, "relay command - get sub device count"},
    {0x10001300, "get encrypt type"},
    {0x10001500, "get product id"},
    {0x10001F00, "get product model"},
    {0x10002100, "get product name"},
    {0x10002500, "get firmware date"},
    {0x10002700, "get firmware time"},
    {0x10000F00, "get rtc of instrument"},
    {0x10001700, "get sn"},
    {0x10003500, "get password"},
    {0x10010B00, "get backlight mode"},
    {0x10010500, "get pump speed"},
    {0x10003300, "get alarm device"},
    {0x10011500, "get man down alarm"},
    {0x10011700, "get man down alarm sensitivity level"},
    {0x10011900, "get motionless time"},
    {0x10011B00, "get warning time"},
    {0x10FFF304, "get datalog interval time"},
};

constexpr CommandStep kSettingsWriteSteps[] = {
    {0x10001000, "set rtc of instrument"},
    {0x10003600, "set password of instrument"},
    {0x10010600, "set pump speed"},
    {0x10010C00, "set backlight"},
    {0x10011000, "set language"},
    {0x10010E00, "set lcd contrast"},
    {0x10003400, "set alarm setting"},
    {0x10011400, "set alarm mode"},
    {0x10011600, "set man down alarm"},
    {0x10011800, "set sensitivity level"},
    {0x10011A00, "set motionless time"},
    {0x10011C00, "set warning time"},
    {0x10FFF305, "set datalog interval time"},
    {0x10004A00, "set temperature unit"},
    {0x10012800, "set lcd rotate state"},
};

constexpr CommandStep kSensorWriteSteps[] = {
    {0x10001C00, "set sensor parameters"},
    {0x10012400, "set bump/cal interval"},
    {0x10011200, "set gas id"},
};

}  // namespace

const std::array<const char*, MultiGas::kFirmwareVersionCount> MultiGas::kFirmwareVersionTexts = {
    "0.0.4.6", "0.0.5.0", "0.0.5.5", "0.0.7.5", "0.0.7.8",
    "0.0.7.9", "0.0.9.0", "0.0.9.9", "0.1.0.0", "0.2.0.0"};

MultiGas::MultiGas() {
  CommandRules& rules = Rules();
  rules.uidInHex = false;  // the multi-gas lines name the uid in decimal
  rules.listTableName = "Product::CommandDataSet[]";
  rules.listMissingRowResult = kProductCommandUndefined;  // an unknown list uid gives 5
  rules.listStop = CommandRules::ListStop::kRunAllKeepLast;  // every list step runs
  rules.listLink = CommandRules::ListLink::kNone;  // the workers open the link first
  rules.listWaitsForRestart = false;  // firmware updates run through the boot loader instead
  rules.listRunsById = true;          // a list step gets the retries of a single command
  rules.byIdOpensLink = false;
  rules.byIdRetries = kDefaultCommandRetryCount;  // every command is tried up to four times
  // A pause after every try, so a busy instrument gets time between retries.
  rules.byIdPause = std::chrono::milliseconds(20);
  m_aszFirmwareVersions = kFirmwareVersionTexts;
  MultiGas::RegisterCommands();
}

MultiGas::MultiGas(const Product& probe) : MultiGas() { Product::Assign(probe); }

MultiGas::~MultiGas() {
  MultiGas::FreeRecordList();
  // The worker computes on this object's sessions; it must be gone before the members are.
  m_stelTwa.Cleanup();
}

void MultiGas::AssignFrom(const MultiGas& other) {
  FreeRecordList();
  CopyConfiguration(other);
}

void MultiGas::CopyConfiguration(const MultiGas& other) {
  RegisterCommands();
  Product::Assign(other);
  CopyConfigurationMembers(other);
}

void MultiGas::CopyConfigurationMembers(const MultiGas& other) {
  m_nSensorRange = other.m_nSensorRange;
  m_nParameterRequestMask = other.m_nParameterRequestMask;
  m_nParameterReplyMask = other.m_nParameterReplyMask;
  m_nCurrentSensor = other.m_nCurrentSensor;
  m_nAlarmDevice = other.m_nAlarmDevice;
  m_nPasswordLength = other.m_nPasswordLength;
  m_abPassword = other.m_abPassword;
  m_nFeature = other.m_nFeature;
  m_nAlarmEventCount = other.m_nAlarmEventCount;
  m_nAlarmEventTotal = other.m_nAlarmEventTotal;
  m_bAlarmEventsComplete = other.m_bAlarmEventsComplete;
  m_abAlarmEvents = other.m_abAlarmEvents;
  m_nSetParameterMask = other.m_nSetParameterMask;
  m_anTimeInAlarm = other.m_anTimeInAlarm;
  m_bootLoader = other.m_bootLoader;  // an own copy of every flash block
  m_nRtdEnable = other.m_nRtdEnable;
  m_nPolicy = other.m_nPolicy;
  m_bRtdEnableSupported = other.m_bRtdEnableSupported;
  m_bPolicySupported = other.m_bPolicySupported;
  m_bFeatureRead = other.m_bFeatureRead;
  m_bInstrumentUserNameSupported = other.m_bInstrumentUserNameSupported;
  m_bCurrentUserSupported = other.m_bCurrentUserSupported;
  m_nWirelessModuleType = other.m_nWirelessModuleType;
  m_nWirelessModuleCount = other.m_nWirelessModuleCount;
  m_anWirelessChannels = other.m_anWirelessChannels;
  m_nWirelessChannelIndex = other.m_nWirelessChannelIndex;
  m_nCommunicationChannel = other.m_nCommunicationChannel;
  m_bCustomGasesRead = other.m_bCustomGasesRead;
  m_pLogBlocks = other.m_pLogBlocks;  // an own copy of every node
  m_szCurrentUser.fill(0);
  m_szInstrumentUserName.fill(0);
  m_szCurrentUserId.fill(0);
}

void MultiGas::RegisterCommands() {
  HandlerMap().clear();
  RegisterCoreCommands();
  RegisterSettingsCommands();
  RegisterIdentityCommands();
  RegisterDatalogCommands();
  // Command groups of their own files register here, one call each.
  RegisterSensorCommands();
  RegisterCustomGasCommands();
  RegisterUserCommands();
  RegisterWirelessCommands();
  RegisterBootLoaderCommands();

  MultiGas::ResetState();
}

void MultiGas::RegisterCoreCommands() {
  using P = Product;
  Bind(0x10000000, &P::SendEmptyRequest, &P::ParseBusyStatus);
  Bind(0x10000F00, &P::SendEmptyRequest, &P::ParseRtc);
  Bind(0x10001000, &P::SendRtc, &P::ParseSetRtc);
  Bind(0x10001300, &P::SendEmptyRequest, &P::ParseEncryptType);
  Bind(0x10001500, &P::SendEmptyRequest, &P::ParseInstrumentId);
  Bind(0x10001600, &P::SendProductId, &P::ParseSetResult);
  Bind(0x10001F00, &P::SendEmptyRequest, &P::ParseProductModel);
  Bind(0x10002000, &P::SendProductModel, &P::ParseSetResult2);
  Bind(0x10002100, &P::SendEmptyRequest, &P::ParseProductName);
  Bind(0x10002300, &P::SendEmptyRequest, &P::ParseVersionNumber);
  Bind(0x10002500, &P::SendEmptyRequest, &P::ParseFirmwareDate);
  Bind(0x10002700, &P::SendEmptyRequest, &P::ParseFirmwareTime);
}

void MultiGas::ResetDefaultLists() {
  for (const CommandStep& step : kReadSteps) {
    if (!PairListContains(m_vReadSteps, step.uid)) PairListAdd(m_vReadSteps, step);
  }
  for (const CommandStep& step : kSettingsWriteSteps) {
    if (!PairListContains(m_vSettingsWriteSteps, step.uid)) PairListAdd(m_vSettingsWriteSteps, step);
  }
  for (const CommandStep& step : kSensorWriteSteps) {
    if (!PairListContains(m_vSensorWriteSteps, step.uid)) PairListAdd(m_vSensorWriteSteps, step);
  }
}

void MultiGas::ResetState() {
  Product::ResetState();
  m_szCurrentUser.fill(0);
  m_szInstrumentUserName.fill(0);
  m_szCurrentUserId.fill(0);
  m_nRunningMode = 0;
  m_nSensorCount = 0;
  m_anInstalledSensorIds.fill(0);
  m_bHasO2Sensor = 0;
  m_nSensorRange = 0;
  m_nParameterRequestMask = kDefaultParameterRequestMask;
  m_nParameterReplyMask = 0;
  m_nCurrentSensor = 0;
  m_astSensors.fill(MultiGasSensorRecord{});
  for (auto& version : m_aszModuleVersions) version.fill(0);
  m_nTemperatureUnit = 0;
  m_nPumpSpeed = 0;
  m_nDiagnosticUiState = 0;
  m_nBacklightMode = 0;
  m_nLcdRotateState = 0;
  m_nLcdContrast = 0;
  m_nLanguage = 0;
  m_vLanguages.clear();
  m_nAlarmModel = 0;
  m_nManDownAlarm = 0;
  m_nSensitivityLevel = 0;
  m_nMotionlessTime = 0;
  m_nWarningTime = 0;
  m_nAlarmDevice = 0;
  m_nPasswordLength = 0;
  m_abPassword.fill(0);
  m_nFeature = 0;
  m_nAlarmEventCount = 0;
  m_nAlarmEventTotal = 0;
  m_bAlarmEventsComplete = 0;
  m_abAlarmEvents.fill(0);
  m_nSetParameterMask = kDefaultSetParameterMask;
  m_anTimeInAlarm.fill(0);
  m_bootLoader.Reset();
  m_nDatalogType = 0;
  m_anLogRecordCounts.fill(0);
  m_nDatalogStartAddress = 0;
  m_nBurstBlockCount = 0;
  m_nLogPacketIndex = 0;
  m_nLogPacketCount = 0;
  m_nLogPacketLength = 0;
  m_abLogPacket.fill(0);
  m_nLogBlockLength = 0;
  m_abLogBlock.fill(0);
  m_nSubDeviceCount = 0;
  m_nSensorModuleCount = 0;
  m_nCurrentSubDevice = 0;
  m_abSubDeviceInfo.fill(0);
  m_nDatalogInterval = 0;
  m_nTimeDisplayFormat = 0;
  m_nPasswordAuthMode = 0;
  m_stDisplayReading = DisplayReadingRecord{};
  m_nRtdEnable = 0;
  m_nPolicy = 0;
  m_bWideIntervals = 0;
  m_bRtdEnableSupported = 0;
  m_bPolicySupported = 0;
  m_bFeatureRead = 0;
  m_bTimeFormatRead = 0;
  m_bPasswordAuthModeRead = 0;
  m_bInstrumentUserNameSupported = 0;
  m_bCurrentUserSupported = 0;
  m_nChannelKind = GetWirelessLeadByte();
  m_nWirelessModuleType = 0;
  m_nWirelessModuleCount = 0;
  m_anWirelessChannels.fill(0);
  m_nWirelessChannelIndex = 0;
  m_nCommunicationChannel = 0;
  m_bUsesWirelessModuleType = 0;
  m_nCustomGasCount = 0;
  m_pLogBlocks.clear();
  m_nDatalogClearResult = kClearResultNone;
  m_nEventLogClearResult = kClearResultNone;
  m_vTeamUsers.clear();
  m_bCapabilityFlag0 = 1;
  m_bCustomGasesRead = 0;
  m_nGasLibraryVersion = kDefaultGasLibraryVersion;
  m_bGasLibraryVersionRead = 0;
  m_bFwAbove0046 = 0;
  m_bFwAbove0046B = 0;
  m_bFwAbove0046C = 0;
  m_bEncryption = 0;
  m_bFwAbove0075 = 0;
  m_bFwAbove0079 = 0;
  m_bFwAbove0055 = 0;
  m_nLogReadTotal = 0;
  ResetDefaultLists();
  InitCustomGases();
  MultiGas::Cleanup();
  m_bCapabilityFlag2 = 1;
}

void MultiGas::InitCustomGases() {
  GasLib library;
  library.SetDefaultType();
  for (std::size_t i = 0; i < kCustomGasSlots; ++i) {
    m_astCustomGases[i] = library.GetRecord(kFirstDefaultCustomGas + i);
    m_astCustomGases[i].gasId = static_cast<std::uint16_t>(i + 1);
  }
}

// Ends a running STEL/TWA worker and forgets what it computed.
void MultiGas::Cleanup() { m_stelTwa.Cleanup(); }

void MultiGas::FreeRecordList() {
  Product::FreeRecordList();
  m_bootLoader.FreeFlashBlocks();
  m_pLogBlocks.clear();
  m_stelTwa.Cleanup();
}

// ---- running commands ----

std::uint8_t MultiGas::RunSteps(const std::vector<CommandStep>& steps) {
  bool failed = false;
  for (const CommandStep& step : steps) {
    if (FindCommandIndex(step.uid) < 0) {
      (void)FindRowOrLog(step.uid);
      return kProductRespWrong;
    }
    if (ExecuteCommandById(step.uid) != kProductOk) failed = true;
  }
  return failed ? kProductRespWrong : kProductOk;
}

std::uint8_t MultiGas::SendBytes(int index, std::initializer_list<std::uint8_t> bytes) {
  return Transact(index, bytes.begin(), static_cast<std::uint16_t>(bytes.size()));
}
