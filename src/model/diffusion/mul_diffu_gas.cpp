// The diffusion multi-gas model's core: construction and copying, the command map, the reset
// and the list runners (no retries; a list runs every step and reports its last failure).
#include "model/diffusion/mul_diffu_gas.h"

#include <glog/logging.h>

#include "protocol/gas_lib.h"
#include "utils/kivrel/settings_store.h"

namespace {

constexpr std::uint32_t kUidBootloaderVersion = 0x10FFFB03;
constexpr std::size_t kFirstDefaultCustomGas = 16;

}  // namespace

const std::array<CommandStep, 19> MulDiffuGas::kConfigReadSteps = {{
    {0x10000000, "query busy status"},
    {0x10FFF500, "relay command - get sub device count"},
    {0x10001500, "get product id"},
    {0x10001F00, "get product model"},
    {0x10002100, "get product name"},
    {0x10002300, "get version number"},
    {0x10002500, "get firmware date"},
    {0x10002700, "get firmware time"},
    {0x10000F00, "get rtc of instrument"},
    {0x10001700, "get sn"},
    {0x10003500, "get password"},
    {0x10003B00, "get feature"},
    {0x10010B00, "get backlight mode"},
    {0x10015D00, "get time display format"},
    {0x10004900, "get temperature unit"},
    {0x10011300, "get alarm mode"},
    {0x10003300, "get alarm device"},
    {0x10FFF304, "get datalog interval time"},
    {0x10011D00, "get policy"},
}};

const std::array<CommandStep, 11> MulDiffuGas::kSettingSteps = {{
    {0x10001000, "set rtc of instrument"},
    {0x10003600, "set password of instrument"},
    {0x10003C00, "set feature"},
    {0x10010C00, "set backlight"},
    {0x10010E00, "set lcd contrast"},
    {0x10004A00, "set temperature unit"},
    {0x10011400, "set alarm mode"},
    {0x10003400, "set alarm setting"},
    {0x10FFF305, "set datalog interval time"},
    {0x10011E00, "set policy"},
    {0x10016200, "set confidence Led interval"},
}};

MulDiffuGas::MulDiffuGas() {
  MulDiffuGas::RegisterCommands();
  CommandRules& rules = Rules();
  rules.uidInHex = false;  // the diffusion lines name the uid in decimal
  rules.listTableName = "Product::CommandDataSet[]";
  rules.listMissingRowResult = kProductCommandUndefined;  // an unknown list uid gives 5
  // An empty command map gives its own result, 16, before any uid is looked up.
  rules.emptyMapResult = 16;
  rules.listStop = CommandRules::ListStop::kRunAllKeepLast;  // every list step runs
  rules.listLink = CommandRules::ListLink::kNone;  // the workers open the link first
  rules.listWaitsForRestart = false;  // firmware updates run through the boot loader instead
  rules.byIdOpensLink = false;
  rules.stepRetryPause = kRetryPause;  // a failed write step is tried once more after 200 ms
}

Product::ListStepAction MulDiffuGas::PrepareListStep(std::uint32_t uid) {
  // The boot loader answers at the fast rate only.
  if (uid == kUidBootloaderVersion && IsSerialLink() && GetBaudRate() != kFastBaud) {
    (void)Rebaud(kFastBaud);
  }
  return ListStepAction::kRun;
}

MulDiffuGas::MulDiffuGas(const Product& probe) : MulDiffuGas() { Product::Assign(probe); }

MulDiffuGas::~MulDiffuGas() { MulDiffuGas::FreeRecordList(); }

void MulDiffuGas::Assign(const MulDiffuGas& other) {
  FreeRecordList();
  CopyFrom(other);
}

// Sensor records, general settings, custom gases and log counters stay this object's own.
void MulDiffuGas::CopyFrom(const Product& other) {
  Product::CopyFrom(other);  // registers the commands and resets first
  const auto* d = dynamic_cast<const MulDiffuGas*>(&other);
  if (d == nullptr) return;
  sensorRange_ = d->sensorRange_;
  parameterRequestMask_ = d->parameterRequestMask_;
  parameterReplyMask_ = d->parameterReplyMask_;
  currentSensor_ = d->currentSensor_;
  alarmDevice_ = d->alarmDevice_;
  passwordLength_ = d->passwordLength_;
  password_ = d->password_;
  feature_ = d->feature_;
  setParameterMask_ = d->setParameterMask_;
  timeInAlarm_ = d->timeInAlarm_;
  bootLoader_ = d->bootLoader_;
  bootloaderWaitMs_ = d->bootloaderWaitMs_;
  policy_ = d->policy_;
  policySupported_ = d->policySupported_;
  featureRead_ = d->featureRead_;
  currentUserRead_ = d->currentUserRead_;
  wirelessModuleType_ = d->wirelessModuleType_;
  wirelessModuleCount_ = d->wirelessModuleCount_;
  wirelessChannels_ = d->wirelessChannels_;
  wirelessChannelIndex_ = d->wirelessChannelIndex_;
  communicationChannel_ = d->communicationChannel_;
  customGasesRead_ = d->customGasesRead_;
  // Owned copies: the datalog blocks and flash blocks of the copy are its own.
  logReader_ = d->logReader_;
}

void MulDiffuGas::RegisterCommands() {
  HandlerMap().clear();
  using P = Product;
  using D = MulDiffuGas;
  Bind(0x10000000, &P::SendEmptyRequest, &P::ParseBusyStatus);
  Bind(0x10000100, &P::SendEmptyRequest, &D::ParseInstalledSensorList);
  Bind(0x10000300, &D::BuildSensorIndexRequest, &D::ParseSensorRange);
  Bind(0x10000500, &D::BuildCalibrationPointRequest, &D::ParseCalibrationPoint);
  Bind(0x10000F00, &P::SendEmptyRequest, &P::ParseRtc);
  Bind(0x10001000, &P::SendRtc, &P::ParseSetRtc);
  Bind(0x10001500, &P::SendEmptyRequest, &P::ParseInstrumentId);
  Bind(0x10001600, &P::SendProductId, &P::ParseSetResult);
  Bind(0x10001700, &P::SendEmptyRequest, &D::ParseSn);
  Bind(0x10001800, &D::BuildSetSnRequest, &D::ParseSetSnResult);
  Bind(0x10001B00, &D::BuildGetSensorParametersRequest, &D::ParseSensorParameters);
  Bind(0x10001C00, &D::BuildSetSensorParametersRequest, &D::ParseSetSensorParameters);
  Bind(0x10001D00, &P::SendEmptyRequest, &D::ParseUnitRunningMode);
  Bind(0x10001E00, &D::BuildSetUnitRunningModeRequest, &D::ParseSetSnResult);
  Bind(0x10001F00, &P::SendEmptyRequest, &P::ParseProductModel);
  Bind(0x10002000, &P::SendProductModel, &P::ParseSetResult2);
  Bind(0x10002100, &P::SendEmptyRequest, &P::ParseProductName);
  Bind(0x10002300, &P::SendEmptyRequest, &P::ParseVersionNumber);
  Bind(0x10002500, &P::SendEmptyRequest, &P::ParseFirmwareDate);
  Bind(0x10002700, &P::SendEmptyRequest, &P::ParseFirmwareTime);
  Bind(0x10002900, &D::BuildGetCustomSensorDisplayNameRequest, &D::ParseSensorSn);
  Bind(0x10003300, &P::SendEmptyRequest, &D::ParseAlarmDevice);
  Bind(0x10003400, &D::BuildSetAlarmDeviceRequest, &D::ParseSetAlarmDevice);
  Bind(0x10003500, &P::SendEmptyRequest, &D::ParsePassword);
  Bind(0x10003600, &D::BuildSetPasswordRequest, &D::ParseSetPasswordResult);
  Bind(0x10003C00, &D::BuildSetFeatureRequest, &D::ParseSetFeature);
  Bind(0x10003900, &P::SendEmptyRequest, &D::ParseTimeInAlarm);
  Bind(0x10003B00, &P::SendEmptyRequest, &D::ParseFeature);
  Bind(0x10004500, &D::BuildSensorIndexRequest, &D::ParseSensorEnableStatus);
  Bind(0x10004900, &P::SendEmptyRequest, &D::ParseTemperatureUnit);
  Bind(0x10004A00, &D::BuildSetTemperatureUnitRequest, &D::ParseSetTemperatureUnit);
  Bind(0x10005A00, &P::SendEmptyRequest, &D::ParseSetDefaultConfiguration);
  Bind(0x10009B00, &D::BuildSetCommunicationChannelRequest, &D::ParseSetCommunicationChannel);
  Bind(0x10009C00, &D::BuildGetCommunicationChannelRequest, &D::ParseCommunicationChannel);
  Bind(0x10010100, &D::BuildSensorIndexRequest, &D::ParseSensorCalibrationDate);
  Bind(0x10010200, &D::BuildSetSensorCalibrationDateRequest, &D::ParseSetBacklightResult);
  Bind(0x10010B00, &P::SendEmptyRequest, &D::ParseBacklightMode);
  Bind(0x10010C00, &D::BuildSetBacklightModeRequest, &D::ParseSetBacklightResult);
  Bind(0x10010D00, &P::SendEmptyRequest, &D::ParseLcdContrast);
  Bind(0x10010E00, &D::BuildSetLcdContrastRequest, &D::ParseSetLcdContrast);
  Bind(0x10010F00, &P::SendEmptyRequest, &D::ParseLanguage);
  Bind(0x10011000, &D::BuildSetLanguageRequest, &D::ParseSetLanguage);
  Bind(0x10011100, &D::BuildGetCalibrationMeasurementGasRequest, &D::ParseCalibrationMeasurementGas);
  // The command table names this uid "get ..." although it sets the gases.
  Bind(0x10011200, &D::BuildSetCalibrationMeasurementGasRequest, &D::ParseSetAlarmModelResult);
  Bind(0x10011300, &P::SendEmptyRequest, &D::ParseAlarmModel);
  Bind(0x10011400, &D::BuildSetAlarmModelRequest, &D::ParseSetAlarmModelResult);
  Bind(0x10011D00, &P::SendEmptyRequest, &D::ParsePolicy);
  Bind(0x10011E00, &D::BuildSetPolicyRequest, &D::ParseSetAlarmModelResult);
  Bind(0x10012300, &D::BuildSensorIndexRequest, &D::ParseBumpCalInterval);
  Bind(0x10012400, &D::BuildSetBumpCalIntervalRequest, &D::ParseSetBumpCalIntervalResult);
  Bind(0x10012B00, &P::SendEmptyRequest, &D::ParseCurrentUserNameAndId);
  Bind(0x10012C00, &D::BuildSetCurrentUserNameAndIdRequest, &D::ParseSetBumpCalIntervalResult);
  Bind(0x10012D00, &P::SendEmptyRequest, &D::ParseWirelessModuleType);
  Bind(0x10013E00, &P::SendEmptyRequest, &D::ParseDisplayReading);
  Bind(0x10014300, &D::BuildSensorIndexRequest, &D::ParseSensorBumpDate);
  Bind(0x10014400, &D::BuildSetSensorBumpDateRequest, &D::ParseSetBacklightResult);
  Bind(0x10014500, &P::SendEmptyRequest, &D::ParseGasLibraryVersion);
  Bind(0x10014700, &D::BuildCalibrationPointRequest, &D::ParseCalibrationPoint);
  Bind(0x10015100, &D::BuildGetWirelessModuleListRequest, &D::ParseWirelessModuleList);
  Bind(0x10015300, &D::BuildGetCustomSensorDisplayNameRequest, &D::ParseCustomSensorDisplayName);
  Bind(0x10015400, &D::BuildSetCustomSensorDisplayNameRequest, &D::ParseSetBacklightResult);
  Bind(0x10015700, &D::BuildGetCustomGasParameterRequest, &D::ParseCustomGasParameter);
  Bind(0x10015800, &D::BuildSetCustomGasParameterRequest, &D::ParseSetPasswordResult);
  Bind(0x10015B00, &P::SendEmptyRequest, &D::ParsePasswordAuthenticateMode);
  Bind(0x10015C00, &D::BuildSetPasswordAuthenticateModeRequest, &D::ParseSetPasswordResult);
  Bind(0x10015D00, &P::SendEmptyRequest, &D::ParseTimeDisplayFormat);
  Bind(0x10015E00, &D::BuildSetTimeDisplayFormatRequest, &D::ParseSetPasswordResult);
  Bind(0x10016100, &P::SendEmptyRequest, &D::ParseConfidenceLedInterval);
  Bind(0x10016200, &D::BuildSetConfidenceLedIntervalRequest, &D::ParseSetPasswordResult);
  Bind(0x10016500, &P::SendEmptyRequest, &D::ParseInstrumentUserName);
  Bind(0x10016600, &D::BuildSetCurrentUserNameAndIdRequest, &D::ParseSetBumpCalIntervalResult);
  Bind(0x10FFF200, &D::BuildEncryptionCommandRequest, &D::ParseLogData);
  Bind(0x10FFF300, &D::BuildDatalogGetRecordCountRequest, &D::ParseDatalogGetRecordCount);
  Bind(0x10FFF301, &D::BuildDatalogGetLogDataRequest, &D::ParseLogData);
  Bind(0x10FFF302, &D::BuildDatalogGetRecordCountRequest, &D::ParseDatalogClearDatalog);
  Bind(0x10FFF303, &D::BuildDatalogBurstGetLogDataRequest, &D::ParseDatalogBurstGetLogData);
  Bind(0x10FFF304, &P::SendEmptyRequest, &D::ParseDatalogGetDatalogIntervalTime);
  Bind(0x10FFF305, &D::BuildDatalogSetDatalogIntervalTimeRequest, &D::ParseDatalogSetDatalogIntervalTime);
  Bind(0x10FFF500, &P::SendEmptyRequest, &D::ParseRelayGetSubDeviceCount);
  Bind(0x10FFF502, &P::SendEmptyRequest, &P::ParseSubCommandSetResult);
  Bind(0x10FFF501, &D::BuildRelaySetRelayOnRequest, &D::ParseRelaySetRelayOn);
  Bind(0x10FFF900, &D::SendDiagnosticAccessCode, &P::ParseSubCommandSetResult);
  Bind(0x10FFF901, &P::SendEmptyRequest, &P::ParseSubCommandSetResult);
  Bind(0x10FFF906, &D::BuildDiagnosticSetDiagnosticModeUserInterfaceStatRequest, &P::ParseSubCommandSetResult);
  Bind(0x10FFF907, &P::SendEmptyRequest, &D::ParseDiagnosticGetDiagnosticModeUserInterfaceStat);
  Bind(0x10FFFB00, &P::SendAccessCode, &P::ParseUnlockBootloader);
  Bind(0x10FFFB01, &P::SendEmptyRequest, &P::ParseRunBootloader);
  Bind(0x10FFFB02, &P::SendEmptyRequest, &D::ParseBootloaderLock);
  Bind(0x10FFFB03, &P::SendEmptyRequest, &P::ParseBootloaderVersion);
  Bind(0x10FFFB04, &P::SendEmptyRequest, &D::ParseBootloaderGetFlashInformation);
  Bind(0x10FFFB05, &D::BuildBootloaderGetDataRequest, &D::ParseBootloaderGetData);
  Bind(0x10FFFB06, &D::BuildBootloaderGetDataRequest, &D::ParseBootloaderEraseData);
  Bind(0x10FFFB07, &D::BuildBootloaderWriteDataRequest, &D::ParseBootloaderWriteData);
  Bind(0x10FFFB08, &P::SendEmptyRequest, &P::ParseRunApp);
  Bind(0x10FFFB0A, &P::SendStartAddress, &P::ParseRunApp);
  Bind(0x10FFFB09, &P::SendEmptyRequest, &D::ParseBootloaderGetBootloaderDescription);
  Bind(0x10FFFB0B, &P::SendEmptyRequest, &D::ParseBootloaderGetDeviceInformation);
  MulDiffuGas::ResetState();
}

void MulDiffuGas::ResetState() {
  Product::ResetState();
  runningMode_ = 0;
  sensorCount_ = 0;
  installedSensorIds_.fill(0);
  sensorRange_ = 0;
  parameterReplyMask_ = 0;
  currentSensor_ = 0;
  sensors_.fill(MultiGasSensorRecord{});
  diagnosticUiState_ = 0;
  backlightMode_ = 0;
  lcdContrast_ = 0;
  language_ = 0;
  alarmDevice_ = 0;
  passwordLength_ = 0;
  password_.fill(0);
  feature_ = 0;
  timeInAlarm_.fill(0);
  bootLoader_.Reset();
  bootloaderWaitMs_ = 0;
  logReader_.Reset();
  burstBlockCount_ = 0;
  currentSubDevice_ = 0;
  datalogInterval_ = 0;
  displayReading_ = DisplayReadingRecord{};
  wideIntervals_ = 0;
  rtcRead_ = 0;
  currentUserRead_ = 0;
  customGasCount_ = 0;
  events_.clear();
  eventsExpected_ = 0;
  nextEventIndex_ = 0;
  policy_ = 0;
  policySupported_ = 0;
  featureRead_ = 0;
  wirelessModuleType_ = 0;
  wirelessModuleCount_ = 0;
  wirelessChannels_.fill(0);
  wirelessChannelIndex_ = 0;
  communicationChannel_ = 0;
  customGasesRead_ = 0;
  gasLibraryVersionRead_ = 0;
  parameterRequestMask_ = kDefaultRequestMask;
  setParameterMask_ = kDefaultSetMask;
  datalogClearResult_ = 0xFF;
  eventLogClearResult_ = 0xFF;
  capabilityFlag0_ = 1;
  gasLibraryVersion_ = GasLib::kDefaultType;
  channelKind_ = GetWirelessLeadByte();
  for (const CommandStep& step : kConfigReadSteps) {
    if (!PairListContains(readSteps_, step.uid)) PairListAdd(readSteps_, step);
  }
  pendingSteps_.clear();
  InitCustomGasDefaults();
}

void MulDiffuGas::InitCustomGasDefaults() {
  GasLib library;
  library.SetDefaultType();
  for (std::size_t i = 0; i < kCustomGasSlots; ++i) {
    customGases_[i] = library.GetRecord(kFirstDefaultCustomGas + i);
    customGases_[i].gasId = static_cast<std::uint16_t>(i + 1);
  }
}

void MulDiffuGas::FreeRecordList() {
  Product::FreeRecordList();
  logReader_.FreeDataBlocks();
  bootLoader_.FreeFlashBlocks();
}

MulDiffuGas::LogFlags MulDiffuGas::CurrentLogFlags() const {
  if (hasLogFlags_) return logFlags_;
  const SettingsStore& store = GetSettingsStore();
  return LogFlags{store.GetGx920IntraMode(), store.GetReadEventFlag()};
}

// ---- running commands ----

bool MulDiffuGas::Rebaud(std::uint32_t baudRate) {
  ClosePort();
  Product::SetBaudRate(baudRate);
  return OpenPort();
}
