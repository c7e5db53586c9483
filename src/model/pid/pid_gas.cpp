// The photo-ionisation model's core: construction and copying, its command map, the list
// runners (no idle wake-up, nothing excluded or optional) and the search.
#include "model/pid/pid_gas.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "model/product/identity_search.h"
#include "model/product/product_rows.h"
#include "protocol/gas_lib.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/kvcommon.h"

namespace {

constexpr std::uint32_t kUidAlarmEvents = 0x10001100;
constexpr std::uint32_t kUidGetGas = 0x10011100;
constexpr std::uint16_t kPidRequestMask = 0x3FF;
constexpr std::size_t kFirstDefaultCustomGas = 16;
// The record keeps the family the probe was made from.
constexpr IdentitySearchRule kSearchRule = {"GX680", true, true};

constexpr CommandStep kQueryProductId[] = {{0x10000000, "query busy status"},
                                           {0x10001500, "get product id"}};
constexpr CommandStep kReadProductIdStep[] = {{0x10001500, "get product id"}};
constexpr CommandStep kDefaultConfiguration[] = {{0x10005A00, "set default configuration"}};
constexpr CommandStep kRelayOff[] = {{0x10FFF502, "relay command - set relay off"}};

}  // namespace

const std::array<CommandStep, 7> PidGas::kIdentifySteps = {{
    {0x10000000, "query busy status"},
    {0x10001500, "get product id"},
    {0x10001F00, "get product model"},
    {0x10002100, "get product name"},
    {0x10001700, "get sn"},
    {0x10FFF500, "relay command - get sub device count"},
    {0x10FFF503, "relay command - get sub device info"},
}};

const std::array<CommandStep, 26> PidGas::kReadSteps = JoinSteps(
    std::to_array<CommandStep>({
        {0x10000000, "query busy status"},
        {0x10000100, "get installed sensor list"},
    }), kProductInfoSteps,
    std::to_array<CommandStep>({
        {0x10000F00, "get rtc of instrument"},
        {0x10001700, "get sn"},
        {0x10001B00, "get sensor parameters"},
        {0x10003300, "get alarm device"},
        {0x10003500, "get password"},
        {0x10010500, "get pump speed"},
        {0x10010B00, "get backlight mode"},
        {0x10003B00, "get feature"},
        {0x10010D00, "get LCD contrast"},
        {0x10010F00, "get language"},
        {0x10011100, "measurement gas"},
        {0x10011100, "calibration gas"},
        {0x10011300, "get alarm mode"},
        {0x10011500, "get man down alarm"},
        {0x10011700, "get sensitivity"},
        {0x10011900, "get motionless time"},
        {0x10011B00, "get warning time"},
        {0x10FFF304, "get datalog interval time"},
    }));

const std::array<CommandStep, 17> PidGas::kWriteSteps = JoinSteps(
    std::to_array<CommandStep>({
        {0x10001000, "set rtc of instrument"},
        {0x10003600, "set password of instrument"},
        {0x10010600, "set pump speed"},
        {0x10010C00, "set backlight"},
        {0x10010E00, "set lcd contrast"},
        {0x10011000, "set language"},
        {0x10003C00, "set feature"},
        {0x10003400, "set alarm setting"},
        {0x10011400, "set alarm mode"},
    }), kManDownWriteSteps,
    std::to_array<CommandStep>({
        {0x10011200, "set measurement gas"},
        {0x10011200, "set calibration gas"},
        {0x10001C00, "set sensor parameters"},
        {0x10FFF305, "set datalog interval time"},
    }));

PidGas::PidGas() {
  PidGas::RegisterCommands();
  CommandRules& rules = Rules();
  // "Not supported" where the row allows it gives 5, which ends a list like any failure.
  rules.notSupported = CommandRules::NotSupported::kRowDecidesElseMissing;
  rules.listStop = CommandRules::ListStop::kFirstFailure;  // no unsupported list is kept
  rules.stepsRecordWritten = false;  // the write list does not put settings back
}

PidGas::PidGas(const Product& probe) : PidGas() { Product::Assign(probe); }

PidGas::~PidGas() { PidGas::FreeRecordList(); }

void PidGas::CopyFrom(const Product& other) {
  SingleGas::CopyFrom(other);  // registers the commands and resets first
  const auto* pid = dynamic_cast<const PidGas*>(&other);
  if (pid == nullptr) return;
  wirelessModuleType_ = pid->wirelessModuleType_;
  moduleCount_ = pid->moduleCount_;
  moduleTypes_ = pid->moduleTypes_;
  selectedModule_ = pid->selectedModule_;
  wirelessChannel_ = pid->wirelessChannel_;
  customGasesRead_ = pid->customGasesRead_;
  log_.CopyDataBlocksFrom(pid->log_);
  progress_ = nullptr;
}

void PidGas::RegisterCommands() {
  HandlerMap().clear();
  RegisterPidCommands();
  PidGas::ResetState();
}

void PidGas::RegisterPidCommands() {
  using P = Product;
  using S = SingleGas;
  using G = PidGas;
  // Link and identity.
  BindIdentityQueryRows(HandlerMap());
  BindIdentityWriteRows(HandlerMap());
  BindClockRows(HandlerMap());
  Bind(0x10001300, &P::SendEmptyRequest, &P::ParseEncryptType);
  BindRunModeRows(HandlerMap());
  // Single-gas configuration.
  Bind(0x10000100, &P::SendEmptyRequest, &S::ParseInstalledSensorList);
  Bind(0x10001700, &P::SendEmptyRequest, &G::ParseSn);
  Bind(0x10001800, &S::SendSn, &G::ParseSetSn);
  Bind(0x10000300, &S::SendSensorIndex, &S::ParseSensorRange);
  Bind(0x10001B00, &S::SendSensorParameterQuery, &G::ParseSensorParameters);
  Bind(0x10001C00, &G::SendSensorParameters, &G::ParseSetSensorParameters);
  Bind(0x10003300, &P::SendEmptyRequest, &S::ParseAlarmDevice);
  Bind(0x10003400, &S::SendAlarmDevice, &G::ParseSetAlarmDevice);
  Bind(0x10003500, &P::SendEmptyRequest, &G::ParsePassword);
  Bind(0x10003600, &G::SendPassword, &G::ParseSetPassword);
  Bind(0x10003B00, &P::SendEmptyRequest, &S::ParseFeature);
  Bind(0x10003C00, &S::SendFeature, &G::ParseSetFeature);
  Bind(0x10003900, &P::SendEmptyRequest, &S::ParseAlarmTime);
  Bind(0x10005A00, &P::SendEmptyRequest, &G::ParseSetDefaultConfiguration);
  Bind(0x10012300, &S::SendSensorIndex, &G::ParseBumpCalInterval);
  Bind(0x10012400, &S::SendBumpCalInterval, &S::ParseSetIntervalResult);
  Bind(0x10012B00, &P::SendEmptyRequest, &S::ParseCurrentUser);
  Bind(0x10012C00, &S::SendCurrentUser, &S::ParseSetIntervalResult);
  Bind(kUidAlarmEvents, &S::SendAlarmEventQuery, &G::ParseAlarmEvents);
  // The detector's own settings.
  Bind(0x10004900, &P::SendEmptyRequest, &G::ParseTemperatureUnit);
  Bind(0x10004A00, &G::SendTemperatureUnit, &G::ParseSetTemperatureUnit);
  Bind(0x10005800, &G::SendBaudRate, &G::ParseSetBaudRate);
  Bind(0x10009B00, &G::SendCommunicationChannel, &G::ParseSetCommunicationChannel);
  Bind(0x10009C00, &G::SendCommunicationChannelQuery, &G::ParseCommunicationChannel);
  Bind(0x10010500, &P::SendEmptyRequest, &G::ParsePumpSpeed);
  Bind(0x10010600, &G::SendPumpSpeed, &G::ParseSetPumpSpeed);
  Bind(0x10010900, &P::SendEmptyRequest, &G::ParseDiagnosticEnable);
  Bind(0x10010A00, &G::SendDiagnosticEnable, &G::ParseSetPumpSpeed);
  Bind(0x10010B00, &P::SendEmptyRequest, &G::ParseBacklightMode);
  Bind(0x10010C00, &G::SendBacklightMode, &G::ParseSetBacklightMode);
  Bind(0x10010D00, &P::SendEmptyRequest, &G::ParseLcdContrast);
  Bind(0x10010E00, &G::SendLcdContrast, &G::ParseSetLcdContrast);
  Bind(0x10010F00, &P::SendEmptyRequest, &G::ParseLanguage);
  Bind(0x10011000, &G::SendLanguage, &G::ParseSetLanguage);
  Bind(kUidGetGas, &G::SendMeasurementGasQuery, &G::ParseMeasurementGas);
  Bind(0x10011200, &G::SendMeasurementGas, &G::ParseSetMeasurementGas);
  Bind(0x10011300, &P::SendEmptyRequest, &G::ParseAlarmModel);
  Bind(0x10011400, &G::SendAlarmModel, &G::ParseSetAlarmModel);
  Bind(0x10011500, &P::SendEmptyRequest, &G::ParseManDownAlarm);
  Bind(0x10011600, &G::SendManDownAlarm, &G::ParseSetManDownAlarm);
  Bind(0x10011700, &P::SendEmptyRequest, &G::ParseSensitivityLevel);
  Bind(0x10011800, &G::SendSensitivityLevel, &G::ParseSetSensitivityLevel);
  Bind(0x10011900, &P::SendEmptyRequest, &G::ParseManDownMotionlessTime);
  Bind(0x10011A00, &G::SendManDownMotionlessTime, &G::ParseSetManDownMotionlessTime);
  Bind(0x10011B00, &P::SendEmptyRequest, &G::ParseManDownWarningTime);
  Bind(0x10011C00, &G::SendManDownWarningTime, &G::ParseSetManDownWarningTime);
  Bind(0x10012D00, &P::SendEmptyRequest, &G::ParseWirelessModuleType);
  Bind(0x10013E00, &P::SendEmptyRequest, &G::ParseDisplayReading);
  Bind(0x10014500, &P::SendEmptyRequest, &G::ParseGasLibraryVersion);
  Bind(0x10015100, &G::SendWirelessModuleListQuery, &G::ParseWirelessModuleList);
  Bind(0x10015200, &G::SendWirelessModule, &G::ParseSetWirelessModule);
  Bind(0x10015700, &G::SendCustomGasParameterQuery, &G::ParseCustomGasParameter);
  Bind(0x10015800, &G::SendCustomGasParameter, &G::ParseSetPassword);
  Bind(0x10018100, &P::SendEmptyRequest, &G::ParseSiteId);
  Bind(0x10018200, &G::SendSiteId, &S::ParseSetIntervalResult);
  // Datalog, relay and diagnostic.
  Bind(0x10FFF300, &G::SendLogType, &G::ParseLogRecordCount);
  Bind(0x10FFF301, &G::SendLogDataQuery, &G::ParseLogData);
  Bind(0x10FFF302, &G::SendLogType, &G::ParseClearDatalog);
  Bind(0x10FFF303, &G::SendBurstLogDataQuery, &G::ParseBurstLogData);
  Bind(0x10FFF304, &P::SendEmptyRequest, &G::ParseDatalogInterval);
  Bind(0x10FFF305, &G::SendDatalogInterval, &G::ParseSetDatalogInterval);
  Bind(0x10FFF500, &P::SendEmptyRequest, &G::ParseSubDeviceCount);
  Bind(0x10FFF501, &G::SendRelayOn, &G::ParseSetRelayOn);
  Bind(0x10FFF502, &P::SendEmptyRequest, &G::ParseSubCommandSetResult);
  Bind(0x10FFF503, &P::SendEmptyRequest, &G::ParseSubDeviceInfo);
  Bind(0x10FFF900, &G::SendUnlockDiagnostic, &G::ParseSubCommandSetResult);
  Bind(0x10FFF901, &P::SendEmptyRequest, &G::ParseSubCommandSetResult);
  Bind(0x10FFF906, &G::SendDiagnosticUiStatus, &G::ParseSubCommandSetResult);
  Bind(0x10FFF907, &P::SendEmptyRequest, &G::ParseDiagnosticUiStatus);
  BindBootLoaderRows();
}

void PidGas::ResetState() {
  SingleGas::ResetState();
  SetRequestedParameterMask(kPidRequestMask);
  parameter9_ = 0;
  optionFlags_ = 0;
  gasCommandVersion_ = 0;
  gasSelector_ = 0;
  RebuildReadSteps();
  log_.Reset();
  totalRecords_ = 0;
  languageBitmap_ = 0;
  languageCount_ = 0;
  subDeviceCount_ = 0;
  selectedSubDevice_ = 0;
  subDevicePositions_.fill(0);
  gasWriteFlags_ = 0;
  displayReading_ = DisplayReadingRecord{};
  wirelessTag_ = GetWirelessLeadByte();
  wirelessModuleType_ = 0;
  moduleCount_ = 0;
  moduleTypes_.fill(0);
  selectedModule_ = 0;
  wirelessChannel_ = 0;
  customGasesRead_ = 0;
  clearResults3_.fill(0xFF);
  gasLibraryVersion_ = GasLib::kDefaultType;
  gasLibraryAnswered_ = 0;
  currentUserAnswered_ = 0;
  siteIdAnswered_ = 0;
  gasOption_ = 1;
  samples_.clear();
  sampleCursor_ = 0;
  LoadDefaultCustomGases();
}

void PidGas::RebuildReadSteps() {
  readSteps_.clear();
  for (const CommandStep& step : kReadSteps) {
    // Both gas steps belong in the list: the first reads the measurement gas, the second the
    // calibration gas.
    if (step.uid == kUidGetGas || !PairListContains(readSteps_, step.uid)) {
      PairListAdd(readSteps_, step);
    }
  }
}

void PidGas::LoadDefaultCustomGases() {
  GasLib library;
  library.SetDefaultType();
  customGases_.assign(kCustomGasSlots, CustomGasRecord{});
  for (std::size_t i = 0; i < kCustomGasSlots; ++i) {
    customGases_[i] = library.GetRecord(kFirstDefaultCustomGas + i);
    customGases_[i].gasId = static_cast<std::uint16_t>(i + 1);
    customGasSlots_[i] = static_cast<std::uint8_t>(i);
  }
}

void PidGas::FreeRecordList() {
  SingleGas::FreeRecordList();
  log_.FreeDataBlocks();
}

// ---- running commands ----

bool PidGas::Identify() { return RunList(kIdentifySteps); }
bool PidGas::QueryProductId() { return RunList(kQueryProductId); }
bool PidGas::ReadProductId() { return RunList(kReadProductIdStep); }
bool PidGas::WriteDefaultConfiguration() { return RunList(kDefaultConfiguration); }
std::uint8_t PidGas::SetRelayOff() { return ExecuteCommandList(kRelayOff); }

// ---- search ----

bool PidGas::Search(bool bootloader) {
  return RunIdentitySearch(*this, GetSearchSink(), bootloader, kSearchRule);
}
