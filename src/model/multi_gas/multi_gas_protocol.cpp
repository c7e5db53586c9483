// The shared multi-gas protocol's command map, reset and helpers.
#include "model/multi_gas/multi_gas_protocol.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "model/product/product_rows.h"
#include "protocol/gas_lib.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/kvcommon.h"

namespace {

// Library position of the record that fills custom gas slot 0; the following slots take the
// records after it.
constexpr std::size_t kFirstDefaultCustomGas = 16;

}  // namespace

// The slot count is capped at kMaxSensorSlots because CurrentSensorRecord uses it as the only
// bound when it indexes the sensor records.
MultiGasProtocol::MultiGasProtocol(std::size_t sensorSlots, const DisplayReadingRule& displayRule)
    : sensorSlots_(sensorSlots < kMaxSensorSlots ? sensorSlots : kMaxSensorSlots),
      displayRule_(displayRule) {}

// Ties each command uid to the method that builds its request and the one that parses its reply.
// Handlers from Product serve commands without data of their own or with a common reply. Where a
// handler is virtual, the member pointer bound here still reaches the override of a derived model,
// so a model can change a reply's handling without binding the uid again.
void MultiGasProtocol::RegisterProtocolCommands() {
  using P = Product;
  using B = MultiGasProtocol;
  // identity, clock and product texts
  BindIdentityQueryRows(HandlerMap());
  BindIdentityWriteRows(HandlerMap());
  BindClockRows(HandlerMap());
  Bind(0x10001700, &P::SendEmptyRequest, &B::ParseSn);
  Bind(0x10001800, &B::BuildSetSnRequest, &B::ParseSetReply<kSetSnLine>);
  Bind(0x10014500, &P::SendEmptyRequest, &B::ParseGasLibraryVersion);
  // relay to the sensor modules
  Bind(0x10FFF500, &P::SendEmptyRequest, &B::ParseRelayGetSubDeviceCount);
  // SelectSensorModule sets currentSubDevice_ before it runs this command. Relay on has its own
  // request builder, while relay off is sent without data.
  Bind(0x10FFF501, &B::BuildRelaySetRelayOnRequest, &B::ParseRelaySetRelayOn);
  Bind(0x10FFF502, &P::SendEmptyRequest, &P::ParseSubCommandSetResult);
  // sensors
  Bind(0x10000100, &P::SendEmptyRequest, &B::ParseInstalledSensorList);
  // This builder serves five uids in the table: range, enable status, calibration date, bump date
  // and bump interval. A change to its bytes reaches all of them.
  Bind(0x10000300, &B::BuildSensorIndexRequest, &B::ParseSensorRange);
  Bind(0x10000500, &B::BuildCalibrationPointRequest, &B::ParseCalibrationPoint);
  // Shares both builder and parser with the uid above, so the two replies must keep the same
  // layout.
  Bind(0x10014700, &B::BuildCalibrationPointRequest, &B::ParseCalibrationPoint);
  Bind(0x10001B00, &B::BuildGetSensorParametersRequest, &B::ParseSensorParameters);
  Bind(0x10001C00, &B::BuildSetSensorParametersRequest, &B::ParseSetSensorParameters);
  // Borrows the request builder of the display name query further down; only the uid and the reply
  // parser differ.
  Bind(0x10002900, &B::BuildGetCustomSensorDisplayNameRequest, &B::ParseSensorSn);
  Bind(0x10004500, &B::BuildSensorIndexRequest, &B::ParseSensorEnableStatus);
  Bind(0x10010100, &B::BuildSensorIndexRequest, &B::ParseSensorCalibrationDate);
  // The template argument does not identify the command: kSetBacklightLine also serves the bump
  // date, the display name and the backlight itself. Changing that constant affects all of these
  // replies.
  Bind(0x10010200, &B::BuildSetSensorCalibrationDateRequest, &B::ParseSetReply<kSetBacklightLine>);
  Bind(0x10014300, &B::BuildSensorIndexRequest, &B::ParseSensorBumpDate);
  Bind(0x10014400, &B::BuildSetSensorBumpDateRequest, &B::ParseSetReply<kSetBacklightLine>);
  Bind(0x10012300, &B::BuildSensorIndexRequest, &B::ParseBumpCalInterval);
  Bind(0x10012400, &B::BuildSetBumpCalIntervalRequest, &B::ParseSetReply<kSetBumpCalIntervalLine>);
  Bind(0x10011100, &B::BuildGetCalibrationMeasurementGasRequest,
       &B::ParseCalibrationMeasurementGas);
  // The command table names this uid "get ..." although it sets the gases.
  Bind(0x10011200, &B::BuildSetCalibrationMeasurementGasRequest, &B::ParseSetReply<kSetAlarmModeLine>);
  Bind(0x10015300, &B::BuildGetCustomSensorDisplayNameRequest, &B::ParseCustomSensorDisplayName);
  Bind(0x10015400, &B::BuildSetCustomSensorDisplayNameRequest, &B::ParseSetReply<kSetBacklightLine>);
  // one-byte settings, feature, policy and password
  Bind(0x10001D00, &P::SendEmptyRequest, &B::ParseUnitRunningMode);
  Bind(0x10001E00, &B::BuildSetUnitRunningModeRequest, &B::ParseSetReply<kSetSnLine>);
  Bind(0x10003300, &P::SendEmptyRequest, &B::ParseAlarmDevice);
  Bind(0x10003400, &B::BuildSetAlarmDeviceRequest, &B::ParseSetAlarmDevice);
  Bind(0x10003500, &P::SendEmptyRequest, &B::ParsePassword);
  Bind(0x10003600, &B::BuildSetPasswordRequest, &B::ParseSetReply<kSetPasswordLine>);
  Bind(0x10003B00, &P::SendEmptyRequest, &B::ParseFeature);
  Bind(0x10003C00, &B::BuildSetFeatureRequest, &B::ParseSetFeature);
  Bind(0x10004900, &P::SendEmptyRequest, &B::ParseTemperatureUnit);
  Bind(0x10004A00, &B::BuildSetTemperatureUnitRequest, &B::ParseSetTemperatureUnit);
  // Unlike the other setters in this group it carries no data; the uid alone is the order.
  Bind(0x10005A00, &P::SendEmptyRequest, &B::ParseSetDefaultConfiguration);
  Bind(0x10010B00, &P::SendEmptyRequest, &B::ParseBacklightMode);
  Bind(0x10010C00, &B::BuildSetBacklightModeRequest, &B::ParseSetReply<kSetBacklightLine>);
  Bind(0x10010D00, &P::SendEmptyRequest, &B::ParseLcdContrast);
  Bind(0x10010E00, &B::BuildSetLcdContrastRequest, &B::ParseSetLcdContrast);
  Bind(0x10010F00, &P::SendEmptyRequest, &B::ParseLanguage);
  Bind(0x10011000, &B::BuildSetLanguageRequest, &B::ParseSetLanguage);
  Bind(0x10011300, &P::SendEmptyRequest, &B::ParseAlarmModel);
  Bind(0x10011400, &B::BuildSetAlarmModelRequest, &B::ParseSetReply<kSetAlarmModeLine>);
  Bind(0x10011D00, &P::SendEmptyRequest, &B::ParsePolicy);
  Bind(0x10011E00, &B::BuildSetPolicyRequest, &B::ParseSetReply<kSetAlarmModeLine>);
  Bind(0x10015B00, &P::SendEmptyRequest, &B::ParsePasswordAuthenticateMode);
  Bind(0x10015C00, &B::BuildSetPasswordAuthenticateModeRequest, &B::ParseSetReply<kSetPasswordLine>);
  Bind(0x10015D00, &P::SendEmptyRequest, &B::ParseTimeDisplayFormat);
  Bind(0x10015E00, &B::BuildSetTimeDisplayFormatRequest, &B::ParseSetReply<kSetPasswordLine>);
  Bind(0x10016100, &P::SendEmptyRequest, &B::ParseConfidenceLedInterval);
  Bind(0x10016200, &B::BuildSetConfidenceLedIntervalRequest, &B::ParseSetReply<kSetPasswordLine>);
  // users
  Bind(0x10012B00, &P::SendEmptyRequest, &B::ParseCurrentUserNameAndId);
  Bind(0x10012C00, &B::BuildSetCurrentUserNameAndIdRequest, &B::ParseSetReply<kSetBumpCalIntervalLine>);
  Bind(0x10016500, &P::SendEmptyRequest, &B::ParseInstrumentUserName);
  // custom gases
  Bind(0x10015700, &B::BuildGetCustomGasParameterRequest, &B::ParseCustomGasParameter);
  // MultiGas::WriteCustomGas runs this uid once per slot and moves currentCustomGas_ before each
  // run.
  Bind(0x10015800, &B::BuildSetCustomGasParameterRequest, &B::ParseSetReply<kSetPasswordLine>);
  // wireless
  Bind(0x10012D00, &P::SendEmptyRequest, &B::ParseWirelessModuleType);
  Bind(0x10015100, &B::BuildGetWirelessModuleListRequest, &B::ParseWirelessModuleList);
  // Here the get uid is the higher one and the set uid the lower, the reverse of pairs such as
  // 0x10015700 and 0x10015800. Reordering them by pattern would swap reading and writing.
  Bind(0x10009C00, &B::BuildGetCommunicationChannelRequest, &B::ParseCommunicationChannel);
  Bind(0x10009B00, &B::BuildSetCommunicationChannelRequest, &B::ParseSetCommunicationChannel);
  // diagnostic user-interface state
  Bind(0x10FFF900, &B::SendDiagnosticAccessCode, &P::ParseSubCommandSetResult);
  Bind(0x10FFF901, &P::SendEmptyRequest, &P::ParseSubCommandSetResult);
  Bind(0x10FFF906, &B::BuildDiagnosticSetDiagnosticModeUserInterfaceStatRequest,
       &P::ParseSubCommandSetResult);
  Bind(0x10FFF907, &P::SendEmptyRequest, &B::ParseDiagnosticGetDiagnosticModeUserInterfaceStat);
  // logs, time in alarm and display reading
  Bind(0x10FFF200, &B::BuildEncryptionCommandRequest, &B::ParseLogData);
  Bind(0x10FFF300, &B::BuildDatalogGetRecordCountRequest, &B::ParseDatalogGetRecordCount);
  // ParseLogData also handles the reply to the encryption command above, which wraps this same
  // request. Both replies therefore have to agree on where the header and the data begin.
  Bind(0x10FFF301, &B::BuildDatalogGetLogDataRequest, &B::ParseLogData);
  // The clear request is the log type alone, as the record count's.
  Bind(0x10FFF302, &B::BuildDatalogGetRecordCountRequest, &B::ParseDatalogClearDatalog);
  // Bursts need their own parser because the reply names the block it belongs to, whereas a plain
  // log data reply has only a packet index to match against the request.
  Bind(0x10FFF303, &B::BuildDatalogBurstGetLogDataRequest, &B::ParseDatalogBurstGetLogData);
  Bind(0x10FFF304, &P::SendEmptyRequest, &B::ParseDatalogGetDatalogIntervalTime);
  Bind(0x10FFF305, &B::BuildDatalogSetDatalogIntervalTimeRequest,
       &B::ParseDatalogSetDatalogIntervalTime);
  Bind(0x10003900, &P::SendEmptyRequest, &B::ParseTimeInAlarm);
  Bind(0x10013E00, &P::SendEmptyRequest, &B::ParseDisplayReading);
  // boot loader
  Bind(0x10FFFB00, &P::SendAccessCode, &P::ParseUnlockBootloader);
  Bind(0x10FFFB01, &P::SendEmptyRequest, &P::ParseRunBootloader);
  Bind(0x10FFFB02, &P::SendEmptyRequest, &B::ParseBootloaderLock);
  Bind(0x10FFFB03, &P::SendEmptyRequest, &P::ParseBootloaderVersion);
  Bind(0x10FFFB04, &P::SendEmptyRequest, &B::ParseBootloaderGetFlashInformation);
  Bind(0x10FFFB05, &B::BuildBootloaderGetDataRequest, &B::ParseBootloaderGetData);
  // Erase uses the same request builder as reading data, so the uid is what separates the two.
  // Mixing them up would erase the range instead of reading it.
  Bind(0x10FFFB06, &B::BuildBootloaderGetDataRequest, &B::ParseBootloaderEraseData);
  Bind(0x10FFFB07, &B::BuildBootloaderWriteDataRequest, &B::ParseBootloaderWriteData);
  // The application can be started in two ways, without data here or with a start address through
  // 0x10FFFB0A; one parser takes both replies.
  Bind(0x10FFFB08, &P::SendEmptyRequest, &P::ParseRunApp);
  Bind(0x10FFFB09, &P::SendEmptyRequest, &B::ParseBootloaderGetBootloaderDescription);
  Bind(0x10FFFB0A, &P::SendStartAddress, &P::ParseRunApp);
  Bind(0x10FFFB0B, &P::SendEmptyRequest, &B::ParseBootloaderGetDeviceInformation);
}

// Puts the protocol state back to its start values after the base class has reset its own. A field
// added to this class needs a line here, or it carries its value over the reset.
void MultiGasProtocol::ResetState() {
  Product::ResetState();
  runningMode_ = 0;
  sensorCount_ = 0;
  installedSensorIds_.fill(0);
  sensorRange_ = 0;
  // The request and set masks return to defaults instead of zero, while the reply mask is emptied
  // because nothing has been answered yet.
  parameterRequestMask_ = kDefaultRequestMask;
  parameterReplyMask_ = 0;
  currentSensor_ = 0;
  sensors_.fill(MultiGasSensorRecord{});
  setParameterMask_ = kDefaultSetMask;
  wideIntervals_ = 0;
  diagnosticUiState_ = 0;
  backlightMode_ = 0;
  lcdContrast_ = 0;
  language_ = 0;
  alarmDevice_ = 0;
  passwordLength_ = 0;
  password_.fill(0);
  feature_ = 0;
  featureRead_ = 0;
  policy_ = 0;
  policySupported_ = 0;
  timeInAlarm_.fill(0);
  displayReading_ = DisplayReadingRecord{};
  currentSubDevice_ = 0;
  datalogInterval_ = 0;
  // The log reader and the counters below describe one download together, so they are cleared
  // together; a leftover event count would shift the start address of the next request.
  logReader_.Reset();
  burstBlockCount_ = 0;
  eventsExpected_ = 0;
  nextEventIndex_ = 0;
  // Removes the result of an earlier clear, so it cannot be taken for the answer to a new one.
  datalogClearResult_ = kClearResultNone;
  eventLogClearResult_ = kClearResultNone;
  logReadTotal_ = 0;
  channelKind_ = GetWirelessLeadByte();
  wirelessModuleType_ = 0;
  wirelessModuleCount_ = 0;
  wirelessChannels_.fill(0);
  wirelessChannelIndex_ = 0;
  communicationChannel_ = 0;
  // While this count is zero, WriteCustomGas sends nothing and reports success, even though
  // InitCustomGases has already filled the slots.
  customGasCount_ = 0;
  customGasesRead_ = 0;
  capabilityFlag0_ = 1;
  // The same default is what the multi-gas reply parser falls back to when the instrument reports
  // a library type it does not know.
  gasLibraryVersion_ = kDefaultGasLibraryVersion;
  gasLibraryVersionRead_ = 0;
  InitCustomGases();
}

// Fills every custom gas slot from the built-in library, so a slot holds a complete record before
// anything is read from the instrument.
void MultiGasProtocol::InitCustomGases() {
  GasLib library;
  // The library type is chosen before any record is taken, since the records below are looked up
  // by position in it.
  library.SetDefaultType();
  for (std::size_t i = 0; i < kCustomGasSlots; ++i) {
    customGases_[i] = library.GetRecord(kFirstDefaultCustomGas + i);
    // The id from the library is replaced by the slot number counted from one: slot 0 takes
    // library record 16 and gets id 1, slot 1 takes record 17 and gets id 2.
    customGases_[i].gasId = static_cast<std::uint16_t>(i + 1);
  }
}

// Copies a chosen part of the state. What is not listed, such as the sensor records, the log
// reader and the slot count, keeps this object's own values.
void MultiGasProtocol::CopyProtocolRecord(const MultiGasProtocol& other) {
  sensorRange_ = other.sensorRange_;
  parameterRequestMask_ = other.parameterRequestMask_;
  parameterReplyMask_ = other.parameterReplyMask_;
  // The other object may have more slots than this one. An index of 5 copied into an object with 4
  // slots is caught by CurrentSensorRecord, which then returns null.
  currentSensor_ = other.currentSensor_;
  alarmDevice_ = other.alarmDevice_;
  passwordLength_ = other.passwordLength_;
  password_ = other.password_;
  feature_ = other.feature_;
  featureRead_ = other.featureRead_;
  setParameterMask_ = other.setParameterMask_;
  timeInAlarm_ = other.timeInAlarm_;
  policy_ = other.policy_;
  policySupported_ = other.policySupported_;
  wirelessModuleType_ = other.wirelessModuleType_;
  wirelessModuleCount_ = other.wirelessModuleCount_;
  wirelessChannels_ = other.wirelessChannels_;
  wirelessChannelIndex_ = other.wirelessChannelIndex_;
  communicationChannel_ = other.communicationChannel_;
  customGasesRead_ = other.customGasesRead_;
}

// The byte lives in this call's parameter, so the pointer is valid only until the call returns.
std::uint8_t MultiGasProtocol::SendOneByte(int index, std::uint8_t value) {
  return Transact(index, &value, 1);
}

// Returns a pointer into this object's own records, or null when the index is outside the slots,
// so callers check it before use. With 6 slots the indexes 0 to 5 are accepted and 6 is refused.
// The command name serves only the log line.
MultiGasSensorRecord* MultiGasProtocol::CurrentSensorRecord(const char* command) {
  if (currentSensor_ < sensorSlots_) return &sensors_[currentSensor_];
  LOG(INFO) << "the sensor index " << int{currentSensor_} << " beyond sensor count "
            << sensorSlots_ << " for command " << command;
  return nullptr;
}

