#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "model/product/detector_log_reader.h"
#include "model/product/boot_loader.h"
#include "model/product/device_record.h"
#include "model/product/flash_block_node.h"
#include "model/product/model_factory.h"
#include "model/multi_gas/multi_gas_protocol.h"
#include "model/multi_gas/multi_gas_record.h"
#include "model/multi_gas/multi_gas_stel_twa.h"
#include "model/product/product.h"
#include "model/product/user_table.h"

// Model class of the pumped multi-gas detectors (model families 8 and 11). It speaks the
// protocol it shares with the diffusion model (MultiGasProtocol) and adds the pump, man-down,
// display rotation, team users, sensor modules behind a relay and encrypted log transfer. It
// keeps six sensor positions and the instrument's whole configuration in plain members that
// the response actions fill, the request builders and the configuration write read, and the
// views reach through accessors. Every command is retried up to three more times, 20 ms apart.
//
// The class is split over several files by command group: multi_gas.cpp (construction, the
// command map, list runners, reset), multi_gas_settings.cpp (its own one-byte settings,
// encryption, running mode), multi_gas_identity.cpp (serial numbers, relay and module
// selection), multi_gas_read.cpp (search and configuration read), multi_gas_write.cpp
// (configuration write), multi_gas_accessors.cpp (checked setters); the sensor, user,
// boot loader and datalog groups have their own files.
class MultiGas : public MultiGasProtocol {
 public:
  static constexpr std::size_t kMaxSensors = 6;
  static constexpr std::size_t kModuleVersionSize = 16;
  static constexpr std::size_t kMaxAlarmEvents = 50;
  static constexpr std::size_t kAlarmEventSize = 32;
  static constexpr std::size_t kBootloaderDescriptionSize = 64;
  static constexpr std::size_t kBootloaderDataSize = 4096;
  static constexpr std::size_t kSubDeviceInfoSize = 16;
  static constexpr std::size_t kCalibrationPointsPerSensor = 3;
  static constexpr std::size_t kDisplayNameChannels = 3;
  static constexpr std::size_t kWirelessEntries = 3;
  static constexpr std::size_t kFirmwareVersionCount = 10;
  static constexpr std::size_t kMaxTeamUsers = 16;
  static constexpr std::size_t kCurrentUserSize = 14;
  static constexpr std::size_t kInstrumentUserNameSize = 20;
  static constexpr std::size_t kUserIdSize = 11;
  static constexpr std::uint8_t kModuleSlotFree = 254;
  static constexpr std::uint8_t kModuleSlotInstrument = 255;
  static constexpr std::uint16_t kDefaultParameterRequestMask = kDefaultRequestMask;
  static constexpr std::uint16_t kDefaultSetParameterMask = kDefaultSetMask;
  static constexpr int kDefaultCommandRetryCount = 3;
  static constexpr std::uint8_t kConfigurationMode = 8;
  static constexpr std::uint8_t kRunningMode = 7;

  // Version texts the capability checks compare against, in this order.
  static const std::array<const char*, kFirmwareVersionCount> kFirmwareVersionTexts;

  MultiGas();
  explicit MultiGas(const Product& probe);
  ~MultiGas() override;

  // The device search's copy: frees the lists, then copies the configuration of `other`.
  void AssignFrom(const MultiGas& other);
  void CopyConfiguration(const MultiGas& other);

  // ---- search and link services given by the search worker ----
  void SetSearchSink(SearchSink* sink) { searchSink_ = sink; }
  SearchSink* GetSearchSink() const { return searchSink_; }
  void SetUserTableFactory(UserTableFactory factory) { userTables_ = std::move(factory); }
  // The two settings-store flags the read and write consult, fixed here instead (tests).
  void SetSettingsFlags(bool factoryMode, bool rtdEnable) {
    factoryMode_ = factoryMode;
    rtdEnable_ = rtdEnable;
  }

  // ---- Product overrides ----
  bool Identify() override;
  bool ReadProductInfo() override;
  bool WriteProductIdentity() override;
  // 0 when the relay switched off, else the last failure's code.
  std::uint8_t SetRelayOff() override;
  void Cleanup() override;
  void ResetState() override;
  void FreeRecordList() override;
  void RegisterCommands() override;

  // Runs every step of a vector list; 0 when all succeeded, else 7.
  std::uint8_t RunSteps(const std::vector<CommandStep>& steps);

  // ---- identity and sensor-module selection (multi_gas_identity.cpp) ----
  virtual bool ReadSensorModuleCount();
  virtual bool SelectSensorModule(std::uint16_t index);
  virtual bool HasExternalPump() const { return false; }

  // ---- search and configuration read (multi_gas_read.cpp) ----
  // The device search's entry: a default object filled from one built on the probe, then its
  // Search. True when the sink took the object.
  static bool SearchFromProbe(const Product& probe, bool bootloader,
                              const SearchServices& services);
  virtual bool Search(bool bootloader);
  virtual std::uint8_t ReadRunningMode();
  virtual bool ReadCurrentUser();
  virtual bool ReadInstrumentUserName();
  virtual bool ReadVersionAndFeatures();
  virtual std::uint8_t ReadSensorConfiguration(std::uint8_t mode);
  // The parameter mask the per-sensor read asks a sensor of this id with (mode 11 or 8).
  std::uint16_t SensorRequestMask(std::uint32_t id, std::uint8_t mode) const;
  virtual bool ReadIdentity();
  virtual bool ReadLanguage();
  virtual bool ReadGasLibraryVersion();
  virtual bool ReadCustomGases();
  virtual bool ReadPasswordAuthenticateMode();
  virtual bool ReadPumpSttThreshold();
  virtual bool ReadTimeDisplayFormat();
  virtual bool ProbeInstrumentUserName();
  virtual bool ReadFeature();
  virtual bool ReadCompactProductInfo();
  virtual std::uint8_t ReadDiagnosticUiState();
  virtual bool ReadBusyAndProductId();
  virtual bool ReadConfidenceLedInterval();
  virtual bool ReadDisplayReading();
  virtual bool RestoreDefaultConfiguration();
  virtual bool ReadProductId();
  virtual bool ReadCustomSensorDisplayNames();
  virtual bool ReadTeamUsers();
  void ClearModuleVersions();
  using MultiGasProtocol::InitCustomGases;
  void ResetDisplayNames();

  // ---- sensor-module and wireless operations the read and write use (their groups' files) ----
  virtual bool ReadSensorSerialNumbers();
  virtual bool ReadSensorModuleVersions();
  virtual bool ReadModuleCalibrationPoints();
  virtual bool ReadWirelessSettings();
  virtual bool WriteCustomSensorDisplayNames();

  // ---- configuration write (multi_gas_write.cpp) ----
  virtual bool WriteRunningMode(std::uint8_t mode);
  virtual bool WriteSensorModules(std::uint8_t count);
  virtual std::uint8_t WriteSensorConfiguration();
  virtual std::uint8_t WriteDiagnosticUiState();
  virtual bool WritePasswordAuthenticateMode();
  virtual bool WriteTimeDisplayFormat();
  virtual bool WriteConfidenceLedInterval();

  // ---- settings (multi_gas_settings.cpp) ----
  virtual bool SetEncryption(bool on);

  // ---- getters ----
  std::uint8_t GetAlarmDevice() const { return alarmDevice_; }
  std::uint8_t GetAlarmModel() const { return alarmModel_; }
  std::uint8_t GetBacklightMode() const { return backlightMode_; }
  std::uint8_t GetLanguage() const { return language_; }
  std::uint8_t GetLcdContrast() const { return lcdContrast_; }
  std::uint8_t GetLcdRotateState() const { return lcdRotateState_; }
  std::uint8_t GetManDownAlarm() const { return manDownAlarm_; }
  std::uint8_t GetManDownMotionlessTime() const { return motionlessTime_; }
  std::uint8_t GetManDownWarningTime() const { return warningTime_; }
  std::uint8_t GetSensitivityLevel() const { return sensitivityLevel_; }
  std::uint8_t GetPumpSpeed() const { return pumpSpeed_; }
  std::uint8_t GetTemperatureUnit() const { return temperatureUnit_; }
  std::uint8_t GetTimeDisplayFormat() const { return timeDisplayFormat_; }
  std::uint8_t GetPasswordAuthenticateMode() const { return passwordAuthMode_; }
  std::uint8_t GetConfidenceLedInterval() const { return confidenceLedInterval_; }
  std::uint8_t GetRealtimeDataEnable() const { return realtimeDataEnable_; }
  std::uint8_t GetDiagnosticUiState() const { return diagnosticUiState_; }
  std::uint8_t GetCommunicationChannel() const { return communicationChannel_; }
  std::uint32_t GetFeature() const { return feature_; }
  std::uint16_t GetDatalogInterval() const { return datalogInterval_; }
  std::uint16_t GetSensorCount() const { return sensorCount_; }
  std::uint16_t GetSubDeviceCount() const { return subDeviceCount_; }
  std::uint16_t GetSensorModuleCount() const { return sensorModuleCount_; }
  std::uint8_t GetRunningMode() const { return runningMode_; }
  const std::uint8_t* GetPassword() const { return password_.data(); }
  std::uint8_t GetPasswordLength() const { return passwordLength_; }
  const MultiGasSensorRecord* GetSensorRecords() const { return sensors_.data(); }
  // Null for a position outside the six.
  const char* GetSensorSerialNumber(std::size_t position) const;
  const char* GetSensorModuleVersion(std::size_t position) const;
  const MultiGasCalibrationPoint* GetCalibrationPoints(std::size_t position) const;
  const MultiGasDisplayName* GetDisplayNames() const { return displayNames_.data(); }
  void CopyDisplayReading(DisplayReadingRecord& destination) const {
    destination = displayReading_;
  }
  // A default record for a slot outside the fifteen.
  CustomGasRecord GetCustomGas(std::size_t slot) const;
  std::uint8_t GetCustomGasCount() const { return customGasCount_; }
  bool IsCustomGasRead() const { return customGasesRead_ != 0; }
  std::uint8_t GetGasLibraryVersion() const { return gasLibraryVersion_; }
  bool IsGasLibraryVersionRead() const { return gasLibraryVersionRead_ != 0; }
  std::vector<std::uint8_t> GetLanguageList() const { return languages_; }
  std::uint8_t GetWirelessChannelEntry(std::size_t i) const;
  std::uint8_t GetWirelessState() const;
  std::uint8_t GetCapabilityFlagA() const { return fwAbove0075_; }
  std::uint8_t GetCapabilityFlagB() const { return fwAbove0079_; }
  std::uint8_t GetCapabilityFlagC() const { return fwAbove0055_; }
  std::uint8_t GetCapabilityFlag0() const { return capabilityFlag0_; }
  std::uint8_t GetCapabilityFlag2() const { return capabilityFlag2_; }
  bool IsFeatureRead() const { return featureRead_ != 0; }
  bool IsFeatureBit200Set() const { return feature200_ != 0; }
  bool IsFeatureBit100Set() const { return (feature_ & 0x100) != 0; }
  bool IsPasswordAuthenticateModeRead() const { return passwordAuthModeRead_ != 0; }
  bool IsTimeDisplayFormatRead() const { return timeFormatRead_ != 0; }
  bool IsConfidenceLedRead() const { return confidenceLedRead_ != 0; }
  bool IsPolicySupported() const { return policySupported_ != 0; }
  bool IsRtdEnableSupported() const { return rtdEnableSupported_ != 0; }
  bool IsDisplayNameSupported() const { return displayNamesSupported_ != 0; }
  bool IsInstrumentUserNameSupported() const { return instrumentUserNameSupported_ != 0; }
  bool IsCurrentUserSupported() const { return currentUserSupported_ != 0; }
  bool IsPolicyBit1Set() const { return (policy_ & 0x01) != 0; }
  bool IsPolicyBit2Set() const { return (policy_ & 0x02) != 0; }
  bool IsPolicyBit4Set() const { return (policy_ & 0x04) != 0; }
  bool IsPolicyBit8Set() const { return (policy_ & 0x08) != 0; }
  bool IsAlwaysEnabled() const { return true; }
  bool IsSensorVersionsRead() const { return sensorVersionsRead_ != 0; }
  bool UsesWirelessModuleType() const { return usesWirelessModuleType_ != 0; }
  std::uint32_t GetLogRecordCount0() const { return GetFlashBlockAddress0(); }
  std::uint32_t GetLogRecordCount1() const { return GetFlashBlockAddress1(); }
  // The current user's name: the first 8 bytes of the current-user reply when the instrument
  // has one, else the instrument user name.
  const char* GetCurrentUserName();
  // The current user's id as decimal digits from its BCD bytes.
  const char* GetCurrentUserId();
  std::vector<std::string> GetTeamUsers() const { return teamUsers_; }
  const std::vector<CommandStep>& GetReadSteps() const { return readSteps_; }
  const std::vector<CommandStep>& GetSettingsWriteSteps() const { return settingsWriteSteps_; }
  const std::vector<CommandStep>& GetSensorWriteSteps() const { return sensorWriteSteps_; }
  const std::vector<CommandStep>& GetIdentityWriteSteps() const { return identityWriteSteps_; }
  const std::array<std::uint8_t, kMaxSensors>& GetModuleSlots() const { return moduleSlots_; }

  // ---- checked local setters: a refused value is logged and the member kept ----
  bool SetAlarmModel(std::uint8_t value);
  bool SetBacklightMode(std::uint8_t value);
  bool SetLanguage(std::uint8_t value);
  bool SetLcdContrast(std::uint8_t value);
  bool SetLcdAutoRotate(std::uint8_t value);
  bool SetManDownAlarm(std::uint8_t value);
  bool SetSensitivityLevel(std::uint8_t value);
  bool SetPumpSpeed(std::uint8_t value);
  bool SetTemperatureUnit(std::uint8_t value);
  bool SetPassword(const std::uint8_t* bytes, std::size_t length);

  // ---- plain setters ----
  void SetAlarmDeviceValue(std::uint8_t value) { alarmDevice_ = value; }
  void SetManDownMotionlessTimeValue(std::uint8_t value) { motionlessTime_ = value; }
  void SetManDownWarningTimeValue(std::uint8_t value) { warningTime_ = value; }
  void SetCommunicationChannelValue(std::uint8_t value) { communicationChannel_ = value; }
  void SetConfidenceLedIntervalValue(std::uint8_t value) { confidenceLedInterval_ = value; }
  void SetDiagnosticUiStateValue(std::uint8_t value) { diagnosticUiState_ = value; }
  void SetPasswordAuthenticateModeValue(std::uint8_t value) { passwordAuthMode_ = value; }
  void SetTimeDisplayFormatValue(std::uint8_t value) { timeDisplayFormat_ = value; }
  void SetRealtimeDataEnableValue(std::uint8_t value) { realtimeDataEnable_ = value; }
  void SetPolicyValue(std::uint8_t value) { policy_ = value; }
  void SetRunningModeValue(std::uint8_t value) { runningMode_ = value; }
  void SetDatalogIntervalValue(std::uint16_t seconds) { datalogInterval_ = seconds; }
  void SetLogPacketIndex(std::uint8_t index) { SetLogReadMode(index); }
  void SetSensorParameterWord(std::uint16_t mask) { setParameterMask_ = mask; }
  void SetSubDeviceCount(std::uint16_t count) { subDeviceCount_ = count; }
  void SetSensorModuleCount(std::uint16_t count) { sensorModuleCount_ = count; }
  void SetCapabilityFlag2(std::uint8_t value) { capabilityFlag2_ = value; }
  void SetConfidenceLedRead(std::uint8_t value) { confidenceLedRead_ = value; }
  void SetCurrentSensor(std::uint8_t index) { currentSensor_ = index; }
  void SetCalibrationPointIndex(std::uint8_t index) { calibrationPointIndex_ = index; }
  void SetCurrentCustomGas(std::uint8_t slot) { currentCustomGas_ = slot; }
  void SetCurrentSubDevice(std::uint16_t index) { currentSubDevice_ = index; }
  // Sensor records are edited by the views in place; false for a position outside the six.
  MultiGasSensorRecord* MutableSensorRecord(std::size_t position);
  void SetCustomGas(std::size_t slot, const CustomGasRecord& gas);
  void SetWirelessChannelEntry(std::uint8_t index, std::uint8_t value);
  // Replaces the product serial number of the Product base (at most 31 characters).
  void SetProductSerial(const char* text);
  void SetFeatureBit(bool on);
  void SetFeatureBits(std::uint32_t flags);

  // ---- setters that queue a write step ----
  void SetCurrentUserId(const char* text, bool force);
  void SetUserName(const char* text, bool force);
  void SetCustomSensorDisplayName(std::uint8_t channel, const char* text);
  void QueueSetProductId();
  void QueueSetPassword();
  void QueueSetRtc();
  void ClearModuleSlots();
  void AssignModuleSlot(std::uint8_t position);
  bool SetTeamUsers(const std::vector<std::string>& users);

  // ---- send actions of the core groups ----
  virtual std::uint8_t BuildGetSensorFirmwareVersionRequest(int index);
  virtual std::uint8_t BuildGetTeamUsersRequest(int index);
  virtual std::uint8_t BuildSetLcdRotateStateRequest(int index);
  virtual std::uint8_t BuildSetPumpSpeedRequest(int index);
  virtual std::uint8_t BuildSetManDownAlarmRequest(int index);
  virtual std::uint8_t BuildSetSensitivityLevelRequest(int index);
  virtual std::uint8_t BuildSetManDownAlarmMotionlessTimeRequest(int index);
  virtual std::uint8_t BuildSetManDownAlarmWarningTimeRequest(int index);
  virtual std::uint8_t BuildSetRTDEnableStatusRequest(int index);

  // ---- response actions of the core groups: 0 accepts, nonzero rejects ----
  virtual std::uint8_t ParseSensorFirmwareVersion(const std::uint8_t* payload,
                                                  std::uint16_t length);
  std::uint8_t ParseGasLibraryVersion(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseRelayGetSubDeviceCount(const std::uint8_t* payload,
                                                   std::uint16_t length) override;
  virtual std::uint8_t ParseRelayGetSubDeviceInfo(const std::uint8_t* payload,
                                                  std::uint16_t length);
  virtual std::uint8_t ParseLcdRotateState(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParsePumpSpeed(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseManDownAlarm(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSensitivityLevel(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseManDownAlarmMotionlessTime(const std::uint8_t* payload,
                                                       std::uint16_t length);
  virtual std::uint8_t ParseManDownAlarmWarningTime(const std::uint8_t* payload,
                                                    std::uint16_t length);
  virtual std::uint8_t ParseRTDEnableStatus(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseLanguage(const std::uint8_t* payload, std::uint16_t length) override;
  virtual std::uint8_t ParsePumpSTTThreshold(const std::uint8_t* payload, std::uint16_t length);
  // Set commands: one result byte, 1 accepted (see SetResultRule in multi_gas_settings.cpp).
  virtual std::uint8_t ParseSetEncryptType(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSetLanguage(const std::uint8_t* payload, std::uint16_t length) override;
  virtual std::uint8_t ParseSetLcdRotateState(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetManDownAlarm(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetManDownAlarmMotionlessTime(const std::uint8_t* payload,
                                                          std::uint16_t length);
  virtual std::uint8_t ParseSetManDownAlarmWarningTime(const std::uint8_t* payload,
                                                       std::uint16_t length);
  virtual std::uint8_t ParseSetPumpSpeed(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetSensitivityLevel(const std::uint8_t* payload,
                                                std::uint16_t length);
  virtual std::uint8_t ParseSetTeamUsers(const std::uint8_t* payload, std::uint16_t length);

  // ==== command groups of their own files: each adds its declarations in its own block ====

  // ---- datalog group (multi_gas_datalog.cpp, multi_gas_log_payloads.cpp) ----
  const std::array<std::uint32_t, kTimeInAlarmCount>& GetTimeInAlarm() const { return timeInAlarm_; }
  bool ReadDatalogInfo(const LogProgress& progress);
  // A download's own bracket around its log reads: the running mode found before is put back
  // at its end, also after a Stop or a failure, so the detector goes on measuring.
  bool EnterDownloadMode();
  void LeaveDownloadMode();
  bool ReadLogData(const LogProgress& progress, std::uint32_t block);
  bool BurstReadDatalog(const LogProgress& progress);
  bool ReadEventRecords(const LogProgress& progress);
  bool ReadLogRecords(const LogProgress& progress);
  bool ClearDatalog();
  bool ClearEventLog();
  void ClearDatalogSessions();
  // Null / 0 for a block not read (logged when beyond the count).
  const std::uint8_t* GetLogBlockData(std::uint32_t index) const { return logReader_.GetDataBlock(index); }
  std::uint16_t GetLogBlockLength(std::uint32_t index) const { return logReader_.GetDataBlockLength(index); }
  std::uint32_t GetLogBlockCount() const { return logReader_.GetDataBlockCount(); }
  // Copies 32 bytes; nothing (logged) for an index beyond the received records.
  void GetEventRecord(std::uint32_t index, std::uint8_t* destination) const;
  std::uint8_t BuildAlarmEventRequest(int index);

  // ---- STEL/TWA group (multi_gas_datalog.cpp over StelTwaWorker): the downloaded sessions ----
  void StartStelTwaThread();
  int WaitSessionComputed(int session);
  // Without waiting; see StelTwaWorker::RequestSession.
  int RequestSessionComputed(int session, std::function<void(int answer)> done);
  void DropSessionRequest();
  bool AllSessionsComputed();
  bool IsSessionComputed(int session) const;
  void ComputeSessionStelTwa(int session);
  void Lock();
  void Unlock();
  StelTwaWorker& GetStelTwaWorker() { return twa_; }

 private:
  // ---- datalog group helpers ----
  // Any type with the event bit is read as event records: the log request that the encryption
  // switch carries for both logs is answered with events.
  LogReply LogReplyOf(std::uint8_t logType) const override;
  // Event records go to the received-record list, their running index in the first 4 bytes.
  void StoreEventRecord(std::uint32_t index, const std::uint8_t* record) override;
  std::uint8_t DownloadLogType() const;
  std::uint32_t LogProgressTotal() const;
  void FreeReceivedRecords();
  StelTwaWorker twa_;

 public:
  // ---- sensor modules, sensor commands, custom gases, users, wireless and boot loader
  // (multi_gas_sensor_modules.cpp, multi_gas_sensors.cpp, multi_gas_custom_gas.cpp,
  // multi_gas_users.cpp, multi_gas_wireless.cpp, multi_gas_boot_loader.cpp) ----
  // sensor modules
  virtual bool ScanSensorModules();
  virtual bool ReadSensorModuleIds();
  virtual bool ReadCalibrationPoints(std::uint32_t sensorId, std::size_t position);
  // Position of the sensor with the 16-bit id, else of one of the same kind; -1 when none.
  int FindModuleIndexBySensorId(std::uint16_t sensorId) const;
  std::uint16_t GetSensorUnit(std::uint16_t sensorId) const;
  std::uint16_t GetSensorDecimals(std::uint16_t sensorId) const;
  std::uint16_t GetSensorGasId(std::uint16_t sensorId) const;
  bool CheckSensorValue(std::uint16_t sensorId, std::int32_t value) const;
  void SetSensorSerialNumber(const char* text, std::size_t length, std::size_t position);
  void CopyEnabledSensorRecords(std::span<const MultiGasSensorRecord> records);
  void CopyEnabledModuleRecords(std::span<const MultiGasSensorRecord> records);

  // sensor commands: this model's part of the shared ones
  std::uint8_t ParseInstalledSensorList(const std::uint8_t* payload,
                                        std::uint16_t length) override;
  std::uint8_t ParseSensorParameters(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t BuildSetCustomSensorDisplayNameRequest(int index) override;
  std::uint8_t ParseCustomSensorDisplayName(const std::uint8_t* payload,
                                            std::uint16_t length) override;

  // custom gases
  bool WriteCustomGas();

  // users and password
  bool WriteTeamUsers();
  std::uint8_t BuildSetTeamUsersRequest(int index);
  std::uint8_t BuildSetCurrentUserNameAndIdRequest(int index) override;
  std::uint8_t BuildSetInstrumentUserNameRequest(int index);
  std::uint8_t ParseTeamUsers(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseCurrentUserNameAndId(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseInstrumentUserName(const std::uint8_t* payload, std::uint16_t length) override;

  // wireless

  // boot loader
  virtual bool EnterBootloader();
  virtual bool EraseBootloaderData(std::uint32_t address, std::uint16_t length);
  virtual bool ReadBootloaderData(std::uint32_t address, std::uint16_t length);
  virtual bool WriteSector(std::uint32_t address, std::uint16_t length, const std::uint8_t* data);
  virtual bool ReadDeviceInformation();
  std::uint32_t GetBootloaderWaitMs() const { return bootLoader_.GetDelayMs(); }
  std::uint8_t ParseRunBootloader(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseBootloaderGetDeviceInformation(const std::uint8_t* payload, std::uint16_t length) override;

 private:
  void RegisterUserCommands();
  struct InstrumentIdentity {
    std::uint32_t id = 0;
    std::array<char, Product::kSerialNumberSize> serialNumber{};
    std::array<char, Product::kVersionNumberSize> version{};
  };
  InstrumentIdentity KeepInstrumentIdentity() const;
  void RestoreInstrumentIdentity(const InstrumentIdentity& kept);
  // "get product id" and "get sn" of the selected module, repeated while it starts up.
  bool ReadModuleIdentity();
  void StoreModulePosition(std::size_t position, std::uint32_t moduleId);
  void ScanDualSensorModule(std::uint16_t module, std::uint32_t moduleId, std::size_t& position);
  void CopyEnabledRecords(std::span<const MultiGasSensorRecord> records, std::uint16_t positions);
  // The shared boot loader's view of this model.
  class BootHost;


 protected:
  // Sends the data bytes with the command's transaction.
  std::uint8_t SendBytes(int index, std::initializer_list<std::uint8_t> bytes);
  // The link retry count of the Product base (5 as constructed).
  int LinkRetryCount() const { return GetCommandRetries(); }

 private:
  void RegisterSettingsCommands();
  void RegisterIdentityCommands();
  void ResetDefaultLists();
  void CopyConfigurationMembers(const MultiGas& other);
  bool IsFactoryMode() const;
  bool IsRtdWriteEnabled() const;
  void FillSearchUserName(DeviceRecord& record);
  void BeginConfigurationRead();
  // Switches to the configuration mode unless the instrument is in it; true when it is now.
  bool EnterConfigurationMode(std::uint8_t& mode0);
  void LeaveConfigurationMode(bool switched, std::uint8_t mode0);
  // Runs the body in the configuration mode and leaves that mode whatever the body gives.
  bool InConfigurationMode(const std::function<bool()>& body);
  bool ReadFullConfiguration(std::uint8_t& r);
  bool ReadCompactConfiguration();
  std::uint8_t downloadMode0_ = 0;  // the running mode a download found
  bool downloadSwitched_ = false;
  bool WriteConfiguration(std::uint8_t& r);
  bool WriteModuleSerialNumbers(std::uint8_t count);
  void SetPumpSpeedReadStep();
  std::uint8_t ReadModuleTypeFallback();
  void ReadModuleFirmwareVersions();
  static void SetSensorDatesToday(MultiGasSensorRecord& sensor);
  void AddStepIfMissing(std::vector<CommandStep>& list, const CommandStep& step);
  bool WriteCompactConfiguration(std::uint8_t& r);
  bool WriteFactoryIdentity(std::uint8_t& r);
  bool WriteFullConfiguration(std::uint8_t& r);
  bool WriteModuleSlots(std::uint16_t position, std::uint8_t& remaining);
  bool WriteDualModuleSlots(std::uint16_t module, std::uint16_t modules, std::uint8_t& remaining);
  bool WriteModuleSlot(std::size_t k, std::uint8_t& remaining);

  SearchSink* searchSink_ = nullptr;
  UserTableFactory userTables_;
  std::optional<bool> factoryMode_;
  std::optional<bool> rtdEnable_;

 public:
  // ---- the record: plain members that the response actions fill; the command groups of
  // the other files read and write them directly ----
  // The record members of the shared protocol, public here as the views and tests of this
  // model reach them directly.
  using MultiGasProtocol::runningMode_;
  using MultiGasProtocol::sensorCount_;
  using MultiGasProtocol::installedSensorIds_;
  using MultiGasProtocol::sensorRange_;
  using MultiGasProtocol::parameterRequestMask_;
  using MultiGasProtocol::parameterReplyMask_;
  using MultiGasProtocol::currentSensor_;
  using MultiGasProtocol::calibrationPointIndex_;
  using MultiGasProtocol::sensors_;
  using MultiGasProtocol::calibrationPointLow_;
  using MultiGasProtocol::calibrationPointHigh_;
  using MultiGasProtocol::displayNames_;
  using MultiGasProtocol::setParameterMask_;
  using MultiGasProtocol::wideIntervals_;
  using MultiGasProtocol::temperatureUnit_;
  using MultiGasProtocol::diagnosticUiState_;
  using MultiGasProtocol::backlightMode_;
  using MultiGasProtocol::lcdContrast_;
  using MultiGasProtocol::language_;
  using MultiGasProtocol::languages_;
  using MultiGasProtocol::alarmModel_;
  using MultiGasProtocol::alarmDevice_;
  using MultiGasProtocol::passwordLength_;
  using MultiGasProtocol::password_;
  using MultiGasProtocol::feature_;
  using MultiGasProtocol::featureRead_;
  using MultiGasProtocol::policy_;
  using MultiGasProtocol::policySupported_;
  using MultiGasProtocol::timeDisplayFormat_;
  using MultiGasProtocol::passwordAuthMode_;
  using MultiGasProtocol::confidenceLedInterval_;
  using MultiGasProtocol::confidenceLedRead_;
  using MultiGasProtocol::timeInAlarm_;
  using MultiGasProtocol::displayReading_;
  using MultiGasProtocol::currentSubDevice_;
  using MultiGasProtocol::datalogInterval_;
  using MultiGasProtocol::channelKind_;
  using MultiGasProtocol::wirelessModuleType_;
  using MultiGasProtocol::wirelessModuleCount_;
  using MultiGasProtocol::wirelessChannels_;
  using MultiGasProtocol::wirelessChannelIndex_;
  using MultiGasProtocol::communicationChannel_;
  using MultiGasProtocol::currentCustomGas_;
  using MultiGasProtocol::customGasCount_;
  using MultiGasProtocol::customGases_;
  using MultiGasProtocol::customGasesRead_;
  using MultiGasProtocol::capabilityFlag0_;
  using MultiGasProtocol::gasLibraryVersion_;
  using MultiGasProtocol::gasLibraryVersionRead_;

  std::array<char, kCurrentUserSize> currentUser_{};  // 8-byte name, 5 BCD id bytes, 0
  std::array<char, kInstrumentUserNameSize> instrumentUserName_{};
  std::array<char, kUserIdSize> currentUserId_{};
  std::uint8_t hasO2Sensor_ = 0;
  std::array<std::array<char, kModuleVersionSize>, kMaxSensors> moduleVersions_{};
  std::uint8_t pumpSpeed_ = 0;
  std::uint8_t lcdRotateState_ = 0;
  std::uint8_t manDownAlarm_ = 0;
  std::uint8_t sensitivityLevel_ = 0;
  std::uint8_t motionlessTime_ = 0;
  std::uint8_t warningTime_ = 0;
  std::uint32_t alarmEventCount_ = 0;
  std::uint16_t alarmEventTotal_ = 0;
  std::uint8_t alarmEventsComplete_ = 0;
  std::array<std::uint8_t, kMaxAlarmEvents * kAlarmEventSize> alarmEvents_{};
  using MultiGasProtocol::bootLoader_;
  using MultiGasProtocol::logReader_;
  using MultiGasProtocol::burstBlockCount_;
  std::uint16_t subDeviceCount_ = 0;
  std::uint16_t sensorModuleCount_ = 0;
  std::array<std::uint8_t, kSubDeviceInfoSize> subDeviceInfo_{};
  std::array<std::array<MultiGasCalibrationPoint, kCalibrationPointsPerSensor>, kMaxSensors>
      calibrationPoints_{};
  // Positions whose serial numbers the module write sends; 255 the instrument's own, 254 free.
  std::array<std::uint8_t, kMaxSensors> moduleSlots_{};
  std::array<std::uint32_t, 2> pumpSttThreshold_{};
  std::uint8_t realtimeDataEnable_ = 0;
  std::uint8_t rtdEnableSupported_ = 0;
  std::uint8_t feature200_ = 0;
  std::uint8_t sensorVersionsRead_ = 0;
  std::uint8_t displayNamesSupported_ = 0;
  std::uint8_t timeFormatRead_ = 0;
  std::uint8_t passwordAuthModeRead_ = 0;
  std::uint8_t pumpSttThresholdRead_ = 0;
  std::uint8_t instrumentUserNameSupported_ = 0;
  std::uint8_t currentUserSupported_ = 0;
  std::uint8_t usesWirelessModuleType_ = 0;
  using MultiGasProtocol::datalogClearResult_;
  using MultiGasProtocol::eventLogClearResult_;
  std::vector<std::string> teamUsers_;
  std::uint8_t capabilityFlag2_ = 1;
  std::uint8_t fwAbove0046_ = 0;
  std::uint8_t fwAbove0046B_ = 0;
  std::uint8_t fwAbove0046C_ = 0;
  std::uint8_t encryption_ = 0;
  std::uint8_t fwAbove0075_ = 0;
  std::uint8_t fwAbove0079_ = 0;
  std::uint8_t fwAbove0055_ = 0;
  std::vector<CommandStep> sensorWriteSteps_;
  std::vector<CommandStep> readSteps_;
  std::vector<CommandStep> settingsWriteSteps_;
  std::vector<CommandStep> identityWriteSteps_;
  std::array<const char*, kFirmwareVersionCount> firmwareVersions_{};
};
