// The single-gas model's core: construction and copying, the command map, running commands
// and lists, and keeping a sleepy serial instrument awake.
#include "model/single_gas/single_gas.h"

#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "model/product/product_rows.h"
#include "platform/sleeper.h"
#include "utils/tool/common_com.h"

namespace {

constexpr std::uint32_t kUidAlarmEvents = 0x10001100;
constexpr int kFamilyWithLongIdle = 17;
constexpr std::uint32_t kIdleMsLongFamily = SingleGas::kLongestIdleMs;
constexpr std::uint32_t kIdleMsOtherFamilies = 3000;
constexpr std::uint8_t kWakeUpTriesLongFamily = 3;
constexpr std::uint8_t kWakeUpTriesOtherFamilies = 5;
// Added to the idle time right after a reset, so the first timeout comes 500 ms early.
constexpr std::uint32_t kTickBackAfterReset = 500;

// Commands that an instrument may lack without failing a list run.
constexpr std::uint32_t kOptionalUids[] = {0x10012100, 0x10012200, 0x10012300, 0x10012400,
                                           0x10012B00, 0x10012C00, 0x10014B00, 0x10014C00,
                                           0x10011F00, 0x10012000};

// Chosen by Identify for family 17; it lacks the current user query that the list below ends with.
constexpr CommandStep kIdentifyWithoutUser[] = {{0x10000000, "query busy status"},
                                                   {0x10001500, "get product id"},
                                                   {0x10002100, "get product name"},
                                                   {0x10001700, "get sn"}};
constexpr CommandStep kIdentifyWithUser[] = {{0x10000000, "query busy status"},
                                         {0x10001500, "get product id"},
                                         {0x10002100, "get product name"},
                                         {0x10001700, "get sn"},
                                         {0x10012B00, "get current user name and id"}};

bool IsSingleGasFamily(int family) {
  return (family >= 1 && family <= 4) || (family >= 17 && family <= 20);
}

}  // namespace

// The steps for 0x10012C00, 0x10012200, 0x10012400 and 0x10014C00 are also in kOptionalUids, so an
// instrument may lack them without failing the run.
const std::array<CommandStep, 10> SingleGas::kSettingSteps = {{
    {0x10012C00, "set current user name and id"},
    {0x10001000, "set rtc of instrument"},
    {0x10001C00, "set sensor parameters"},
    {0x10003400, "set alarm device"},
    {0x10003600, "set password"},
    {0x10003C00, "set feature"},
    {0x10012200, "set silence mode"},
    {0x10012400, "set bump/cal interval"},
    {0x10014C00, "set confidence beep interval"},
    {0x10001600, "set product id"},
}};

SingleGas::SingleGas() {
  // The qualified name states which version runs: during construction a derived class's override
  // would not be reached anyway.
  SingleGas::RegisterCommands();
  CommandRules& rules = Rules();
  rules.uidInHex = false;  // the single-gas lines name the uid in decimal
  rules.listTableName = "Product::CommandDataSet[]";
  rules.listMissingRowResult = kProductCommandUndefined;  // an unknown list uid gives 5
  // "Not supported" is no error unless the row says so and the command is not optional.
  rules.notSupported = CommandRules::NotSupported::kOptionalElseError;
  rules.alarmEventsFollowUp = true;  // the event query asks until the instrument has no more
  // A command the instrument lacks is remembered and left out of later lists.
  rules.listStop = CommandRules::ListStop::kSkipMissing;
  rules.listLink = CommandRules::ListLink::kNone;  // the workers open the link first
  rules.listWaitsForRestart = false;  // firmware updates run through the boot loader instead
  rules.byIdOpensLink = false;
  rules.stepsRecordWritten = true;  // the settings write puts back what was not written
}

// The delegated constructor binds the commands and resets the state first; only then are the
// probe's values taken over, so the reset cannot wipe them.
SingleGas::SingleGas(const Product& probe) : SingleGas() { Product::Assign(probe); }

// Frees the base class's record list and the boot loader's flash blocks; the qualified call does
// not rely on virtual dispatch, which stops at this class in a destructor.
SingleGas::~SingleGas() { SingleGas::FreeRecordList(); }

// Pairs each command uid with the method that sends its request and the one that parses its reply.
// Handlers come from Product where the shared behaviour is enough and from SingleGas otherwise. It
// ends in a full reset, so calling it on a model in use discards the values read so far.
void SingleGas::RegisterCommands() {
  // Emptied first because copying runs this method again on an object that already has its rows.
  HandlerMap().clear();
  using P = Product;
  using S = SingleGas;
  BindIdentityQueryRows(HandlerMap());
  BindIdentityWriteRows(HandlerMap());
  BindClockRows(HandlerMap());
  Bind(0x10000100, &P::SendEmptyRequest, &S::ParseInstalledSensorList);
  Bind(0x10001300, &P::SendEmptyRequest, &P::ParseEncryptType);
  Bind(0x10001800, &S::SendSn, &S::ParseSetSn);
  Bind(0x10001E00, &P::SendRunMode, &P::ParseSetRunMode);
  Bind(0x10001700, &P::SendEmptyRequest, &S::ParseSn);
  // The sensor range, silence mode and bump/cal interval queries share this sender, so they all
  // ask about a sensor by index.
  Bind(0x10000300, &S::SendSensorIndex, &S::ParseSensorRange);
  Bind(0x10001B00, &S::SendSensorParameterQuery, &S::ParseSensorParameters);
  Bind(0x10003300, &P::SendEmptyRequest, &S::ParseAlarmDevice);
  Bind(0x10003500, &P::SendEmptyRequest, &S::ParsePassword);
  Bind(0x10003B00, &P::SendEmptyRequest, &S::ParseFeature);
  Bind(0x10001C00, &S::SendSensorParameters, &S::ParseSetSensorParameters);
  Bind(0x10003400, &S::SendAlarmDevice, &S::ParseSetAlarmDevice);
  Bind(0x10003600, &S::SendPassword, &S::ParseSetPassword);
  Bind(0x10003C00, &S::SendFeature, &S::ParseSetFeature);
  Bind(0x10003900, &P::SendEmptyRequest, &S::ParseAlarmTime);
  Bind(0x10005A00, &P::SendEmptyRequest, &S::ParseSetDefaultConfiguration);
  Bind(0x10011F00, &P::SendEmptyRequest, &S::ParseRemainLifeTime);
  Bind(0x10012100, &S::SendSensorIndex, &S::ParseSilenceMode);
  Bind(0x10012200, &S::SendSilenceMode, &S::ParseSetSilenceMode);
  Bind(0x10012300, &S::SendSensorIndex, &S::ParseBumpCalInterval);
  // This write, the current user write and the confidence beep write share one reply parser; a
  // change to it affects all three.
  Bind(0x10012400, &S::SendBumpCalInterval, &S::ParseSetIntervalResult);
  Bind(0x10012B00, &P::SendEmptyRequest, &S::ParseCurrentUser);
  Bind(0x10012C00, &S::SendCurrentUser, &S::ParseSetIntervalResult);
  Bind(0x10014B00, &P::SendEmptyRequest, &S::ParseConfidenceBeepInterval);
  Bind(0x10014C00, &S::SendConfidenceBeepInterval, &S::ParseSetIntervalResult);
  // Two uids end in the same unlock parser: this one sends the access code, the next an empty
  // request.
  Bind(0x10FFF900, &P::SendAccessCode, &P::ParseUnlockBootloader);
  Bind(0x10FFF901, &P::SendEmptyRequest, &P::ParseUnlockBootloader);
  Bind(0x10FFF908, &P::SendEmptyRequest, &S::ParsePowerOff);
  Bind(0x10FFF90A, &P::SendEmptyRequest, &S::ParseSocketCount);
  Bind(0x10FFF90C, &P::SendEmptyRequest, &S::ParseSocketSensorIds);
  RegisterLogAndBootCommands();

  optional_.clear();
  for (const std::uint32_t uid : kOptionalUids) {
    const int index = FindCommandIndex(uid);
    // A uid not found in the command table is left out and so does not count as optional in
    // IsOptionalCommand.
    if (index >= 0) optional_[uid] = CommandDataSet[static_cast<std::size_t>(index)];
  }
  SingleGas::ResetState();
}

// Puts the values read from or meant for the instrument back to their defaults, the base class
// first. The lists excluded_, unsupported_ and written_ and the optional_ map are not cleared by
// the lines here. A new value field needs a line here too, or it keeps its old value when the
// commands are registered again.
void SingleGas::ResetState() {
  Product::ResetState();
  sensorRange_ = 0;
  requestedMask_ = kDefaultRequestMask;
  returnedMask_ = 0;
  selectedSensor_ = 0;
  // Only the value member is cleared; whatever else an element holds stays.
  for (auto& alarm : alarms_) alarm.value = 0;
  parameter6_ = 0;
  parameter7First_ = 0;
  decimalPlaces_ = 0;
  measurementUnit_.value = 0;
  alarmDevice_.value = 0;
  passwordLength_ = 0;
  password_.value.fill(0);
  feature_.value = 0;
  silenceMode_.value = 0;
  bumpInterval_.value = 0;
  calInterval_.value = 0;
  remainLifeTime_ = 0;
  confidenceBeepInterval_ = 0;
  sensorIds_.fill(0);
  sensorCount_ = 0;
  currentUser_.fill(0);
  userName_.value.fill(0);
  userId_.value.fill(0);
  alarmEventIndex_ = 0;
  alarmEventCount_ = 0;
  alarmEventsComplete_ = 0;
  alarmEventsIncomplete_ = 0;
  alarmEvents_.fill(0);
  setMask_ = kDefaultSetMask;
  timeInAlarm_.fill(0);
  bootLoader_.Reset();
  powerOffResult_ = 0;
  wideIntervals_ = 0;
  firmwareCheckResult_ = 0;
  idleBase_ = 3000;
  // Places the last activity 500 ms in the past: with the 3000 ms limit, the idle timeout is
  // reached 2500 ms after the reset.
  lastActivityTick_ = CurrentTick() - kTickBackAfterReset;
  eventLogTypeMask_ = 0;
}

void SingleGas::FreeRecordList() {
  Product::FreeRecordList();
  bootLoader_.FreeFlashBlocks();
}

void SingleGas::CopyFrom(const Product& other) {
  Product::CopyFrom(other);  // runs RegisterCommands first
  // Set after the base copy, so the copy cannot replace it.
  gasLibraryType_ = 14;
  // A source that is a plain Product has no single-gas fields; these then keep what the reset gave
  // them.
  if (const auto* single = dynamic_cast<const SingleGas*>(&other)) CopySingleGasFields(*single);
}

// Copies a chosen set of fields. Others, such as silenceMode_, currentUser_ and remainLifeTime_,
// are not taken over, so a new field is copied only when a line is added here.
void SingleGas::CopySingleGasFields(const SingleGas& o) {
  sensorRange_ = o.sensorRange_;
  requestedMask_ = o.requestedMask_;
  returnedMask_ = o.returnedMask_;
  selectedSensor_ = o.selectedSensor_;
  for (std::size_t i = 0; i < alarms_.size(); ++i) alarms_[i].value = o.alarms_[i].value;
  parameter6_ = o.parameter6_;
  parameter7First_ = o.parameter7First_;
  decimalPlaces_ = o.decimalPlaces_;
  measurementUnit_.value = o.measurementUnit_.value;
  alarmDevice_.value = o.alarmDevice_.value;
  passwordLength_ = o.passwordLength_;
  password_.value = o.password_.value;
  feature_.value = o.feature_.value;
  alarmEventIndex_ = o.alarmEventIndex_;
  alarmEventCount_ = o.alarmEventCount_;
  alarmEventsComplete_ = o.alarmEventsComplete_;
  alarmEventsIncomplete_ = o.alarmEventsIncomplete_;
  alarmEvents_ = o.alarmEvents_;
  setMask_ = o.setMask_;
  timeInAlarm_ = o.timeInAlarm_;
  bootLoader_ = o.bootLoader_;
}

std::uint8_t SingleGas::SendAccessCode(int index) { return Product::SendAccessCode(index); }

int SingleGas::GetPortType() const {
  const auto& entry = GetDeviceEntry();
  // Without a device entry the result is 0, so callers need no check of their own.
  return entry ? static_cast<int>(entry->kind) : 0;
}

// Both conditions must hold before EnsureConnection probes or wakes anything; on other links it
// returns at once.
bool SingleGas::IsSerialSingleGasLink() const {
  return GetPortType() == static_cast<int>(DeviceKind::kSerial) &&
         IsSingleGasFamily(GetModelFamily());
}

std::uint32_t SingleGas::CurrentTick() {
  const auto since = GetSleeper().Now().time_since_epoch();
  // The milliseconds are cut to 32 bits, so the tick wraps to 0 after about 49.7 days. Ticks may
  // be subtracted but not compared by size.
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

bool SingleGas::IsIdleTimeoutElapsed() {
  // Unsigned subtraction stays right across the wrap: from 0xFFFFFF00 to 0x00000C00 it gives
  // 0xD00, or 3328 ms, which is past the 3000 ms limit.
  const std::uint32_t idle = CurrentTick() - lastActivityTick_;
  return idle >= (GetModelFamily() == kFamilyWithLongIdle ? kIdleMsLongFamily
                                                          : kIdleMsOtherFamilies);
}

std::uint8_t SingleGas::WakeUpTries() const {
  return GetModelFamily() == kFamilyWithLongIdle ? kWakeUpTriesLongFamily
                                                 : kWakeUpTriesOtherFamilies;
}

// Tells whether the caller may go on, which is not the same as the instrument having answered. On
// a serial single-gas link the last answer is stored in ready when that is given; on other links
// ready stays untouched and the result is true. Inside the idle window the result can be true
// while ready holds false. False from the probe means that waking the instrument failed.
bool SingleGas::EnsureConnection(std::optional<bool>* ready) {
  if (!IsSerialSingleGasLink()) return true;
  // Records each answer as it passes it on, so a wake-up that succeeds after a failed ready check
  // overwrites false with true.
  const auto heard = [ready](bool answered) {
    if (ready != nullptr) *ready = answered;
    return answered;
  };
  // A sleeping instrument is silent until woken.
  return ProbeLink([&] {
    if (heard(IsReady())) {
      // An answer restarts the idle window, which delays the next need for a wake-up.
      SetLastActivityTick(CurrentTick());
      return true;
    }
    // Within the idle window the instrument is awake; the caller's commands report the failure.
    if (!IsIdleTimeoutElapsed()) return true;
    if (!heard(TestConnect(WakeUpTries()))) return false;
    SetLastActivityTick(CurrentTick());
    return true;
  });
}

// Wakes the instrument with the burst when it has been idle; false when that failed.
bool SingleGas::WakeUpIfIdle(std::uint8_t tries) {
  // True here rests on the clock alone: nothing is sent, so it does not prove that the instrument
  // answers.
  if (!IsIdleTimeoutElapsed()) return true;
  if (!TestConnect(tries)) return false;
  SetLastActivityTick(CurrentTick());
  return true;
}

bool SingleGas::Identify() {
  if (!EnsureConnection()) return false;
  // Both spans view arrays with static lifetime, so the chosen list stays valid while it runs.
  const std::span<const CommandStep> list =
      GetModelFamily() == kFamilyWithLongIdle ? std::span<const CommandStep>(kIdentifyWithoutUser)
                                              : std::span<const CommandStep>(kIdentifyWithUser);
  // A failed list returns before the activity tick below is refreshed.
  if (ExecuteCommandList(list) != kProductOk) return false;
  SetLastActivityTick(CurrentTick());
  return true;
}

void SingleGas::ExcludeCommand(std::uint32_t uid) {
  // The check keeps each uid in the list once, however often it is excluded.
  if (!IsCommandExcluded(uid)) excluded_.push_back(uid);
}

bool SingleGas::IsCommandExcluded(std::uint32_t uid) const {
  return std::find(excluded_.begin(), excluded_.end(), uid) != excluded_.end();
}

bool SingleGas::IsCommandUnsupported(std::uint32_t uid) const {
  return std::find(unsupported_.begin(), unsupported_.end(), uid) != unsupported_.end();
}

bool SingleGas::IsOptionalCommand(std::uint32_t uid) const { return optional_.count(uid) != 0; }

Product::ListStepAction SingleGas::PrepareListStep(std::uint32_t uid) {
  // Asked before the base class, so an excluded command is skipped without any of the base's
  // preparation. The check reads excluded_, not unsupported_: a command only noted as missing is
  // still prepared until ExcludeCommand has been called for it.
  if (GetCommandRules().listStop == CommandRules::ListStop::kSkipMissing &&
      IsCommandExcluded(uid)) {
    return ListStepAction::kSkip;
  }
  return Product::PrepareListStep(uid);
}

std::uint8_t SingleGas::FinishCommand(std::uint32_t uid, int index) {
  // Only the alarm event query has a second phase, and its result becomes the command's result;
  // other commands finish with kProductOk.
  if (GetCommandRules().alarmEventsFollowUp && uid == kUidAlarmEvents) {
    return RunAlarmEventQuery(uid, index);
  }
  return kProductOk;
}

// Repeats are not filtered; IsCommandUnsupported only needs one entry to find the uid.
void SingleGas::NoteMissingCommand(std::uint32_t uid) { unsupported_.push_back(uid); }

// A finished list counts as activity, so the idle time starts again from here.
void SingleGas::NoteListDone() { SetLastActivityTick(CurrentTick()); }

// Keeps the uids in the order they were written, repeats included.
void SingleGas::NoteWrittenStep(std::uint32_t uid) { written_.push_back(uid); }
