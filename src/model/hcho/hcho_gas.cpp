// The formaldehyde detector's core: its command map, running commands and lists, the
// configuration read and write, search, run mode, diagnostic switch and wireless module.
#include "model/hcho/hcho_gas.h"

#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "model/product/detector_unit_table.h"
#include "model/product/identity_search.h"
#include "model/product/link_operation.h"
#include "model/product/product_rows.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/kvcommon.h"

namespace {

// This id is also written as a literal in RegisterCommands, so the binding there and the check in
// ExecuteCommand must change together. The run mode and diagnostic lock ids are likewise used by
// name here, while lists or shared rows carry their own literals.
constexpr std::uint32_t kUidAlarmEvents = 0x10001100;
constexpr std::uint32_t kUidGetDiagnosticEnable = 0x10010900;
constexpr std::uint32_t kUidSetDiagnosticEnable = 0x10010A00;
constexpr std::uint32_t kUidDiagnosticLock = 0x10FFF901;
constexpr std::uint32_t kUidGetRunMode = 0x10001D00;
constexpr std::uint32_t kUidSetRunMode = 0x10001E00;
constexpr std::uint32_t kUidGetWirelessList = 0x10015100;
constexpr std::uint32_t kUidSetWirelessType = 0x10012E00;
constexpr std::uint32_t kUidSetWirelessModule = 0x10015200;
constexpr std::uint32_t kUidDeviceInformation = 0x10FFFB0B;
// Spent before the second attempt and later ones, not before the first.
constexpr std::chrono::milliseconds kRunModeRetryWait{200};
// The record keeps the family the probe was made from.
constexpr IdentitySearchRule kSearchRule = {"GX670", true, true};
constexpr std::uint8_t kRunModeUnknown = 2;

// The busy query comes first because a list stops at its first failure: an instrument that does
// not answer it is not asked for its identity.
constexpr CommandStep kHchoIdentifyList[] = {{0x10000000, "query busy status"},
                                         {0x10001500, "get product id"},
                                         {0x10001F00, "get product model"},
                                         {0x10002100, "get product name"},
                                         {0x10001700, "get sn"}};

// JoinSteps splices the shared product steps between the busy query and this family's settings.
// Order matters: the run ends at the first step that fails, so whatever stands after a command the
// instrument lacks is not fetched in that read.
constexpr auto kReadList = JoinSteps(
    std::to_array<CommandStep>({{0x10000000, "query busy status"}}), kProductInfoSteps,
    std::to_array<CommandStep>({
        {0x10000F00, "get rtc"},
        {0x10001700, "get sn"},
        {0x10001B00, "get sensor parameters"},
        {0x10003500, "get password"},
        {0x10010B00, "get backlight mode"},
        {0x10010D00, "get lcd contrast"},
        {0x10010F00, "get language"},
        {0x10004900, "get temperature unit"},
        {0x10011300, "get alarm model"},
        {0x10FFF304, "datalog command - get datalog interval time"},
    }));

// There is no rollback. If "set password" is refused, the clock has already been written and the
// five steps after it are not sent.
constexpr CommandStep kWriteList[] = {
    {0x10001000, "set rtc"},
    {0x10003600, "set password"},
    {0x10010C00, "set backlight mode"},
    {0x10010E00, "set lcd contrast"},
    {0x10011000, "set language"},
    {0x10001C00, "set sensor parameters"},
    {0x10FFF305, "datalog command - set datalog interval time"},
};

// The lock stands last, so a failure in the middle step ends the list with the instrument still
// unlocked. RunDiagnosticList sends the lock on its own for that case.
constexpr CommandStep kReadDiagnosticList[] = {
    {0x10FFF900, "diagnostic command - unlock"},
    {0x10FFF907, "diagnostic command - get diagnostic mode user interface status"},
    {0x10FFF901, "diagnostic command - lock"}};
constexpr CommandStep kWriteDiagnosticList[] = {
    {0x10FFF900, "diagnostic command - unlock"},
    {0x10FFF906, "diagnostic command - set diagnostic mode user interface status"},
    {0x10FFF901, "diagnostic command - lock"}};

// Differs from the list below by asking for the busy status first, which makes a busy or silent
// instrument fail before its id is requested.
constexpr CommandStep kQueryProductIdList[] = {{0x10000000, "query busy status"},
                                               {0x10001500, "get product id"}};
constexpr CommandStep kProductIdList[] = {{0x10001500, "get product id"}};
constexpr CommandStep kDefaultConfigurationList[] = {{0x10005A00, "set default configuration"}};

}  // namespace

// RegisterCommands ends in ResetState, so this one call gives the object both its command map and
// its default values. The qualified name spells out that this class's version runs, as virtual
// calls in a constructor do not reach a derived class.
HchoGas::HchoGas() {
  HchoGas::RegisterCommands();
  // A list stops at the first step that does not give 0; this family keeps no unsupported list.
  Rules().listStop = CommandRules::ListStop::kFirstFailure;
}

// Delegating first means the map, the defaults and the list rule are in place before the probe's
// data is assigned on top. The other order would let ResetState wipe what the probe brought.
HchoGas::HchoGas(const Product& probe) : HchoGas() { Product::Assign(probe); }

// The call is qualified because virtual dispatch no longer reaches a derived override at this
// point.
HchoGas::~HchoGas() { HchoGas::FreeRecordList(); }

// Rebuilds the whole map from empty and then resets the state. Calling it on an object in use
// therefore also drops the settings, wireless choice and logs read so far.
void HchoGas::RegisterCommands() {
  // Cleared first so that no row bound earlier, for instance by a base class constructor, survives
  // for a command this family does not list.
  HandlerMap().clear();
  using P = Product;
  using S = SingleGas;
  using H = HchoGas;
  // Product's generic commands.
  BindIdentityQueryRows(HandlerMap());
  BindIdentityWriteRows(HandlerMap());
  BindClockRows(HandlerMap());
  // SendEmptyRequest serves the commands that need no request data; for those rows the response
  // action alone makes the difference.
  Bind(0x10001300, &P::SendEmptyRequest, &P::ParseEncryptType);
  BindRunModeRows(HandlerMap());
  Bind(0x10FFF901, &P::SendEmptyRequest, &P::ParseSubCommandSetResult);
  // This family's own.
  Bind(0x10001800, &S::SendSn, &H::ParseSetSn);
  Bind(0x10001700, &P::SendEmptyRequest, &H::ParseSn);
  Bind(0x10000300, &S::SendSensorIndex, &S::ParseSensorRange);
  Bind(0x10001B00, &S::SendSensorParameterQuery, &S::ParseSensorParameters);
  Bind(0x10001C00, &H::SendSensorParameters, &H::ParseSetSensorParameters);
  Bind(0x10003500, &P::SendEmptyRequest, &H::ParsePassword);
  Bind(0x10003600, &S::SendPassword, &H::ParseSetPassword);
  Bind(0x10003B00, &P::SendEmptyRequest, &S::ParseFeature);
  Bind(0x10001100, &S::SendAlarmEventQuery, &H::ParseAlarmEvents);
  Bind(0x10003400, &S::SendAlarmDevice, &H::ParseSetAlarmDevice);
  Bind(0x10003C00, &S::SendFeature, &H::ParseSetFeature);
  Bind(0x10003900, &P::SendEmptyRequest, &S::ParseAlarmTime);
  Bind(0x10005800, &H::SendBaudRate, &H::ParseSetBaudRate);
  Bind(0x10005A00, &P::SendEmptyRequest, &H::ParseSetDefaultConfiguration);
  Bind(0x10010B00, &P::SendEmptyRequest, &H::ParseBacklightMode);
  Bind(0x10010C00, &H::SendBacklightMode, &H::ParseSetBacklightMode);
  Bind(0x10010D00, &P::SendEmptyRequest, &H::ParseLcdContrast);
  Bind(0x10010E00, &H::SendLcdContrast, &H::ParseSetLcdContrast);
  Bind(0x10010F00, &P::SendEmptyRequest, &H::ParseLanguage);
  Bind(0x10011000, &H::SendLanguage, &H::ParseSetLanguage);
  Bind(0x10011300, &P::SendEmptyRequest, &H::ParseAlarmModel);
  Bind(0x10013E00, &P::SendEmptyRequest, &H::ParseDisplayReading);
  Bind(0x10014500, &P::SendEmptyRequest, &H::ParseGasLibraryVersion);
  Bind(0x10004900, &P::SendEmptyRequest, &H::ParseTemperatureUnit);
  Bind(0x10004A00, &H::SendTemperatureUnit, &H::ParseSetTemperatureUnit);
  // The two wireless setters share ParseSetLanguage with "set language", so a change to that
  // parser alters how all three replies are judged.
  Bind(kUidSetWirelessType, &H::SendWirelessModuleType, &H::ParseSetLanguage);
  Bind(kUidGetWirelessList, &H::SendWirelessModuleListQuery, &H::ParseWirelessModuleList);
  Bind(kUidSetWirelessModule, &H::SendWirelessModule, &H::ParseSetLanguage);
  // SendLogType builds the request of both the record count and the clear command, so the two
  // cannot be changed apart without a second send action.
  Bind(0x10FFF300, &H::SendLogType, &H::ParseLogRecordCount);
  Bind(0x10FFF301, &H::SendLogDataQuery, &H::ParseLogData);
  Bind(0x10FFF302, &H::SendLogType, &H::ParseClearDatalog);
  Bind(0x10FFF304, &P::SendEmptyRequest, &H::ParseDatalogInterval);
  Bind(0x10FFF305, &H::SendDatalogInterval, &H::ParseSetDatalogInterval);
  Bind(0x10FFF900, &H::SendUnlockDiagnostic, &P::ParseSubCommandSetResult);
  Bind(0x10FFF906, &H::SendDiagnosticUiStatus, &P::ParseSubCommandSetResult);
  Bind(0x10FFF907, &P::SendEmptyRequest, &H::ParseDiagnosticUiStatus);
  BindBootLoaderRows();
  // Runs last and by qualified name, which also makes it fit for the constructor's path through
  // this method.
  HchoGas::ResetState();
}

// The base goes first and this family's values are laid over it, such as the requested mask for
// range and unit. A new field with state needs a line here, and one in CopyHchoFields if it
// belongs to the configuration.
void HchoGas::ResetState() {
  SingleGas::ResetState();
  SetRequestedParameterMask(kReadRequestMask);
  sensorParameter9_ = 0;
  log_.Reset();
  settings_.Reset();
  // Replaces the member's initial 2 with the base's lead byte, so from construction on the
  // selector follows GetWirelessLeadByte.
  wirelessSelector_ = GetWirelessLeadByte();
  wirelessCount_ = 0;
  wirelessTypes_.fill(0);
  selectedWireless_ = 0;
  // 255 marks "no result reported". ClearDatalog looks for 1, so an untouched slot cannot pass for
  // a successful clear.
  hchoClearResults_.fill(255);
  remainingSamples_ = 0;
  remainingEvents_ = 0;
  nextSequence_ = 0;
  samples_.clear();
  events_.clear();
  displayReading_ = DisplayReadingRecord{};
  temperatureUnit_ = 0;
  // 14 is what the getter returns before a version is known; the flag beside it is 0, so
  // HasGasLibraryVersion answers false.
  gasLibraryVersion_ = 14;
  gasLibraryVersionFlag_ = 0;
  packetsRead_ = 0;
}

// Lets go of downloaded bulk data. This class's settings, wireless choice and sequence counter
// stay as they are, unlike in ResetState.
void HchoGas::FreeRecordList() {
  SingleGas::FreeRecordList();
  samples_.clear();
  events_.clear();
  log_.FreeDataBlocks();
}

// A source of another model passes on just what the base copies; the fields of this family then
// keep their present values.
void HchoGas::CopyFrom(const Product& other) {
  SingleGas::CopyFrom(other);
  if (const auto* hcho = dynamic_cast<const HchoGas*>(&other)) CopyHchoFields(*hcho);
}

// Copies configuration and log reader state. Samples, events, the display reading, clear results
// and running counters are left out, so the target keeps its own.
void HchoGas::CopyHchoFields(const HchoGas& o) {
  log_ = o.log_;
  settings_ = o.settings_;
  sensorParameter9_ = o.sensorParameter9_;
  wirelessSelector_ = o.wirelessSelector_;
  wirelessCount_ = o.wirelessCount_;
  wirelessTypes_ = o.wirelessTypes_;
  selectedWireless_ = o.selectedWireless_;
  temperatureUnit_ = o.temperatureUnit_;
  gasLibraryVersion_ = o.gasLibraryVersion_;
  gasLibraryVersionFlag_ = o.gasLibraryVersionFlag_;
}

// ---- running commands ----

std::uint8_t HchoGas::ExecuteCommand(std::uint32_t uid, int index) {
  // The clamp below runs whatever the result, so a loop that failed halfway also leaves a count
  // within the stored range.
  const std::uint8_t result = Product::ExecuteCommand(uid, index);
  // The event loop asks until the instrument has no more; only the first ten are kept.
  if (uid == kUidAlarmEvents) {
    // A count of 14 becomes 10, and 3 stays 3. The explicit std::size_t is needed because the
    // counter and the limit have different types, which std::min would not deduce.
    alarmEventCount_ = static_cast<std::uint16_t>(
        std::min<std::size_t>(alarmEventCount_, kStoredAlarmEvents));
  }
  return result;
}

// ---- identity, read and write ----

bool HchoGas::Identify() { return ExecuteCommandList(kHchoIdentifyList) == kProductOk; }

bool HchoGas::ReadProductInfo() {
  const LinkOperation operation(*this);
  // Cleared before any traffic, so the flag does not vouch for an earlier read while this one is
  // under way.
  SetInfoRead(false);
  alarmEventIndex_ = 0;
  alarmEventsComplete_ = 0;
  SetCommandResult(0);
  // WriteProductIdentity leaves the narrower write mask behind, so the read mask has to be put
  // back before the list runs.
  SetRequestedParameterMask(kReadRequestMask);
  const std::uint8_t result = ExecuteCommandList(kReadList);
  // An instrument without one of the later commands still gave what came before it.
  SetInfoRead(result == kProductOk || result == kProductCommandUndefined);
  (void)ReadDiagnosticEnable();
  (void)ReadWirelessModuleList();
  // The diagnostic and wireless reads above are extras whose results are dropped. The flag set
  // from the main list is passed through the operation's Result, which has the last word.
  SetInfoRead(operation.Result(IsInfoRead()));
  return IsInfoRead();
}

// Returns true once the seven list steps were accepted and the operation agrees. Failures of the
// diagnostic and wireless writes that follow do not change the answer.
bool HchoGas::WriteProductIdentity() {
  // The diagnostic setting is written behind the unlock: without the code nothing is sent.
  if (!HasAccessCode("the configuration is not written")) return false;
  const LinkOperation operation(*this);
  // Switches from 0x0120, bits 5 and 8, to 0x0100, bit 8 alone. It stays that way until the next
  // ReadProductInfo or ResetState.
  SetRequestedParameterMask(kWriteRequestMask);
  // Leaving here skips the diagnostic and wireless writes, but the steps accepted before the
  // failing one remain in effect on the instrument.
  if (ExecuteCommandList(kWriteList) != kProductOk) return false;
  (void)WriteDiagnosticEnable();
  (void)WriteWirelessModule();
  return operation.Result(true);
}

bool HchoGas::QueryProductId() { return ExecuteCommandList(kQueryProductIdList) == kProductOk; }
bool HchoGas::ReadProductId() { return ExecuteCommandList(kProductIdList) == kProductOk; }
bool HchoGas::WriteDefaultConfiguration() {
  return ExecuteCommandList(kDefaultConfigurationList) == kProductOk;
}

bool HchoGas::Search(bool bootloader) {
  return RunIdentitySearch(*this, GetSearchSink(), bootloader, kSearchRule);
}

// ---- diagnostic switch, wireless module, run mode ----

bool HchoGas::RunDiagnosticList(std::span<const CommandStep> list, std::uint32_t fallback) {
  // Checked before the list, so without the code not even the unlock is sent.
  if (!HasAccessCode("the diagnostic setting is not read or written")) return false;
  if (ExecuteCommandList(list) == kProductOk) return true;
  // The list may have stopped between unlock and lock, so the lock is sent separately. If it fails
  // too, the fallback is not tried.
  if (RunById(kUidDiagnosticLock) != kProductOk) return false;
  return RunById(fallback) == kProductOk;
}

bool HchoGas::ReadDiagnosticEnable() {
  return RunDiagnosticList(kReadDiagnosticList, kUidGetDiagnosticEnable);
}

bool HchoGas::WriteDiagnosticEnable() {
  return RunDiagnosticList(kWriteDiagnosticList, kUidSetDiagnosticEnable);
}

bool HchoGas::ReadWirelessModuleList() { return RunById(kUidGetWirelessList) == kProductOk; }

bool HchoGas::WriteWirelessModule() {
  // With entry 1 selected and its type 7, kUidSetWirelessModule is sent; with type 0 it is
  // kUidSetWirelessType. A selection outside the table reads as type 0 and so takes the second
  // path.
  const std::uint8_t type = GetWirelessModuleType(selectedWireless_);
  return RunById(type == 0 ? kUidSetWirelessType : kUidSetWirelessModule) == kProductOk;
}

void HchoGas::SetWirelessModule(std::uint8_t index, std::uint8_t type) {
  // The index is kept even when it lies outside the table, in which case the type is dropped.
  // Choosing kNoWirelessModule (255) thus changes the selection but none of the three entries.
  selectedWireless_ = index;
  if (index < kWirelessTypes) wirelessTypes_[index] = type;
}

void HchoGas::ApplySensorRecord(const SensorParameterRecord* record) {
  if (record == nullptr) return;
  ApplySensorParameters(*record, {kRangeBit, kUnitBit});
}

std::uint8_t HchoGas::GetMeasurementUnitIndex(std::uint32_t unitId) {
  return DetectorUnitIndex(unitId);
}

// Returns a pointer to a member, not to a fresh record: the next call overwrites it, and it must
// not outlive this object.
const SensorInfoRecord* HchoGas::FillSensorInfoRecord() {
  SensorInfoRecord& s = sensorInfo_;
  s.sensorCount = 1;
  s.reserved = 0;
  s.sensorId = GetSocketSensorId(GetSelectedSensorIndex());
  // Filling with zeros and then copying at most size minus one characters keeps the text
  // terminated, and leaves no tail of a longer serial number from the previous call.
  s.serialNumber.fill('\0');
  std::memcpy(s.serialNumber.data(), GetProductSn(),
              strnlen(GetProductSn(), s.serialNumber.size() - 1));
  s.versionNumber = GetVersionNumber();
  s.answeredMask = GetSensorParameterMask();
  s.range = GetSensorRange();
  // The record holds the unit in 16 bits, so higher bits of the id would be cut off.
  s.unitId = static_cast<std::uint16_t>(GetMeasurementUnit());
  return &s;
}

// Gives 0 beyond the table, which lets callers pass the stored selection without checking it.
std::uint8_t HchoGas::GetWirelessModuleType(std::size_t index) const {
  return index < kWirelessTypes ? wirelessTypes_[index] : 0;
}

bool HchoGas::ReadRunMode() { return RunById(kUidGetRunMode) == kProductOk; }
bool HchoGas::WriteRunMode() { return RunById(kUidSetRunMode) == kProductOk; }

// With three retries configured it reads at once, then twice more after 200 ms each, and gives 2
// after 400 ms of waiting. With none configured it returns 2 without sending. A Sleep that returns
// false ends the attempts early.
std::uint8_t HchoGas::ReadRunModeWithRetry() {
  for (int attempt = 0; attempt < GetCommandRetries(); ++attempt) {
    if (attempt != 0 && !Sleep(kRunModeRetryWait)) break;
    if (ReadRunMode()) return GetRunMode();
  }
  return kRunModeUnknown;
}

bool HchoGas::WriteRunModeWithRetry(std::uint8_t mode) {
  for (int attempt = 0; attempt < GetCommandRetries(); ++attempt) {
    if (attempt != 0 && !Sleep(kRunModeRetryWait)) break;
    // Set inside the loop, so a retry sends the wanted mode even if the stored value changed
    // during the failed attempt.
    SetRunModeValue(mode);
    if (WriteRunMode()) return true;
  }
  return false;
}

bool HchoGas::ReadMcuIdOnly() { return RunById(kUidDeviceInformation) == kProductOk; }
