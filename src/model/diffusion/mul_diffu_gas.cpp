// The diffusion multi-gas model's core: construction and copying, the command map, the reset
// and the list runners (no retries; a list runs every step and reports its last failure).
#include "model/diffusion/mul_diffu_gas.h"

#include <glog/logging.h>

#include "utils/kivrel/settings_store.h"

namespace {

constexpr std::uint32_t kUidBootloaderVersion = 0x10FFFB03;

}  // namespace

const std::array<CommandStep, 19> MulDiffuGas::kConfigReadSteps = JoinSteps(
    std::to_array<CommandStep>({
        {0x10000000, "query busy status"},
        {0x10FFF500, "relay command - get sub device count"},
    }), kProductInfoSteps,
    std::to_array<CommandStep>({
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
    }));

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

MulDiffuGas::MulDiffuGas() : MultiGasProtocol(kSensorSlots, kDisplayReadingDiffusion) {
  SetSensorWriteSettle(kSensorWriteSettle);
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

// Sensor records, general settings, custom gases and log counters stay this object's own.
void MulDiffuGas::CopyFrom(const Product& other) {
  Product::CopyFrom(other);  // registers the commands and resets first
  const auto* d = dynamic_cast<const MulDiffuGas*>(&other);
  if (d == nullptr) return;
  CopyProtocolRecord(*d);
  bootLoader_ = d->bootLoader_;
  bootloaderWaitMs_ = d->bootloaderWaitMs_;
  currentUserRead_ = d->currentUserRead_;
  // Owned copies: the datalog blocks and flash blocks of the copy are its own.
  logReader_ = d->logReader_;
}

void MulDiffuGas::RegisterCommands() {
  HandlerMap().clear();
  RegisterProtocolCommands();
  // This model writes the whole current-user record for the instrument user name too.
  Bind(0x10016600, &MulDiffuGas::BuildSetCurrentUserNameAndIdRequest,
       &MulDiffuGas::ParseSetReply<kSetBumpCalIntervalLine>);
  MulDiffuGas::ResetState();
}

void MulDiffuGas::ResetState() {
  MultiGasProtocol::ResetState();
  bootLoader_.Reset();
  bootloaderWaitMs_ = 0;
  rtcRead_ = 0;
  currentUserRead_ = 0;
  events_.clear();
  for (const CommandStep& step : kConfigReadSteps) {
    if (!PairListContains(readSteps_, step.uid)) PairListAdd(readSteps_, step);
  }
  pendingSteps_.clear();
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
