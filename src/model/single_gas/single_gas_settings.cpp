// Reading a single-gas configuration, recording local edits, writing the edited settings and
// undoing the edits that were not written.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "model/product/link_operation.h"
#include "model/single_gas/single_gas.h"
#include "protocol/check_valid.h"

namespace {

// Runs fixed command lists that read, write or power off the instrument, and keeps local edits
// beside the saved values until they are written. An edit is tied to the set command that carries
// it, and the commands to send wait in pending_. WriteProductIdentity sends that queue; when it
// fails, RestoreUnwrittenSettings compares pending_ with written_ and puts back the values that
// did not reach the instrument. Successful exchanges refresh the last activity tick, which
// together with idleBase_ bears on whether the instrument must be woken first.
constexpr std::uint32_t kUidSetCurrentUser = 0x10012C00;
constexpr std::uint32_t kUidSetRtc = 0x10001000;
constexpr std::uint32_t kUidSetSensorParameters = 0x10001C00;
constexpr std::uint32_t kUidSetAlarmDevice = 0x10003400;
constexpr std::uint32_t kUidSetPassword = 0x10003600;
constexpr std::uint32_t kUidSetFeature = 0x10003C00;
constexpr std::uint32_t kUidSetSilenceMode = 0x10012200;
constexpr std::uint32_t kUidSetBumpCal = 0x10012400;
constexpr std::uint32_t kUidSetConfidenceBeep = 0x10014C00;
// The four feature queries below sit 0x100 under their set commands: 0x10012100 reads the silence
// mode and 0x10012200 sets it. The support checks ask about the get uid, the exclusions name the
// set uid.
constexpr std::uint32_t kUidGetSilenceMode = 0x10012100;
constexpr std::uint32_t kUidGetBumpCal = 0x10012300;
constexpr std::uint32_t kUidGetCurrentUser = 0x10012B00;
constexpr std::uint32_t kUidGetConfidenceBeep = 0x10014B00;
constexpr std::uint32_t kUidQueryBusy = 0x10000000;
// A full read and a summary leave different values in idleBase_, and PowerOff later uses whichever
// was stored last.
constexpr std::uint32_t kIdleBaseRead = 3000;
constexpr std::uint32_t kIdleBaseSummary = 5000;
constexpr std::uint8_t kRunModePowerOff = 5;
constexpr std::uint8_t kSummaryTries = 3;

// The opening of both full reads: who the instrument is, its current user and its clock.
constexpr auto kUserIdentitySteps = JoinSteps(
    std::to_array<CommandStep>({
        {0x10000000, "query busy status"},
        {0x10012B00, "get current user name and id"},
    }), kProductInfoSteps,
    std::to_array<CommandStep>({
        {0x10000F00, "get rtc"},
        {0x10001700, "get sn"},
    }));
// The optional features are asked for here too: current user, silence mode, bump/cal and
// confidence beep. Their support checks use the same get uids.
constexpr auto kConfigurationRead = JoinSteps(
    kUserIdentitySteps, std::to_array<CommandStep>({
        {0x10011F00, "get remain life time"},
        {0x10001B00, "get sensor parameters"},
        {0x10003300, "get alarm device"},
        {0x10003500, "get password"},
        {0x10003B00, "get feature"},
        {0x10003900, "get time in alarm"},
        {0x10001100, "get log alarm event data"},
        {0x10012100, "get silence mode"},
        {0x10012300, "get bump/cal interval"},
        {0x10014B00, "get confidence beep interval"},
    }));
// Order matters: the unlock opens the diagnostic commands, the sensor queries follow, and the lock
// closes them again.
constexpr CommandStep kSummaryDiagnostic[] = {
    {0x10FFF900, "diagnostic command - unlock"},
    {0x10FFF90A, "diagnostic command - get sensor count"},
    {0x10FFF90C, "diagnostic command - get sensor id"},
    {0x10FFF901, "diagnostic command - lock"}};
// Compared with the long list, this one leaves out the current user, the password and the bump/cal
// interval.
constexpr auto kSummaryShort = JoinSteps(
    std::to_array<CommandStep>({{0x10000000, "query busy status"}}), kProductInfoSteps,
    std::to_array<CommandStep>({
        {0x10000F00, "get rtc"},
        {0x10001700, "get sn"},
        {0x10001B00, "get sensor parameters"},
    }));
constexpr auto kSummaryLong = JoinSteps(
    kUserIdentitySteps, std::to_array<CommandStep>({
        {0x10001B00, "get sensor parameters"},
        {0x10003500, "get password"},
        {0x10012300, "get bump/cal interval"},
    }));
constexpr CommandStep kSerialNumberList[] = {{0x10000000, "query busy status"},
                                             {0x10001500, "get product id"},
                                             {0x10001700, "get sn"}};
constexpr CommandStep kProductIdQuery[] = {{0x10000000, "query busy status"},
                                           {0x10001500, "get product id"}};
constexpr CommandStep kProductIdList[] = {{0x10001500, "get product id"}};
// Both uids also belong to queued settings, but this list is sent whole, whether or not the values
// were edited.
constexpr CommandStep kClockAndParameters[] = {{0x10001000, "set rtc"},
                                               {0x10001C00, "set sensor parameters"}};
constexpr CommandStep kPowerOffByRunMode[] = {{0x10001E00, "power off unit"}};
// No lock step follows the power off, since the unit no longer answers after it.
constexpr CommandStep kPowerOffByDiagnostic[] = {
    {0x10FFF900, "diagnostic command - unlock"},
    {0x10FFF908, "diagnostic command - power off unit"}};
constexpr CommandStep kDefaultConfiguration[] = {{0x10005A00, "set default configuration"}};

}  // namespace

// ---- reads ----

bool SingleGas::ReadProductInfo() {
  const LinkOperation operation(*this);
  // The alarm-event position and its completion mark start over, so a new read does not continue
  // from where an earlier one ended.
  alarmEventIndex_ = 0;
  alarmEventsComplete_ = 0;
  idleBase_ = kIdleBaseRead;
  // Without a link the info is marked as not read, so values left from an earlier read do not pass
  // for current ones.
  if (!EnsureConnection()) {
    SetInfoRead(false);
    return false;
  }
  // Findings about commands belong to one read. Both lists are emptied before the commands run, so
  // what an earlier read left there does not carry over into this one.
  unsupported_.clear();
  excluded_.clear();
  SetCommandResult(0);  // the configuration travels uncompressed
  const bool ok = operation.Result(ExecuteCommandList(kConfigurationRead) == kProductOk);
  // The tick moves only after the whole list succeeded; a failed read does not count as activity.
  if (ok) SetLastActivityTick(CurrentTick());
  SetInfoRead(ok);
  return ok;
}

bool SingleGas::ReadSummary() {
  const LinkOperation operation(*this);
  // The info counts as unread from the start, so the early return after the diagnostic list needs
  // no cleanup of its own.
  SetInfoRead(false);
  alarmEventIndex_ = 0;
  alarmEventsComplete_ = 0;
  idleBase_ = kIdleBaseSummary;
  // The wake-up is sent only after a long enough silence. Its tick is set whatever the answer was,
  // because the diagnostic list that follows decides whether the instrument is there.
  if (IsIdleTimeoutElapsed()) {
    // Whether the wake-up was answered, the summary's own commands tell.
    ProbeLink([this] {
      (void)TestConnect(kSummaryTries);
      return true;
    });
    SetLastActivityTick(CurrentTick());
  }
  // The diagnostic list runs ahead of the sub-type choice; when it fails, neither summary list is
  // sent.
  if (ExecuteCommandList(kSummaryDiagnostic) != kProductOk) return false;
  const int subType = GetModelSubType();
  std::uint8_t result = kProductOk;
  // Sub-types 1 and 2 take the short list and read no event log. Any other value, 0 included,
  // takes the long list.
  if (subType == 1 || subType == 2) {
    result = ExecuteCommandList(kSummaryShort);
  } else {
    result = ExecuteCommandList(kSummaryLong);
    // The event log is an extra: its result is dropped, so a failed log read does not fail the
    // summary.
    if (result == kProductOk) (void)ReadDatalog();
  }
  const bool ok = operation.Result(result == kProductOk);
  SetInfoRead(ok);
  if (ok) SetLastActivityTick(CurrentTick());
  return ok;
}

bool SingleGas::QueryBusyStatus() {
  // The busy query is sent as a single command by uid, not as a list. The short-circuit means
  // nothing is sent when the link did not open.
  if (!EnsureConnection() || ExecuteCommandById(kUidQueryBusy) != kProductOk) return false;
  SetLastActivityTick(CurrentTick());
  return true;
}

bool SingleGas::RunListAwake(std::span<const CommandStep> list) {
  // Shared by the product id reads and the default configuration: connect, run the list, and
  // refresh the tick only when both worked.
  if (!EnsureConnection() || ExecuteCommandList(list) != kProductOk) return false;
  SetLastActivityTick(CurrentTick());
  return true;
}

bool SingleGas::QueryProductId() { return RunListAwake(kProductIdQuery); }

bool SingleGas::ReadProductId() { return RunListAwake(kProductIdList); }

bool SingleGas::ReadSerialNumber() {
  // Only a serial single-gas link takes the path below, where the wake-up and the connection check
  // stand in for the list. Other links send the list directly and leave the activity tick as it
  // was.
  if (!IsSerialSingleGasLink()) return ExecuteCommandList(kSerialNumberList) == kProductOk;
  if (!WakeUpIfIdle(WakeUpTries())) return false;
  if (!CheckConnection()) return false;
  SetLastActivityTick(CurrentTick());
  return true;
}

bool SingleGas::CheckFirmwareVersion() {
  bool result = false;
  const std::string_view version = GetVersionNumber();
  // The result is true only when both comparisons come out false, and the second one runs only
  // after the first did. The outcome is also kept in firmwareCheckResult_ as 1 or 0.
  if (!CompareDottedVersions(version, versionLimitLow_)) {
    result = !CompareDottedVersions(version, versionLimitHigh_);
  }
  firmwareCheckResult_ = result ? 1 : 0;
  return result;
}

// ---- writes ----

bool SingleGas::WriteProductIdentity() {
  const LinkOperation operation(*this);
  std::optional<bool> ready;
  if (!EnsureConnection(&ready)) return false;
  // Emptied before the commands run: a uid left from an earlier write would make
  // RestoreUnwrittenSettings take a failed setting for a written one.
  written_.clear();
  // With nothing to write, no command would tell a silent instrument from a written one: the
  // write is done only when the instrument answers.
  if (pending_.empty()) {
    // When connecting already found out whether the instrument is ready, that answer is used; only
    // without one is the instrument asked again.
    if (!operation.Result(ready.has_value() ? *ready : IsReady())) return false;
    SetLastActivityTick(CurrentTick());
    return true;
  }
  // A failure may come after some settings were already taken, so only the others are put back.
  if (!operation.Result(ExecuteCommandSteps(pending_) == kProductOk)) {
    RestoreUnwrittenSettings();
    return false;
  }
  SetLastActivityTick(CurrentTick());
  return true;
}

void SingleGas::ClearPendingCommands() { pending_.clear(); }

void SingleGas::RestoreUnwrittenSettings() {
  // Removes the steps that reached the instrument, one queued step for each written uid. With
  // user, clock and password queued and the first two written, only the password step is left, and
  // the loop below restores it through index 4.
  for (const std::uint32_t uid : written_) {
    if (pending_.empty()) break;
    const auto found = std::find_if(pending_.begin(), pending_.end(),
                                    [uid](const CommandStep& step) { return step.uid == uid; });
    if (found != pending_.end()) pending_.erase(found);
  }
  // The steps still queued did not get through. They stay in pending_; only the local values go
  // back.
  for (const CommandStep& step : pending_) {
    const auto setting = std::find_if(kSettingSteps.begin(), kSettingSteps.end(),
                                      [&](const CommandStep& s) { return s.uid == step.uid; });
    if (setting != kSettingSteps.end()) {
      RestoreSetting(static_cast<std::size_t>(setting - kSettingSteps.begin()));
    }
  }
}

// Puts back the values one set command would have written. The sensor parameters include the
// measurement unit and the password its length, which travel in the same request.
void SingleGas::RestoreSetting(std::size_t settingIndex) {
  // The case numbers are positions in kSettingSteps. Reordering that table without changing these
  // cases would restore the wrong values; SetRtc relies on position 1 in the same way.
  switch (settingIndex) {
    case 0:
      userName_.value = userName_.saved;
      userId_.value = userId_.saved;
      break;
    case 1:
      SetRtcValue(savedClock_);
      break;
    case 2:
      for (auto& alarm : alarms_) alarm.value = alarm.saved;
      measurementUnit_.value = measurementUnit_.saved;
      break;
    case 3:
      alarmDevice_.value = alarmDevice_.saved;
      break;
    case 4:
      password_.value = password_.saved;
      passwordLength_ = savedPasswordLength_;
      break;
    case 5:
      feature_.value = feature_.saved;
      break;
    case 6:
      silenceMode_.value = silenceMode_.saved;
      break;
    case 7:
      // Both intervals travel in one command, so they are undone together even when only one was
      // edited.
      bumpInterval_.value = bumpInterval_.saved;
      calInterval_.value = calInterval_.saved;
      break;
    default:
      break;
  }
}

bool SingleGas::WriteRtcAndSensorParameters() {
  const LinkOperation operation(*this);
  // This path wakes the instrument itself instead of calling EnsureConnection, and gives up before
  // sending anything when the wake-up fails.
  if (!WakeUpIfIdle(kSummaryTries)) return false;
  if (!operation.Result(ExecuteCommandList(kClockAndParameters) == kProductOk)) return false;
  SetLastActivityTick(CurrentTick());
  return true;
}

bool SingleGas::WriteDefaultConfiguration() { return RunListAwake(kDefaultConfiguration); }

bool SingleGas::PowerOff() {
  if (!EnsureConnection()) return false;
  SetRunModeValue(kRunModePowerOff);
  // Two conditions must hold: the command went through, and the instrument answered 1 to the run
  // mode. An instrument that replies but refuses still gets the diagnostic power off below.
  if (ExecuteCommandList(kPowerOffByRunMode) == kProductOk && GetRunModeResult() == 1) {
    return true;
  }
  if (ExecuteCommandList(kPowerOffByDiagnostic) != kProductOk) return false;
  // The instrument is off: the next exchange must wake it first.
  SetLastActivityTick(CurrentTick() - 2 * idleBase_);
  return true;
}

// ---- local setters ----

void SingleGas::QueueSetting(std::uint32_t uid) {
  // A uid is queued at most once here. Two unforced clock edits leave one step, and the write then
  // sends the latest value.
  const bool queued = std::any_of(pending_.begin(), pending_.end(),
                                  [uid](const CommandStep& step) { return step.uid == uid; });
  if (queued) return;
  const auto setting = std::find_if(kSettingSteps.begin(), kSettingSteps.end(),
                                    [uid](const CommandStep& s) { return s.uid == uid; });
  // A uid that is not in kSettingSteps is dropped without a message, so a new setting needs its
  // row in that table before it can be written.
  if (setting != kSettingSteps.end()) pending_.push_back(*setting);
}

void SingleGas::SetAlarmDevice(std::uint8_t value, bool force) {
  SetSaved(alarmDevice_, value, kUidSetAlarmDevice, force);
}
void SingleGas::SetBumpInterval(std::uint16_t days, bool force) {
  SetSaved(bumpInterval_, days, kUidSetBumpCal, force);
}
void SingleGas::SetCalInterval(std::uint16_t days, bool force) {
  SetSaved(calInterval_, days, kUidSetBumpCal, force);
}
void SingleGas::SetFeature(std::uint32_t bits, bool force) {
  SetSaved(feature_, bits, kUidSetFeature, force);
}
void SingleGas::SetHighAlarm(std::uint32_t raw, bool force) {
  SetSaved(alarms_[kHigh], raw, kUidSetSensorParameters, force);
}
void SingleGas::SetLowAlarm(std::uint32_t raw, bool force) {
  SetSaved(alarms_[kLow], raw, kUidSetSensorParameters, force);
}
void SingleGas::SetStelAlarm(std::uint32_t raw, bool force) {
  SetSaved(alarms_[kStel], raw, kUidSetSensorParameters, force);
}
void SingleGas::SetTwaAlarm(std::uint32_t raw, bool force) {
  SetSaved(alarms_[kTwa], raw, kUidSetSensorParameters, force);
}
void SingleGas::SetSpanConcentration(std::uint32_t raw, bool force) {
  SetSaved(alarms_[kSpan], raw, kUidSetSensorParameters, force);
}
void SingleGas::SetMeasurementUnit(std::uint32_t unitId, bool force) {
  SetSaved(measurementUnit_, unitId, kUidSetSensorParameters, force);
}
void SingleGas::SetSilenceMode(std::uint8_t mode, bool force) {
  SetSaved(silenceMode_, mode, kUidSetSilenceMode, force);
}

void SingleGas::SetRtc(const Clock7& clock, bool force) {
  // Taken before the new clock is stored; RestoreSetting returns to this value when the clock was
  // not written.
  savedClock_ = GetRtcValue();
  if (force) {
    // This bypasses the duplicate check of QueueSetting, so two forced calls queue two steps. If
    // one was written and the other failed, one step remains and the clock is put back.
    pending_.push_back(kSettingSteps[1]);  // a forced clock is written every time it is set
  } else {
    if (clock == GetRtcValue()) return;
    QueueSetting(kUidSetRtc);
  }
  SetRtcValue(clock);
}

void SingleGas::SetUserName(const char* name, bool force) {
  // The zeroed array is one byte longer than the longest name, so the text is always terminated.
  // The unused bytes are zero as well, so equal names give equal arrays.
  std::array<char, kUserNameSize + 1> value{};
  std::memcpy(value.data(), name, strnlen(name, kUserNameSize));
  SetSaved(userName_, value, kUidSetCurrentUser, force);
}

void SingleGas::SetUserId(const char* digits, bool force) {
  // Same scheme as the user name: digits beyond kUserIdDigits are cut and the rest stays zero.
  std::array<char, kUserIdDigits + 1> value{};
  std::memcpy(value.data(), digits, strnlen(digits, kUserIdDigits));
  SetSaved(userId_, value, kUidSetCurrentUser, force);
}

void SingleGas::SetPassword(const char* text, std::uint8_t length, bool force) {
  password_.saved = password_.value;
  savedPasswordLength_ = passwordLength_;
  // The real length of the text, bounded by the buffer, because the caller's length may be larger.
  const std::size_t given = strnlen(text, kPasswordSize);
  if (!force) {
    // Only an unforced call is turned away for its length; a forced one goes on and is cut to the
    // buffer size below.
    if (length >= kPasswordSize) {
      LOG(INFO) << "failed to set password because password length "
                << static_cast<int>(length) << " not less than password buffer size "
                << kPasswordSize << " in local set password";
      return;
    }
    // Unchanged when the stored text and its end match the new one.
    const bool same = given == length && passwordLength_ == length &&
                      std::memcmp(password_.value.data(), text, length) == 0;
    // Comparing the given length first also keeps memcmp within the text: with length 6 and text
    // "1234", given is 4 and no bytes are compared.
    if (same) return;
  }
  QueueSetting(kUidSetPassword);
  // The smallest of the three wins: length 6 with text "1234" stores 4 characters, and
  // passwordLength_ becomes 4, not 6.
  const std::size_t stored = std::min<std::size_t>({length, given, kPasswordSize});
  password_.value.fill(0);
  std::memcpy(password_.value.data(), text, stored);
  passwordLength_ = static_cast<std::uint8_t>(stored);
}

// ---- support of optional features ----

bool SingleGas::IsBumpCalIntervalSupported() const { return !IsCommandUnsupported(kUidGetBumpCal); }
bool SingleGas::IsConfidenceBeepSupported() const {
  return !IsCommandUnsupported(kUidGetConfidenceBeep);
}
bool SingleGas::IsSilenceModeSupported() const { return !IsCommandUnsupported(kUidGetSilenceMode); }
bool SingleGas::IsCurrentUserSupported() const { return !IsCommandUnsupported(kUidGetCurrentUser); }
// The set command is excluded, not the get command that the support check looks at.
void SingleGas::ExcludeBumpCalInterval() { ExcludeCommand(kUidSetBumpCal); }
void SingleGas::ExcludeConfidenceBeepInterval() { ExcludeCommand(kUidSetConfidenceBeep); }
void SingleGas::ExcludeSilenceMode() { ExcludeCommand(kUidSetSilenceMode); }
void SingleGas::ExcludeCurrentUser() { ExcludeCommand(kUidSetCurrentUser); }

// ---- accessors ----

std::string SingleGas::GetPasswordText() const {
  // The bound matters because a password may fill all kPasswordSize characters.
  return std::string(password_.value.data(), strnlen(password_.value.data(), kPasswordSize));
}

std::uint32_t SingleGas::GetSocketSensorId(std::size_t socket) const {
  // A socket outside the slots gives 0 instead of reading past the array.
  return socket < kSensorSlots ? sensorIds_[socket] : 0;
}

std::uint32_t SingleGas::GetTimeInAlarm(std::size_t i) const {
  return i < kTimeInAlarmCount ? timeInAlarm_[i] : 0;
}
