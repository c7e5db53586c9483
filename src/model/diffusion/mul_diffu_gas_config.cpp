// The diffusion multi-gas detector's configuration read and write. The read is one fixed
// list plus per-sensor reads; the write sends only what changed: local setters queue the set
// command of a changed setting, and each sensor's edits are compared with what was read.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "model/diffusion/mul_diffu_gas.h"
#include "model/product/link_operation.h"
#include "protocol/instrument_id.h"

namespace {

// The mask each configuration read starts from. Bits 2, 3 and 9 are absent because
// ReadSensorConfiguration settles them sensor by sensor.
constexpr std::uint16_t kSensorReadMask = 0x1B3;  // bits 0, 1, 4, 5, 7, 8
constexpr std::uint16_t kStelTwaBits = 0x000C;
constexpr std::uint16_t kBit9 = 0x0200;
// Clears bits 5 and 7 of a sensor's mask: 0x1B3 becomes 0x113, and 0x1BF becomes 0x11F.
constexpr std::uint16_t kWriteMaskKeep = 0xFF5F;  // range and bit 7 are never written
constexpr std::uint32_t kFeatureBit = 0x10;
constexpr int kDiagnosticTries = 3;
// Drops bits 12 to 15 of a sensor id before it is compared with the two ids below, so 0xFFFE3019
// counts as 0xFFFE0019.
constexpr std::uint32_t kIdTypeBits = 0xFFFF0FFF;
constexpr std::uint32_t kGasWrittenA = 0xFFFE0019;
constexpr std::uint32_t kGasWrittenB = 0xFFFE003E;

constexpr CommandStep kReadMode[] = {{0x10001D00, "get unit runing mode"}};
constexpr CommandStep kWriteMode[] = {{0x10001E00, "set unit runing mode"}};
constexpr CommandStep kGetParameters[] = {{0x10001B00, "get sensor parameters"}};
constexpr CommandStep kSensorSteps[] = {{0x10004500, "get sensor enable status"},
                                        {0x10012300, "get bump/cal interval"},
                                        {0x10011100, "get gas id"},
                                        {0x10010100, "get last cal"},
                                        {0x10014300, "get last bump"}};
// The order matters: the unlock comes before the access and the lock closes it again.
// kDiagnosticWrite has the same frame around its set command.
constexpr CommandStep kDiagnosticRead[] = {{0x10FFF900, "diagnostic command - unlock"},
                                           {0x10FFF907, "get diagnostic enable"},
                                           {0x10FFF901, "diagnostic command - lock"}};
constexpr CommandStep kDiagnosticWrite[] = {{0x10FFF900, "diagnostic command - unlock"},
                                            {0x10FFF906, "set diagnostic enable"},
                                            {0x10FFF901, "diagnostic command - lock"}};
constexpr CommandStep kInstalledSensors[] = {{0x10000100, "get installed sensor list"}};
constexpr CommandStep kCustomGasGet[] = {{0x10015700, "Get custom gas parameter"}};
constexpr CommandStep kCustomGasSet[] = {{0x10015800, "Set custom gas parameter"}};
// From here on the steps are single objects, not arrays, because they are added one at a time to
// lists built at run time: pendingSteps_ for the settings, sensorWriteSteps_ for the sensor
// commands.
constexpr CommandStep kSetLanguage{0x10011000, "set language"};
constexpr CommandStep kSetTimeFormat{0x10015E00, "set time display format"};
constexpr CommandStep kSetCurrentUser{0x10012C00, "set current user name and id"};
constexpr CommandStep kSetParameters{0x10001C00, "set sensor parameters"};
constexpr CommandStep kSetIntervals{0x10012400, "set bump/cal interval"};
constexpr CommandStep kSetGas{0x10011200, "set gas id"};
constexpr std::uint32_t kUidLanguage = 0x10010F00;
constexpr std::uint32_t kUidGasLibrary = 0x10014500;
constexpr std::uint32_t kUidConfidenceLed = 0x10016100;
constexpr std::uint32_t kUidRtc = 0x10000F00;

// Positions in kSettingSteps, counted from 0 for kRtc to 10 for kConfidenceStep. The order has to
// follow that table, or a setter would queue another setting's command.
enum SettingIndex { kRtc, kPasswordStep, kFeatureStep, kBacklight, kContrast, kTemperature,
                    kAlarmModelStep, kAlarmDeviceStep, kIntervalStep, kPolicyStep, kConfidenceStep };

// The shift binds tighter than the &, so this is (mask >> bit) & 1: for 0x113 and bit 4 it gives
// 0x11 & 1, which is 1.
bool IsBitSet(std::uint16_t mask, int bit) { return (mask >> bit & 1) != 0; }

}  // namespace

// ---- read ----

// A read that fails names the commands that ended it, so that a technician knows what the
// instrument did not answer.
bool MulDiffuGas::ReadConfiguration(bool docked) {
  // Emptied first, so that names from an earlier failed read do not survive a successful one.
  failedReadCommands_.clear();
  if (ReadConfigurationSteps(docked)) return true;
  failedReadCommands_ = GetFailedListSteps();
  std::string names;
  for (const std::string& name : failedReadCommands_) names += (names.empty() ? "" : ", ") + name;
  LOG(WARNING) << "configuration read of " << GetProductSn() << " failed"
               << (names.empty() ? std::string() : " at: " + names);
  return false;
}

// Runs the read in a fixed order. Calls cast to void are optional and their failure is passed
// over; the fixed list, the diagnostic state, the installed sensors and the sensor configuration
// each end the read when they fail.
bool MulDiffuGas::ReadConfigurationSteps(bool docked) {
  const LinkOperation operation(*this);
  if (docked) {
    // The docked instrument may miss this first request through the station.
    ProbeLink([this] {
      // A failed mode read is only logged, and the probe still reports true, so the docked read
      // goes on to the mode check below.
      if (!RunList(kReadMode)) LOG(INFO) << "running mode of the docked instrument not read";
      return true;
    });
    if (runningMode_ == kLockedMode) return false;
    // The object takes on configuration mode before the command runs, and the command's result is
    // ignored: a station that misses it does not stop the read.
    runningMode_ = kConfigurationMode;
    (void)RunList(kWriteMode);
  } else if (!SwitchRunningMode()) {
    SetInfoRead(false);
    return false;
  }
  // The flag stays down while the steps run, so each early return below leaves the object marked
  // as not read. Only the last step can raise it.
  SetInfoRead(false);
  InitCustomGases();
  if (!RunList(kConfigReadSteps)) return false;
  (void)ReadCurrentUser();
  (void)ReadLanguage();
  if (ReadDiagnosticUiState() != kProductOk) return false;
  (void)ReadCustomGases();
  (void)ReadConfidenceLedInterval();
  // ReadSensorConfiguration loops over sensorCount_ and picks its request masks by sensor id, so
  // both have to be in place before it runs.
  if (!ReadInstalledSensors()) return false;
  if (ReadSensorConfiguration() != kProductOk) return false;
  (void)ReadGasLibraryVersion();
  // The operation has the last word on the result, and the return value is taken from the flag, so
  // that caller and object agree.
  SetInfoRead(operation.Result(true));
  return IsInfoRead();
}

bool MulDiffuGas::ReadInstalledSensors() { return RunList(kInstalledSensors); }

bool MulDiffuGas::ReadLanguage() {
  // On failure languageRead_ keeps its earlier value. It holds the language code that was read,
  // unlike the 0 or 1 kept by the three reads below.
  if (!RunOne(kUidLanguage)) return false;
  languageRead_ = language_;
  return true;
}

bool MulDiffuGas::ReadGasLibraryVersion() {
  // The flag follows the latest attempt: a failed repeat sets it back to 0 even if an earlier read
  // succeeded.
  gasLibraryVersionRead_ = RunOne(kUidGasLibrary) ? 1 : 0;
  return gasLibraryVersionRead_ != 0;
}

bool MulDiffuGas::ReadConfidenceLedInterval() {
  confidenceLedRead_ = RunOne(kUidConfidenceLed) ? 1 : 0;
  return confidenceLedRead_ != 0;
}

bool MulDiffuGas::ReadRtc() {
  rtcRead_ = RunOne(kUidRtc) ? 1 : 0;
  return rtcRead_ != 0;
}

// Repeats the whole list, unlock and lock included, up to three times. It stops at the first
// success or once the link is lost, and hands back the code of the last try.
std::uint8_t MulDiffuGas::ReadDiagnosticUiState() {
  std::uint8_t result = kProductOk;
  for (int attempt = 0; attempt < kDiagnosticTries && !LinkLost(); ++attempt) {
    result = ExecuteCommandList(kDiagnosticRead);
    if (result == kProductOk) break;
  }
  return result;
}

bool MulDiffuGas::ReadCustomGases() {
  customGasesRead_ = 0;
  customGasCount_ = 0;
  for (std::uint8_t slot = 0; slot < kCustomGasSlots; ++slot) {
    // RunList takes no slot argument, so the slot is passed through this member and must be set
    // before the command runs.
    currentCustomGas_ = slot;
    // The first slot that fails ends the loop, but one slot read is enough for success: with slots
    // 0 and 1 read and slot 2 failing, the method returns true.
    if (!RunList(kCustomGasGet)) break;
    customGasesRead_ = 1;
  }
  NoteCustomGasesHeld();
  return customGasesRead_ != 0;
}

// Gives a slot in its encoded form, which is what gets compared to find changes. The image starts
// zeroed, so that two images of equal content do not differ in bytes the encoder leaves alone.
MulDiffuGas::CustomGasImage MulDiffuGas::CustomGasImageOf(std::uint8_t slot) const {
  CustomGasImage image{};
  custom_gas_wire::Encode(slot, customGases_[slot], image);
  return image;
}

// Takes the image of every slot as the baseline for WriteCustomGas, which from then on skips the
// slots that still match.
void MulDiffuGas::NoteCustomGasesHeld() {
  for (std::uint8_t slot = 0; slot < kCustomGasSlots; ++slot) customGasesHeld_[slot] = CustomGasImageOf(slot);
  customGasesHeldKnown_ = true;
}

// The request mask carries over from one sensor to the next; only bits 2, 3 and 9 follow the
// sensor's kind.
std::uint8_t MulDiffuGas::ReadSensorConfiguration() {
  parameterRequestMask_ = kSensorReadMask;
  std::uint8_t result = kProductOk;
  const std::size_t count = std::min<std::size_t>(sensorCount_, kSensorSlots);
  for (std::size_t i = 0; i < count; ++i) {
    // The commands learn which sensor is meant from this index, so it is set before the first of
    // them runs.
    currentSensor_ = static_cast<std::uint8_t>(i);
    const std::uint32_t id = sensors_[i].sensorId;
    // Starting from 0x1B3, the four branches give 0x3B3, 0x3BF, 0x1B3 and 0x1BF. Each one settles
    // bits 2, 3 and 9, so nothing of the previous sensor's kind remains. This test comes first, so
    // an id that would also pass as combustible still gets bit 9.
    if (InstrumentId::IsCh4Sensor3B4B(id)) {
      parameterRequestMask_ = static_cast<std::uint16_t>((parameterRequestMask_ & ~kStelTwaBits) | kBit9);
    } else if (InstrumentId::IsPidSensor(id)) {
      parameterRequestMask_ |= kStelTwaBits | kBit9;
    } else if (InstrumentId::IsO2Sensor(id) || InstrumentId::IsCo2Sensor(id) ||
               InstrumentId::IsCombustibleSensor(id)) {
      parameterRequestMask_ &= static_cast<std::uint16_t>(~(kStelTwaBits | kBit9));
    } else {
      parameterRequestMask_ = static_cast<std::uint16_t>((parameterRequestMask_ | kStelTwaBits) & ~kBit9);
    }
    // A request that failed with bit 9 is repeated once without it, for example 0x1BF after 0x3BF.
    // A request that did not carry the bit is not repeated.
    if (!RunList(kGetParameters) && (parameterRequestMask_ & kBit9) != 0) {
      parameterRequestMask_ &= static_cast<std::uint16_t>(~kBit9);
      (void)RunList(kGetParameters);
    }
    result = ExecuteCommandList(kSensorSteps);
  }
  return result;
}

// ---- write ----

bool MulDiffuGas::WriteProductIdentity() {
  // Sends in three stages: the sensors' edits, the queued settings, then the diagnostic state. A
  // failure in the first two closes the port and leaves pendingSteps_ as it is, so the next write
  // sends the queue again.
  const LinkOperation operation(*this);
  if (!SwitchRunningMode()) return false;
  if (WriteSettings() != kProductOk) {
    ClosePort();
    return false;
  }
  std::uint8_t result = ExecuteCommandSteps(pendingSteps_);
  if (result != kProductOk) {
    ClosePort();
    return false;
  }
  // Written: the next write sends only what is changed after this one.
  pendingSteps_.clear();
  // The current user's command went out with the queue, so its mark is dropped together with it.
  currentUserWrite_ = 0;
  // The flag falls only after a successful write; a failed one is tried again by the next call,
  // although the queue is already empty by then.
  if (diagnosticUiChanged_ != 0) {
    result = WriteDiagnosticUiState();
    if (result == kProductOk) diagnosticUiChanged_ = 0;
  }
  ClosePort();
  return operation.Result(result == kProductOk);
}

std::uint8_t MulDiffuGas::WriteDiagnosticUiState() { return ExecuteCommandList(kDiagnosticWrite); }

// The high and low alarms are compared in every case, the other fields only when the mask of the
// record as read has their bit. With a mask of 0x1B3, bits 2 and 3 are clear, so an edit of the
// STEL or TWA alarm alone returns false and sends nothing.
bool MulDiffuGas::CompareSensorParameters(const MultiGasSensorRecord& read,
                                          const MultiGasSensorRecord& edited) const {
  const std::uint16_t mask = read.parameterMask;
  return read.highAlarm != edited.highAlarm || read.lowAlarm != edited.lowAlarm ||
         (IsBitSet(mask, 2) && read.stelAlarm != edited.stelAlarm) ||
         (IsBitSet(mask, 3) && read.twaAlarm != edited.twaAlarm) ||
         (IsBitSet(mask, 4) && read.span != edited.span) || (IsBitSet(mask, 8) && read.unit != edited.unit);
}

// Has to test the same bits as CompareSensorParameters. A field compared but not copied would
// still differ after a successful write and be sent again each time.
void MulDiffuGas::CopySensorParameters(MultiGasSensorRecord& read, const MultiGasSensorRecord& edited) const {
  const std::uint16_t mask = read.parameterMask;
  read.highAlarm = edited.highAlarm;
  read.lowAlarm = edited.lowAlarm;
  if (IsBitSet(mask, 2)) read.stelAlarm = edited.stelAlarm;
  if (IsBitSet(mask, 3)) read.twaAlarm = edited.twaAlarm;
  if (IsBitSet(mask, 4)) read.span = edited.span;
  if (IsBitSet(mask, 8)) read.unit = edited.unit;
}

// The send actions take the values from the records as read, so the edits are copied there
// before the commands go out; when the sensor's commands fail, its record goes back to what was
// read, so that the object never shows values the instrument may not hold and the next write
// sends them again.
std::uint8_t MulDiffuGas::WriteSettings() {
  std::uint8_t result = kProductOk;
  const std::size_t count = std::min<std::size_t>(sensorCount_, kSensorSlots);
  for (std::size_t i = 0; i < count; ++i) {
    currentSensor_ = static_cast<std::uint8_t>(i);
    MultiGasSensorRecord& read = sensors_[i];
    // A real copy, since read is a reference into sensors_ and is overwritten below; the failure
    // path needs the old values.
    const MultiGasSensorRecord asRead = read;
    const MultiGasSensorRecord& edited = editedSensors_[i];
    setParameterMask_ = static_cast<std::uint16_t>(read.parameterMask & kWriteMaskKeep);
    sensorWriteSteps_.clear();
    // A disabled sensor is passed over; SetEditedSensorRecords does not fill its edited record
    // either.
    if (read.enabled == 0) continue;
    // The three groups are tested separately and share one list, so a changed interval alone sends
    // only the interval command.
    if (CompareSensorParameters(read, edited)) {
      PairListAdd(sensorWriteSteps_, kSetParameters);
      CopySensorParameters(read, edited);
    }
    if (read.bumpInterval != edited.bumpInterval || read.calibrationInterval != edited.calibrationInterval) {
      PairListAdd(sensorWriteSteps_, kSetIntervals);
      read.bumpInterval = edited.bumpInterval;
      read.calibrationInterval = edited.calibrationInterval;
    }
    const std::uint32_t type = read.sensorId & kIdTypeBits;
    // Gas ids are written for these two sensor types only; on other sensors a changed gas id
    // queues nothing.
    if ((type == kGasWrittenA || type == kGasWrittenB) &&
        (read.calibrationGasId != edited.calibrationGasId || read.measurementGasId != edited.measurementGasId)) {
      PairListAdd(sensorWriteSteps_, kSetGas);
      read.calibrationGasId = edited.calibrationGasId;
      read.measurementGasId = edited.measurementGasId;
    }
    if (sensorWriteSteps_.empty()) continue;
    // A later sensor's success does not hide an earlier one's failure.
    const std::uint8_t sent = ExecuteCommandSteps(sensorWriteSteps_);
    if (sent != kProductOk) {
      // The whole record goes back, even when only one of several commands failed, so the next
      // write repeats all of them.
      read = asRead;
      result = sent;
    }
  }
  // With several failing sensors this is the code of the last one that failed.
  return result;
}

// Sends the slots that differ from what the instrument holds (all of them before a read);
// every such slot is tried even after a failure.
bool MulDiffuGas::WriteCustomGas() {
  customGasCount_ = kCustomGasSlots;
  bool all = true;
  for (std::uint8_t slot = 0; slot < kCustomGasSlots; ++slot) {
    const CustomGasImage image = CustomGasImageOf(slot);
    // Without a known baseline no slot is skipped, since equality with customGasesHeld_ would say
    // nothing about the instrument.
    if (customGasesHeldKnown_ && image == customGasesHeld_[slot]) continue;
    currentCustomGas_ = slot;
    if (RunList(kCustomGasSet)) {
      // The baseline moves only after a successful send, so a failed slot still differs and goes
      // out with the next call.
      customGasesHeld_[slot] = image;
    } else {
      all = false;
    }
  }
  return all;
}

// ---- local setters ----

void MulDiffuGas::QueueStep(const CommandStep& step) {
  // Keeps one entry per command id. Setting the contrast to 40 and then to 60 leaves one queued
  // step and 60 in lcdContrast_. Going back to the first value does not take the step out again.
  if (!PairListContains(pendingSteps_, step.uid)) PairListAdd(pendingSteps_, step);
}

// Accepts 0 and 1. As in the other range-checked setters, a refused value is logged and dropped
// and the caller gets no sign of it; an unchanged value queues nothing.
void MulDiffuGas::SetAlarmModel(std::uint8_t value) {
  if (value > 1) {
    LOG(INFO) << "failed to set alarm model because set alarm model " << static_cast<int>(value) << "out of range ";
    return;
  }
  if (value == alarmModel_) return;
  QueueStep(kSettingSteps[kAlarmModelStep]);
  alarmModel_ = value;
}

// Accepts 0 to 2.
void MulDiffuGas::SetBacklightMode(std::uint8_t value) {
  if (value > 2) {
    LOG(INFO) << "failed to set backlight because backlight " << static_cast<int>(value) << "out of range ";
    return;
  }
  if (value == backlightMode_) return;
  QueueStep(kSettingSteps[kBacklight]);
  backlightMode_ = value;
}

// Accepts 0 to 19. Only language_ changes here; languageRead_ goes on holding what the last
// successful read delivered.
void MulDiffuGas::SetLanguage(std::uint8_t value) {
  if (value > 19) {
    LOG(INFO) << "failed to set language because set language " << static_cast<int>(value) << "out of range ";
    return;
  }
  if (value == language_) return;
  QueueStep(kSetLanguage);
  language_ = value;
}

// Accepts 0 to 100, both ends included.
void MulDiffuGas::SetLcdContrast(std::uint8_t value) {
  if (value > 100) {
    LOG(INFO) << "failed to set LCD contrast because set LCD contrast " << static_cast<int>(value) << "out of range ";
    return;
  }
  if (value == lcdContrast_) return;
  QueueStep(kSettingSteps[kContrast]);
  lcdContrast_ = value;
}

// Only the codes 10 and 11 are accepted, so a zero from an unset field is refused.
void MulDiffuGas::SetTemperatureUnit(std::uint8_t value) {
  if (value != 10 && value != 11) {
    LOG(INFO) << "failed to set temperature unit " << static_cast<int>(value) << "out of range ";
    return;
  }
  if (value == temperatureUnit_) return;
  QueueStep(kSettingSteps[kTemperature]);
  temperatureUnit_ = value;
}

// There is no range check in this setter or in the four after it: a value that differs from the
// one held is stored and queued.
void MulDiffuGas::SetAlarmDeviceValue(std::uint8_t value) {
  if (value == alarmDevice_) return;
  QueueStep(kSettingSteps[kAlarmDeviceStep]);
  alarmDevice_ = value;
}

void MulDiffuGas::SetDatalogIntervalValue(std::uint16_t value) {
  if (value == datalogInterval_) return;
  QueueStep(kSettingSteps[kIntervalStep]);
  datalogInterval_ = value;
}

void MulDiffuGas::SetPolicyValue(std::uint8_t value) {
  if (value == policy_) return;
  QueueStep(kSettingSteps[kPolicyStep]);
  policy_ = value;
}

void MulDiffuGas::SetFeatureBits(std::uint32_t value) {
  if (value == feature_) return;
  QueueStep(kSettingSteps[kFeatureStep]);
  feature_ = value;
}

void MulDiffuGas::SetConfidenceLedIntervalValue(std::uint8_t value) {
  if (value == confidenceLedInterval_) return;
  confidenceLedInterval_ = value;
  QueueStep(kSettingSteps[kConfidenceStep]);
}

void MulDiffuGas::SetTimeDisplayFormatValue(std::uint8_t value) {
  if (value == timeDisplayFormat_) return;
  QueueStep(kSetTimeFormat);
  timeDisplayFormat_ = value;
}

void MulDiffuGas::SetPassword(const std::uint8_t* bytes, std::uint8_t length) {
  // The length must stay below the buffer size, so at least one zero byte follows the password in
  // password_.
  if (length >= kPasswordSize) {
    LOG(INFO) << "failed to set password because password length " << static_cast<int>(length)
              << " not less than password buffer size " << kPasswordSize << " in local set password";
    return;
  }
  // Length and bytes must both match. A new password that is just the first four characters of a
  // held six-character one still counts as a change.
  if (length == passwordLength_ && std::equal(bytes, bytes + length, password_.begin())) return;
  // Clears the old bytes first; otherwise a shorter password would leave the end of the longer one
  // behind it.
  password_.fill(0);
  std::copy_n(bytes, length, password_.begin());
  passwordLength_ = length;
  QueueStep(kSettingSteps[kPasswordStep]);
}

void MulDiffuGas::SetDiagnosticUiStateValue(std::uint8_t value) {
  // Marked by a flag and not queued, because the command needs its own unlock and lock;
  // WriteProductIdentity runs that list after the queue.
  diagnosticUiChanged_ = value != diagnosticUiState_ ? 1 : 0;
  diagnosticUiState_ = value;
}

// Has no test for an equal value, unlike the other setters. While PC time is in use, the clock
// given here queues nothing, as SetUsePcTime has queued the command when it was switched on.
void MulDiffuGas::SetRtcValue(const Clock7& clock) {
  Product::SetRtcValue(clock);
  if (!GetUsePcTime()) QueueStep(kSettingSteps[kRtc]);
}

void MulDiffuGas::SetUsePcTime(bool usePcTime) {
  Product::SetUsePcTime(usePcTime);
  if (usePcTime) QueueStep(kSettingSteps[kRtc]);
}

namespace {

// Stores at most the given number of characters, which must fit the array; null counts as empty
// text. The rest of the new array is zero, so comparing whole arrays compares the texts. The
// previous value is saved on every call, so after an unchanged one it equals the field.
template <std::size_t N>
bool CopyTextIfChanged(std::array<char, N>& field, std::array<char, N>& previous, const char* text,
                       std::size_t most, bool force) {
  previous = field;
  const std::size_t length = text != nullptr ? strnlen(text, most) : 0;
  std::array<char, N> next{};
  std::copy_n(text != nullptr ? text : "", length, next.begin());
  if (!force && next == field) return false;
  field = next;
  return true;
}

}  // namespace

// With force the command is queued even when the text is the same. Name and id share one command,
// so changing both still queues it once.
void MulDiffuGas::SetInstrumentUserName(const char* text, bool force) {
  if (CopyTextIfChanged(instrumentUserName_, prevInstrumentUserName_, text, kUserNameChars, force)) {
    SetCurrentUserPending(true);
  }
}

void MulDiffuGas::SetUserIdText(const char* text, bool force) {
  if (CopyTextIfChanged(userIdText_, prevUserIdText_, text, kUserIdDigits, force)) SetCurrentUserPending(true);
}

// Passing false withdraws the command from the queue, but the name and id already stored stay as
// they are.
void MulDiffuGas::SetCurrentUserPending(bool pending) {
  currentUserWrite_ = pending ? 1 : 0;
  if (pending) {
    QueueStep(kSetCurrentUser);
  } else {
    PairListRemove(pendingSteps_, kSetCurrentUser.uid, kSetCurrentUser.name);
  }
}

void MulDiffuGas::SetFeatureBit(bool on) {
  // Changes bit 4 and keeps the others: 0x03 becomes 0x13 when switched on.
  feature_ = on ? (feature_ | kFeatureBit) : (feature_ & ~kFeatureBit);
}

// The view hands over one record per enabled sensor, in sensor order.
void MulDiffuGas::SetEditedSensorRecords(std::span<const MultiGasSensorRecord> records) {
  // Two positions advance separately: with sensors enabled, disabled, enabled and two records, the
  // records go to slots 0 and 2. Surplus records are ignored, and with too few the remaining slots
  // keep their earlier edits.
  std::size_t next = 0;
  const std::size_t count = std::min<std::size_t>(sensorCount_, kSensorSlots);
  for (std::size_t i = 0; i < count && next < records.size(); ++i) {
    if (sensors_[i].enabled == 0) continue;
    editedSensors_[i] = records[next++];
  }
}

// Queues nothing: WriteCustomGas finds the change by comparing images. An index beyond the slots
// is ignored, and the getter answers one with an empty record.
void MulDiffuGas::SetCustomGas(std::size_t index, const CustomGasRecord& gas) {
  if (index < kCustomGasSlots) customGases_[index] = gas;
}

CustomGasRecord MulDiffuGas::GetCustomGas(std::size_t index) const {
  return index < kCustomGasSlots ? customGases_[index] : CustomGasRecord{};
}

std::uint32_t MulDiffuGas::GetInstalledSensorId(std::size_t index) const {
  return index < kSensorSlots ? installedSensorIds_[index] : 0;
}

std::uint32_t MulDiffuGas::GetTimeInAlarm(std::size_t index) const {
  return index < kTimeInAlarmCount ? timeInAlarm_[index] : 0;
}

// ---- sensor lookups ----

int MulDiffuGas::FindModuleIndexBySensorId(std::uint16_t id) const {
  // The exact match on the low 16 bits runs over all sensors before descriptions are tried, so an
  // earlier sensor that merely shares the description cannot win over the one with this id.
  const std::size_t count = std::min<std::size_t>(sensorCount_, kSensorSlots);
  for (std::size_t i = 0; i < count; ++i) {
    if ((sensors_[i].sensorId & 0xFFFF) == id) return static_cast<int>(i);
  }
  // The 16-bit id gets its prefix back, because descriptions are looked up by full sensor id. The
  // result is -1 when this pass finds nothing either.
  const std::string_view wanted = InstrumentId::GetSensorDescription(kSensorIdPrefix | id);
  for (std::size_t i = 0; i < count; ++i) {
    if (InstrumentId::GetSensorDescription(sensors_[i].sensorId) == wanted) return static_cast<int>(i);
  }
  return -1;
}

// Returns the unit of the sensor found, which may be one matched by description only. Otherwise
// the sensor kind decides: 4 for LEL, 3 for O2, 2 for the rest.
std::uint16_t MulDiffuGas::GetModuleWordBySensorId(std::uint16_t id) const {
  const int found = FindModuleIndexBySensorId(id);
  if (found >= 0) return sensors_[static_cast<std::size_t>(found)].unit;
  const std::uint32_t full = kSensorIdPrefix | id;
  if (InstrumentId::IsLelSensor(full)) return 4;
  if (InstrumentId::IsO2Sensor(full)) return 3;
  return 2;
}

namespace {

// Matches the low 16 bits only, without the fallback to descriptions. The pointer refers into the
// container passed in, so it is for immediate use; null means not installed.
template <typename Sensors>
const MultiGasSensorRecord* FindInstalled(const Sensors& sensors, std::size_t count, std::uint16_t id) {
  for (std::size_t i = 0; i < count; ++i) {
    if ((sensors[i].sensorId & 0xFFFF) == id) return &sensors[i];
  }
  return nullptr;
}

}  // namespace

std::uint16_t MulDiffuGas::GetSensorDecimalsById(std::uint16_t id) const {
  const auto* sensor = FindInstalled(sensors_, std::min<std::size_t>(sensorCount_, kSensorSlots), id);
  if (sensor != nullptr) return sensor->decimals;
  const std::uint32_t full = kSensorIdPrefix | id;
  // For a sensor that is not installed, LEL and O2 get one decimal and other kinds none.
  return (InstrumentId::IsLelSensor(full) || InstrumentId::IsO2Sensor(full)) ? 1 : 0;
}

std::uint16_t MulDiffuGas::GetMeasurementGasIdBySensorId(std::uint16_t id) const {
  const auto* sensor = FindInstalled(sensors_, std::min<std::size_t>(sensorCount_, kSensorSlots), id);
  // Here 0 stands for a sensor that is not installed.
  return sensor != nullptr ? sensor->measurementGasId : 0;
}

bool MulDiffuGas::IsO2SpanAtLeastTen(std::uint16_t id, std::uint32_t level) const {
  // A level of 10 passes and 11 is refused before the sensor is looked at.
  if (level > 10 || !InstrumentId::IsO2Sensor(kSensorIdPrefix | id)) return false;
  const auto* sensor = FindInstalled(sensors_, std::min<std::size_t>(sensorCount_, kSensorSlots), id);
  // An O2 sensor that is not installed counts as yes; an installed one needs a span of 10 or more.
  return sensor == nullptr || sensor->span >= 10;
}
