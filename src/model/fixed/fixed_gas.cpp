// The fixed detector's core: its command map, the rules it runs commands and lists by, its
// transaction, search, configuration read, relay, run mode and the restore lists.
#include "model/fixed/fixed_gas.h"

#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "model/product/identity_search.h"
#include "model/product/link_operation.h"
#include "model/product/product_rows.h"
#include "utils/tool/common_com.h"

namespace {

constexpr std::uint32_t kUidGetRunMode = 0x10001D00;
constexpr std::uint32_t kUidSetRunMode = 0x10001E00;
constexpr std::uint32_t kUidRelayOff = 0x10FFF502;
constexpr std::uint32_t kUidBootGetData = 0x10FFFB05;
constexpr std::uint32_t kUidBootWriteData = 0x10FFFB07;
constexpr std::chrono::milliseconds kRelayOffWait{1000};
constexpr std::chrono::milliseconds kGetDataWait{1000};
constexpr std::chrono::milliseconds kRunModeRetryWait{200};
constexpr std::uint8_t kRunModeUnknown = 2;
constexpr IdentitySearchRule kSearchRule = {"GX410", true};

constexpr CommandStep kFixedIdentifyList[] = {
    {0x10000000, "query busy status"},  {0x10001500, "get product id"},
    {0x10001F00, "get product model"},  {0x10002100, "get product name"},
    {0x10002300, "get version number"}, {0x10001700, "get sn"}};

// Get sn here must reach the controller itself, so the relay has to be off while this list runs;
// ReadConfiguration switches it off first.
constexpr CommandStep kFixedReadList[] = {{0x10000000, "query busy status"},
                                     {0x10001500, "get product id"},
                                     {0x10001F00, "get product model"},
                                     {0x10002100, "get product name"},
                                     {0x10001700, "get sn"},
                                     {0x10003B00, "get product feature"},
                                     {0x10001B00, "get sensor parameters"},
                                     {0x10FFF500, "relay command - get sub device count"},
                                     {0x10FFF503, "relay command - get sub device info"}};
// The same get sn command as in the read list, but run with the relay on, where it is answered for
// the sensor unit.
constexpr CommandStep kUnitSnList[] = {{0x10000000, "query busy status"},
                                       {0x10001700, "get sn"}};
constexpr CommandStep kRelayOnList[] = {{0x10FFF501, "relay command - set relay on"}};
constexpr CommandStep kRelayOffList[] = {{kUidRelayOff, "relay command - set relay off"}};
constexpr CommandStep kQueryProductIdList[] = {{0x10000000, "query busy status"},
                                               {0x10001500, "get product id"}};
constexpr CommandStep kProductIdList[] = {{0x10001500, "get product id"}};
constexpr CommandStep kReadRunModeList[] = {{kUidGetRunMode, "get unit running mode"}};
constexpr CommandStep kWriteRunModeList[] = {{kUidSetRunMode, "set unit running mode"}};

// Addresses the controller, so it belongs to the relay-off state. The region and heater steps
// stand between the diagnostic unlock and lock; a new diagnostic setting belongs inside that pair.
constexpr CommandStep kFactorySettingsList[] = {
    {0x10000000, "query busy status"},
    {0x10001600, "set product id"},
    {0x10002000, "set product model"},
    {0x10001800, "set sn"},
    {0x10001C00, "set sensor parameters"},
    {0x10010400, "set pump duty"},
    {0x10010800, "set pump threshold"},
    {0x10003C00, "set product feature"},
    {0x10016000, "set pump STT threshold"},
    {0x10FFF900, "diagnostic command - unlock"},
    {0x10FFF9A0, "set product region"},
    {0x10FFF9A2, "set heater switch temperature"},
    {0x10FFF901, "diagnostic command - lock"}};
// Set product id and set sn act on whichever device the relay selects. This list is meant for the
// sensor unit and needs the relay on; with it off the same commands would address the controller.
constexpr CommandStep kFactoryIdentityList[] = {{0x10000000, "query busy status"},
                                                {0x10001600, "set product id"},
                                                {0x10001800, "set sn"},
                                                {0x10FFF900, "diagnostic command - unlock"},
                                                {0x10FFF983, "set gain ratio"},
                                                {0x10FFF901, "diagnostic command - lock"}};

}  // namespace

FixedGas::FixedGas() {
  FixedGas::RegisterCommands();
  // The single-gas rules, less what this family lacks: there is no unsupported list, no
  // excluded list, no optional command and no alarm-event follow-up.
  CommandRules& rules = Rules();
  // "Not supported" (only a compressed transfer reports it) is an error where the row says
  // so and otherwise a command this instrument lacks: 5, which ends a list.
  rules.notSupported = CommandRules::NotSupported::kRowDecidesElseMissing;
  rules.alarmEventsFollowUp = false;
  rules.listStop = CommandRules::ListStop::kFirstFailure;  // a missing command (5) included
}

// The delegated constructor runs first because it ends up in ResetState; assigning the probe
// before that would let the reset clear fields again.
FixedGas::FixedGas(const Product& probe) : FixedGas() { Product::Assign(probe); }

FixedGas::~FixedGas() { FixedGas::FreeRecordList(); }

// Starts from an empty map, so no handler bound earlier survives beside this family's rows. It
// ends with a reset, so calling it again also drops the configuration-read flag, and the restore
// lists then refuse to run.
void FixedGas::RegisterCommands() {
  HandlerMap().clear();
  using P = Product;
  using S = SingleGas;
  using F = FixedGas;
  BindIdentityQueryRows(HandlerMap());
  BindIdentityWriteRows(HandlerMap());
  Bind(0x10001700, &P::SendEmptyRequest, &F::ParseSn);
  Bind(0x10001800, &F::SendSn, &F::ParseSetSn);
  Bind(0x10001B00, &F::SendSensorParameterQuery, &F::ParseSensorParameters);
  Bind(0x10001C00, &F::SendSensorParameters, &S::ParseSetSensorParameters);
  BindRunModeRows(HandlerMap());
  Bind(0x10003B00, &P::SendEmptyRequest, &S::ParseFeature);
  Bind(0x10003C00, &S::SendFeature, &S::ParseSetFeature);
  Bind(0x10010400, &F::SendPumpDuty, &F::ParsePumpSetting);
  Bind(0x10010800, &F::SendPumpThreshold, &F::ParsePumpSetting);
  Bind(0x10016000, &F::SendPumpSttThreshold, &F::ParsePumpSetting);
  Bind(0x10FFF983, &F::SendGreenLedSwitch, &F::ParseGreenLedSwitch);
  Bind(0x10FFF9A0, &F::SendProductRegion, &F::ParseProductRegion);
  Bind(0x10FFF9A2, &F::SendHeaterSwitchTemperature, &F::ParseHeaterSwitchTemperature);
  Bind(0x10FFF500, &P::SendEmptyRequest, &F::ParseSubDeviceCount);
  Bind(0x10FFF501, &F::SendRelayOn, &F::ParseSetRelayOn);
  Bind(kUidRelayOff, &P::SendEmptyRequest, &P::ParseSubCommandSetResult);
  Bind(0x10FFF503, &P::SendEmptyRequest, &F::ParseSubDeviceInfo);
  // Diagnostic unlock sends the boot loader's access code; both are masked in the packet log.
  Bind(0x10FFF900, &P::SendAccessCode, &P::ParseSubCommandSetResult);
  Bind(0x10FFF901, &P::SendEmptyRequest, &P::ParseSubCommandSetResult);
  BindBootLoaderRows();
  FixedGas::ResetState();
}

// Clearing configurationRead_ closes the restore lists until ReadConfiguration or UseSettings sets
// it again. The docked id and serial number are left alone on purpose, as they outlive a reset.
void FixedGas::ResetState() {
  SingleGas::ResetState();
  // Set after the base reset, so that this family's mask is the one that stands.
  SetRequestedParameterMask(kRequestMask);
  sensorParameter9_ = 0;
  subDeviceCount_ = 0;
  relayChannel_ = 0;
  subDevicePositions_.fill(0);
  relayOn_ = 0;
  configurationRead_ = 0;
}

void FixedGas::FreeRecordList() { SingleGas::FreeRecordList(); }

// A source of another class passes on only what the base copies; the fields of this class then
// keep their values.
void FixedGas::CopyFrom(const Product& other) {
  SingleGas::CopyFrom(other);
  if (const auto* fixed = dynamic_cast<const FixedGas*>(&other)) CopyFixedFields(*fixed);
}

// relayOn_ and configurationRead_ are not copied. The target keeps its own, so copying from a
// detector that was read does not by itself open the restore lists.
void FixedGas::CopyFixedFields(const FixedGas& o) {
  sensorParameter9_ = o.sensorParameter9_;
  subDeviceCount_ = o.subDeviceCount_;
  relayChannel_ = o.relayChannel_;
  subDevicePositions_ = o.subDevicePositions_;
  dockedInstrumentId_ = o.dockedInstrumentId_;
  dockedSn_ = o.dockedSn_;
}

// Runs between the send and the first read. Commands not named here get no extra wait, and the
// get-data wait applies to a serial link only.
void FixedGas::WaitBeforeReply(int index) {
  const std::uint32_t uid = CommandRow(index).uid;
  if (uid == kUidRelayOff) {
    (void)Sleep(kRelayOffWait);
  } else if (uid == kUidBootGetData && IsSerialLink()) {
    (void)Sleep(kGetDataWait);
  } else if (uid == kUidBootWriteData) {
    // The wait the last erase or write reply asked for, never longer than the limit.
    const std::chrono::milliseconds asked(bootLoader_.GetDelayMs());
    // Caps a delay that comes from the instrument: with a limit of 3000 ms, a request for 5000 ms
    // is logged and sleeps 3000 ms, while one for 800 ms sleeps 800 ms. A delay of 0 skips the
    // sleep.
    const auto limit = FlashWaitLimit();
    if (asked > limit) {
      LOG(WARNING) << "write wait of " << asked.count() << " ms cut to " << limit.count() << " ms";
    }
    if (asked.count() > 0) (void)Sleep(std::min(asked, limit));
  }
}

constexpr int kMaxPacketsPerReply = 4;

// One write, no retry; the controller may send an unrelated packet before its reply.
std::uint8_t FixedGas::Transact(int index, const std::uint8_t* data, std::uint16_t length) {
  // A non-zero command result sends the command down the compressed path, which bypasses the wait
  // and the packet gathering below.
  if (GetCommandResult() != 0) return TransactCompressed(index, data, length);
  const std::uint8_t sent = SendOnce(index, data, length);
  if (sent != kProductOk) return sent;
  WaitBeforeReply(index);
  const std::uint32_t uid = CommandRow(index).uid;
  DeviceEntry& entry = *GetDeviceEntry();
  // A read hands back one packet; an unrelated one may come first, so gather a few packets
  // until one carries this command's reply.
  std::vector<std::uint8_t> received;
  const std::uint16_t replyCode = CommandRow(index).CommandCode();
  // The bound keeps a controller that sends nothing but unrelated packets from holding the
  // transaction forever. The loop ends earlier when the reply is found or a read brings nothing.
  for (int packet = 0; packet < kMaxPacketsPerReply; ++packet) {
    if (ReadReply(entry) <= 0) break;
    const auto* first = entry.receiveBuffer.data();
    received.insert(received.end(), first, first + entry.receivedLength);
    // The parser is given everything gathered so far, not just the newest packet. Its outcome here
    // only decides whether to read on; PickReply parses the same bytes again for the result.
    if (replyParser_.ParseResponseTo(replyCode, received.data(),
                                     static_cast<std::uint32_t>(received.size())) == Parser::kOk) {
      break;
    }
    NoteRequest();  // an unrelated packet: this request's reply is still owed
  }
  if (received.empty()) {
    // Silence after relay off counts as success, which lets SetRelayOff clear relayOn_ and a list
    // go on. A link that has hung up is excluded, because there the silence says nothing about the
    // relay.
    if (uid == kUidRelayOff && !CommonCom::IsHungUp(entry)) {
      LOG(INFO) << "command " << CommandUidText(uid) << " has no response, continue next command";
      return kProductOk;
    }
    LOG(INFO) << "command " << uid << " has no response";
    return kProductRespTimeout;
  }
  // Reached whenever bytes arrived. Four unrelated packets therefore end as a parse failure and
  // not as a timeout.
  return PickReply(index, received.data(), static_cast<std::uint32_t>(received.size()));
}

std::uint8_t FixedGas::PickReply(int index, const std::uint8_t* bytes, std::uint32_t count) {
  const CommandDataEntry& row = CommandRow(index);
  // Packets of other codes, "not supported" among them, are passed over.
  const int parsed = replyParser_.ParseResponseTo(row.CommandCode(), bytes, count);
  if (parsed != Parser::kOk) {
    LOG(INFO) << "command " << row.uid << " failed to parse: " << Parser::ResultText(parsed);
    return kProductParseFailed;
  }
  const std::uint8_t* payload = replyParser_.GetPayload();
  const std::uint16_t payloadLength = replyParser_.GetPayloadLength();
  const ReplyCheck check = CheckReply(index, payload, payloadLength, false);
  // Anything but a matching reply returns here, before the response action runs, so a rejected
  // payload does not reach the handlers that store values.
  if (check.verdict != ReplyVerdict::kMatches) return check.result;
  WaitAfterRunCommand(index);
  return DispatchResponse(row.uid, payload, payloadLength, index);
}

// ---- identity and search ----

bool FixedGas::Identify() { return ExecuteCommandList(kFixedIdentifyList) == kProductOk; }

// Asks for the busy status first and fails if that step fails; ReadProductId sends the id request
// alone.
bool FixedGas::QueryProductId() { return ExecuteCommandList(kQueryProductIdList) == kProductOk; }

bool FixedGas::ReadProductId() { return ExecuteCommandList(kProductIdList) == kProductOk; }

bool FixedGas::Search(bool bootloader) {
  return RunIdentitySearch(*this, GetSearchSink(), bootloader, kSearchRule);
}

// ---- configuration read and relay ----

// Replies lost on the bus are asked for again: only when every try failed has the link failed.
bool FixedGas::RunWithTries(std::span<const CommandStep> list, int tries) {
  return ProbeLink([&] {
    // Each try starts again at the list's first command, because a list stops at its first failure
    // and does not record where. With kRetryTries a list runs at most three times.
    for (int attempt = 0; attempt < tries; ++attempt) {
      if (ExecuteCommandList(list) == kProductOk) return true;
    }
    return false;
  });
}

// Works in two halves: the controller's own data with the relay off, then the sensor unit's serial
// number with it on. The first relay-off clears a state left by earlier work, without which get sn
// could answer for the sensor unit; its result is ignored.
bool FixedGas::ReadConfiguration() {
  const LinkOperation operation(*this);
  // Cleared before the first command, so a read that fails partway leaves the restore lists
  // refused, even if an earlier read had succeeded.
  configurationRead_ = 0;
  (void)SetRelayOff();
  if (!RunWithTries(kFixedReadList, kRetryTries)) return false;
  SetSelectedSensorIndex(0);
  const bool relayOn = ProbeLink([this] {
    for (int attempt = 0; attempt < kRetryTries; ++attempt) {
      if (SetRelayOn(0)) return true;
    }
    return false;
  });
  if (!relayOn) return false;
  // The result is kept in a variable so that the relay is switched off again whether or not the
  // serial number was read.
  const bool unitRead = RunWithTries(kUnitSnList, kRetryTries);
  (void)SetRelayOff();
  configurationRead_ = operation.Result(unitRead) ? 1 : 0;
  return configurationRead_ != 0;
}

// relayOn_ changes only when the command succeeds; after a failure it still holds the previous
// state.
bool FixedGas::SetRelayOn(std::uint16_t /*index*/) {
  relayChannel_ = 0;
  if (ExecuteCommandList(kRelayOnList) != kProductOk) return false;
  relayOn_ = 1;
  return true;
}

// A failed command leaves relayOn_ as it was. An unanswered one normally counts as done, since
// Transact reports success for it while the link is up.
std::uint8_t FixedGas::SetRelayOff() {
  if (ExecuteCommandList(kRelayOffList) != kProductOk) return 0;
  relayOn_ = 0;
  return 1;
}

// ---- run mode ----

bool FixedGas::ReadRunMode() { return ExecuteCommandList(kReadRunModeList) == kProductOk; }

bool FixedGas::WriteRunMode() { return ExecuteCommandList(kWriteRunModeList) == kProductOk; }

// With three command retries this makes up to three reads, sleeping 200 ms after each failed one.
// A sleep that returns false ends the tries early, and the caller gets 2 just as when all of them
// failed.
std::uint8_t FixedGas::ReadRunModeWithRetry() {
  for (int attempt = 0; attempt < GetCommandRetries(); ++attempt) {
    if (ReadRunMode()) return GetRunMode();
    if (!Sleep(kRunModeRetryWait)) break;
  }
  return kRunModeUnknown;
}

bool FixedGas::WriteRunModeWithRetry(std::uint8_t mode) {
  for (int attempt = 0; attempt < GetCommandRetries(); ++attempt) {
    // Stored again before each try, so every request is built from the mode the caller asked for.
    SetRunModeValue(mode);
    if (WriteRunMode()) return true;
    if (!Sleep(kRunModeRetryWait)) break;
  }
  return false;
}

// ---- restore lists ----

bool FixedGas::MayRestore(const char* what) const {
  // The flag means that the fields hold this detector's values, from a read or from UseSettings.
  // Without it the restore lists would write reset or foreign values into the instrument.
  if (configurationRead_ != 0) return true;
  LOG(WARNING) << what << " refused: no configuration was read from the detector";
  return false;
}

// Call with the relay off, so that the identity steps reach the controller.
bool FixedGas::WriteFactorySettings() {
  if (!MayRestore("restoring the device settings")) return false;
  // Adds the restore bit to the feature word that was read: 0x05 is sent as 0x45. The change is
  // made in the object, so the bit stays set there after the list, and SettingsRead reports it
  // from then on.
  SetFeatureBits(GetFeature() | kRestoreFeatureBit);
  return ExecuteCommandList(kFactorySettingsList) == kProductOk;
}

// Call with the relay on. Beyond the configuration read it needs a docked instrument id:
// ReadConfiguration's success alone does not vouch for one, and 0 stands for unknown, so the list
// is refused before anything is sent.
bool FixedGas::WriteFactoryIdentity() {
  if (!MayRestore("restoring the sensor settings")) return false;
  if (dockedInstrumentId_ == 0) {
    LOG(WARNING) << "restoring the sensor settings refused: the sensor unit's instrument id is "
                    "not known";
    return false;
  }
  return ExecuteCommandList(kFactoryIdentityList) == kProductOk;
}

// Takes a copy that outlives resets of this object, for UseSettings to load back later. The text
// fields are copied at full array size, bytes after the terminator included, so comparing two
// copies compares those bytes too.
std::optional<FixedGas::Settings> FixedGas::SettingsRead() const {
  if (configurationRead_ == 0) return std::nullopt;
  Settings s;
  s.instrumentId = GetInstrumentId();
  std::memcpy(s.productModel.data(), GetProductModel(), s.productModel.size());
  std::memcpy(s.productName.data(), GetProductName(), s.productName.size());
  std::memcpy(s.serialNumber.data(), GetProductSn(), s.serialNumber.size());
  s.feature = GetFeature();
  s.writeMask = GetSetParameterMask();
  // The array index is the sensor-parameter bit, and all ten values are taken whatever the write
  // mask says; UseSettings relies on the same numbering.
  for (std::size_t bit = 0; bit < s.parameters.size(); ++bit) {
    s.parameters[bit] = SensorParameterValue(static_cast<int>(bit));
  }
  s.dockedInstrumentId = dockedInstrumentId_;
  s.dockedSn = dockedSn_;
  return s;
}

// The counterpart of SettingsRead: it fills the fields the restore lists send from and sends
// nothing itself. A later ResetState closes the restore lists again, so call it after any reset.
void FixedGas::UseSettings(const Settings& s) {
  SetInstrumentId(s.instrumentId);
  // The length is bounded by the array, since a model text that fills it has no terminator.
  SetProductModel(std::string(s.productModel.data(), strnlen(s.productModel.data(), s.productModel.size())));
  std::memcpy(MutableProductName(), s.productName.data(), s.productName.size());
  std::memcpy(MutableProductSn(), s.serialNumber.data(), s.serialNumber.size());
  SetFeatureBits(s.feature);
  SetSetParameterMask(s.writeMask);
  for (std::size_t bit = 0; bit < s.parameters.size(); ++bit) {
    StoreSensorParameter(static_cast<int>(bit), s.parameters[bit]);
  }
  dockedInstrumentId_ = s.dockedInstrumentId;
  dockedSn_ = s.dockedSn;
  // Set last, once the fields are filled; from here MayRestore lets the restore lists run without
  // a new read.
  configurationRead_ = 1;
}

// ---- boot loader ----

// No wake-up before it and no activity time after it on this family.
bool FixedGas::EnterBootloader() { return bootLoader_.Enter(BootHost()); }

// The ends are exclusive, so ranges that only touch do not overlap: [0x100, 0x200) and [0x200,
// 0x300) give false, while [0x100, 0x201) against the same second range gives true.
bool FixedGas::RangesOverlap(std::uint32_t s1, std::uint32_t e1, std::uint32_t s2,
                             std::uint32_t e2) {
  // The three terms cover the first range starting inside the second, ending inside it, and
  // enclosing it whole.
  return (s2 <= s1 && s1 < e2) || (s2 < e1 && e1 <= e2) || (s1 <= s2 && e1 >= e2);
}
