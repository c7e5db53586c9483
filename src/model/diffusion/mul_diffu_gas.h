#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "datalog/datalog_session_group.h"
#include "model/product/boot_loader.h"
#include "model/product/custom_gas_record.h"
#include "model/product/custom_gas_wire.h"
#include "model/product/detector_log_reader.h"
#include "model/product/device_record.h"
#include "model/product/display_reading_record.h"
#include "model/multi_gas/multi_gas_protocol.h"
#include "model/multi_gas/multi_gas_record.h"
#include "model/product/product.h"

// Model class of the diffusion multi-gas detectors (model families 14 and 22). A sibling of
// the pumped multi-gas model: it speaks the protocol they share (MultiGasProtocol) and keeps
// four sensors. Configuration traffic needs running mode 8 and, on a serial link, 115200
// bit/s; the write sends only what the views changed.
class MulDiffuGas : public MultiGasProtocol, private BootLoader::Host {
 public:
  static constexpr std::size_t kSensorSlots = 4;
  static constexpr std::size_t kUserNameChars = 8;
  static constexpr std::size_t kUserIdDigits = 10;
  static constexpr std::size_t kCurrentUserSize = 13;  // 8 name bytes, 5 BCD bytes
  static constexpr std::size_t kEventRecordSize = 32;
  static constexpr std::uint8_t kConfigurationMode = 8;
  static constexpr std::uint8_t kLockedMode = 7;
  static constexpr std::uint8_t kModeReadFailed = 2;
  static constexpr std::uint32_t kSlowBaud = 19200;
  static constexpr std::uint32_t kFastBaud = 115200;
  static constexpr std::uint32_t kSensorIdPrefix = 0xFFFE0000;
  static constexpr std::uint8_t kDatalogType = 1;
  static constexpr std::uint8_t kEventType = 2;
  static constexpr std::uint8_t kBothLogs = 3;
  static constexpr std::chrono::milliseconds kRetryPause{200};
  // "set sensor parameters" is answered before the instrument has stored the values.
  static constexpr std::chrono::milliseconds kSensorWriteSettle{2800};

  static const std::array<CommandStep, 19> kConfigReadSteps;
  static const std::array<CommandStep, 11> kSettingSteps;

  // A downloaded event record and its running index.
  struct EventRecord {
    std::uint32_t index = 0;
    std::array<std::uint8_t, kEventRecordSize> bytes{};
  };

  // The settings flags that change the log reads; read from the settings store unless given.
  struct LogFlags {
    bool gx920IntraMode = false;
    bool readEvent = false;
  };

  MulDiffuGas();
  explicit MulDiffuGas(const Product& probe);
  ~MulDiffuGas() override;

  // ---- overrides of the base ----
  void SetRtcValue(const Clock7& clock) override;
  void SetUsePcTime(bool usePcTime) override;
  bool Identify() override;
  bool WriteProductIdentity() override;
  std::uint8_t SendAccessCode(int index) override;
  void ResetState() override;
  void FreeRecordList() override;
  void RegisterCommands() override;
  void CopyFrom(const Product& other) override;

  // ---- search, identity, running mode and baud rate ----
  virtual bool SwitchRunningMode();
  virtual bool ReadProductId();
  // The running mode, or 2 when five reads failed.
  virtual std::uint8_t ReadRunningMode();
  virtual bool ReadIdentity();
  virtual bool WriteRunningMode(std::uint8_t mode);
  virtual bool ReadProductIdOnce();
  virtual bool SetBaudRate(std::uint32_t baudRate);
  virtual bool Search(bool bootloader);
  bool ReadCurrentUser();
  // The user id digits of the current-user record; also keeps its decimal value as the user
  // id text.
  std::string GetNumericId();
  std::string GetCurrentUserName();
  bool IsCurrentUserRead() const { return currentUserRead_ != 0; }
  void SetSearchSink(SearchSink* sink) { searchSink_ = sink; }
  SearchSink* GetSearchSink() const { return searchSink_; }

  // ---- configuration read ----
  virtual bool ReadLanguage();
  virtual bool ReadGasLibraryVersion();
  virtual bool ReadCustomGases();
  virtual bool ReadRtc();
  virtual std::uint8_t ReadSensorConfiguration();
  virtual bool ReadInstalledSensors();
  virtual bool ReadConfiguration(bool docked);
  // The commands whose failure ended the last configuration read; empty after a read that
  // succeeded or ended for another reason.
  const std::vector<std::string>& GetFailedReadCommands() const { return failedReadCommands_; }
  virtual std::uint8_t ReadDiagnosticUiState();
  virtual bool ReadConfidenceLedInterval();

  // ---- configuration write ----
  virtual std::uint8_t WriteDiagnosticUiState();
  virtual std::uint8_t WriteSettings();
  virtual bool WriteCustomGas();
  using CustomGasImage = std::array<std::uint8_t, custom_gas_wire::kImageSize>;
  CustomGasImage CustomGasImageOf(std::uint8_t slot) const;
  void NoteCustomGasesHeld();
  void ClearPendingList() { pendingSteps_.clear(); }
  void ClearSensorWriteList() { sensorWriteSteps_.clear(); }
  const std::vector<CommandStep>& GetPendingSteps() const { return pendingSteps_; }
  const std::vector<CommandStep>& GetReadSteps() const { return readSteps_; }

  // Local setters (UI thread, no instrument traffic): a changed value queues its set command;
  // a value out of range is logged and changes nothing.
  void SetAlarmModel(std::uint8_t value);
  void SetBacklightMode(std::uint8_t value);
  void SetLanguage(std::uint8_t value);
  void SetLcdContrast(std::uint8_t value);
  void SetTemperatureUnit(std::uint8_t value);
  void SetAlarmDeviceValue(std::uint8_t value);
  void SetDatalogIntervalValue(std::uint16_t value);
  void SetPolicyValue(std::uint8_t value);
  void SetFeatureBits(std::uint32_t value);
  void SetConfidenceLedIntervalValue(std::uint8_t value);
  void SetTimeDisplayFormatValue(std::uint8_t value);
  void SetPassword(const std::uint8_t* bytes, std::uint8_t length);
  void SetDiagnosticUiStateValue(std::uint8_t value);
  void SetInstrumentUserName(const char* text, bool force);
  void SetUserIdText(const char* text, bool force);
  void SetCurrentUserPending(bool pending);
  void SetFeatureBit(bool on);
  void SetEditedSensorRecords(std::span<const MultiGasSensorRecord> records);
  void SetCustomGas(std::size_t index, const CustomGasRecord& gas);
  void SetRunningModeValue(std::uint8_t mode) { runningMode_ = mode; }
  void SetSensorParameterWord(std::uint16_t mask) { setParameterMask_ = mask; }
  void SetCurrentSensor(std::uint8_t index) { currentSensor_ = index; }

  // ---- logs ----
  virtual bool ReadLogRecordCount(const LogProgress& progress);
  virtual bool ReadEventRecords(const LogProgress& progress);
  virtual void ClearDatalogSessions(const LogProgress& progress);
  virtual bool ReadDatalog(const LogProgress& progress, std::uint32_t recordIndex);
  virtual bool ClearDatalog();
  std::uint32_t GetDatalogRecordCount() const { return logReader_.GetLogRecordCount(); }
  std::uint32_t GetEventRecordCount() const { return logReader_.GetLogEventCount(); }
  // The bytes and length of datalog record i; null and 0 when it was not read.
  const std::uint8_t* GetDatalogBlockData(std::uint32_t index) const;
  std::uint16_t GetDatalogBlockLength(std::uint32_t index) const;
  void StoreDatalogBlock(std::uint32_t index, const std::uint8_t* bytes, std::size_t length) {
    logReader_.SetDataBlock(index, bytes, length);
  }
  // Copies event record i; an index at or beyond the count is logged and copies nothing.
  void GetEventRecord(std::uint16_t index, std::uint8_t* destination) const;
  const std::vector<EventRecord>& GetEventRecords() const { return events_; }
  std::uint32_t GetLogReadTotal() const { return logReadTotal_; }
  // The sessions decoded from the last download, newest first, as the datalog page shows them.
  std::vector<DatalogSessionGroup>& GetDatalogSessions() { return datalogSessions_; }
  void SetLogFlags(const LogFlags& flags) { logFlags_ = flags; hasLogFlags_ = true; }
  LogFlags GetLogFlags() const { return CurrentLogFlags(); }

  // ---- boot loader ----
  virtual bool EnterBootloader();
  virtual bool EraseBootloaderData(std::uint32_t address, std::uint16_t length);
  virtual bool WriteSector(std::uint32_t address, std::uint16_t length, const std::uint8_t* data);
  virtual bool ReadBootloaderData(std::uint32_t address, std::uint16_t length);
  virtual bool ReadDeviceInformation();
  std::span<const std::uint8_t> GetBootloaderData() const { return bootLoader_.GetData(); }
  std::uint32_t GetBootloaderWaitMs() const { return bootloaderWaitMs_; }
  std::uint32_t GetDeviceInformation() const { return bootLoader_.GetDeviceValue(); }

  // ---- getters ----
  std::uint8_t GetRunningMode() const { return runningMode_; }
  std::uint16_t GetSensorCount() const { return sensorCount_; }
  std::span<const MultiGasSensorRecord, kSensorSlots> GetSensorRecords() const {
    return std::span<const MultiGasSensorRecord, kSensorSlots>(sensors_.data(), kSensorSlots);
  }
  std::span<const MultiGasSensorRecord, kSensorSlots> GetEditedSensorRecords() const { return editedSensors_; }
  std::uint32_t GetInstalledSensorId(std::size_t index) const;
  std::uint8_t GetCurrentSensor() const { return currentSensor_; }
  std::uint16_t GetParameterRequestMask() const { return parameterRequestMask_; }
  std::uint16_t GetSetParameterMask() const { return setParameterMask_; }
  std::uint8_t GetTemperatureUnit() const { return temperatureUnit_; }
  std::uint8_t GetDiagnosticUiState() const { return diagnosticUiState_; }
  std::uint8_t GetBacklightMode() const { return backlightMode_; }
  std::uint8_t GetLcdContrast() const { return lcdContrast_; }
  std::uint8_t GetLanguage() const { return language_; }
  std::vector<std::uint8_t> GetSupportedLanguages() const { return languages_; }
  std::uint8_t GetAlarmModel() const { return alarmModel_; }
  std::uint8_t GetAlarmDevice() const { return alarmDevice_; }
  std::span<const std::uint8_t> GetPassword() const { return {password_.data(), passwordLength_}; }
  std::uint32_t GetFeature() const { return feature_; }
  std::uint16_t GetDatalogInterval() const { return datalogInterval_; }
  std::uint8_t GetTimeDisplayFormat() const { return timeDisplayFormat_; }
  std::uint8_t GetConfidenceLedInterval() const { return confidenceLedInterval_; }
  bool IsConfidenceLedIntervalRead() const { return confidenceLedRead_ != 0; }
  bool IsPolicyBit1Set() const { return (policy_ & 0x01) != 0; }
  bool IsPolicyBit2Set() const { return (policy_ & 0x02) != 0; }
  bool IsPolicyBit4Set() const { return (policy_ & 0x04) != 0; }
  bool IsPolicyBit8Set() const { return (policy_ & 0x08) != 0; }
  bool IsPolicyRead() const { return policySupported_ != 0; }
  bool IsFeatureRead() const { return featureRead_ != 0; }
  std::uint8_t GetCustomGasCount() const { return customGasCount_; }
  CustomGasRecord GetCustomGas(std::size_t index) const;
  bool IsCustomGasRead() const { return customGasesRead_ != 0; }
  std::uint8_t GetGasLibraryVersion() const { return gasLibraryVersion_; }
  bool GetGasLibraryVersionFlag() const { return gasLibraryVersionRead_ != 0; }
  bool GetCapabilityFlagA() const { return capabilityFlag0_ != 0; }
  bool IsRtcRead() const { return rtcRead_ != 0; }
  const std::array<MultiGasDisplayName, kDisplayNameSlots>& GetDisplayNameSlots() const { return displayNames_; }
  const char* GetInstrumentUserName() const { return instrumentUserName_.data(); }
  const char* GetUserIdText() const { return userIdText_.data(); }
  std::uint32_t GetTimeInAlarm(std::size_t index) const;
  std::uint8_t GetSubDeviceCount() const { return subDeviceCount_; }
  const DisplayReadingRecord& GetDisplayReading() const { return displayReading_; }
  std::uint32_t GetWirelessModuleType() const { return wirelessModuleType_; }

  // Sensor lookups by 16-bit sensor type id.
  int FindModuleIndexBySensorId(std::uint16_t id) const;
  std::uint16_t GetModuleWordBySensorId(std::uint16_t id) const;
  std::uint16_t GetSensorDecimalsById(std::uint16_t id) const;
  std::uint16_t GetMeasurementGasIdBySensorId(std::uint16_t id) const;
  bool IsO2SpanAtLeastTen(std::uint16_t id, std::uint32_t level) const;

  // ---- this model's answers to commands of the shared map ----
  std::uint8_t BuildSetCustomSensorDisplayNameRequest(int index) override;
  std::uint8_t BuildSetCurrentUserNameAndIdRequest(int index) override;
  using Reply = const std::uint8_t*;
  std::uint8_t ParseSetLanguage(Reply p, std::uint16_t n) override;
  std::uint8_t ParseLanguage(Reply p, std::uint16_t n) override;
  std::uint8_t ParseCurrentUserNameAndId(Reply p, std::uint16_t n) override;
  std::uint8_t ParseInstrumentUserName(Reply p, std::uint16_t n) override;
  std::uint8_t ParseBootloaderEraseData(Reply p, std::uint16_t n) override;
  std::uint8_t ParseBootloaderWriteData(Reply p, std::uint16_t n) override;
  std::uint8_t ParseCustomSensorDisplayName(Reply p, std::uint16_t n) override;
  std::uint8_t ParseGasLibraryVersion(Reply p, std::uint16_t n) override;
  std::uint8_t ParseRelayGetSubDeviceCount(Reply p, std::uint16_t n) override;

 private:
  bool ReadConfigurationSteps(bool docked);
  void StoreEventRecord(std::uint32_t index, const std::uint8_t* record) override;
  // The running-mode switch on a serial link, where it may have to change the rate.
  bool SwitchRunningModeOnSerial();
  void QueueStep(const CommandStep& step);
  LogFlags CurrentLogFlags() const;
  // Closes the link, sets the bit rate and opens it again.
  bool Rebaud(std::uint32_t baudRate);
  // The command runner's hook: a list raises the link to the fast rate for the boot loader.
  ListStepAction PrepareListStep(std::uint32_t uid) override;
  // Compare and copy of one sensor's edits into the record as read, by what the write sends.
  bool CompareSensorParameters(const MultiGasSensorRecord& read, const MultiGasSensorRecord& edited) const;
  void CopySensorParameters(MultiGasSensorRecord& read, const MultiGasSensorRecord& edited) const;

  // BootLoader::Host.
  std::uint8_t RunBootCommands(std::span<const CommandStep> list) override {
    return ExecuteCommandList(list);
  }
  bool SleepOnLink(std::chrono::milliseconds duration) override { return Sleep(duration); }
  std::chrono::milliseconds ReportedDelayLimit() override { return FlashWaitLimit(); }
  // The write reply's wait with this detector's margin, not the bare one the reply carried.
  void SetFlashWait(std::uint32_t) override { SetFlashWaitMs(static_cast<int>(bootloaderWaitMs_)); }

  // Current user and instrument user.
  std::array<std::uint8_t, kCurrentUserSize + 1> currentUser_{};
  std::array<char, kUserNameChars + 1> instrumentUserName_{};
  std::array<char, kUserNameChars + 1> prevInstrumentUserName_{};
  std::array<char, kUserIdDigits + 1> userIdText_{};
  std::array<char, kUserIdDigits + 1> prevUserIdText_{};
  // Sensors.
  std::array<MultiGasSensorRecord, kSensorSlots> editedSensors_{};
  // General settings.
  std::uint8_t languageRead_ = 0;
  std::uint32_t bootloaderWaitMs_ = 0;
  // Logs: the event records as they arrived (the reader and counters are the protocol's).
  std::vector<EventRecord> events_;
  std::vector<DatalogSessionGroup> datalogSessions_;
  LogFlags logFlags_;
  bool hasLogFlags_ = false;
  // Relay, display and other settings.
  std::uint8_t subDeviceCount_ = 0;
  std::uint8_t rtcRead_ = 0;
  // Custom gases.
  // What the instrument holds in each slot as last read or written; a write sends only the
  // slots whose image differs. Unknown before the first read.
  std::array<CustomGasImage, kCustomGasSlots> customGasesHeld_{};
  bool customGasesHeldKnown_ = false;
  // Flags.
  std::uint8_t currentUserWrite_ = 0;
  std::uint8_t diagnosticUiChanged_ = 0;
  std::uint8_t currentUserRead_ = 0;
  // Command lists.
  std::vector<CommandStep> sensorWriteSteps_;
  std::vector<CommandStep> readSteps_;
  std::vector<CommandStep> pendingSteps_;
  std::vector<std::string> failedReadCommands_;

  SearchSink* searchSink_ = nullptr;

  // Widget tests set the state a Read leaves without a link.
  friend struct MulDiffuGasReadState;
};
