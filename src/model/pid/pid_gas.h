#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "datalog/datalog_session_group.h"
#include "model/product/custom_gas_record.h"
#include "model/product/detector_log_reader.h"
#include "model/product/display_reading_record.h"
#include "model/product/sensor_info_record.h"
#include "model/product/sensor_parameter_record.h"
#include "model/single_gas/single_gas.h"

// Model class of the photo-ionisation (VOC) detectors, model family 10. It keeps the
// single-gas record and adds its own command map and list runners (no idle wake-up, no
// excluded or optional commands), two generations of the gas selection commands, fifteen
// custom gases, the wireless module, and its three logs: datalog records downloaded packet by
// packet into numbered data blocks, event records and sampling records.
class PidGas : public SingleGas {
 public:
  static constexpr std::size_t kCustomGasSlots = 15;
  static constexpr std::size_t kBlockSize = 1024;
  static constexpr std::size_t kEventRecordSize = 32;
  static constexpr std::size_t kMaxAlarmEvents = 10;
  static constexpr std::size_t kSiteIdChars = 8;
  static constexpr std::size_t kSubDevicePositions = 16;
  static constexpr std::size_t kWirelessModules = 3;
  static constexpr std::size_t kPidPasswordSize = 10;
  // Failed packet requests retried before a log read gives up.
  static constexpr int kPacketRetries = DetectorLogReader::kPacketAttempts - 1;
  // The download counts its records in 16 bits; no instrument holds more data blocks.
  static constexpr std::size_t kMaxDataBlocks = 0x10000;
  static constexpr std::uint8_t kDatalogType = 1;
  static constexpr std::uint8_t kEventType = 2;
  static constexpr std::uint8_t kSamplingType = 8;

  static const std::array<CommandStep, 7> kIdentifySteps;
  static const std::array<CommandStep, 26> kReadSteps;
  static const std::array<CommandStep, 17> kWriteSteps;

  using DataBlock = DetectorLogReader::DataBlock;
  struct EventRecord {
    std::uint32_t serial = 0;
    std::array<std::uint8_t, kEventRecordSize> record{};
  };
  struct SampleRecord {
    std::uint32_t serial = 0;
    std::uint16_t length = 0;
    std::array<std::uint8_t, kBlockSize> record{};
  };

  PidGas();
  explicit PidGas(const Product& probe);
  ~PidGas() override;

  // ---- overrides ----
  bool Identify() override;
  bool ReadProductInfo() override;
  bool WriteProductIdentity() override;
  std::uint8_t SetRelayOff() override;
  void ResetState() override;
  void FreeRecordList() override;
  void RegisterCommands() override;
  void CopyFrom(const Product& other) override;
  bool Search(bool bootloader) override;
  bool QueryProductId() override;
  bool ReadProductId() override;
  bool WriteDefaultConfiguration() override;
  bool ClearDatalog() override;
  bool ReadDatalog() override;
  bool EnterBootloader() override;
  bool EraseBootloaderData(std::uint32_t address, std::uint16_t length) override;
  bool ReadBootloaderData(std::uint32_t address, std::uint16_t length) override;
  bool WriteSector(std::uint32_t address, std::uint16_t length, const std::uint8_t* data) override;

  // ---- configuration operations ----
  // False only when the instrument kept the other unit because the unit could not be put back.
  bool ReadTemperatureUnit();
  bool WriteTemperatureUnit();
  bool ReadWirelessModule();
  std::uint8_t ReadDiagnosticEnable();
  std::uint8_t WriteDiagnosticEnable();
  bool ReadRunMode();
  bool WriteRunMode();
  std::uint8_t ReadRunModeWithRetry();
  bool WriteRunModeWithRetry(std::uint8_t mode);
  bool ReadCustomGasParameter();
  bool WriteCustomGasParameter();
  bool SetRelayOn(std::uint16_t index);
  bool UnlockAndRunBootloader();
  void LoadDefaultCustomGases();

  // ---- logs ----
  bool ReadLogRecordCount(const LogProgress& progress);
  void ClearLogBuffer(const LogProgress& progress);
  bool ReadLogData(const LogProgress& progress, std::uint32_t recordIndex);
  bool ReadLogRecords(const LogProgress& progress);
  bool ReadLogRecordRange(const LogProgress& progress);
  bool ReadBurstDatalog(const LogProgress& progress);
  bool ReadDisplayReading();
  void GetDisplayReading(DisplayReadingRecord& out) const { out = displayReading_; }
  const SensorInfoRecord* FillSensorInfoRecord();
  // The view's sensor record: its mask becomes the write mask; range, alarms, span, unit and
  // span 2 are taken. Null changes nothing.
  void ApplySensorRecord(const SensorParameterRecord* record);
  // The sessions decoded from the last download, newest first, as the datalog page shows them.
  std::vector<DatalogSessionGroup>& GetDatalogSessions() { return datalogSessions_; }

  void SetLogType(std::uint8_t type) { log_.SetLogType(type); }
  std::uint8_t GetLogType() const { return log_.GetLogType(); }
  void SetLogStartIndex(std::uint32_t index) { log_.SetLogStartIndex(index); }
  void SetLogReadOption(std::uint8_t packetIndex) { log_.SetLogReadOption(packetIndex); }
  void SetSampleStartIndex(std::uint32_t index) { log_.SetSamplingIndex(index); }
  void SetLogTotal(std::uint16_t total) { totalRecords_ = total; }
  std::uint32_t GetLogRecordCount() const { return log_.GetLogRecordCount(); }
  std::uint32_t GetLogEventCount() const { return log_.GetLogEventCount(); }
  std::uint32_t GetLogSampleCount() const { return log_.GetLogSampleCount(); }
  std::uint16_t GetLogTotal() const { return totalRecords_; }
  std::uint8_t GetDatalogClearResult(int which) const;

  // Data blocks: one datalog record each, by record index, kept by the log reader; an index
  // from kMaxDataBlocks on is refused (logged).
  std::size_t GetDataBlockCount() const { return log_.GetDataBlockCount(); }
  std::size_t GetHeldDataBlockCount() const { return log_.GetHeldDataBlockCount(); }
  DataBlock* GetOrAddDataBlock(std::size_t index);
  const DataBlock* FindDataBlock(std::size_t index) const;
  const std::uint8_t* GetDataBlock(std::size_t index) const;
  std::uint16_t GetDataBlockLength(std::size_t index) const;
  void SetDataBlock(std::size_t index, const std::uint8_t* bytes, std::size_t length);
  // Position of the first run of empty blocks at or after `from`, and its length in count.
  std::size_t FindEmptyDataBlockRun(std::size_t from, std::size_t& count) const;

  std::size_t GetEventRecordCount() const { return events_.size(); }
  bool GetLogEvent(std::size_t index, std::uint8_t* out) const;
  std::size_t GetSampleRecordCount() const { return samples_.size(); }
  bool GetLogSample(std::size_t index, std::uint8_t* out);

  // ---- local setters: a refused value is logged and the old one kept ----
  bool SetAlarmModel(std::uint8_t value);
  bool SetAlarmSetting(std::uint8_t value);
  bool SetBacklight(std::uint8_t value);
  bool SetLanguage(std::uint8_t value);
  bool SetLcdContrast(std::uint8_t value);
  bool SetManDownAlarm(std::uint8_t value);
  bool SetPumpSpeed(std::uint8_t value);
  bool SetSensitivityLevel(std::uint8_t value);
  bool SetTemperatureUnit(std::uint8_t value);
  bool SetFastStart(std::uint8_t value);
  bool SetRollingGraph(std::uint8_t value);
  bool SetComfortBeep(std::uint8_t value);
  bool SetThreePointCalibration(std::uint8_t value);
  bool SetPassword(const char* text, std::size_t length);
  void SetBumpInterval(std::uint16_t days);
  void SetCalInterval(std::uint16_t days);
  void SetCommunicationChannel(std::uint8_t channel) { wirelessChannel_ = channel; }
  void SetManDownMotionlessTime(std::uint8_t value) { motionlessTime_ = value; }
  void SetManDownWarningTime(std::uint8_t value) { warningTime_ = value; }
  void SetSiteIdText(const char* text);
  void SetUserNameText(const char* text);
  void SetMeasurementUnit(std::uint32_t unitId);
  void SetMeasurementGas(std::uint32_t gases);
  void SetGasToWrite(std::uint8_t flags) { gasWriteFlags_ = flags; }
  void SetFeature();
  void SetWirelessModuleEntry(std::uint8_t index, std::uint8_t type);
  void SetCustomGas(std::size_t index, const CustomGasRecord& gas);
  void SetCustomGasIndex(std::uint8_t index) { customGasIndex_ = index; }
  void SetCustomGasCount(std::uint8_t count);
  void SetDiagnosticEnable(std::uint8_t value) { diagnosticEnable_ = value; }
  void SetDatalogInterval(std::uint16_t seconds) { datalogInterval_ = seconds; }

  // ---- getters ----
  std::uint8_t GetAlarmModel() const { return alarmModel_; }
  std::uint8_t GetManDownAlarm() const { return manDownAlarm_; }
  std::uint8_t GetManDownMotionlessTime() const { return motionlessTime_; }
  std::uint8_t GetManDownWarningTime() const { return warningTime_; }
  std::uint8_t GetSensitivityLevel() const { return sensitivity_; }
  std::uint8_t GetPumpSpeed() const { return pumpSpeed_; }
  std::uint8_t GetBacklight() const { return backlight_; }
  std::uint8_t GetLcdContrast() const { return lcdContrast_; }
  std::uint8_t GetLanguage() const { return language_; }
  std::uint32_t GetLanguageBitmap() const { return languageBitmap_; }
  std::uint8_t GetLanguageCount() const { return languageCount_; }
  std::uint16_t GetMeasurementGasId() const { return measurementGasId_; }
  std::uint16_t GetCalibrationGasId() const { return calibrationGasId_; }
  std::uint8_t GetGasOption() const { return gasOption_; }
  std::uint8_t GetGasCommandVersion() const { return gasCommandVersion_; }
  std::uint8_t GetGasLibraryVersion() const { return gasLibraryVersion_; }
  bool HasGasLibraryVersion() const { return gasLibraryAnswered_ != 0; }
  bool IsCurrentUserSupported() const { return currentUserAnswered_ != 0; }
  // This family keeps its own password (up to nine characters), not the single-gas one.
  std::string GetPasswordText() const { return std::string(pidPassword_.data(), pidPasswordLength_); }
  // What the current-user query found (its answer), for a detector whose settings came from elsewhere.
  void SetCurrentUserSupported(bool supported) { currentUserAnswered_ = supported ? 1 : 0; }
  bool IsSiteIdSupported() const { return siteIdAnswered_ != 0; }
  std::uint8_t GetTemperatureUnit() const { return temperatureUnit_; }
  bool IsTemperatureUnitRead() const { return temperatureUnitRead_ != 0; }
  bool IsTemperatureUnitChanged() const { return temperatureUnitChanged_ != 0; }
  std::uint8_t GetCommunicationChannel() const { return wirelessChannel_; }
  std::uint8_t GetWirelessTag() const { return wirelessTag_; }
  int GetWirelessModuleType() const { return wirelessModuleType_; }
  std::uint8_t GetWirelessModuleCount() const { return moduleCount_; }
  std::uint8_t GetWirelessModuleEntry(std::size_t index) const;
  std::uint8_t GetSelectedModuleIndex() const { return selectedModule_; }
  bool IsModuleTypeFallback() const { return moduleTypeFallback_ != 0; }
  const char* GetSiteIdText() const { return siteId_.data(); }
  const char* GetUserNameText() const { return userText_.data(); }
  std::uint16_t GetSubDeviceCount() const { return subDeviceCount_; }
  std::uint8_t GetSubDevicePosition(std::size_t index) const;
  std::uint8_t GetCustomGasCount() const { return customGasCount_; }
  CustomGasRecord GetCustomGas(std::size_t index) const;
  bool IsCustomGasRead() const { return customGasesRead_ != 0; }
  bool IsLiveReadingAvailable() const { return liveReadingAvailable_ != 0; }
  std::uint8_t GetDiagnosticEnable() const { return diagnosticEnable_; }
  std::uint16_t GetDatalogInterval() const { return datalogInterval_; }
  std::uint32_t GetParameter9() const { return parameter9_; }
  std::uint32_t GetOptionFlags() const { return optionFlags_; }
  std::uint8_t GetGasWriteFlags() const { return gasWriteFlags_; }
  const std::vector<CommandStep>& GetReadSteps() const { return readSteps_; }
  const std::vector<CommandStep>& GetWriteSteps() const { return writeSteps_; }
  // The position of the alarm device's setting among "both", "light", "buzzer", "none".
  static std::uint8_t GetAlarmSettingIndex(std::uint8_t alarmDevice);
  // The position of a unit id in the detector's unit list, 0xFF when it has none.
  static std::uint8_t GetMeasurementUnitIndex(std::uint32_t unitId);

  // ---- send actions ----
  std::uint8_t SendAccessCode(int index) override;
  std::uint8_t SendPassword(int index) override;
  std::uint8_t SendSensorParameters(int index) override;
  std::uint8_t SendBootloaderRange(int index) override;
  std::uint8_t SendBootloaderData(int index) override;
  virtual std::uint8_t SendLogType(int index);
  virtual std::uint8_t SendLogDataQuery(int index);
  virtual std::uint8_t SendBurstLogDataQuery(int index);
  virtual std::uint8_t SendCommunicationChannelQuery(int index);
  virtual std::uint8_t SendCommunicationChannel(int index);
  virtual std::uint8_t SendWirelessModuleListQuery(int index);
  virtual std::uint8_t SendWirelessModule(int index);
  virtual std::uint8_t SendCustomGasParameterQuery(int index);
  virtual std::uint8_t SendCustomGasParameter(int index);
  virtual std::uint8_t SendMeasurementGasQuery(int index);
  virtual std::uint8_t SendMeasurementGas(int index);
  virtual std::uint8_t SendTemperatureUnit(int index);
  virtual std::uint8_t SendPumpSpeed(int index);
  virtual std::uint8_t SendDiagnosticEnable(int index);
  virtual std::uint8_t SendDiagnosticUiStatus(int index);
  virtual std::uint8_t SendUnlockDiagnostic(int index);
  virtual std::uint8_t SendBacklightMode(int index);
  virtual std::uint8_t SendLcdContrast(int index);
  virtual std::uint8_t SendLanguage(int index);
  virtual std::uint8_t SendAlarmModel(int index);
  virtual std::uint8_t SendManDownAlarm(int index);
  virtual std::uint8_t SendSensitivityLevel(int index);
  virtual std::uint8_t SendManDownMotionlessTime(int index);
  virtual std::uint8_t SendManDownWarningTime(int index);
  virtual std::uint8_t SendDatalogInterval(int index);
  virtual std::uint8_t SendBaudRate(int index);
  virtual std::uint8_t SendRelayOn(int index);
  virtual std::uint8_t SendSiteId(int index);

  // ---- response actions: 0 accepts, nonzero rejects ----
  std::uint8_t ParseSubCommandSetResult(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSn(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSetSn(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSensorParameters(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParsePassword(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseBumpCalInterval(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseAlarmEvents(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSetSensorParameters(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSetAlarmDevice(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSetPassword(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSetFeature(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseSetDefaultConfiguration(const std::uint8_t* payload,
                                            std::uint16_t length) override;
  std::uint8_t ParseClearDatalog(const std::uint8_t* payload, std::uint16_t length) override;
  virtual std::uint8_t ParseCommunicationChannel(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSubDeviceCount(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSubDeviceInfo(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetRelayOn(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetPumpSpeed(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetLcdContrast(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetLanguage(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetAlarmModel(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetManDownAlarm(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetSensitivityLevel(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetManDownMotionlessTime(const std::uint8_t* payload,
                                                     std::uint16_t length);
  virtual std::uint8_t ParseSetManDownWarningTime(const std::uint8_t* payload,
                                                  std::uint16_t length);
  virtual std::uint8_t ParseWirelessModuleType(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseWirelessModuleList(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseCustomGasParameter(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSiteId(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetWirelessModule(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseDisplayReading(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseGasLibraryVersion(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetDatalogInterval(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseDatalogInterval(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseTemperatureUnit(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetTemperatureUnit(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetMeasurementGas(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetBaudRate(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetCommunicationChannel(const std::uint8_t* payload,
                                                    std::uint16_t length);
  virtual std::uint8_t ParsePumpSpeed(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseDiagnosticUiStatus(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseDiagnosticEnable(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseBacklightMode(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetBacklightMode(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseLogRecordCount(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseLogData(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseBurstLogData(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseLcdContrast(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseLanguage(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseMeasurementGas(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseAlarmModel(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseManDownAlarm(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSensitivityLevel(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseManDownMotionlessTime(const std::uint8_t* payload,
                                                  std::uint16_t length);
  virtual std::uint8_t ParseManDownWarningTime(const std::uint8_t* payload, std::uint16_t length);

 private:
  void RegisterPidCommands();
  void RebuildReadSteps();
  bool RunList(std::span<const CommandStep> list) { return ExecuteCommandList(list) == kProductOk; }
  bool RunOne(std::uint32_t uid) { return ExecuteCommandById(uid) == kProductOk; }
  void Progress(std::uint32_t done);
  // One datalog record's packets joined into its data block; false after the retries.
  bool ReadRecordPackets(std::uint32_t recordIndex, const char* action);
  static std::uint32_t BlockIndex(std::size_t index);
  std::uint8_t TransactGasQuery(int index, const std::uint8_t* data, std::uint16_t length,
                                std::uint8_t replyLength);
  std::uint8_t SetOptionBit(std::uint8_t value, std::uint32_t bit, const char* words);

  // Sensor and settings of the detector.
  std::uint8_t gasOption_ = 1;
  std::uint32_t parameter9_ = 0;
  std::uint8_t pumpSpeed_ = 0;
  std::uint8_t backlight_ = 0;
  std::uint8_t lcdContrast_ = 0;
  std::uint8_t language_ = 0;
  std::uint32_t languageBitmap_ = 0;
  std::uint8_t languageCount_ = 0;
  std::uint8_t alarmModel_ = 0;
  std::uint8_t manDownAlarm_ = 0;
  std::uint8_t sensitivity_ = 0;
  std::uint8_t motionlessTime_ = 0;
  std::uint8_t warningTime_ = 0;
  std::uint16_t measurementGasId_ = 0;
  std::uint16_t calibrationGasId_ = 0;
  std::uint8_t diagnosticEnable_ = 0;
  std::uint16_t datalogInterval_ = 0;
  std::array<char, kSiteIdChars + 1> siteId_{};
  std::array<char, kSiteIdChars + 1> userText_{};
  std::array<char, kPidPasswordSize + 1> pidPassword_{};
  std::uint8_t pidPasswordLength_ = 0;

  // Docked positions.
  std::uint16_t subDeviceCount_ = 0;
  std::uint16_t selectedSubDevice_ = 0;
  std::array<std::uint8_t, kSubDevicePositions> subDevicePositions_{};

  // Logs.
  DetectorLogReader log_;
  std::array<std::uint8_t, 3> clearResults3_{0xFF, 0xFF, 0xFF};
  // The burst request's record count (16 bits on the wire).
  std::uint16_t totalRecords_ = 0;
  std::vector<EventRecord> events_;
  std::uint32_t eventsRemaining_ = 0;
  std::vector<SampleRecord> samples_;
  std::uint32_t samplesRemaining_ = 0;
  std::uint32_t nextSerial_ = 0;
  std::size_t sampleCursor_ = 0;
  LogProgress progress_;
  std::uint32_t recordsDone_ = 0;

  // Gas selection: which of the two gases the next get asks for and stores, kept per object
  // so that two detectors read at once cannot swap each other's gases.
  std::uint8_t gasWriteFlags_ = 0;
  std::uint8_t gasCommandVersion_ = 0;
  std::uint8_t gasSelector_ = 0;
  bool gasReplySeen_ = false;

  DisplayReadingRecord displayReading_{};
  std::uint8_t temperatureUnit_ = 0;
  std::uint8_t temperatureUnitRead_ = 0;
  std::uint8_t temperatureUnitChanged_ = 0;

  std::uint8_t wirelessTag_ = 0;
  int wirelessModuleType_ = 0;
  std::uint8_t moduleCount_ = 0;
  std::array<std::uint8_t, kWirelessModules> moduleTypes_{};
  std::uint8_t selectedModule_ = 0;
  std::uint8_t wirelessChannel_ = 0;
  std::uint8_t moduleTypeFallback_ = 0;

  std::uint8_t customGasIndex_ = 0;
  std::uint8_t customGasCount_ = 0;
  std::vector<CustomGasRecord> customGases_;  // kCustomGasSlots records
  // The instrument slot each list position was read from: slots that did not answer leave gaps.
  std::array<std::uint8_t, kCustomGasSlots> customGasSlots_{};

  std::uint32_t optionFlags_ = 0;
  std::uint8_t liveReadingAvailable_ = 0;
  std::uint8_t customGasesRead_ = 0;
  std::uint8_t gasLibraryVersion_ = 14;
  std::uint8_t gasLibraryAnswered_ = 0;
  std::uint8_t currentUserAnswered_ = 0;
  std::uint8_t siteIdAnswered_ = 0;
  SensorInfoRecord sensorInfo_;

  std::vector<CommandStep> readSteps_;
  std::vector<CommandStep> writeSteps_;
  std::vector<DatalogSessionGroup> datalogSessions_;

  // Widget tests set the state a Read leaves without a link.
  friend struct PidGasReadState;
};
