// The station model's core: construction and copying, its own command map and the rules by
// which it runs commands and lists.
#include "model/station/cal_station.h"

#include <glog/logging.h>

#include <chrono>
#include <cstdio>

#include "model/product/product_rows.h"
#include "protocol/gas_lib.h"
#include "utils/tool/common_com.h"

namespace {

// Sets up a station on top of the single-gas model: its own command map, stricter rules for
// running lists, and the handling of its state when it is reset, freed or copied. The constructor
// replaces the inherited map and then adjusts the rules. Lists run by the shared runner consult
// PrepareListStep, which turns the update wait into a local pause instead of a command. Reset,
// free and copy call the single-gas version first and then treat the station's own fields, so a
// new field must be considered in each of them.
constexpr std::uint32_t kStationIdsThatRestart[] = {0x10F00, 0x11F00};
constexpr auto kRestartPause = std::chrono::milliseconds(2000);

}  // namespace

CalStation::CalStation() {
  // Named with its class because virtual calls in a constructor do not reach classes derived from
  // this one.
  CalStation::RegisterCommands();
  CommandRules& rules = Rules();
  rules.notSupported = CommandRules::NotSupported::kRowDecides;  // the row alone decides
  rules.alarmEventsFollowUp = false;  // a station keeps no alarm events
  rules.listMissingRowResult = kProductRespWrong;  // an unknown list uid gives 7
  // The first failing step ends the list with 7, logged with its place in the list.
  rules.listStop = CommandRules::ListStop::kFirstFailureLogged;
  rules.listLink = CommandRules::ListLink::kOpenPort;  // a list opens the port, logged
}

Product::ListStepAction CalStation::PrepareListStep(std::uint32_t uid) {
  // The wait is a marker in a list, not a command for the instrument: this uid is skipped in every
  // case, and only the two restarting ids pause first.
  if (uid != kUidWaitDeviceUpdate) return ListStepAction::kRun;
  const std::uint32_t id = GetInstrumentId();
  if (id == kStationIdsThatRestart[0] || id == kStationIdsThatRestart[1]) {
    // The station restarts into its new firmware and comes back as a new link.
    Sleep(kRestartPause);
    // The old link is closed before the device is opened again. Neither result is looked at, so a
    // failed reopening shows only when a later step uses the link. Without a manager or entry just
    // the pause remains.
    if (GetDeviceManager() != nullptr && GetDeviceEntry() != nullptr) {
      (void)GetDeviceManager()->CloseDevice(*GetDeviceEntry());
      (void)GetDeviceManager()->OpenDevice(*GetDeviceEntry());
    }
    LOG(INFO) << "GX600T command 0x10FFFBFF, sleep 2000 ms";
  }
  return ListStepAction::kSkip;
}

// Delegating first puts the map and the rules in place before the probe's fields are taken over.
CalStation::CalStation(const Product& probe) : CalStation() { Product::Assign(probe); }

// The base destructor could no longer reach this class's override, so the channel gases are
// released here.
CalStation::~CalStation() { CalStation::FreeRecordList(); }

void CalStation::RegisterCommands() {
  // Drops the rows bound by the base class. Without this, single-gas commands the station does not
  // have would stay in its map.
  HandlerMap().clear();
  using P = Product;
  using S = SingleGas;
  using C = CalStation;
  BindIdentityQueryRows(HandlerMap());
  BindClockRows(HandlerMap());
  Bind(0x10001300, &P::SendEmptyRequest, &P::ParseEncryptType);
  Bind(0x10001700, &P::SendEmptyRequest, &S::ParseSn);
  Bind(0x10003D00, &P::SendEmptyRequest, &C::ParseHibernateTimeout);
  Bind(0x10003F00, &P::SendEmptyRequest, &C::ParseGasChannelBitmap);
  // Bound through the base class, yet the station's override runs, since a pointer to a virtual
  // member dispatches on the object. The power-off row 0x10FFF98F works the same way.
  Bind(0x10004300, &P::SendEmptyRequest, &P::ParseLocationName);
  // This request and the soak time query both send only the selected channel, so
  // SetSelectedChannel must be called before either.
  Bind(0x10004100, &C::SendChannelIndex, &C::ParseGasChannelInfo);
  Bind(0x10003E00, &C::SendHibernateTimeout, &C::ParseSetHibernateTimeout);
  Bind(0x10004400, &C::SendLocationName, &C::ParseSetLocationName);
  Bind(0x10004200, &C::SendGasChannelInfo, &C::ParseSetGasChannelInfo);
  Bind(0x10014500, &P::SendEmptyRequest, &C::ParseGasLibraryVersion);
  Bind(0x10016700, &C::SendChannelIndex, &C::ParseGasChannelSoakTime);
  // The four station set commands answer like set rtc.
  Bind(0x10016800, &C::SendGasChannelSoakTime, &P::ParseSetRtc);
  Bind(0x10016900, &P::SendEmptyRequest, &C::ParsePurgeTime);
  Bind(0x10016A00, &C::SendPurgeTime, &P::ParseSetRtc);
  Bind(0x10016B00, &P::SendEmptyRequest, &C::ParseBumpTime);
  Bind(0x10016C00, &C::SendBumpTime, &P::ParseSetRtc);
  Bind(0x10016D00, &P::SendEmptyRequest, &C::ParseStationFunctionParameters);
  Bind(0x10016E00, &C::SendStationFunctionParameters, &P::ParseSetRtc);
  // The record count and the clear command send the same log channel; only the uid tells them
  // apart.
  Bind(0x10FFF300, &C::SendLogChannel, &C::ParseLogRecordCount);
  Bind(0x10FFF301, &C::SendLogDataQuery, &C::ParseLogData);
  Bind(0x10FFF302, &C::SendLogChannel, &C::ParseClearDatalog);
  Bind(0x10FFF309, &C::SendLogFileNameListQuery, &C::ParseLogFileNameList);
  Bind(0x10FFF30A, &C::SendLogFileName, &C::ParseLogFileData);
  Bind(0x10FFF500, &P::SendEmptyRequest, &C::ParseSubDeviceCount);
  Bind(0x10FFF501, &C::SendRelayOn, &C::ParseSetRelayOn);
  Bind(0x10FFF502, &P::SendEmptyRequest, &P::ParseSubCommandSetResult);
  Bind(0x10FFF503, &P::SendEmptyRequest, &C::ParseSubDeviceInfo);
  Bind(0x10FFF900, &C::SendUnlockDiagnostic, &C::ParseUnlockDiagnostic);
  Bind(0x10FFF901, &P::SendEmptyRequest, &C::ParseLockDiagnostic);
  Bind(0x10FFF902, &P::SendEmptyRequest, &C::ParseMemoryBlockCount);
  Bind(0x10FFF903, &C::SendMemoryBlockInfoQuery, &C::ParseMemoryBlockInfo);
  // Reading and writing memory share one request builder and therefore the range set by
  // SetMemoryRange.
  Bind(0x10FFF904, &C::SendMemoryRange, &C::ParseMemoryData);
  Bind(0x10FFF905, &C::SendMemoryRange, &C::ParseWriteMemoryData);
  Bind(0x10FFF980, &C::SendRedLedStatusQuery, &C::ParseRedLedStatus);
  Bind(0x10FFF981, &C::SendRedLedSwitch, &C::ParseSetRedLedSwitch);
  Bind(0x10FFF982, &C::SendGreenLedStatusQuery, &C::ParseGreenLedStatus);
  Bind(0x10FFF983, &C::SendGreenLedSwitch, &C::ParseSetGreenLedSwitch);
  Bind(0x10FFF984, &P::SendEmptyRequest, &C::ParseValveStatus);
  Bind(0x10FFF985, &C::SendValveSwitch, &C::ParseSetValveSwitch);
  Bind(0x10FFF986, &P::SendEmptyRequest, &C::ParsePumpStatus);
  Bind(0x10FFF987, &C::SendPumpSwitch, &C::ParseSetPumpSwitch);
  Bind(0x10FFF988, &P::SendEmptyRequest, &C::ParseBuzzerStatus);
  Bind(0x10FFF989, &C::SendBuzzerSwitch, &C::ParseSetBuzzerSwitch);
  Bind(0x10FFF98A, &C::SendKeySwitchStatusQuery, &C::ParseKeySwitchStatus);
  Bind(0x10FFF98C, &P::SendEmptyRequest, &C::ParseTfTest);
  Bind(0x10FFF98F, &P::SendEmptyRequest, &S::ParsePowerOff);
  Bind(0x10FFF990, &C::SendAdcDataQuery, &C::ParseAdcData);
  // Called ahead of the 0x10FFFB0B row below, so the station's own binding is the last one made
  // for that uid.
  BindBootLoaderRows();
  // The station's device-information request carries the start address.
  Bind(0x10FFFB0B, &P::SendStartAddress, &S::ParseMcuId);
}

std::uint8_t CalStation::RunOne(std::uint32_t uid, const char* name) {
  // Wrapping the single command in a list gives it the list rules of the constructor, such as
  // opening the port and answering 7 on failure.
  const CommandStep step[] = {{uid, name}};
  return ExecuteCommandList(step);
}

// ---- life cycle ----

void CalStation::ResetState() {
  // The base part goes first, then the station's fields. The progress and stop callbacks are not
  // touched, so they need not be set again after a reset.
  SingleGas::ResetState();
  hibernateTimeout_ = 0;
  locationText_.fill(0);
  gasChannelBitmap_ = 0;
  for (auto& channel : channels_) channel = CalStationGasChannel{};
  subDeviceCount_ = 0;
  subDeviceIds_.fill(0);
  selectedSubDevice_ = 0;
  memoryBlockCount_ = 0;
  memoryBlockIndex_ = 0;
  memoryAddress_ = 0;
  memoryLength_ = 0;
  writeDataResult_ = 0;
  redLedSelector_ = redLedState_ = greenLedSelector_ = greenLedState_ = 0;
  valveState_ = pumpState_ = buzzerState_ = keySwitchSelector_ = keySwitchState_ = 0;
  adcChannelMask_ = 0;
  adcValues_.fill(0);
  subDeviceName_.fill(0);
  testRecords_.clear();
  logFileNames_.clear();
  logType_ = 0;
  logRecordCount_ = 0;
  logRecordIndex_ = 0;
  receivedBytes_ = 0;
  logFileText_.fill(0);
  testRecordCounter_ = 0;
}

void CalStation::FreeRecordList() {
  // Called by class name to release the inherited lists; an unqualified call would come straight
  // back here.
  SingleGas::FreeRecordList();
  FreeChannelGases();
}

void CalStation::FreeChannelGases() {
  // Empties the bottle data but keeps the channels themselves and the bitmap that tells which are
  // fitted.
  for (auto& channel : channels_) {
    channel.gases.clear();
    channel.expiration.fill(0);
    channel.bottleLot.fill(0);
  }
}

void CalStation::CopyFrom(const Product& other) {
  SingleGas::CopyFrom(other);  // runs RegisterCommands first
  // The library version is not carried over, even from another station: it falls back to the
  // default and counts as unanswered, so HasGasLibraryVersion is false until this object's own
  // query is answered.
  gasLibraryVersion_ = GasLib::kDefaultType;
  gasLibraryAnswered_ = 0;
  // The source may be any product. When it is not a station, only the base copy applies and the
  // station fields here keep their values.
  if (const auto* station = dynamic_cast<const CalStation*>(&other)) CopyStationFields(*station);
}

void CalStation::CopyStationFields(const CalStation& o) {
  // Test records, log file names and the download callbacks are left out, so the target keeps its
  // own.
  hibernateTimeout_ = o.hibernateTimeout_;
  locationText_ = o.locationText_;
  gasChannelBitmap_ = o.gasChannelBitmap_;
  channels_ = o.channels_;  // the gas lists are copied, not shared
  subDeviceCount_ = o.subDeviceCount_;
  subDeviceIds_ = o.subDeviceIds_;
  selectedSubDevice_ = o.selectedSubDevice_;
  memoryBlockCount_ = o.memoryBlockCount_;
  memoryBlockIndex_ = o.memoryBlockIndex_;
  memoryAddress_ = o.memoryAddress_;
  memoryLength_ = o.memoryLength_;
  writeDataResult_ = o.writeDataResult_;
  redLedSelector_ = o.redLedSelector_;
  redLedState_ = o.redLedState_;
  greenLedSelector_ = o.greenLedSelector_;
  greenLedState_ = o.greenLedState_;
  valveState_ = o.valveState_;
  pumpState_ = o.pumpState_;
  buzzerState_ = o.buzzerState_;
  keySwitchSelector_ = o.keySwitchSelector_;
  keySwitchState_ = o.keySwitchState_;
  adcChannelMask_ = o.adcChannelMask_;
  adcValues_ = o.adcValues_;
  subDeviceName_ = o.subDeviceName_;
}
