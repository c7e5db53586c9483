// Reading and writing a photo-ionisation detector's configuration, its small one-setting
// operations, and the local setters the views edit through.
#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "model/pid/pid_gas.h"
#include "model/product/detector_unit_table.h"
#include "model/product/link_operation.h"

namespace {

// Reads the instrument's configuration into the object, writes it back, and holds the setters that
// change it in between. A read runs a list of command steps and then tries further commands one by
// one, and the flags those leave (current user answered, wide intervals, temperature unit changed)
// decide what a later write sends. A write therefore relies on a read having come first. The local
// setters only check a value and store it in members; nothing reaches the instrument until a write
// runs.
constexpr std::uint32_t kIdVariantBits = 0x0000F000;
constexpr std::uint32_t kIdWithoutSensorList = 0x000A0005;
constexpr std::uint32_t kUidSensorList = 0x10000100;
constexpr std::uint32_t kUidSetGas = 0x10011200;
constexpr std::uint8_t kTemperatureC = 10;
constexpr std::uint8_t kTemperatureF = 11;
constexpr std::uint16_t kMostSubDevices = 300;
constexpr auto kRetryPause = std::chrono::milliseconds(200);

constexpr CommandStep kGetTemperatureUnit[] = {{0x10004900, "get temperature unit"}};
constexpr CommandStep kSetTemperatureUnit[] = {{0x10004A00, "set temperature unit"}};
constexpr CommandStep kSetChannel[] = {{0x10009B00, "set wireless communication channel"}};
constexpr CommandStep kGetRunMode[] = {{0x10001D00, "get unit running mode"}};
constexpr CommandStep kSetRunMode[] = {{0x10001E00, "set unit running mode"}};
constexpr CommandStep kGetCustomGas[] = {{0x10015700, "Get custom gas parameter"}};
constexpr CommandStep kSetCustomGas[] = {{0x10015800, "Set custom gas parameter"}};
constexpr CommandStep kRelayOn[] = {{0x10FFF501, "relay command - set relay on"}};
// Access sits between unlock and lock. When this list fails, its caller sends the lock again by
// itself before it tries the older single command.
constexpr CommandStep kReadDiagnostic[] = {{0x10FFF900, "diagnostic command - unlock"},
                                           {0x10FFF907, "get diagnostic enable"},
                                           {0x10FFF901, "diagnostic command - lock"}};
constexpr CommandStep kReadDiagnosticOld[] = {{0x10010900, "get diagnostic enable"}};
constexpr CommandStep kWriteDiagnostic[] = {{0x10FFF900, "diagnostic command - unlock"},
                                            {0x10FFF906, "set diagnostic enable"},
                                            {0x10FFF901, "diagnostic command - lock"}};
constexpr CommandStep kWriteDiagnosticOld[] = {{0x10010A00, "get diagnostic enable"}};

// Stores the value when it is at most `highest`; otherwise logs the words and keeps the old one.
bool Checked(std::uint8_t& field, std::uint8_t value, std::uint8_t highest, const char* words) {
  // The values are unsigned, so this one test is the whole range check: with a highest of 2, 3 is
  // refused and 0 to 2 pass.
  if (value > highest) {
    LOG(INFO) << words << static_cast<int>(value) << " out of range ";
    return false;
  }
  field = value;
  return true;
}

}  // namespace

// ---- read and write ----

bool PidGas::ReadProductInfo() {
  const LinkOperation operation(*this);
  // The defaults go in first; loaded after the custom gas read at the end, they would replace what
  // that read had stored.
  LoadDefaultCustomGases();
  SetInfoRead(false);
  alarmEventIndex_ = 0;
  alarmEventsComplete_ = 0;
  SetCommandResult(0);
  gasSelector_ = 0;  // the measurement gas first, then the calibration gas
  gasLibraryAnswered_ = RunOne(0x10014500) ? 1 : 0;
  // Bits 12 to 15 are masked out before the comparison, so 0x000A3005 matches 0x000A0005. The step
  // is taken out of the member list, so the second half of the test keeps a later read from
  // removing it twice.
  if ((GetInstrumentId() & ~kIdVariantBits) == kIdWithoutSensorList &&
      PairListContains(readSteps_, kUidSensorList)) {
    PairListRemove(readSteps_, kUidSensorList, "get installed sensor list");
  }
  const std::uint8_t listResult = ExecuteCommandSteps(readSteps_);
  // A command the instrument does not know still counts as a read. Any other failure makes the
  // final result false, but the commands below run all the same.
  const bool read = listResult == kProductOk || listResult == kProductCommandUndefined;
  // The flag outlives the read: the write adds the current user and site ID steps only when it is
  // set.
  currentUserAnswered_ = RunOne(0x10012B00) ? 1 : 0;
  if (currentUserAnswered_ != 0) {
    // The write sends the user back: its name as the user text, its id as read.
    SetUserNameText(GetCurrentUserName().c_str());
    (void)FormatUserId();
  }
  siteIdAnswered_ = RunOne(0x10018100) ? 1 : 0;
  // False only when the instrument was left holding the other unit, which makes the whole read
  // fail.
  const bool unitKept = ReadTemperatureUnit();
  (void)ReadDiagnosticEnable();
  // An instrument that does not answer the module list is asked for a single module type instead,
  // and that type becomes entry 0. Types 1 to 7 are taken over; 8, for example, is logged and
  // stored as 0.
  if (ReadWirelessModule()) {
    moduleTypeFallback_ = 0;
  } else {
    (void)RunOne(0x10012D00);
    moduleTypeFallback_ = 1;
    if (wirelessModuleType_ >= 1 && wirelessModuleType_ <= 7) {
      SetWirelessModuleEntry(0, static_cast<std::uint8_t>(wirelessModuleType_));
    } else {
      SetWirelessModuleEntry(0, 0);
      LOG(INFO) << "the result data of get wireless module type is " << wirelessModuleType_;
    }
  }
  // A refusal switches wide intervals off, and the write then leaves out the wide interval
  // command.
  if (!RunOne(0x10012300)) SetWideIntervals(false);
  if (ReadRunMode()) {
    const std::uint8_t mode = GetRunMode();
    // The conditional covers the whole condition: mode 2 or 8 with an answered reading gives 1,
    // while mode 3 gives 0 without a reading being asked for.
    liveReadingAvailable_ = (mode == 2 || mode == 8) && ReadDisplayReading() ? 1 : 0;
  }
  (void)ReadCustomGasParameter();
  // This must stay the last step, because the wireless module read above also sets the info-read
  // state and would otherwise decide the result.
  SetInfoRead(operation.Result(read && unitKept));
  return IsInfoRead();
}

// Stops at the first failure that counts. What was sent before it is not taken back, so false can
// mean a partly written configuration.
bool PidGas::WriteProductIdentity() {
  // The diagnostic setting is written behind the unlock: without the code nothing is sent.
  if (!HasAccessCode("the configuration is not written")) return false;
  const LinkOperation operation(*this);
  gasWriteFlags_ = 3;
  // The list is rebuilt from the constant table on each write, so the steps appended below do not
  // pile up over repeated writes.
  writeSteps_.clear();
  for (const CommandStep& step : kWriteSteps) {
    // With gas option 1 or 2 the set gas step is left out; the other steps keep their order.
    if (step.uid == kUidSetGas && (gasOption_ == 1 || gasOption_ == 2)) continue;
    writeSteps_.push_back(step);
  }
  if (currentUserAnswered_ != 0) {
    writeSteps_.push_back({0x10012C00, "set current user name and ID"});
    writeSteps_.push_back({0x10018200, "set site ID"});
  }
  if (ExecuteCommandSteps(writeSteps_) != kProductOk) return false;
  // Sent only when the last read proved that the instrument accepts a new unit. Its failure does
  // not fail the write.
  if (temperatureUnitChanged_ != 0) (void)WriteTemperatureUnit();
  if (WriteDiagnosticEnable() != kProductOk) return false;
  const std::uint8_t module = moduleTypes_[0];
  // Entry 0 is 0 when no module was found. Types 0, 5 and 7 skip the channel; for a type such as
  // 4, a failed channel command fails the write.
  if (module != 0 && module != 5 && module != 7 && !RunList(kSetChannel)) return false;
  if (HasWideIntervals() && !RunOne(0x10012400)) return false;
  return operation.Result(true);
}

// Writes the other unit and reads it back to learn whether the instrument lets the unit be
// written, then puts its own unit back. From the write on, the instrument may hold the other
// unit: unless the read-back shows that it kept its own, the unit goes back whatever became of
// the read-back (a lost reply, a Stop). False when that last write failed: the instrument then
// holds the other unit, which the object keeps so that it shows what the instrument has.
bool PidGas::ReadTemperatureUnit() {
  // Both flags are cleared first, so an instrument that does not answer leaves them at 0. That
  // still returns true, since nothing was changed.
  temperatureUnitRead_ = 0;
  temperatureUnitChanged_ = 0;
  if (!RunList(kGetTemperatureUnit)) return true;
  temperatureUnitRead_ = 1;
  const std::uint8_t unit = temperatureUnit_;
  // Anything other than Celsius, even an unexpected value, is tested against Celsius.
  const std::uint8_t other = unit == kTemperatureC ? kTemperatureF : kTemperatureC;
  temperatureUnit_ = other;
  if (!WriteTemperatureUnit()) {
    temperatureUnit_ = unit;
    return true;
  }
  (void)RunList(kGetTemperatureUnit);
  // With 10 read at first, 11 was written. Reading back 10 means the instrument kept its own unit
  // and nothing needs undoing. Reading back 11, or a lost reply that leaves the 11 set above, goes
  // on to the write-back.
  if (temperatureUnit_ == unit) return true;
  temperatureUnitChanged_ = 1;
  // The member must hold the old unit before the write-back, because the write takes its value
  // from there.
  temperatureUnit_ = unit;
  if (PutBack([this] { return WriteTemperatureUnit(); })) return true;
  LOG(ERROR) << "the temperature unit " << int{unit} << " could not be written back; the instrument keeps "
             << int{other};
  temperatureUnit_ = other;
  return false;
}

// Sends whatever the member holds, so a caller sets the member first.
bool PidGas::WriteTemperatureUnit() { return RunList(kSetTemperatureUnit); }

// True means that the module list was answered, not that a module is present: a count of 0 also
// returns true. False sends the full read to the older module type command.
bool PidGas::ReadWirelessModule() {
  SetCommandResult(0);
  if (!RunOne(0x10015100)) {
    SetInfoRead(true);
    return false;
  }
  if (moduleCount_ == 0) {
    SetWirelessModuleEntry(0, 0);
    SetInfoRead(true);
    return true;
  }
  const std::uint8_t type = moduleTypes_[0];
  // Only types 4 to 6 need the extra command, and its outcome becomes the info-read state. The
  // return value does not depend on it.
  SetInfoRead(type >= 4 && type <= 6 ? RunOne(0x10009C00) : true);
  return true;
}

// Returns a product code, not a bool. Without an access code it fails before anything is sent.
std::uint8_t PidGas::ReadDiagnosticEnable() {
  if (!HasAccessCode("the diagnostic setting is not read")) return kProductPackFailed;
  if (ExecuteCommandList(kReadDiagnostic) == kProductOk) return kProductOk;
  // The failed list may have got past its unlock, so the instrument is locked again first. If the
  // lock fails too, its code is returned and the older command is not tried.
  const std::uint8_t locked = ExecuteCommandById(0x10FFF901);
  if (locked != kProductOk) return locked;
  return ExecuteCommandList(kReadDiagnosticOld);
}

// Follows the same path as the read: the unlocked list, then a lock, then the older single
// command. The configuration write treats any result but OK as a failure.
std::uint8_t PidGas::WriteDiagnosticEnable() {
  if (!HasAccessCode("the diagnostic setting is not written")) return kProductPackFailed;
  if (ExecuteCommandList(kWriteDiagnostic) == kProductOk) return kProductOk;
  const std::uint8_t locked = ExecuteCommandById(0x10FFF901);
  if (locked != kProductOk) return locked;
  return ExecuteCommandList(kWriteDiagnosticOld);
}

bool PidGas::ReadRunMode() { return RunList(kGetRunMode); }
bool PidGas::WriteRunMode() { return RunList(kSetRunMode); }

// Returns 2 when no attempt succeeds, so a caller cannot tell that from an instrument really in
// mode 2. An interrupted pause ends the attempts early, and a retry count of 0 sends nothing.
std::uint8_t PidGas::ReadRunModeWithRetry() {
  for (int attempt = 0; attempt < GetCommandRetries(); ++attempt) {
    if (ReadRunMode()) return GetRunMode();
    if (!Sleep(kRetryPause)) break;
  }
  return 2;
}

bool PidGas::WriteRunModeWithRetry(std::uint8_t mode) {
  for (int attempt = 0; attempt < GetCommandRetries(); ++attempt) {
    // The mode is set again before each attempt, so that every send carries the requested value.
    // After a failure the object still holds the requested mode.
    SetRunModeValue(mode);
    if (WriteRunMode()) return true;
    if (!Sleep(kRetryPause)) break;
  }
  return false;
}

// Asks for each slot in turn through the index member. One answered slot is enough for true; the
// others may fail without ending the loop.
bool PidGas::ReadCustomGasParameter() {
  customGasesRead_ = 0;
  customGasCount_ = 0;
  for (std::uint8_t slot = 0; slot < kCustomGasSlots; ++slot) {
    customGasIndex_ = slot;
    if (RunList(kGetCustomGas)) customGasesRead_ = 1;
  }
  return customGasesRead_ != 0;
}

// A failed slot does not stop the rest, but it makes the result false. With a count of 0 nothing
// is sent and the result is true.
bool PidGas::WriteCustomGasParameter() {
  bool all = true;
  for (std::uint8_t i = 0; i < customGasCount_; ++i) {
    customGasIndex_ = i;
    if (!RunList(kSetCustomGas)) all = false;
  }
  return all;
}

bool PidGas::SetRelayOn(std::uint16_t index) {
  // The index counts from 0: with 4 sub-devices, 3 is the last one accepted. A refused index
  // leaves the earlier selection in place.
  if (index >= subDeviceCount_ || index > kMostSubDevices) return false;
  selectedSubDevice_ = index;
  return RunList(kRelayOn);
}

// ---- local setters ----

bool PidGas::SetAlarmModel(std::uint8_t v) {
  return Checked(alarmModel_, v, 1, "failed to set alarm model because set alarm model ");
}
bool PidGas::SetBacklight(std::uint8_t v) {
  return Checked(backlight_, v, 2, "failed to set backlight because backlight ");
}
bool PidGas::SetLanguage(std::uint8_t v) {
  return Checked(language_, v, 2, "failed to set language because set language ");
}
bool PidGas::SetLcdContrast(std::uint8_t v) {
  return Checked(lcdContrast_, v, 100, "failed to set LCD contrast because set LCD contrast ");
}
bool PidGas::SetManDownAlarm(std::uint8_t v) {
  return Checked(manDownAlarm_, v, 1, "failed to set man down alarm because set man down alarm ");
}
bool PidGas::SetPumpSpeed(std::uint8_t v) {
  return Checked(pumpSpeed_, v, 2, "failed to set pump speed because pump speed value ");
}
bool PidGas::SetSensitivityLevel(std::uint8_t v) {
  return Checked(sensitivity_, v, 2, "failed to set sensitivity level because set sensitivity level ");
}

bool PidGas::SetAlarmSetting(std::uint8_t v) {
  if (v > 3) {
    LOG(INFO) << "the alarm setting " << static_cast<int>(v) << " out of range ";
    return false;
  }
  // The setting is the light and buzzer bits; the instrument's other alarm device bits stay.
  constexpr std::uint8_t kSettingBits = 0x03;
  // With alarm device 0x0D and setting 2, clearing the low two bits gives 0x0C and the result is
  // 0x0E.
  SingleGas::SetAlarmDevice(static_cast<std::uint8_t>((GetAlarmDevice() & ~kSettingBits) | v), true);
  return true;
}

// Changes only the member. The configuration write sends it, provided that the last read found the
// unit writable.
bool PidGas::SetTemperatureUnit(std::uint8_t v) {
  if (v != kTemperatureC && v != kTemperatureF) {
    LOG(INFO) << "failed to set temperature unit " << static_cast<int>(v) << " out of range ";
    return false;
  }
  temperatureUnit_ = v;
  return true;
}

// Sets or clears one bit and leaves the others: flags 0x01 with bit 0x04 become 0x05 for value 1
// and stay 0x01 for value 0. Returns 1 when stored and 0 when refused.
std::uint8_t PidGas::SetOptionBit(std::uint8_t value, std::uint32_t bit, const char* words) {
  if (value > 1) {
    LOG(INFO) << words << static_cast<int>(value) << " out of range ";
    return 0;
  }
  optionFlags_ = value != 0 ? (optionFlags_ | bit) : (optionFlags_ & ~bit);
  return 1;
}

// The four option setters use bits 0, 2, 3 and 4. SetFeature passes on just these, so a setter for
// a new bit also needs that bit in its mask.
bool PidGas::SetFastStart(std::uint8_t v) {
  return SetOptionBit(v, 1u << 0, "failed to set fast start because fast start value ") != 0;
}
bool PidGas::SetRollingGraph(std::uint8_t v) {
  return SetOptionBit(v, 1u << 2, "failed to set rolling graph because rolling graph ") != 0;
}
bool PidGas::SetComfortBeep(std::uint8_t v) {
  return SetOptionBit(v, 1u << 3, "failed to set comfort beep because comfort beep ") != 0;
}
bool PidGas::SetThreePointCalibration(std::uint8_t v) {
  return SetOptionBit(v, 1u << 4, "failed to set 3 Point Calibration ") != 0;
}

// The text is a secret: only its length is ever logged.
bool PidGas::SetPassword(const char* text, std::size_t length) {
  // The length must be smaller than the buffer, which leaves at least one zero after the text.
  if (length >= kPidPasswordSize) {
    LOG(INFO) << "failed to set password because password length " << length
              << " not less than password buffer size " << kPidPasswordSize << " in local set password";
    return false;
  }
  // Clearing the whole buffer first keeps the tail of a longer old password from staying behind a
  // shorter new one. A length of 0 clears the password and does not touch the text pointer.
  pidPassword_.fill('\0');
  if (length > 0) std::memcpy(pidPassword_.data(), text, length);
  pidPasswordLength_ = static_cast<std::uint8_t>(length);
  return true;
}

void PidGas::SetBumpInterval(std::uint16_t days) { SingleGas::SetBumpInterval(days, true); }
void PidGas::SetCalInterval(std::uint16_t days) { SingleGas::SetCalInterval(days, true); }

// Null clears the text, and a longer text is cut at the site ID limit. No more than that many
// characters are read from the caller.
void PidGas::SetSiteIdText(const char* text) {
  siteId_.fill('\0');
  if (text != nullptr) std::memcpy(siteId_.data(), text, strnlen(text, kSiteIdChars));
}

// The user text is the name that set current user sends.
void PidGas::SetUserNameText(const char* text) {
  userText_.fill('\0');
  if (text != nullptr) std::memcpy(userText_.data(), text, strnlen(text, kSiteIdChars));
  SetUserName(userText_.data(), true);
}

// The sensor record keeps its own copy of the unit, cut to the low 16 bits, and is updated here so
// that the two agree.
void PidGas::SetMeasurementUnit(std::uint32_t unitId) {
  SingleGas::SetMeasurementUnit(unitId, true);
  sensorInfo_.unitId = static_cast<std::uint16_t>(unitId);
}

// One word carries two gases: 0x00050002 gives measurement gas 2 in the low half and calibration
// gas 5 in the high half.
void PidGas::SetMeasurementGas(std::uint32_t gases) {
  measurementGasId_ = static_cast<std::uint16_t>(gases);
  calibrationGasId_ = static_cast<std::uint16_t>(gases >> 16);
  sensorInfo_.measurementGasId = measurementGasId_;
  sensorInfo_.calibrationGasId = calibrationGasId_;
}

// The four option bits go into the feature word that set feature sends; its other bits stay
// as the instrument reported them.
void PidGas::SetFeature() {
  // The mask is 0x1D. A feature word of 0x12A with option flags 0x05 keeps 0x122 and becomes
  // 0x127.
  constexpr std::uint32_t kOptionBits = 0x01 | 0x04 | 0x08 | 0x10;
  SetFeatureBits((GetFeature() & ~kOptionBits) | (optionFlags_ & kOptionBits));
}

// Also makes the entry the selected module. An index out of range changes neither.
void PidGas::SetWirelessModuleEntry(std::uint8_t index, std::uint8_t type) {
  if (index >= kWirelessModules) return;
  selectedModule_ = index;
  moduleTypes_[index] = type;
}

// An index out of range gives 0, the same value as an entry without a module.
std::uint8_t PidGas::GetWirelessModuleEntry(std::size_t index) const {
  return index < kWirelessModules ? moduleTypes_[index] : 0;
}

std::uint8_t PidGas::GetSubDevicePosition(std::size_t index) const {
  return index < kSubDevicePositions ? subDevicePositions_[index] : 0;
}

// Stores the record only; the number of gases to write is set separately, and an index past the
// end is ignored.
void PidGas::SetCustomGas(std::size_t index, const CustomGasRecord& gas) {
  if (index < customGases_.size()) customGases_[index] = gas;
}

void PidGas::SetCustomGasCount(std::uint8_t count) {
  // The write loop uses this count as its slot index limit, so it is held to the number of slots.
  customGasCount_ = static_cast<std::uint8_t>(std::min<std::size_t>(count, kCustomGasSlots));
}

CustomGasRecord PidGas::GetCustomGas(std::size_t index) const {
  return index < customGases_.size() ? customGases_[index] : CustomGasRecord{};
}

// Maps the two low bits to a list position, which is not the bit value itself: 3 gives 0, 1 gives
// 1, 2 gives 2 and 0 gives 3. Higher bits are ignored, so 0x0E gives 2.
std::uint8_t PidGas::GetAlarmSettingIndex(std::uint8_t alarmDevice) {
  const bool light = (alarmDevice & 1) != 0;
  const bool buzzer = (alarmDevice & 2) != 0;
  if (light && buzzer) return 0;
  if (light) return 1;
  if (buzzer) return 2;
  return 3;
}

std::uint8_t PidGas::GetMeasurementUnitIndex(std::uint32_t unitId) {
  return DetectorUnitIndex(unitId);
}
