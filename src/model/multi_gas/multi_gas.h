#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
#include "model/multi_gas/multi_gas_record.h"
#include "model/multi_gas/multi_gas_stel_twa.h"
#include "model/product/product.h"
#include "model/product/user_table.h"

// Model class of the pumped multi-gas detectors (model families 8 and 11). It keeps the
// instrument's whole configuration in plain members that the response actions fill, the
// request builders and the configuration write read, and the views reach through accessors.
// Every command is retried up to three more times, 20 ms apart.
//
// The class is split over several files by command group: multi_gas.cpp (construction, the
// command map, list runners, reset), multi_gas_settings.cpp (one-byte settings, feature,
// encryption, diagnostic state), multi_gas_identity.cpp (serial numbers, relay and module
// selection), multi_gas_read.cpp (search and configuration read), multi_gas_write.cpp
// (configuration write), multi_gas_accessors.cpp (checked setters and request builders);
// the sensor, custom gas, user, wireless, boot loader and datalog groups have their own
// files and register their commands through their own Register...Commands function.
class MultiGas : public Product {
 public:
  static constexpr std::size_t kMaxSensors = 6;
  static constexpr std::size_t kModuleVersionSize = 16;
  static constexpr std::size_t kPasswordSize = 10;
  static constexpr std::size_t kMaxAlarmEvents = 50;
  static constexpr std::size_t kAlarmEventSize = 32;
  static constexpr std::size_t kTimeInAlarmCount = 7;
  static constexpr std::size_t kBootloaderDescriptionSize = 64;
  static constexpr std::size_t kBootloaderDataSize = 4096;
  static constexpr std::size_t kLogPacketSize = 1024;
  static constexpr std::size_t kLogBlockSize = 1024;
  static constexpr std::size_t kSubDeviceInfoSize = 16;
  static constexpr std::size_t kCalibrationPointsPerSensor = 3;
  static constexpr std::size_t kDisplayNameChannels = 3;
  static constexpr std::size_t kWirelessEntries = 3;
  static constexpr std::size_t kCustomGasSlots = 15;
  static constexpr std::size_t kFirmwareVersionCount = 10;
  static constexpr std::size_t kMaxTeamUsers = 16;
  static constexpr std::size_t kCurrentUserSize = 14;
  static constexpr std::size_t kInstrumentUserNameSize = 20;
  static constexpr std::size_t kUserIdSize = 11;
  static constexpr std::uint8_t kModuleSlotFree = 254;
  static constexpr std::uint8_t kModuleSlotInstrument = 255;
  static constexpr std::uint16_t kDefaultParameterRequestMask = 0x3BF;
  static constexpr std::uint16_t kDefaultSetParameterMask = 0x19F;
  static constexpr std::uint8_t kDefaultGasLibraryVersion = 14;
  static constexpr std::uint8_t kClearResultNone = 0xFF;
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
  void InitCustomGases();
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
  std::uint8_t GetAlarmDevice() const { return m_nAlarmDevice; }
  std::uint8_t GetAlarmModel() const { return m_nAlarmModel; }
  std::uint8_t GetBacklightMode() const { return m_nBacklightMode; }
  std::uint8_t GetLanguage() const { return m_nLanguage; }
  std::uint8_t GetLcdContrast() const { return m_nLcdContrast; }
  std::uint8_t GetLcdRotateState() const { return m_nLcdRotateState; }
  std::uint8_t GetManDownAlarm() const { return m_nManDownAlarm; }
  std::uint8_t GetManDownMotionlessTime() const { return m_nMotionlessTime; }
  std::uint8_t GetManDownWarningTime() const { return m_nWarningTime; }
  std::uint8_t GetSensitivityLevel() const { return m_nSensitivityLevel; }
  std::uint8_t GetPumpSpeed() const { return m_nPumpSpeed; }
  std::uint8_t GetTemperatureUnit() const { return m_nTemperatureUnit; }
  std::uint8_t GetTimeDisplayFormat() const { return m_nTimeDisplayFormat; }
  std::uint8_t GetPasswordAuthenticateMode() const { return m_nPasswordAuthMode; }
  std::uint8_t GetConfidenceLedInterval() const { return m_nConfidenceLedInterval; }
  std::uint8_t GetRealtimeDataEnable() const { return m_nRtdEnable; }
  std::uint8_t GetDiagnosticUiState() const { return m_nDiagnosticUiState; }
  std::uint8_t GetCommunicationChannel() const { return m_nCommunicationChannel; }
  std::uint32_t GetFeature() const { return m_nFeature; }
  std::uint16_t GetDatalogInterval() const { return m_nDatalogInterval; }
  std::uint8_t GetDatalogType() const { return m_nDatalogType; }
  std::uint16_t GetSensorCount() const { return m_nSensorCount; }
  std::uint16_t GetSubDeviceCount() const { return m_nSubDeviceCount; }
  std::uint16_t GetSensorModuleCount() const { return m_nSensorModuleCount; }
  std::uint8_t GetRunningMode() const { return m_nRunningMode; }
  const std::uint8_t* GetPassword() const { return m_abPassword.data(); }
  std::uint8_t GetPasswordLength() const { return m_nPasswordLength; }
  const MultiGasSensorRecord* GetSensorRecords() const { return m_astSensors.data(); }
  // Null for a position outside the six.
  const char* GetSensorSerialNumber(std::size_t position) const;
  const char* GetSensorModuleVersion(std::size_t position) const;
  const MultiGasCalibrationPoint* GetCalibrationPoints(std::size_t position) const;
  const MultiGasDisplayName* GetDisplayNames() const { return m_astDisplayNames.data(); }
  void CopyDisplayReading(DisplayReadingRecord& destination) const {
    destination = m_stDisplayReading;
  }
  // A default record for a slot outside the fifteen.
  CustomGasRecord GetCustomGas(std::size_t slot) const;
  std::uint8_t GetCustomGasCount() const { return m_nCustomGasCount; }
  bool IsCustomGasRead() const { return m_bCustomGasesRead != 0; }
  std::uint8_t GetGasLibraryVersion() const { return m_nGasLibraryVersion; }
  bool IsGasLibraryVersionRead() const { return m_bGasLibraryVersionRead != 0; }
  std::vector<std::uint8_t> GetLanguageList() const { return m_vLanguages; }
  std::uint8_t GetWirelessChannelEntry(std::size_t i) const;
  std::uint8_t GetWirelessState() const;
  std::uint8_t GetCapabilityFlagA() const { return m_bFwAbove0075; }
  std::uint8_t GetCapabilityFlagB() const { return m_bFwAbove0079; }
  std::uint8_t GetCapabilityFlagC() const { return m_bFwAbove0055; }
  std::uint8_t GetCapabilityFlag0() const { return m_bCapabilityFlag0; }
  std::uint8_t GetCapabilityFlag2() const { return m_bCapabilityFlag2; }
  bool IsFeatureRead() const { return m_bFeatureRead != 0; }
  bool IsFeatureBit200Set() const { return m_bFeature200 != 0; }
  bool IsFeatureBit100Set() const { return (m_nFeature & 0x100) != 0; }
  bool IsPasswordAuthenticateModeRead() const { return m_bPasswordAuthModeRead != 0; }
  bool IsTimeDisplayFormatRead() const { return m_bTimeFormatRead != 0; }
  bool IsConfidenceLedRead() const { return m_bConfidenceLedRead != 0; }
  bool IsPolicySupported() const { return m_bPolicySupported != 0; }
  bool IsRtdEnableSupported() const { return m_bRtdEnableSupported != 0; }
  bool IsDisplayNameSupported() const { return m_bDisplayNamesSupported != 0; }
  bool IsInstrumentUserNameSupported() const { return m_bInstrumentUserNameSupported != 0; }
  bool IsCurrentUserSupported() const { return m_bCurrentUserSupported != 0; }
  bool IsPolicyBit1Set() const { return (m_nPolicy & 0x01) != 0; }
  bool IsPolicyBit2Set() const { return (m_nPolicy & 0x02) != 0; }
  bool IsPolicyBit4Set() const { return (m_nPolicy & 0x04) != 0; }
  bool IsPolicyBit8Set() const { return (m_nPolicy & 0x08) != 0; }
  bool IsAlwaysEnabled() const { return true; }
  bool IsSensorVersionsRead() const { return m_bSensorVersionsRead != 0; }
  bool UsesWirelessModuleType() const { return m_bUsesWirelessModuleType != 0; }
  std::uint32_t GetLogRecordCount0() const { return m_anLogRecordCounts[0]; }
  std::uint32_t GetLogRecordCount1() const { return m_anLogRecordCounts[1]; }
  // The current user's name: the first 8 bytes of the current-user reply when the instrument
  // has one, else the instrument user name.
  const char* GetCurrentUserName();
  // The current user's id as decimal digits from its BCD bytes.
  const char* GetCurrentUserId();
  std::vector<std::string> GetTeamUsers() const { return m_vTeamUsers; }
  const std::vector<CommandStep>& GetReadSteps() const { return m_vReadSteps; }
  const std::vector<CommandStep>& GetSettingsWriteSteps() const { return m_vSettingsWriteSteps; }
  const std::vector<CommandStep>& GetSensorWriteSteps() const { return m_vSensorWriteSteps; }
  const std::vector<CommandStep>& GetIdentityWriteSteps() const { return m_vIdentityWriteSteps; }
  const std::array<std::uint8_t, kMaxSensors>& GetModuleSlots() const { return m_anModuleSlots; }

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
  void SetAlarmDeviceValue(std::uint8_t value) { m_nAlarmDevice = value; }
  void SetManDownMotionlessTimeValue(std::uint8_t value) { m_nMotionlessTime = value; }
  void SetManDownWarningTimeValue(std::uint8_t value) { m_nWarningTime = value; }
  void SetCommunicationChannelValue(std::uint8_t value) { m_nCommunicationChannel = value; }
  void SetConfidenceLedIntervalValue(std::uint8_t value) { m_nConfidenceLedInterval = value; }
  void SetDiagnosticUiStateValue(std::uint8_t value) { m_nDiagnosticUiState = value; }
  void SetPasswordAuthenticateModeValue(std::uint8_t value) { m_nPasswordAuthMode = value; }
  void SetTimeDisplayFormatValue(std::uint8_t value) { m_nTimeDisplayFormat = value; }
  void SetRealtimeDataEnableValue(std::uint8_t value) { m_nRtdEnable = value; }
  void SetPolicyValue(std::uint8_t value) { m_nPolicy = value; }
  void SetRunningModeValue(std::uint8_t value) { m_nRunningMode = value; }
  void SetDatalogIntervalValue(std::uint16_t seconds) { m_nDatalogInterval = seconds; }
  void SetDatalogType(std::uint8_t type) { m_nDatalogType = type; }
  void SetDatalogStartAddress(std::uint32_t address) { m_nDatalogStartAddress = address; }
  void SetLogPacketIndex(std::uint8_t index) { m_nLogPacketIndex = index; }
  void SetBurstBlockCount(std::uint32_t count) { m_nBurstBlockCount = count; }
  void SetSensorParameterWord(std::uint16_t mask) { m_nSetParameterMask = mask; }
  void SetSubDeviceCount(std::uint16_t count) { m_nSubDeviceCount = count; }
  void SetSensorModuleCount(std::uint16_t count) { m_nSensorModuleCount = count; }
  void SetCapabilityFlag2(std::uint8_t value) { m_bCapabilityFlag2 = value; }
  void SetConfidenceLedRead(std::uint8_t value) { m_bConfidenceLedRead = value; }
  void SetCurrentSensor(std::uint8_t index) { m_nCurrentSensor = index; }
  void SetCalibrationPointIndex(std::uint8_t index) { m_nCalibrationPointIndex = index; }
  void SetCurrentCustomGas(std::uint8_t slot) { m_nCurrentCustomGas = slot; }
  void SetCurrentSubDevice(std::uint16_t index) { m_nCurrentSubDevice = index; }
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
  virtual std::uint8_t BuildSensorIndexRequest(int index);
  virtual std::uint8_t BuildCalibrationPointRequest(int index);
  virtual std::uint8_t BuildGetCalibrationMeasurementGasRequest(int index);
  virtual std::uint8_t BuildGetSensorParametersRequest(int index);
  virtual std::uint8_t BuildGetCustomSensorDisplayNameRequest(int index);
  virtual std::uint8_t BuildGetCustomGasParameterRequest(int index);
  virtual std::uint8_t BuildGetSensorFirmwareVersionRequest(int index);
  virtual std::uint8_t BuildGetTeamUsersRequest(int index);
  virtual std::uint8_t BuildSetSnRequest(int index);
  virtual std::uint8_t BuildRelaySetRelayOnRequest(int index);
  virtual std::uint8_t BuildSetAlarmDeviceRequest(int index);
  virtual std::uint8_t BuildSetAlarmModelRequest(int index);
  virtual std::uint8_t BuildSetBacklightModeRequest(int index);
  virtual std::uint8_t BuildSetLcdContrastRequest(int index);
  virtual std::uint8_t BuildSetLcdRotateStateRequest(int index);
  virtual std::uint8_t BuildSetLanguageRequest(int index);
  virtual std::uint8_t BuildSetTemperatureUnitRequest(int index);
  virtual std::uint8_t BuildSetPumpSpeedRequest(int index);
  virtual std::uint8_t BuildSetManDownAlarmRequest(int index);
  virtual std::uint8_t BuildSetSensitivityLevelRequest(int index);
  virtual std::uint8_t BuildSetManDownAlarmMotionlessTimeRequest(int index);
  virtual std::uint8_t BuildSetManDownAlarmWarningTimeRequest(int index);
  virtual std::uint8_t BuildSetPolicyRequest(int index);
  virtual std::uint8_t BuildSetRTDEnableStatusRequest(int index);
  virtual std::uint8_t BuildSetTimeDisplayFormatRequest(int index);
  virtual std::uint8_t BuildSetPasswordAuthenticateModeRequest(int index);
  virtual std::uint8_t BuildSetConfidenceLedIntervalRequest(int index);
  virtual std::uint8_t BuildSetUnitRunningModeRequest(int index);
  virtual std::uint8_t BuildSetFeatureRequest(int index);
  virtual std::uint8_t BuildDiagnosticSetDiagnosticModeUserInterfaceStatRequest(int index);
  virtual std::uint8_t SendDiagnosticAccessCode(int index);

  // ---- response actions of the core groups: 0 accepts, nonzero rejects ----
  virtual std::uint8_t ParseSn(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetSnResult(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSensorSn(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSensorFirmwareVersion(const std::uint8_t* payload,
                                                  std::uint16_t length);
  virtual std::uint8_t ParseGasLibraryVersion(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseRelayGetSubDeviceCount(const std::uint8_t* payload,
                                                   std::uint16_t length);
  virtual std::uint8_t ParseRelayGetSubDeviceInfo(const std::uint8_t* payload,
                                                  std::uint16_t length);
  virtual std::uint8_t ParseRelaySetRelayOn(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseAlarmDevice(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseAlarmModel(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseBacklightMode(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseLcdContrast(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseLcdRotateState(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseTemperatureUnit(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParsePumpSpeed(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseManDownAlarm(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSensitivityLevel(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseManDownAlarmMotionlessTime(const std::uint8_t* payload,
                                                       std::uint16_t length);
  virtual std::uint8_t ParseManDownAlarmWarningTime(const std::uint8_t* payload,
                                                    std::uint16_t length);
  virtual std::uint8_t ParsePolicy(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseRTDEnableStatus(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseTimeDisplayFormat(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParsePasswordAuthenticateMode(const std::uint8_t* payload,
                                                     std::uint16_t length);
  virtual std::uint8_t ParseConfidenceLedInterval(const std::uint8_t* payload,
                                                  std::uint16_t length);
  virtual std::uint8_t ParseUnitRunningMode(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseLanguage(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseFeature(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParsePumpSTTThreshold(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseDiagnosticGetDiagnosticModeUserInterfaceStat(
      const std::uint8_t* payload, std::uint16_t length);
  // Set commands: one result byte, 1 accepted (see SetResultRule in multi_gas_settings.cpp).
  virtual std::uint8_t ParseSetAlarmDevice(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetAlarmModelResult(const std::uint8_t* payload,
                                                std::uint16_t length);
  virtual std::uint8_t ParseSetBacklightResult(const std::uint8_t* payload,
                                               std::uint16_t length);
  virtual std::uint8_t ParseSetBumpCalIntervalResult(const std::uint8_t* payload,
                                                     std::uint16_t length);
  virtual std::uint8_t ParseSetDefaultConfiguration(const std::uint8_t* payload,
                                                    std::uint16_t length);
  virtual std::uint8_t ParseSetEncryptType(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetFeature(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetLanguage(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetLcdContrast(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetLcdRotateState(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetManDownAlarm(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetManDownAlarmMotionlessTime(const std::uint8_t* payload,
                                                          std::uint16_t length);
  virtual std::uint8_t ParseSetManDownAlarmWarningTime(const std::uint8_t* payload,
                                                       std::uint16_t length);
  virtual std::uint8_t ParseSetPasswordResult(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetPumpSpeed(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetSensitivityLevel(const std::uint8_t* payload,
                                                std::uint16_t length);
  virtual std::uint8_t ParseSetSensorParameters(const std::uint8_t* payload,
                                                std::uint16_t length);
  virtual std::uint8_t ParseSetTeamUsers(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetTemperatureUnit(const std::uint8_t* payload, std::uint16_t length);

  // ==== command groups of their own files: each adds its declarations in its own block ====

  // ---- datalog group (multi_gas_datalog.cpp, multi_gas_log_payloads.cpp) ----
  void RegisterDatalogCommands();
  void SetLogReadMode(std::uint8_t packet) { m_nLogPacketIndex = packet; }
  // Datalog blocks and event records the last record count reported.
  std::uint32_t GetFlashBlockAddress0() const { return m_anLogRecordCounts[0]; }
  std::uint32_t GetFlashBlockAddress1() const { return m_anLogRecordCounts[1]; }
  std::uint8_t GetDatalogClearResult() const { return m_nDatalogClearResult; }
  std::uint8_t GetEventLogClearResult() const { return m_nEventLogClearResult; }
  const std::array<std::uint32_t, kTimeInAlarmCount>& GetTimeInAlarm() const { return m_anTimeInAlarm; }
  bool ReadDatalogInfo(const LogProgress& progress);
  bool ReadLogData(const LogProgress& progress, std::uint32_t block);
  bool BurstReadDatalog(const LogProgress& progress);
  bool ReadEventRecords(const LogProgress& progress);
  bool ReadLogRecords(const LogProgress& progress);
  bool ClearDatalog();
  bool ClearEventLog();
  void ClearDatalogSessions();
  // Null / 0 (logged) for a block beyond the list.
  const std::uint8_t* GetLogBlockData(std::uint32_t index) const;
  std::uint16_t GetLogBlockLength(std::uint32_t index) const;
  std::uint32_t GetLogBlockCount() const { return static_cast<std::uint32_t>(m_pLogBlocks.size()); }
  // Copies 32 bytes; nothing (logged) for an index beyond the received records.
  void GetEventRecord(std::uint32_t index, std::uint8_t* destination) const;
  MultiGasLogBlock& GetOrAddLogBlock(std::uint32_t index);
  void StoreLogBlock(std::uint32_t index, const std::uint8_t* data, std::uint16_t length);
  // The first unread block at or after `from`, and in count how many unread follow it.
  std::uint32_t FindEmptyLogBlocks(std::uint32_t from, std::uint32_t& count) const;
  std::uint8_t BuildAlarmEventRequest(int index);
  std::uint8_t BuildDatalogGetRecordCountRequest(int index);
  std::uint8_t BuildDatalogGetLogDataRequest(int index);
  std::uint8_t BuildDatalogBurstGetLogDataRequest(int index);
  std::uint8_t BuildEncryptionCommandRequest(int index);
  std::uint8_t BuildDatalogSetDatalogIntervalTimeRequest(int index);
  std::uint8_t ParseDatalogGetRecordCount(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseLogData(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseDatalogClearDatalog(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseDatalogBurstGetLogData(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseDatalogGetDatalogIntervalTime(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseDatalogSetDatalogIntervalTime(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseTimeInAlarm(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseDisplayReading(const std::uint8_t* payload, std::uint16_t length);

  // ---- STEL/TWA group (multi_gas_datalog.cpp over StelTwaWorker): the downloaded sessions ----
  void StartStelTwaThread();
  int WaitSessionComputed(int session);
  bool AllSessionsComputed();
  bool IsSessionComputed(int session) const;
  void ComputeSessionStelTwa(int session);
  void Lock();
  void Unlock();
  StelTwaWorker& GetStelTwaWorker() { return m_stelTwa; }

 private:
  // ---- datalog group helpers ----
  std::array<std::uint8_t, 7> LogDataRequestBytes() const;
  std::uint8_t ParseEventRecords(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t DownloadLogType() const;
  std::uint32_t LogProgressTotal() const;
  const MultiGasLogBlock* FindLogBlock(std::uint32_t index) const;
  std::size_t FilledLogBlocks() const;
  void FreeReceivedRecords();
  // Event records still expected by the running read, and the next record's running index.
  std::uint32_t m_nEventsExpected = 0;
  std::uint32_t m_nNextEventIndex = 0;
  StelTwaWorker m_stelTwa;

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

  // sensor commands
  std::uint8_t BuildSetSensorParametersRequest(int index);
  std::uint8_t BuildSetSensorCalibrationDateRequest(int index);
  std::uint8_t BuildSetSensorBumpDateRequest(int index);
  std::uint8_t BuildSetBumpCalIntervalRequest(int index);
  std::uint8_t BuildSetCalibrationMeasurementGasRequest(int index);
  std::uint8_t BuildSetCustomSensorDisplayNameRequest(int index);
  std::uint8_t ParseInstalledSensorList(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSensorRange(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseCalibrationPoint(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSensorEnableStatus(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSensorParameters(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSensorCalibrationDate(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSensorBumpDate(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseBumpCalInterval(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseCalibrationMeasurementGas(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseCustomSensorDisplayName(const std::uint8_t* payload, std::uint16_t length);

  // custom gases
  bool WriteCustomGas();
  std::uint8_t BuildSetCustomGasParameterRequest(int index);
  std::uint8_t ParseCustomGasParameter(const std::uint8_t* payload, std::uint16_t length);

  // users and password
  bool WriteTeamUsers();
  std::uint8_t BuildSetPasswordRequest(int index);
  std::uint8_t BuildSetTeamUsersRequest(int index);
  std::uint8_t BuildSetCurrentUserNameAndIdRequest(int index);
  std::uint8_t BuildSetInstrumentUserNameRequest(int index);
  std::uint8_t ParsePassword(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseTeamUsers(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseCurrentUserNameAndId(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseInstrumentUserName(const std::uint8_t* payload, std::uint16_t length);

  // wireless
  std::uint8_t BuildGetWirelessModuleListRequest(int index);
  std::uint8_t BuildGetCommunicationChannelRequest(int index);
  std::uint8_t BuildSetCommunicationChannelRequest(int index);
  std::uint8_t ParseWirelessModuleType(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseWirelessModuleList(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseCommunicationChannel(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseSetCommunicationChannel(const std::uint8_t* payload, std::uint16_t length);

  // boot loader
  virtual bool EnterBootloader();
  virtual bool EraseBootloaderData(std::uint32_t address, std::uint16_t length);
  virtual bool ReadBootloaderData(std::uint32_t address, std::uint16_t length);
  virtual bool WriteSector(std::uint32_t address, std::uint16_t length, const std::uint8_t* data);
  virtual bool ReadDeviceInformation();
  std::uint8_t GetFlashBlockCount() const;
  // An index beyond the count is logged and gives 0.
  std::uint32_t GetFlashBlockStart(std::size_t index) const;
  std::uint32_t GetFlashBlockEnd(std::size_t index) const;
  std::uint32_t GetFlashBlockSegmentSize(std::size_t index) const;
  // 0xFFFFFFFF and 0 without blocks.
  std::uint32_t GetFlashLowestStart() const;
  std::uint32_t GetFlashHighestEnd() const;
  const char* GetBootloaderVersionText() const { return m_bootLoader.GetVersionText(); }
  std::uint16_t GetBootloaderDataLength() const { return m_bootLoader.GetLength(); }
  std::uint32_t GetBootloaderWaitMs() const { return m_bootLoader.GetDelayMs(); }
  const BootLoader& GetBootLoader() const { return m_bootLoader; }
  std::uint8_t BuildBootloaderGetDataRequest(int index);
  std::uint8_t BuildBootloaderWriteDataRequest(int index);
  std::uint8_t ParseUnlockBootloader(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseRunBootloader(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseBootloaderVersion(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseRunApp(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseBootloaderLock(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseBootloaderGetFlashInformation(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseBootloaderGetData(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseBootloaderEraseData(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseBootloaderWriteData(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseBootloaderGetDeviceInformation(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseBootloaderGetBootloaderDescription(const std::uint8_t* payload,
                                                       std::uint16_t length);

 private:
  void RegisterSensorCommands();
  void RegisterCustomGasCommands();
  void RegisterUserCommands();
  void RegisterWirelessCommands();
  void RegisterBootLoaderCommands();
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
  // The record the current sensor index addresses; null (logged) outside the six.
  MultiGasSensorRecord* CurrentSensorRecord(const char* command);
  std::uint8_t ParseSensorDate(const std::uint8_t* payload, std::uint16_t length, bool bump);
  // The shared boot loader's view of this model.
  class BootHost;


 protected:
  template <typename Send, typename Response>
  void Bind(std::uint32_t uid, Send send, Response response) {
    RegisterHandler(uid, static_cast<CommandHandlers::SendAction>(send),
                    static_cast<CommandHandlers::ResponseAction>(response));
  }
  // Sends the data bytes with the command's transaction.
  std::uint8_t SendBytes(int index, std::initializer_list<std::uint8_t> bytes);
  // Runs one command by uid; true on 0.
  bool RunOne(std::uint32_t uid) { return ExecuteCommandById(uid) == kProductOk; }
  bool RunList(std::span<const CommandStep> list) { return ExecuteCommandList(list) == kProductOk; }
  // The link retry count of the Product base (5 as constructed).
  int LinkRetryCount() const { return GetCommandRetries(); }

 private:
  void RegisterCoreCommands();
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

  std::array<char, kCurrentUserSize> m_szCurrentUser{};  // 8-byte name, 5 BCD id bytes, 0
  std::array<char, kInstrumentUserNameSize> m_szInstrumentUserName{};
  std::array<char, kUserIdSize> m_szCurrentUserId{};
  std::uint8_t m_nRunningMode = 0;
  std::uint16_t m_nSensorCount = 0;
  std::array<std::uint32_t, kMaxSensors> m_anInstalledSensorIds{};
  std::uint8_t m_bHasO2Sensor = 0;
  std::uint32_t m_nSensorRange = 0;
  std::uint16_t m_nParameterRequestMask = kDefaultParameterRequestMask;
  std::uint16_t m_nParameterReplyMask = 0;
  std::uint8_t m_nCurrentSensor = 0;
  std::uint8_t m_nCalibrationPointIndex = 0;
  std::array<MultiGasSensorRecord, kMaxSensors> m_astSensors{};
  std::array<std::array<char, kModuleVersionSize>, kMaxSensors> m_aszModuleVersions{};
  std::uint8_t m_nTemperatureUnit = 0;
  std::uint8_t m_nPumpSpeed = 0;
  std::uint8_t m_nDiagnosticUiState = 0;
  std::uint8_t m_nBacklightMode = 0;
  std::uint8_t m_nLcdRotateState = 0;
  std::uint8_t m_nLcdContrast = 0;
  std::uint8_t m_nLanguage = 0;
  std::vector<std::uint8_t> m_vLanguages;
  std::uint8_t m_nAlarmModel = 0;
  std::uint8_t m_nManDownAlarm = 0;
  std::uint8_t m_nSensitivityLevel = 0;
  std::uint8_t m_nMotionlessTime = 0;
  std::uint8_t m_nWarningTime = 0;
  std::uint8_t m_nAlarmDevice = 0;
  std::uint8_t m_nPasswordLength = 0;
  std::array<std::uint8_t, kPasswordSize> m_abPassword{};
  std::uint32_t m_nFeature = 0;
  std::uint32_t m_nAlarmEventCount = 0;
  std::uint16_t m_nAlarmEventTotal = 0;
  std::uint8_t m_bAlarmEventsComplete = 0;
  std::array<std::uint8_t, kMaxAlarmEvents * kAlarmEventSize> m_abAlarmEvents{};
  std::uint16_t m_nSetParameterMask = kDefaultSetParameterMask;
  std::array<std::uint32_t, kTimeInAlarmCount> m_anTimeInAlarm{};
  // Boot loader texts, flash layout, transfer address, length, data buffer and wait.
  BootLoader m_bootLoader;
  std::uint8_t m_nDatalogType = 0;  // bit 0 datalog, bit 1 event log
  std::array<std::uint32_t, 4> m_anLogRecordCounts{};
  std::uint32_t m_nDatalogStartAddress = 0;
  std::uint32_t m_nBurstBlockCount = 0;
  std::uint8_t m_nLogPacketIndex = 0;
  std::uint8_t m_nLogPacketCount = 0;
  std::uint16_t m_nLogPacketLength = 0;
  std::array<std::uint8_t, kLogPacketSize> m_abLogPacket{};
  std::uint16_t m_nLogBlockLength = 0;
  std::array<std::uint8_t, kLogBlockSize> m_abLogBlock{};
  std::uint16_t m_nSubDeviceCount = 0;
  std::uint16_t m_nSensorModuleCount = 0;
  std::uint16_t m_nCurrentSubDevice = 0;
  std::array<std::uint8_t, kSubDeviceInfoSize> m_abSubDeviceInfo{};
  std::uint16_t m_nDatalogInterval = 0;  // seconds
  std::uint32_t m_nCalibrationPointLow = 0;
  std::uint32_t m_nCalibrationPointHigh = 0;
  std::array<std::array<MultiGasCalibrationPoint, kCalibrationPointsPerSensor>, kMaxSensors>
      m_astCalibrationPoints{};
  // Positions whose serial numbers the module write sends; 255 the instrument's own, 254 free.
  std::array<std::uint8_t, kMaxSensors> m_anModuleSlots{};
  std::array<MultiGasDisplayName, kDisplayNameChannels> m_astDisplayNames{};
  std::uint8_t m_nTimeDisplayFormat = 0;
  std::uint8_t m_nPasswordAuthMode = 0;
  DisplayReadingRecord m_stDisplayReading{};
  std::array<std::uint32_t, 2> m_anPumpSttThreshold{};
  std::uint8_t m_nConfidenceLedInterval = 0;
  std::uint8_t m_nRtdEnable = 0;
  std::uint8_t m_nPolicy = 0;
  std::uint8_t m_bWideIntervals = 0;
  std::uint8_t m_bRtdEnableSupported = 0;
  std::uint8_t m_bPolicySupported = 0;
  std::uint8_t m_bFeatureRead = 0;
  std::uint8_t m_bFeature200 = 0;
  std::uint8_t m_bSensorVersionsRead = 0;
  std::uint8_t m_bDisplayNamesSupported = 0;
  std::uint8_t m_bTimeFormatRead = 0;
  std::uint8_t m_bPasswordAuthModeRead = 0;
  std::uint8_t m_bPumpSttThresholdRead = 0;
  std::uint8_t m_bInstrumentUserNameSupported = 0;
  std::uint8_t m_bCurrentUserSupported = 0;
  std::uint8_t m_nChannelKind = 2;
  std::uint32_t m_nWirelessModuleType = 0;
  std::uint8_t m_nWirelessModuleCount = 0;
  std::array<std::uint8_t, kWirelessEntries> m_anWirelessChannels{};
  std::uint8_t m_nWirelessChannelIndex = 0;
  std::uint8_t m_nCommunicationChannel = 0;
  std::uint8_t m_bUsesWirelessModuleType = 0;
  std::uint8_t m_nCurrentCustomGas = 0;
  std::uint8_t m_nCustomGasCount = 0;
  std::array<CustomGasRecord, kCustomGasSlots> m_astCustomGases{};
  // Downloaded log data, one entry per block index; its size is the log block count.
  std::vector<MultiGasLogBlock> m_pLogBlocks;
  std::uint8_t m_nDatalogClearResult = kClearResultNone;
  std::uint8_t m_nEventLogClearResult = kClearResultNone;
  std::vector<std::string> m_vTeamUsers;
  std::uint8_t m_bCapabilityFlag0 = 1;
  std::uint8_t m_bCustomGasesRead = 0;
  std::uint8_t m_bCapabilityFlag2 = 1;
  std::uint8_t m_bConfidenceLedRead = 0;
  std::uint8_t m_nGasLibraryVersion = kDefaultGasLibraryVersion;
  std::uint8_t m_bGasLibraryVersionRead = 0;
  std::uint8_t m_bFwAbove0046 = 0;
  std::uint8_t m_bFwAbove0046B = 0;
  std::uint8_t m_bFwAbove0046C = 0;
  std::uint8_t m_bEncryption = 0;
  std::uint8_t m_bFwAbove0075 = 0;
  std::uint8_t m_bFwAbove0079 = 0;
  std::uint8_t m_bFwAbove0055 = 0;
  std::uint32_t m_nLogReadTotal = 0;  // log packets read so far
  std::vector<CommandStep> m_vSensorWriteSteps;
  std::vector<CommandStep> m_vReadSteps;
  std::vector<CommandStep> m_vSettingsWriteSteps;
  std::vector<CommandStep> m_vIdentityWriteSteps;
  std::array<const char*, kFirmwareVersionCount> m_aszFirmwareVersions{};
};
