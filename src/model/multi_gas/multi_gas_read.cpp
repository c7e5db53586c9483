// How a multi-gas instrument is recognised on a port and how its whole configuration is read.
#include <glog/logging.h>

#include <functional>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>

#include "model/multi_gas/multi_gas.h"
#include "model/product/identity_search.h"
#include "model/product/link_operation.h"
#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"
#include "utils/tool/common_com.h"

namespace {

// Search copies at most this many characters of the serial number into the record; a shorter text
// ends at its terminator.
constexpr std::size_t kSearchSnChars = 12;
constexpr std::size_t kSearchUserNameChars = 31;
// Bounds the copy of the current user's name, which is therefore cut to 8 bytes even where the
// record has room for 31 characters.
constexpr std::size_t kCurrentUserNameBytes = 8;
constexpr std::chrono::milliseconds kRunningModePause{200};
// Bits 0, 1, 4, 5, 7 and 8: both alarm limits, span, range, decimals and unit, as numbered in
// MultiGasSensorRecord. SensorRequestMask adds bits 2 and 3 (STEL and TWA) and bit 9 to it
// according to the kind of sensor, so 0x1B3 grows to 0x1BF with STEL and TWA and to 0x3BF with bit
// 9 as well.
constexpr std::uint16_t kRequestMaskBase = 0x1B3;
constexpr std::uint16_t kMaskStelTwa = 0x000C;
constexpr std::uint16_t kMaskBit9 = 0x0200;
// Passed as the mode of ReadSensorConfiguration by the full read. It selects sensorModuleCount_ as
// the loop bound and the detail list; the compact read passes kConfigurationMode instead.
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
// The order matters: the state is asked for between the unlock and the lock command.
constexpr CommandStep kDiagnosticStateList[] = {{0x10FFF900, "diagnostic command - unlock"},
                                                {0x10FFF907, "get diagnostic enable"},
                                                {0x10FFF901, "diagnostic command - lock"}};

// Read-list edits of the compact (family 8) read, in order: true adds, false removes.
struct ListEdit {
  bool add;
  CommandStep step;
};
// Applied to readSteps_ by ReadCompactConfiguration. The busy status and product id are removed
// because that method has already asked for them before it runs the list.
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

template <std::size_t N>
void CopyTo(std::array<char, N>& field, const char* text, std::size_t limit) {
  field.fill(0);
  std::memcpy(field.data(), text, strnlen(text, std::min(limit, N - 1)));
}

}  // namespace

// ---- settings-store flags, replaceable for tests ----

bool MultiGas::IsFactoryMode() const {
  // A value held in the member wins; without one the settings store is asked on every call, so a
  // change there takes effect at the next call.
  return factoryMode_ ? *factoryMode_ : GetSettingsStore().GetFactoryMode();
}

bool MultiGas::IsRtdWriteEnabled() const {
  return rtdEnable_ ? *rtdEnable_ : GetSettingsStore().GetRtdEnable();
}

// ---- search ----

bool MultiGas::SearchFromProbe(const Product& probe, bool bootloader,
                               const SearchServices& services) {
  // The unique_ptr owns the model until the search has succeeded, so each early return destroys
  // it. The new model takes over the probe's state through a temporary MultiGas that ends with the
  // inner block.
  auto model = std::make_unique<MultiGas>();
  {
    const MultiGas fromProbe(probe);
    model->AssignFrom(fromProbe);
  }
  model->SetSearchSink(services.sink);
  model->SetUserTableFactory(services.userTables);
  // The sink is tested before Search runs: a successful search hands the model out as a raw
  // pointer in the record, and without a sink nobody would own it.
  if (services.sink == nullptr || !model->Search(bootloader)) return false;
  (void)model.release();  // the sink took it
  return true;
}

// A device in its bootloader is reported without being asked for its identity, so its record
// carries only a label, the position, the family data and the model pointer. Otherwise Identify
// must succeed first; on failure the sink hears OnNoAnswer and no record is sent.
bool MultiGas::Search(bool bootloader) {
  DeviceRecord record;
  SearchSink* sink = GetSearchSink();
  if (bootloader) {
    record.label = SearchLabel(*this, true);
    record.bootloader = 1;
  } else {
    if (!Identify()) {
      if (sink != nullptr) sink->OnNoAnswer();
      LOG(INFO) << "failed to search kora at " << GetDeviceIndex();
      return false;
    }
    record.label = SearchLabel(*this, false);
    std::memcpy(record.serialNumber.data(), GetProductSn(),
                strnlen(GetProductSn(), kSearchSnChars));
    // The upper 16 bits of the id pick the instrument group: 0x00041001 is masked to 0x00040000
    // and gets a user name, 0x00130001 does not.
    if ((GetInstrumentId() & 0xFFFF0000u) == 0x00040000u) FillSearchUserName(record);
    record.bootloader = 0;
  }
  record.deviceIndex = GetDeviceIndex();
  record.modelFamily = GetModelFamily();
  if ((GetInstrumentId() & 0xFFFF0000u) == 0x00130000u) record.modelSubType = GetModelSubType();
  // A plain pointer to this object, so a caller that reports through a sink must leave the object
  // alive after a true result; SearchFromProbe does so by releasing its unique_ptr.
  record.model = this;
  if (sink != nullptr) sink->OnDeviceFound(record);
  return true;
}

void MultiGas::FillSearchUserName(DeviceRecord& record) {
  // One byte is held back from the size of the field so that the copied name cannot fill it
  // completely.
  const auto limit = std::min(kSearchUserNameChars, record.userName.size() - 1);
  // The current user comes first, and the instrument's user name is asked for only if that yields
  // nothing. When both are refused the record's name is left as it was, and the search still
  // succeeds.
  if (ReadCurrentUser() && currentUserSupported_ != 0) {
    std::memcpy(record.userName.data(), currentUser_.data(),
                strnlen(currentUser_.data(), std::min(kCurrentUserNameBytes, limit)));
  } else if (ProbeInstrumentUserName() && instrumentUserNameSupported_ != 0) {
    std::memcpy(record.userName.data(), instrumentUserName_.data(),
                strnlen(instrumentUserName_.data(), limit));
  }
}

// ---- small reads ----

bool MultiGas::ReadIdentity() {
  // A serial link is identified by its connection check; on other links the busy status, product
  // id and serial number are asked for explicitly.
  return IsSerialLink() ? CheckConnection() : RunList(kReadIdentityList);
}

bool MultiGas::ReadBusyAndProductId() { return RunList(kBusyAndIdList); }

bool MultiGas::ReadProductId() { return RunList(kProductIdList); }

// Repeats the question up to LinkRetryCount() times with a pause of 200 ms after each refusal, and
// gives up early once the link is lost. With a count of 3 a silent instrument costs 600 ms of
// pauses; the result is then 0.
std::uint8_t MultiGas::ReadRunningMode() {
  for (int attempt = 0; attempt < LinkRetryCount() && !LinkLost(); ++attempt) {
    if (RunOne(kUidGetUnitRunningMode)) return runningMode_;
    Sleep(kRunningModePause);
  }
  return 0;
}

// Turns the version text into the flags that later steps test. The first matching entry decides: a
// version that first matches entry 3 keeps the 46 and 55 flags at 1 and clears 75 and 79, while
// one that matches no entry keeps the four at 1. Entry 4 is not part of this chain;
// SensorRequestMask uses it for CO2 sensors.
bool MultiGas::ReadVersionAndFeatures() {
  if (!RunOne(kUidGetVersion)) return false;
  const std::string_view version = GetVersionNumber();
  const auto atMost = [&](std::size_t entry) {
    return CompareDottedVersions(version, firmwareVersions_[entry]);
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
  // The three flags receive the same value, so conditions that test two of them together agree
  // after this read.
  fwAbove0046_ = fwAbove0046B_ = fwAbove0046C_ = above46;
  fwAbove0075_ = above75;
  fwAbove0079_ = above79;
  fwAbove0055_ = above55;
  return true;
}

// The support flag is written on both outcomes, so a refusal also clears what an earlier read had
// found.
bool MultiGas::ReadCurrentUser() {
  if (!RunOne(kUidGetCurrentUser)) {
    currentUserSupported_ = 0;
    return false;
  }
  currentUserSupported_ = 1;
  return true;
}

bool MultiGas::ReadInstrumentUserName() { return RunOne(kUidGetInstrumentUserName); }

// Sends the same command as ReadInstrumentUserName but also records whether the instrument
// answered it, which FillSearchUserName then checks.
bool MultiGas::ProbeInstrumentUserName() {
  instrumentUserNameSupported_ = RunOne(kUidGetInstrumentUserName) ? 1 : 0;
  return instrumentUserNameSupported_ != 0;
}

bool MultiGas::ReadLanguage() { return RunOne(kUidGetLanguage); }

// The flag follows the latest attempt and is also the return value; the password mode, time format
// and confidence LED reads below work the same way.
bool MultiGas::ReadGasLibraryVersion() {
  gasLibraryVersionRead_ = RunOne(kUidGetGasLibraryVersion) ? 1 : 0;
  return gasLibraryVersionRead_ != 0;
}

bool MultiGas::ReadPasswordAuthenticateMode() {
  passwordAuthModeRead_ = RunOne(kUidGetPasswordAuthMode) ? 1 : 0;
  return passwordAuthModeRead_ != 0;
}

bool MultiGas::ReadTimeDisplayFormat() {
  timeFormatRead_ = RunOne(kUidGetTimeDisplayFormat) ? 1 : 0;
  return timeFormatRead_ != 0;
}

bool MultiGas::ReadConfidenceLedInterval() {
  confidenceLedRead_ = RunOne(kUidGetConfidenceLed) ? 1 : 0;
  return confidenceLedRead_ != 0;
}

bool MultiGas::ReadPumpSttThreshold() {
  // Outside factory mode the threshold is never asked for.
  pumpSttThresholdRead_ = (IsFactoryMode() && RunOne(kUidGetPumpStt)) ? 1 : 0;
  return pumpSttThresholdRead_ != 0;
}

bool MultiGas::ReadFeature() {
  // Cleared before the command so that a failed read leaves the feature off. SensorRequestMask
  // depends on it, so the full read calls this method before ReadSensorConfiguration.
  feature200_ = 0;
  featureRead_ = RunOne(kUidGetFeature) ? 1 : 0;
  // The bit counts only after a successful reply; otherwise a feature_ value from an earlier read
  // could switch it on.
  if (featureRead_ != 0 && (feature_ & kFeatureBit200) != 0) feature200_ = 1;
  return featureRead_ != 0;
}

std::uint8_t MultiGas::ReadDiagnosticUiState() { return ExecuteCommandList(kDiagnosticStateList); }

bool MultiGas::ReadDisplayReading() {
  SetCommandResult(0);
  return RunOne(kUidGetDisplayReading);
}

// Opens and closes the port itself, unlike the neighbouring reads. The port is closed before the
// result is returned, whether or not the command succeeded.
bool MultiGas::ReadTeamUsers() {
  if (!OpenPort()) return false;
  const bool ok = RunOne(kUidGetTeamUsers);
  ClosePort();
  return ok;
}

bool MultiGas::RestoreDefaultConfiguration() { return RunOne(kUidSetDefaultConfiguration); }

bool MultiGas::ReadCustomGases() {
  customGasesRead_ = 0;
  customGasCount_ = 0;
  // Stops at the first slot that is refused. One answered slot is enough for success: if slots 0
  // and 1 answer and slot 2 does not, the method returns true.
  for (std::uint8_t slot = 0; slot < kCustomGasSlots; ++slot) {
    currentCustomGas_ = slot;
    if (!RunOne(kUidGetCustomGas)) break;
    customGasesRead_ = 1;
  }
  return customGasesRead_ != 0;
}

void MultiGas::ResetDisplayNames() {
  for (MultiGasDisplayName& entry : displayNames_) {
    entry.channel = MultiGasDisplayName::kUnused;
    entry.name.fill(0);
  }
}

bool MultiGas::ReadCustomSensorDisplayNames() {
  // Entries of an earlier read go first, so a sensor that has since been removed or is skipped
  // below leaves no old name behind.
  ResetDisplayNames();
  const std::size_t count = std::min<std::size_t>(sensorModuleCount_, kMaxSensors);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t id = sensors_[i].sensorId;
    // Positions whose sensor has neither a selectable gas nor the 3B4B CH4 type are passed over
    // without a command.
    if (!InstrumentId::HasSelectableGas(id) && !InstrumentId::IsCh4Sensor3B4B(id)) continue;
    currentSensor_ = static_cast<std::uint8_t>(i);
    // Overwritten for each sensor that is asked, so the flag ends up with the answer of the last
    // one.
    displayNamesSupported_ = RunOne(kUidGetDisplayName) ? 1 : 0;
  }
  return false;
}

void MultiGas::ClearModuleVersions() {
  // The sixth entry is left as it is: only five module positions are read back.
  for (std::size_t i = 0; i + 1 < kMaxSensors; ++i) moduleVersions_[i][0] = '\0';
}

// ---- the whole read ----

void MultiGas::BeginConfigurationRead() {
  alarmEventCount_ = 0;
  alarmEventsComplete_ = 0;
  ClearModuleVersions();
  InitCustomGases();
  // Both counts bound the later module loops, so they restart at 0 and leave those loops empty
  // until this read has filled them again.
  subDeviceCount_ = 0;
  sensorModuleCount_ = 0;
  // Cleared up front because the readers return early on failure without resetting it themselves.
  SetInfoRead(false);
  SetEncryption(false);
}

// Reports the mode found before the switch through mode0, which LeaveConfigurationMode needs. The
// result is true also if the instrument was in configuration mode already and nothing was written.
bool MultiGas::EnterConfigurationMode(std::uint8_t& mode0) {
  mode0 = ReadRunningMode();
  return mode0 == kConfigurationMode || WriteRunningMode(kConfigurationMode);
}

void MultiGas::LeaveConfigurationMode(bool switched, std::uint8_t mode0) {
  // Writes only if the instrument was running before; one that was found in configuration mode
  // stays in it.
  if (switched && mode0 == kRunningMode) WriteRunningMode(kRunningMode);
}

// Needs the instrument's own product id, so the full read asks for the id just before. readSteps_
// outlives a read, hence the test before adding: a second read must not queue the step twice.
void MultiGas::SetPumpSpeedReadStep() {
  if (InstrumentId::IsFourGasPumpModel(GetInstrumentId())) {
    PairListRemove(readSteps_, kUidGetPumpSpeed, "get pump speed");
  } else if (!PairListContains(readSteps_, kUidGetPumpSpeed)) {
    PairListAdd(readSteps_, {kUidGetPumpSpeed, "get pump speed"});
  }
}

bool MultiGas::InConfigurationMode(const std::function<bool()>& body) {
  std::uint8_t mode0 = 0;
  const bool switched = EnterConfigurationMode(mode0);
  // The body runs even if the switch was not confirmed, and its result alone is returned; the
  // outcome of putting the mode back does not change it.
  const bool done = body();
  // A Stop may have cut the wait for the switch's reply after the instrument took the switch.
  const std::shared_ptr<DeviceEntry>& link = GetDeviceEntry();
  const bool stopped = link != nullptr && link->exitEvent.IsSet();
  // A failed or stopped read or write puts the running mode back too, or the instrument stays
  // unusable.
  PutBack([&] {
    // A stop counts like a confirmed switch, because the instrument may have changed mode without
    // its reply being seen.
    LeaveConfigurationMode(switched || stopped, mode0);
    return true;
  });
  return done;
}

// Three failures end the read: the version, the product id and the sensor configuration. Other
// refusals are recorded in flags or passed over. On return r holds the result of the last command
// that assigned it: the module type fallback if that ran, otherwise the diagnostic state.
bool MultiGas::ReadFullConfiguration(std::uint8_t& r) {
  // Comes first because the display settings, the policy and the display names below are asked for
  // only if the version flags allow it.
  if (!ReadVersionAndFeatures()) return false;
  if (!RunOne(kUidGetProductId)) return false;
  SetPumpSpeedReadStep();
  r = RunSteps(readSteps_);
  if (fwAbove0046_ != 0 && fwAbove0046B_ != 0) r = ExecuteCommandList(kDisplaySettingsList);
  if (!ReadCurrentUser()) ProbeInstrumentUserName();
  ReadConfidenceLedInterval();
  r = ExecuteCommandById(kUidGetRtdEnable);
  // A refusal means that the instrument lacks the function and is noted as such; the read goes on.
  rtdEnableSupported_ = r == kProductOk ? 1 : 0;
  if (fwAbove0055_ != 0) {
    r = ExecuteCommandById(kUidGetPolicy);
    policySupported_ = r == kProductOk ? 1 : 0;
  }
  ReadFeature();
  // Must come before the sensor configuration, which loops over sensorModuleCount_ in this mode:
  // the count was zeroed at the start and a module scan sets it.
  ReadSensorSerialNumbers();
  if (ReadSensorConfiguration(kFullReadMode) != kProductOk) return false;
  ReadPasswordAuthenticateMode();
  ReadTimeDisplayFormat();
  r = ReadDiagnosticUiState();
  ReadPumpSttThreshold();
  ReadLanguage();
  const bool moduleList = ReadWirelessSettings();
  if (moduleList) {
    // With the wireless settings read there is no need for the single module type, so the fallback
    // command is not sent.
    usesWirelessModuleType_ = 0;
    SetInfoRead(true);
  } else {
    r = ReadModuleTypeFallback();
  }
  ReadGasLibraryVersion();
  ReadCustomGases();
  if (fwAbove0055_ != 0) ReadCustomSensorDisplayNames();
  return true;
}

bool MultiGas::ReadProductInfo() {
  const LinkOperation operation(*this);
  BeginConfigurationRead();
  std::uint8_t r = kProductOk;
  // The earlier running mode has been put back by the time this call returns, so the module reads
  // below run outside the configuration mode bracket.
  if (!InConfigurationMode([&] { return ReadFullConfiguration(r); })) return false;
  SetInfoRead(r == kProductOk);
  ReadModuleFirmwareVersions();
  if (IsFactoryMode()) {
    // The slower way over the relay is taken only if the direct firmware version command failed
    // for one of the modules.
    if (sensorVersionsRead_ == 0) ReadSensorModuleVersions();
    ReadModuleCalibrationPoints();
    SetRelayOff();
    // The module reads have used the same id field for the modules' answers, so the instrument is
    // asked for its own id again once the relay is off.
    RunOne(kUidGetProductId);
  }
  // The link operation has the last word: its Result turns the outcome of the commands into the
  // final one.
  SetInfoRead(operation.Result(IsInfoRead()));
  return IsInfoRead();
}

std::uint8_t MultiGas::ReadModuleTypeFallback() {
  const std::uint8_t r = ExecuteCommandById(kUidGetWirelessModuleType);
  usesWirelessModuleType_ = 1;
  wirelessChannelIndex_ = 0;
  const std::uint32_t type = wirelessModuleType_;
  // Codes 1 to 7 are kept as the entry of channel 0, so type 5 is stored as 5. Any other value is
  // logged and stored as 0.
  if (type >= 1 && type <= 7) {
    wirelessChannels_[0] = static_cast<std::uint8_t>(type);
  } else {
    LOG(INFO) << "the result data of get wireless module type is " << type;
    wirelessChannels_[0] = 0;
  }
  return r;
}

void MultiGas::ReadModuleFirmwareVersions() {
  std::uint8_t r = kProductOk;
  for (std::uint16_t i = 0; i < sensorModuleCount_; ++i) {
    currentSubDevice_ = i;
    r = ExecuteCommandById(kUidGetSensorFirmwareVersion);
    // One refusal ends the loop and clears sensorVersionsRead_, which makes the factory read fall
    // back to the relay. Without modules the loop is empty and the flag becomes 1.
    if (r != kProductOk) break;
  }
  sensorVersionsRead_ = r == kProductOk ? 1 : 0;
}

bool MultiGas::ReadCompactProductInfo() {
  const LinkOperation operation(*this);
  BeginConfigurationRead();
  if (!InConfigurationMode([this] { return ReadCompactConfiguration(); })) return false;
  SetInfoRead(operation.Result(true));
  return IsInfoRead();
}

bool MultiGas::ReadCompactConfiguration() {
  // The id must be known before the list is edited, as one of its bits decides on the datalog
  // interval.
  if (!RunList(kBusyAndIdList)) return false;
  for (const ListEdit& edit : kCompactReadEdits) {
    if (edit.add) {
      // The list survives from one read to the next, so a step that is already present is not
      // added again.
      if (!PairListContains(readSteps_, edit.step.uid)) PairListAdd(readSteps_, edit.step);
    } else {
      PairListRemove(readSteps_, edit.step.uid, edit.step.name);
    }
  }
  // An id with bit 8 set, such as 0x130101, is not asked for the datalog interval; the step is put
  // back for an id without that bit.
  if ((GetInstrumentId() & 0x100u) != 0) {
    PairListRemove(readSteps_, kDatalogIntervalStep.uid, kDatalogIntervalStep.name);
  } else if (!PairListContains(readSteps_, kDatalogIntervalStep.uid)) {
    PairListAdd(readSteps_, kDatalogIntervalStep);
  }
  // Stricter than the full read: a failure in the step list, the diagnostic state or the password
  // mode ends the read at once.
  if (RunSteps(readSteps_) != kProductOk) return false;
  if (ReadDiagnosticUiState() != kProductOk) return false;
  if (!ReadPasswordAuthenticateMode()) return false;
  ReadConfidenceLedInterval();
  ReadLanguage();
  if (!ReadWirelessSettings()) {
    if (ReadModuleTypeFallback() != kProductOk) return false;
  } else {
    usesWirelessModuleType_ = 0;
  }
  if (ReadSensorConfiguration(kConfigurationMode) != kProductOk) return false;
  ReadGasLibraryVersion();
  // Bits 12 to 15 are ignored, so 0x131001 is treated like 0x130001 and has its custom gases read.
  const std::uint32_t id = GetInstrumentId() & ~0xF000u;
  if (id == 0x130001 || id == 0x130002) ReadCustomGases();
  return true;
}

// ---- per-sensor read ----

std::uint16_t MultiGas::SensorRequestMask(std::uint32_t id, std::uint8_t mode) const {
  // The first matching kind decides which parameters are requested. A 3B4B CH4 sensor gives 0x3B3,
  // a PID sensor 0x3BF, and a sensor that matches no test 0x1BF. Oxygen and combustible sensors
  // stay at 0x1B3 unless this is a full read and feature200_ is set.
  std::uint16_t mask = kRequestMaskBase;
  bool stelTwa = true;
  bool bit9 = false;
  if (InstrumentId::IsCh4Sensor3B4B(id)) {
    stelTwa = false;
    bit9 = true;
  } else if (InstrumentId::IsPidSensor(id)) {
    bit9 = true;
  } else if (InstrumentId::IsO2Sensor(id) || InstrumentId::IsCombustibleSensor(id)) {
    stelTwa = mode == kFullReadMode && feature200_ != 0;
  } else if (InstrumentId::IsCo2Sensor(id)) {
    // Compares the instrument's version text, so the version must have been read before the mask
    // is built.
    stelTwa = !CompareDottedVersions(GetVersionNumber(), firmwareVersions_[4]);
  }
  mask = static_cast<std::uint16_t>(stelTwa ? (mask | kMaskStelTwa) : (mask & ~kMaskStelTwa));
  mask = static_cast<std::uint16_t>(bit9 ? (mask | kMaskBit9) : (mask & ~kMaskBit9));
  return mask;
}

void MultiGas::SetSensorDatesToday(MultiGasSensorRecord& sensor) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1. The date is the
  // host's local one.
  sensor.calibrationYear = sensor.bumpYear = static_cast<std::uint16_t>(local.tm_year + 1900);
  sensor.calibrationMonth = sensor.bumpMonth = static_cast<std::uint8_t>(local.tm_mon + 1);
  sensor.calibrationDay = sensor.bumpDay = static_cast<std::uint8_t>(local.tm_mday);
}

// Reads the parameters and then the details of each position. The return value is that of the last
// command run, or kProductOk if there are no positions.
std::uint8_t MultiGas::ReadSensorConfiguration(std::uint8_t mode) {
  const std::size_t count =
      std::min<std::size_t>(mode == kFullReadMode ? sensorModuleCount_ : sensorCount_,
                            kMaxSensors);
  parameterRequestMask_ = kRequestMaskBase;
  std::uint8_t r = kProductOk;
  for (std::size_t i = 0; i < count; ++i) {
    // The index and the mask are members that the request commands work with, so both are set
    // before the command goes out.
    currentSensor_ = static_cast<std::uint8_t>(i);
    parameterRequestMask_ = SensorRequestMask(sensors_[i].sensorId, mode);
    r = ExecuteCommandList(kSensorParametersList);
    if (r != kProductOk && (parameterRequestMask_ & kMaskBit9) != 0) {
      // Older sensors refuse parameter 9; ask again without it.
      parameterRequestMask_ = static_cast<std::uint16_t>(parameterRequestMask_ & ~kMaskBit9);
      r = ExecuteCommandList(kSensorParametersList);
    }
    if (mode == kFullReadMode) {
      if (fwAbove0046_ != 0 && fwAbove0046B_ != 0) {
        r = ExecuteCommandList(kSensorDetailsList);
      } else {
        // This firmware is not asked for the detail list, so calibration and bump dates are filled
        // with the current day instead.
        SetSensorDatesToday(sensors_[i]);
      }
    } else {
      r = ExecuteCommandById(kUidGetSensorEnable);
      r = ExecuteCommandById(kUidGetBumpCalInterval);
      r = ExecuteCommandById(kUidGetGasId);
    }
  }
  return r;
}
