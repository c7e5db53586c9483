#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/multi_gas/multi_gas_record.h"
#include "model/product/boot_loader.h"
#include "model/product/custom_gas_record.h"
#include "model/product/detector_log_reader.h"
#include "model/product/display_reading_record.h"
#include "model/product/product.h"
#include "model/product/set_result_rule.h"

// The command protocol that the pumped (MultiGas) and the diffusion (MulDiffuGas) multi-gas
// detectors share: the record their replies fill, the request builders and reply parsers of
// the common commands, and the command-map rows that bind them. A family registers the shared
// rows with RegisterProtocolCommands and adds its own; what a family does differently is an
// override or a setting in its own class.
//
// Numbers on the wire are big-endian; replies count from the code bytes (data from byte 2, or
// byte 3 after a sub-command echo). Every length and count from the instrument is checked
// against the reply before a byte is read; a rejected reply gives 7.
class MultiGasProtocol : public Product {
 public:
  // The most sensor positions a family keeps (the pumped model's six).
  static constexpr std::size_t kMaxSensorSlots = 6;
  static constexpr std::size_t kCustomGasSlots = 15;
  static constexpr std::size_t kPasswordSize = 10;
  static constexpr std::size_t kTimeInAlarmCount = 7;
  static constexpr std::size_t kDisplayNameSlots = 3;
  static constexpr std::size_t kWirelessModules = 3;
  static constexpr std::uint16_t kDefaultRequestMask = 0x3BF;
  static constexpr std::uint16_t kDefaultSetMask = 0x19F;
  static constexpr std::uint8_t kDefaultGasLibraryVersion = 14;

  // Resets what both families reset; each family resets its own members after this.
  void ResetState() override;

  // ---- logs: the request settings, counts, packets and blocks live in the shared reader ----
  static constexpr std::uint8_t kClearResultNone = 0xFF;
  void SetDatalogType(std::uint8_t type) { logReader_.SetLogType(type); }
  std::uint8_t GetDatalogType() const { return logReader_.GetLogType(); }
  void SetDatalogStartAddress(std::uint32_t address) { logReader_.SetLogStartIndex(address); }
  void SetLogReadMode(std::uint8_t packetIndex) { logReader_.SetLogReadOption(packetIndex); }
  void SetBurstBlockCount(std::uint32_t count) { burstBlockCount_ = count; }
  // Datalog blocks and event records the last record count reported.
  std::uint32_t GetFlashBlockAddress0() const { return logReader_.GetLogRecordCount(); }
  std::uint32_t GetFlashBlockAddress1() const { return logReader_.GetLogEventCount(); }
  std::uint8_t GetDatalogClearResult() const { return datalogClearResult_; }
  std::uint8_t GetEventLogClearResult() const { return eventLogClearResult_; }

  // ---- request builders of the shared commands ----
  virtual std::uint8_t BuildSensorIndexRequest(int index);
  virtual std::uint8_t BuildCalibrationPointRequest(int index);
  virtual std::uint8_t BuildGetSensorParametersRequest(int index);
  virtual std::uint8_t BuildGetCalibrationMeasurementGasRequest(int index);
  virtual std::uint8_t BuildGetCustomSensorDisplayNameRequest(int index);
  virtual std::uint8_t BuildGetCustomGasParameterRequest(int index);
  virtual std::uint8_t BuildGetWirelessModuleListRequest(int index);
  virtual std::uint8_t BuildGetCommunicationChannelRequest(int index);
  virtual std::uint8_t BuildSetCommunicationChannelRequest(int index);
  virtual std::uint8_t BuildSetSnRequest(int index);
  virtual std::uint8_t BuildRelaySetRelayOnRequest(int index);
  virtual std::uint8_t BuildSetAlarmDeviceRequest(int index);
  virtual std::uint8_t BuildSetAlarmModelRequest(int index);
  virtual std::uint8_t BuildSetBacklightModeRequest(int index);
  virtual std::uint8_t BuildSetLcdContrastRequest(int index);
  virtual std::uint8_t BuildSetLanguageRequest(int index);
  virtual std::uint8_t BuildSetTemperatureUnitRequest(int index);
  virtual std::uint8_t BuildSetPolicyRequest(int index);
  virtual std::uint8_t BuildSetTimeDisplayFormatRequest(int index);
  virtual std::uint8_t BuildSetPasswordAuthenticateModeRequest(int index);
  virtual std::uint8_t BuildSetConfidenceLedIntervalRequest(int index);
  virtual std::uint8_t BuildSetUnitRunningModeRequest(int index);
  virtual std::uint8_t BuildSetFeatureRequest(int index);
  virtual std::uint8_t BuildSetPasswordRequest(int index);
  virtual std::uint8_t BuildSetSensorParametersRequest(int index);
  virtual std::uint8_t BuildSetSensorCalibrationDateRequest(int index);
  virtual std::uint8_t BuildSetSensorBumpDateRequest(int index);
  virtual std::uint8_t BuildSetBumpCalIntervalRequest(int index);
  virtual std::uint8_t BuildSetCalibrationMeasurementGasRequest(int index);
  virtual std::uint8_t BuildSetCustomGasParameterRequest(int index);
  virtual std::uint8_t BuildDiagnosticSetDiagnosticModeUserInterfaceStatRequest(int index);
  // The diagnostic unlock takes the same instrument access code as the boot loader's.
  virtual std::uint8_t SendDiagnosticAccessCode(int index);

  // ---- reply parsers of the shared commands: 0 accepts, 7 rejects ----
  // identity and relay
  virtual std::uint8_t ParseSn(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSensorSn(const std::uint8_t* payload, std::uint16_t length);
  // one-byte settings
  virtual std::uint8_t ParseUnitRunningMode(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseAlarmDevice(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseAlarmModel(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseBacklightMode(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseLcdContrast(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseTemperatureUnit(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParsePolicy(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseTimeDisplayFormat(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParsePasswordAuthenticateMode(const std::uint8_t* payload,
                                                     std::uint16_t length);
  virtual std::uint8_t ParseConfidenceLedInterval(const std::uint8_t* payload,
                                                  std::uint16_t length);
  virtual std::uint8_t ParseFeature(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseDiagnosticGetDiagnosticModeUserInterfaceStat(
      const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParsePassword(const std::uint8_t* payload, std::uint16_t length);
  // sensors
  virtual std::uint8_t ParseInstalledSensorList(const std::uint8_t* payload,
                                                std::uint16_t length);
  virtual std::uint8_t ParseSensorRange(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseCalibrationPoint(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSensorEnableStatus(const std::uint8_t* payload,
                                               std::uint16_t length);
  virtual std::uint8_t ParseSensorParameters(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSensorCalibrationDate(const std::uint8_t* payload,
                                                  std::uint16_t length);
  virtual std::uint8_t ParseSensorBumpDate(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseBumpCalInterval(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseCalibrationMeasurementGas(const std::uint8_t* payload,
                                                      std::uint16_t length);
  virtual std::uint8_t ParseCustomGasParameter(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseTimeInAlarm(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseDisplayReading(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseDatalogGetDatalogIntervalTime(const std::uint8_t* payload,
                                                          std::uint16_t length);
  virtual std::uint8_t BuildDatalogSetDatalogIntervalTimeRequest(int index);
  // 3 when the instrument refused the interval, 7 for a bad reply.
  virtual std::uint8_t ParseDatalogSetDatalogIntervalTime(const std::uint8_t* payload,
                                                          std::uint16_t length);
  // logs (FF F3 with a sub-command; the reply echoes it at byte 2)
  virtual std::uint8_t BuildDatalogGetRecordCountRequest(int index);
  virtual std::uint8_t BuildDatalogGetLogDataRequest(int index);
  virtual std::uint8_t BuildDatalogBurstGetLogDataRequest(int index);
  // The "get log data" request wrapped whole, as the encryption switch carries it.
  virtual std::uint8_t BuildEncryptionCommandRequest(int index);
  virtual std::uint8_t ParseDatalogGetRecordCount(const std::uint8_t* payload,
                                                  std::uint16_t length);
  virtual std::uint8_t ParseLogData(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseDatalogClearDatalog(const std::uint8_t* payload,
                                                std::uint16_t length);
  virtual std::uint8_t ParseDatalogBurstGetLogData(const std::uint8_t* payload,
                                                   std::uint16_t length);
  // wireless
  virtual std::uint8_t ParseWirelessModuleType(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseWirelessModuleList(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseCommunicationChannel(const std::uint8_t* payload,
                                                 std::uint16_t length);
  virtual std::uint8_t ParseSetCommunicationChannel(const std::uint8_t* payload,
                                                    std::uint16_t length);
  // Set commands: one result byte, 1 accepted (see SetResultRule). Each logs its own command.
  virtual std::uint8_t ParseRelaySetRelayOn(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetAlarmDevice(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetDefaultConfiguration(const std::uint8_t* payload,
                                                    std::uint16_t length);
  virtual std::uint8_t ParseSetFeature(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetLcdContrast(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetSensorParameters(const std::uint8_t* payload,
                                                std::uint16_t length);
  virtual std::uint8_t ParseSetTemperatureUnit(const std::uint8_t* payload, std::uint16_t length);
  // The reply of a set command that logs a refused value under a line it shares with other
  // commands: the line names the group, not always the command (the policy logs "set alarm
  // mode"). One result byte after the code, as SetResultRule reads it.
  template <const char* Line>
  std::uint8_t ParseSetReply(const std::uint8_t* payload, std::uint16_t length) {
    return SetResultRule(payload, length, 2, Line);  // the byte after the reply's code
  }
  static constexpr char kSetSnLine[] = "the result data of set sn is ";
  static constexpr char kSetAlarmModeLine[] = "the result data of set alarm mode is ";
  static constexpr char kSetBacklightLine[] = "the result data of set backlight is ";
  static constexpr char kSetBumpCalIntervalLine[] = "the result data of set bump/cal interval is ";
  static constexpr char kSetPasswordLine[] = "the result data of set password is ";

  // ---- commands of the shared map that each family answers its own way ----
  virtual std::uint8_t ParseLanguage(const std::uint8_t* payload, std::uint16_t length) = 0;
  virtual std::uint8_t ParseSetLanguage(const std::uint8_t* payload, std::uint16_t length) = 0;
  virtual std::uint8_t ParseGasLibraryVersion(const std::uint8_t* payload,
                                              std::uint16_t length) = 0;
  virtual std::uint8_t ParseRelayGetSubDeviceCount(const std::uint8_t* payload,
                                                   std::uint16_t length) = 0;
  virtual std::uint8_t ParseCustomSensorDisplayName(const std::uint8_t* payload,
                                                    std::uint16_t length) = 0;
  virtual std::uint8_t BuildSetCustomSensorDisplayNameRequest(int index) = 0;
  virtual std::uint8_t ParseCurrentUserNameAndId(const std::uint8_t* payload,
                                                 std::uint16_t length) = 0;
  virtual std::uint8_t BuildSetCurrentUserNameAndIdRequest(int index) = 0;
  virtual std::uint8_t ParseInstrumentUserName(const std::uint8_t* payload,
                                               std::uint16_t length) = 0;
  // ---- boot loader: the shared requests and reply checks (multi_gas_protocol_boot_loader.cpp) ----
  // The flash layout and texts the last replies gave. An index beyond the count is logged and
  // gives 0; without blocks the lowest start is 0xFFFFFFFF and the highest end 0.
  std::uint8_t GetFlashBlockCount() const;
  std::uint32_t GetFlashBlockStart(std::size_t index) const { return bootLoader_.GetFlashBlockStart(index); }
  std::uint32_t GetFlashBlockEnd(std::size_t index) const { return bootLoader_.GetFlashBlockEnd(index); }
  std::uint32_t GetFlashBlockSegmentSize(std::size_t index) const {
    return bootLoader_.GetFlashBlockSegmentSize(index);
  }
  std::uint32_t GetFlashLowestStart() const { return bootLoader_.GetFlashStartAddress(); }
  std::uint32_t GetFlashHighestEnd() const { return bootLoader_.GetFlashEndAddress(); }
  const char* GetBootloaderVersionText() const { return bootLoader_.GetVersionText(); }
  std::uint16_t GetBootloaderDataLength() const { return bootLoader_.GetLength(); }
  const BootLoader& GetBootLoader() const { return bootLoader_; }
  std::uint8_t ParseUnlockBootloader(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseRunBootloader(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseBootloaderVersion(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseRunApp(const std::uint8_t* payload, std::uint16_t length) override;
  virtual std::uint8_t BuildBootloaderGetDataRequest(int index);
  virtual std::uint8_t BuildBootloaderWriteDataRequest(int index);
  virtual std::uint8_t ParseBootloaderLock(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseBootloaderGetFlashInformation(const std::uint8_t* payload,
                                                          std::uint16_t length);
  virtual std::uint8_t ParseBootloaderGetData(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseBootloaderEraseData(const std::uint8_t* payload,
                                                std::uint16_t length);
  virtual std::uint8_t ParseBootloaderWriteData(const std::uint8_t* payload,
                                                std::uint16_t length);
  virtual std::uint8_t ParseBootloaderGetDeviceInformation(const std::uint8_t* payload,
                                                           std::uint16_t length);
  virtual std::uint8_t ParseBootloaderGetBootloaderDescription(const std::uint8_t* payload,
                                                               std::uint16_t length);

 protected:
  // sensorSlots: the sensor positions this family keeps, at most kMaxSensorSlots;
  // displayRule: how its display-reading reply is laid out.
  MultiGasProtocol(std::size_t sensorSlots, const DisplayReadingRule& displayRule);

  template <typename Send, typename Response>
  void Bind(std::uint32_t uid, Send send, Response response) {
    RegisterHandler(uid, static_cast<CommandHandlers::SendAction>(send),
                    static_cast<CommandHandlers::ResponseAction>(response));
  }
  // Runs one command by uid, or a list; true on 0.
  bool RunOne(std::uint32_t uid) { return ExecuteCommandById(uid) == kProductOk; }
  bool RunList(std::span<const CommandStep> list) { return ExecuteCommandList(list) == kProductOk; }
  // The rows both families bind the same way; a family adds its own after these.
  void RegisterProtocolCommands();
  void InitCustomGases();
  // Copies the members both families take over from a searched object.
  void CopyProtocolRecord(const MultiGasProtocol& other);
  std::uint8_t SendOneByte(int index, std::uint8_t value);
  // The record the current sensor index addresses; null (logged) outside the family's slots.
  MultiGasSensorRecord* CurrentSensorRecord(const char* command);
  std::size_t SensorSlots() const { return sensorSlots_; }
  // The pause after "set sensor parameters" before the next command; none unless a family
  // sets one.
  void SetSensorWriteSettle(std::chrono::milliseconds settle) { sensorWriteSettle_ = settle; }

  // ---- logs ----
  // What a "get log data" reply holds under a log type.
  enum class LogReply { kNothing, kDatalogPacket, kEventRecords };
  virtual LogReply LogReplyOf(std::uint8_t logType) const;
  // Files one 32-byte event record of an event-mode reply with its running index; the family
  // keeps them its own way.
  virtual void StoreEventRecord(std::uint32_t index, const std::uint8_t* record) = 0;
  // Clears the log of that type; true only when the reply reports that log cleared. The result
  // is forgotten first, so a reply without it cannot pass on an earlier clear's success.
  bool RunClearLog(std::uint8_t logType, std::uint8_t& result);
  std::uint8_t ParseEventRecords(const std::uint8_t* payload, std::uint16_t length);

  // ---- the record: plain members that the response actions fill ----
  std::uint8_t runningMode_ = 0;
  std::uint16_t sensorCount_ = 0;
  std::array<std::uint32_t, kMaxSensorSlots> installedSensorIds_{};
  std::uint32_t sensorRange_ = 0;
  std::uint16_t parameterRequestMask_ = kDefaultRequestMask;
  std::uint16_t parameterReplyMask_ = 0;
  std::uint8_t currentSensor_ = 0;
  std::uint8_t calibrationPointIndex_ = 0;
  std::array<MultiGasSensorRecord, kMaxSensorSlots> sensors_{};
  std::uint32_t calibrationPointLow_ = 0;
  std::uint32_t calibrationPointHigh_ = 0;
  std::array<MultiGasDisplayName, kDisplayNameSlots> displayNames_{};
  std::uint16_t setParameterMask_ = kDefaultSetMask;
  std::uint8_t wideIntervals_ = 0;
  std::uint8_t temperatureUnit_ = 0;
  std::uint8_t diagnosticUiState_ = 0;
  std::uint8_t backlightMode_ = 0;
  std::uint8_t lcdContrast_ = 0;
  std::uint8_t language_ = 0;
  std::vector<std::uint8_t> languages_;
  std::uint8_t alarmModel_ = 0;
  std::uint8_t alarmDevice_ = 0;
  std::uint8_t passwordLength_ = 0;
  std::array<std::uint8_t, kPasswordSize> password_{};
  std::uint32_t feature_ = 0;
  std::uint8_t featureRead_ = 0;
  std::uint8_t policy_ = 0;
  std::uint8_t policySupported_ = 0;
  std::uint8_t timeDisplayFormat_ = 0;
  std::uint8_t passwordAuthMode_ = 0;
  std::uint8_t confidenceLedInterval_ = 0;
  std::uint8_t confidenceLedRead_ = 0;
  std::array<std::uint32_t, kTimeInAlarmCount> timeInAlarm_{};
  DisplayReadingRecord displayReading_{};
  std::uint16_t currentSubDevice_ = 0;
  std::uint16_t datalogInterval_ = 0;  // seconds
  std::uint8_t channelKind_ = 0;
  std::uint32_t wirelessModuleType_ = 0;
  std::uint8_t wirelessModuleCount_ = 0;
  std::array<std::uint8_t, kWirelessModules> wirelessChannels_{};
  std::uint8_t wirelessChannelIndex_ = 0;
  std::uint8_t communicationChannel_ = 0;
  std::uint8_t currentCustomGas_ = 0;
  std::uint8_t customGasCount_ = 0;
  std::array<CustomGasRecord, kCustomGasSlots> customGases_{};
  std::uint8_t customGasesRead_ = 0;
  std::uint8_t capabilityFlag0_ = 1;
  std::uint8_t gasLibraryVersion_ = kDefaultGasLibraryVersion;
  std::uint8_t gasLibraryVersionRead_ = 0;
  // Logs: the request settings, counts, last packet and downloaded datalog blocks.
  DetectorLogReader logReader_;
  std::uint32_t burstBlockCount_ = 0;
  // Event records still expected by the running read, and the next record's running index.
  std::uint32_t eventsExpected_ = 0;
  std::uint32_t nextEventIndex_ = 0;
  std::uint8_t datalogClearResult_ = kClearResultNone;
  std::uint8_t eventLogClearResult_ = kClearResultNone;
  std::uint32_t logReadTotal_ = 0;  // log packets read so far
  // Boot loader texts, flash layout and sector buffer.
  BootLoader bootLoader_;

 private:
  std::size_t sensorSlots_;
  DisplayReadingRule displayRule_;
  std::chrono::milliseconds sensorWriteSettle_{0};
};
