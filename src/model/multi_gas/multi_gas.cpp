// The multi-gas model's core: construction and copying, the command map, the list runners
// (every command retried, every list step run) and the reset of the record.
#include "model/multi_gas/multi_gas.h"

#include <glog/logging.h>


namespace {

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

constexpr auto kSettingsWriteSteps = JoinSteps(
    std::to_array<CommandStep>({
        {0x10001000, "set rtc of instrument"},
        {0x10003600, "set password of instrument"},
        {0x10010600, "set pump speed"},
        {0x10010C00, "set backlight"},
        {0x10011000, "set language"},
        {0x10010E00, "set lcd contrast"},
        {0x10003400, "set alarm setting"},
        {0x10011400, "set alarm mode"},
    }), kManDownWriteSteps,
    std::to_array<CommandStep>({
        {0x10FFF305, "set datalog interval time"},
        {0x10004A00, "set temperature unit"},
        {0x10012800, "set lcd rotate state"},
    }));

constexpr CommandStep kSensorWriteSteps[] = {
    {0x10001C00, "set sensor parameters"},
    {0x10012400, "set bump/cal interval"},
    {0x10011200, "set gas id"},
};

}  // namespace

const std::array<const char*, MultiGas::kFirmwareVersionCount> MultiGas::kFirmwareVersionTexts = {
    "0.0.4.6", "0.0.5.0", "0.0.5.5", "0.0.7.5", "0.0.7.8",
    "0.0.7.9", "0.0.9.0", "0.0.9.9", "0.1.0.0", "0.2.0.0"};

MultiGas::MultiGas() : MultiGasProtocol(kMaxSensors, kDisplayReadingMultiGas) {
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
  firmwareVersions_ = kFirmwareVersionTexts;
  MultiGas::RegisterCommands();
}

MultiGas::MultiGas(const Product& probe) : MultiGas() { Product::Assign(probe); }

MultiGas::~MultiGas() {
  MultiGas::FreeRecordList();
  // The worker computes on this object's sessions; it must be gone before the members are.
  twa_.Cleanup();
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
  CopyProtocolRecord(other);
  alarmEventCount_ = other.alarmEventCount_;
  alarmEventTotal_ = other.alarmEventTotal_;
  alarmEventsComplete_ = other.alarmEventsComplete_;
  alarmEvents_ = other.alarmEvents_;
  bootLoader_ = other.bootLoader_;  // an own copy of every flash block
  realtimeDataEnable_ = other.realtimeDataEnable_;
  rtdEnableSupported_ = other.rtdEnableSupported_;
  instrumentUserNameSupported_ = other.instrumentUserNameSupported_;
  currentUserSupported_ = other.currentUserSupported_;
  logReader_.CopyDataBlocksFrom(other.logReader_);  // an own copy of every block
  currentUser_.fill(0);
  instrumentUserName_.fill(0);
  currentUserId_.fill(0);
}

void MultiGas::RegisterCommands() {
  HandlerMap().clear();
  RegisterProtocolCommands();
  // This model's own commands, by group.
  RegisterSettingsCommands();
  RegisterIdentityCommands();
  RegisterUserCommands();

  MultiGas::ResetState();
}

void MultiGas::ResetDefaultLists() {
  for (const CommandStep& step : kReadSteps) {
    if (!PairListContains(readSteps_, step.uid)) PairListAdd(readSteps_, step);
  }
  for (const CommandStep& step : kSettingsWriteSteps) {
    if (!PairListContains(settingsWriteSteps_, step.uid)) PairListAdd(settingsWriteSteps_, step);
  }
  for (const CommandStep& step : kSensorWriteSteps) {
    if (!PairListContains(sensorWriteSteps_, step.uid)) PairListAdd(sensorWriteSteps_, step);
  }
}

void MultiGas::ResetState() {
  MultiGasProtocol::ResetState();
  // This model also forgets the settings the diffusion model keeps over a reset.
  temperatureUnit_ = 0;
  languages_.clear();
  alarmModel_ = 0;
  timeDisplayFormat_ = 0;
  passwordAuthMode_ = 0;
  currentUser_.fill(0);
  instrumentUserName_.fill(0);
  currentUserId_.fill(0);
  hasO2Sensor_ = 0;
  for (auto& version : moduleVersions_) version.fill(0);
  pumpSpeed_ = 0;
  lcdRotateState_ = 0;
  manDownAlarm_ = 0;
  sensitivityLevel_ = 0;
  motionlessTime_ = 0;
  warningTime_ = 0;
  alarmEventCount_ = 0;
  alarmEventTotal_ = 0;
  alarmEventsComplete_ = 0;
  alarmEvents_.fill(0);
  bootLoader_.Reset();
  subDeviceCount_ = 0;
  sensorModuleCount_ = 0;
  subDeviceInfo_.fill(0);
  realtimeDataEnable_ = 0;
  rtdEnableSupported_ = 0;
  timeFormatRead_ = 0;
  passwordAuthModeRead_ = 0;
  instrumentUserNameSupported_ = 0;
  currentUserSupported_ = 0;
  usesWirelessModuleType_ = 0;
  teamUsers_.clear();
  fwAbove0046_ = 0;
  fwAbove0046B_ = 0;
  fwAbove0046C_ = 0;
  encryption_ = 0;
  fwAbove0075_ = 0;
  fwAbove0079_ = 0;
  fwAbove0055_ = 0;
  ResetDefaultLists();
  MultiGas::Cleanup();
  capabilityFlag2_ = 1;
}

// Ends a running STEL/TWA worker and forgets what it computed.
void MultiGas::Cleanup() { twa_.Cleanup(); }

void MultiGas::FreeRecordList() {
  Product::FreeRecordList();
  bootLoader_.FreeFlashBlocks();
  logReader_.FreeDataBlocks();
  twa_.Cleanup();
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
