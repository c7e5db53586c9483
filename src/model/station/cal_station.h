#pragma once

#include <array>
#include <memory>
#include <functional>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datalog/datalog_text_record.h"
#include "model/product/device_record.h"
#include "model/single_gas/single_gas.h"

// One gas of a station's bottle channel. The concentration is in the raw form of the value
// codec (ppm times 1000, % times 10,000,000).
struct CalStationChannelGas {
  std::uint16_t gasId = 0;
  std::uint32_t concentration = 0;
  std::uint32_t decimals = 0;
  std::uint8_t unit = 0;  // 2 ppm, 3 %
};

// One gas bottle channel: expiration date, lot text and the gases in the bottle, in order.
struct CalStationGasChannel {
  Product::Clock7 expiration{};
  std::array<char, 16> bottleLot{};  // at most 15 characters, terminated
  std::vector<CalStationChannelGas> gases;
};

// One test record of a station's log: the record number within the download and the record
// bytes followed by a terminating zero.
struct StationTestRecord {
  std::uint32_t number = 0;
  std::vector<std::uint8_t> data;
};

// A row of the gases a station may carry.
struct StationGasEntry {
  std::uint32_t id;
  std::string_view name;
};

// Model of the docking and calibration stations (families 5, 7, 12, 15, 16). A station speaks
// the instruments' packet protocol but has its own command map: only its own commands run on
// it, a failing list step ends the list with 7, and "not supported" is an error where the row
// says so. It holds gas bottle channels, a test log (or, family 16, log files) and the docked
// positions it switches onto its link through relays.
class CalStation : public SingleGas {
 public:
  static constexpr std::size_t kChannelCount = 16;
  static constexpr std::size_t kSubDeviceSlots = 16;
  static constexpr std::size_t kLocationSize = 32;
  static constexpr std::size_t kBottleLotSize = 16;
  static constexpr std::size_t kMaxRecordBytes = 2048;
  static constexpr std::size_t kLogFileNameSize = 64;
  static constexpr std::size_t kLogFileTextSize = 2048;
  static constexpr std::size_t kNamePage = 50;
  static constexpr std::size_t kAdcChannels = 16;
  static constexpr std::uint8_t kStationLogType = 4;
  static constexpr std::uint16_t kNoStationGas = 0xFFFF;
  // The channel information request is built in a buffer of this size: 7 gases at most.
  static constexpr std::size_t kChannelRequestCapacity = 128;

  CalStation();
  explicit CalStation(const Product& probe);
  ~CalStation() override;

  // ---- overrides ----
  bool Identify() override;
  bool ReadProductInfo() override;
  bool WriteProductIdentity() override;
  // 1 when the relay went off (or the station stayed silent), 0 when it refused.
  std::uint8_t SetRelayOff() override;
  std::uint8_t ParseSubCommandSetResult(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseLocationName(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseRunBootloader(const std::uint8_t* payload, std::uint16_t length) override;
  void ResetState() override;
  void FreeRecordList() override;
  void RegisterCommands() override;
  void CopyFrom(const Product& other) override;
  bool QueryProductId() override;
  bool EnterBootloader() override;
  bool EraseBootloaderData(std::uint32_t address, std::uint16_t length) override;
  bool ReadBootloaderData(std::uint32_t address, std::uint16_t length) override;
  bool WriteSector(std::uint32_t address, std::uint16_t length, const std::uint8_t* data) override;
  bool ClearDatalog() override;
  bool Search(bool bootloader) override;
  std::uint8_t ParseClearDatalog(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParsePowerOff(const std::uint8_t* payload, std::uint16_t length) override;

  // ---- runners ----
  virtual bool ReadSubDevices();
  bool ReadDatalog() override;
  virtual bool ReadLogFileNames();
  virtual bool ReadLogFile(std::uint32_t index);
  virtual bool SetRelayOn(std::uint16_t position);
  // Identifies the instrument the relay reaches now, switched to that position, as the search
  // identifies a docked one; none when nothing answers. The record owns its model object.
  std::optional<SubDeviceRecord> IdentifyDockedInstrument(std::uint16_t position);
  virtual bool UnlockDiagnostic();
  virtual bool LockDiagnostic();
  virtual std::uint8_t SetRedLed();
  virtual std::uint8_t SetGreenLed();
  virtual std::uint8_t SetValve();
  virtual std::uint8_t SetPump();
  virtual std::uint8_t SetBuzzer();
  virtual std::uint8_t ReadKeySwitchStatus();
  virtual std::uint8_t ReadTfTestResult();
  virtual std::uint8_t PowerOffUnit();
  virtual std::uint8_t ReadAdc();

  // ---- send actions ----
  virtual std::uint8_t SendLocationName(int index);
  virtual std::uint8_t SendHibernateTimeout(int index);
  virtual std::uint8_t SendChannelIndex(int index);
  virtual std::uint8_t SendGasChannelInfo(int index);
  virtual std::uint8_t SendPurgeTime(int index);
  virtual std::uint8_t SendBumpTime(int index);
  virtual std::uint8_t SendStationFunctionParameters(int index);
  virtual std::uint8_t SendGasChannelSoakTime(int index);
  virtual std::uint8_t SendRelayOn(int index);
  virtual std::uint8_t SendUnlockDiagnostic(int index);
  virtual std::uint8_t SendMemoryBlockInfoQuery(int index);
  virtual std::uint8_t SendMemoryRange(int index);
  virtual std::uint8_t SendRedLedStatusQuery(int index);
  virtual std::uint8_t SendRedLedSwitch(int index);
  virtual std::uint8_t SendGreenLedStatusQuery(int index);
  virtual std::uint8_t SendGreenLedSwitch(int index);
  virtual std::uint8_t SendValveSwitch(int index);
  virtual std::uint8_t SendPumpSwitch(int index);
  virtual std::uint8_t SendBuzzerSwitch(int index);
  virtual std::uint8_t SendKeySwitchStatusQuery(int index);
  virtual std::uint8_t SendAdcDataQuery(int index);
  virtual std::uint8_t SendLogChannel(int index);
  virtual std::uint8_t SendLogDataQuery(int index);
  virtual std::uint8_t SendLogFileNameListQuery(int index);
  virtual std::uint8_t SendLogFileName(int index);

  // ---- response actions: 0 accepts, 7 rejects ----
  using Payload = const std::uint8_t*;
  virtual std::uint8_t ParseHibernateTimeout(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseGasChannelBitmap(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseSetHibernateTimeout(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseSetLocationName(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseGasChannelInfo(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseSetGasChannelInfo(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseGasLibraryVersion(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseGasChannelSoakTime(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParsePurgeTime(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseBumpTime(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseLogRecordCount(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseLogData(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseLogFileNameList(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseLogFileData(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseSubDeviceCount(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseSetRelayOn(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseSubDeviceInfo(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseUnlockDiagnostic(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseLockDiagnostic(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseMemoryBlockCount(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseMemoryBlockInfo(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseMemoryData(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseWriteMemoryData(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseRedLedStatus(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseSetRedLedSwitch(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseGreenLedStatus(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseSetGreenLedSwitch(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseValveStatus(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseSetValveSwitch(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParsePumpStatus(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseSetPumpSwitch(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseBuzzerStatus(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseSetBuzzerSwitch(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseKeySwitchStatus(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseTfTest(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseAdcData(Payload payload, std::uint16_t length);
  virtual std::uint8_t ParseStationFunctionParameters(Payload payload, std::uint16_t length);

  // ---- configuration and gas channels ----
  // Default bottles on every fitted channel, written to the station; false when the link did
  // not open or the station did not take one of them.
  bool ResetGasChannels();
  bool CheckGasChannelInfo() const { return IsGasChannelInfoValid(); }
  bool IsGasChannelInfoValid() const { return gasChannelInfoValid_ != 0; }
  void SetGasChannelInfoValid(bool valid) { gasChannelInfoValid_ = valid ? 1 : 0; }

  std::uint16_t GetGasChannelBitmap() const { return gasChannelBitmap_; }
  void SetGasChannelBitmap(std::uint16_t bitmap) { gasChannelBitmap_ = bitmap; }
  std::uint8_t GetSelectedChannel() const { return selectedChannel_; }
  void SetSelectedChannel(std::uint8_t channel) { selectedChannel_ = channel; }
  const Clock7& GetChannelExpiration(std::size_t channel) const;
  std::string GetChannelBottleLot(std::size_t channel) const;
  std::uint8_t GetChannelGasCount(std::size_t channel) const;
  std::uint16_t GetChannelGasId(std::size_t channel, std::size_t gas) const;
  std::uint32_t GetChannelGasConcentration(std::size_t channel, std::size_t gas) const;
  std::uint32_t GetChannelGasDecimals(std::size_t channel, std::size_t gas) const;
  std::uint8_t GetChannelGasUnit(std::size_t channel, std::size_t gas) const;
  // Soak times are kept at channel - 1 (index 0 is channel 1).
  std::uint16_t GetChannelSoakTime(std::size_t channelIndex) const;
  std::uint16_t GetHibernateTimeout() const { return hibernateTimeout_; }
  std::uint16_t GetPurgeTime() const { return purgeTime_; }
  std::uint16_t GetBumpTime() const { return bumpTime_; }
  std::uint8_t GetFunctionParameters() const { return functionParameters_; }
  const char* GetLocationText() const { return locationText_.data(); }
  std::uint8_t GetGasLibraryVersion() const { return gasLibraryVersion_; }
  bool HasGasLibraryVersion() const { return gasLibraryAnswered_ != 0; }

  void SetChannelExpiration(std::size_t channel, const Clock7& date);
  void SetChannelBottleLot(std::size_t channel, const char* text, std::size_t length);
  void SetChannelGasId(std::size_t channel, std::size_t gas, std::uint16_t id);
  void SetChannelGasConcentration(std::size_t channel, std::size_t gas, std::uint32_t value);
  void SetChannelGasDecimals(std::size_t channel, std::size_t gas, std::uint32_t value);
  void SetChannelGasUnit(std::size_t channel, std::size_t gas, std::uint8_t value);
  void SetChannelSoakTime(std::size_t channelIndex, std::uint16_t value);
  void SetHibernateTimeout(std::uint16_t value) { hibernateTimeout_ = value; }
  void SetPurgeTime(std::uint16_t value) { purgeTime_ = value; }
  void SetBumpTime(std::uint16_t value) { bumpTime_ = value; }
  void SetFunctionParameters(std::uint8_t value) { functionParameters_ = value; }
  void SetLocationText(const char* text, std::size_t length);

  const CalStationChannelGas* FindChannelGas(std::size_t channel, std::size_t gas) const;
  CalStationChannelGas* GetOrAddChannelGas(std::size_t channel, std::size_t gas);

  std::size_t GetStationGasCount() const;
  std::string_view GetStationGasName(std::size_t index) const;
  std::uint16_t FindStationGasId(std::string_view name) const;

  // ---- sub-devices and relays ----
  std::uint16_t GetSubDeviceCount() const { return subDeviceCount_; }
  std::uint8_t GetSubDeviceId(std::size_t position) const;
  std::uint16_t GetSelectedSubDevice() const { return selectedSubDevice_; }
  // The decimal text of the id byte at the position; empty (logged) outside the list.
  std::string GetSubDeviceName(std::size_t position);

  // ---- logs ----
  void SetLogChannel(std::uint8_t type) { logType_ = type; }
  std::uint8_t GetLogChannel() const { return logType_; }
  void SetLogRecordIndex(std::uint32_t index) { logRecordIndex_ = index; }
  // The third log setting the main window clears before a download.
  void SetLogReadOption(std::uint8_t option) { logReadOption_ = option; }
  std::uint32_t GetLogRecordCount() const { return logRecordCount_; }
  std::uint8_t GetStationClearResult(int bit) const;
  std::size_t GetTestRecordCount() const { return testRecords_.size(); }
  const StationTestRecord* GetTestRecord(std::size_t index) const;
  const std::uint8_t* GetTestRecordData(std::size_t index) const;
  std::uint16_t GetTestRecordLength(std::size_t index) const;
  std::size_t GetLogFileNameCount() const { return logFileNames_.size(); }
  const char* GetLogFileName(std::size_t index) const;
  const char* GetLogFileBuffer() const { return logFileText_.data(); }
  // Progress of ReadDatalog: (record count, records done); none by default.
  using ProgressCallback = std::function<void(std::uint32_t total, std::uint32_t done)>;
  void SetDownloadProgress(ProgressCallback progress) { progress_ = std::move(progress); }
  // Asked before each record or name page of ReadDatalog and ReadLogFileNames and between the
  // tries of one: true ends the read there, failed, its link closed and what was read kept.
  using StopCheck = std::function<bool()>;
  void SetDownloadStop(StopCheck stop) { stopCheck_ = std::move(stop); }

  // The decoded entries of the last log download, kept for the station's views.
  std::vector<DatalogTextLine>& StationLogRecords() { return stationLogRecords_; }

  // ---- diagnostics ----
  std::uint16_t GetMemoryBlockCount() const { return memoryBlockCount_; }
  std::uint32_t GetWriteDataResult() const { return writeDataResult_; }
  std::uint8_t GetValveState() const { return valveState_; }
  std::uint8_t GetPumpState() const { return pumpState_; }
  std::uint8_t GetBuzzerState() const { return buzzerState_; }
  std::uint8_t GetRedLedState() const { return redLedState_; }
  std::uint8_t GetGreenLedState() const { return greenLedState_; }
  std::uint8_t GetKeySwitchState() const { return keySwitchState_; }
  std::uint16_t GetAdcValue(std::size_t bit) const { return bit < kAdcChannels ? adcValues_[bit] : 0; }
  // The diagnostic members carry no setters of their own in the station's protocol; these set
  // what the next diagnostic command sends.
  void SetAdcChannelMask(std::uint16_t mask) { adcChannelMask_ = mask; }
  void SetMemoryRange(std::uint32_t address, std::uint16_t length) {
    memoryAddress_ = address;
    memoryLength_ = length;
  }
  void SetMemoryBlockIndex(std::uint16_t index) { memoryBlockIndex_ = index; }
  void SetSwitches(std::uint8_t valve, std::uint8_t pump, std::uint8_t buzzer) {
    valveState_ = valve;
    pumpState_ = pump;
    buzzerState_ = buzzer;
  }
  void SetLeds(std::uint8_t redSelector, std::uint8_t red, std::uint8_t greenSelector, std::uint8_t green) {
    redLedSelector_ = redSelector;
    redLedState_ = red;
    greenLedSelector_ = greenSelector;
    greenLedState_ = green;
  }
  void SetKeySwitchSelector(std::uint8_t selector) { keySwitchSelector_ = selector; }

 protected:
  // Only the stations that restart after a firmware update wait for it.
  ListStepAction PrepareListStep(std::uint32_t uid) override;

 private:
  // Runs one command of the station's map by uid, with the list runner's open of the link.
  std::uint8_t RunOne(std::uint32_t uid, const char* name);
  std::uint8_t RunWithRetries(std::uint32_t uid, const char* name);
  bool DownloadStopAsked() const { return stopCheck_ && stopCheck_(); }
  bool IsMultiGasStationFamily() const;
  std::span<const StationGasEntry> StationGasTable() const;
  void FreeChannelGases();
  void CopyStationFields(const CalStation& other);
  std::string StationLabel(bool bootloader) const;
  bool ProbeDockedPositions(DeviceRecord& record);
  // The model class of the instruments a station family docks.
  enum class DockedKind { kNone, kSingleGas, kMultiGas, kDiffusion };
  static DockedKind DockedKindOf(int family);
  static const char* DockedLogName(DockedKind kind);
  std::unique_ptr<Product> MakeDockedProbe(DockedKind kind) const;
  static bool TryDockedBootloader(DockedKind kind, Product& probe);
  void FillDockedRecord(DockedKind kind, Product& probe, const std::string& positionName,
                        SubDeviceRecord& docked) const;
  // A result byte at the offset: 1 accepts, 0 rejects, anything else is logged as out of range
  // with "the result data of " + what.
  static std::uint8_t ResultAt(Payload payload, std::uint16_t length, std::size_t offset, const char* what);
  // A switch state at byte 3: 0 or 1 is stored, anything else is logged and rejected.
  static std::uint8_t StateAt(Payload payload, std::uint16_t length, const char* what, std::uint8_t& state);
  // Whether the payload holds the byte at the offset; logs the length otherwise.
  static bool Holds(std::uint16_t length, std::size_t offset, const char* command);

  // Logs.
  std::vector<StationTestRecord> testRecords_;
  std::vector<std::array<char, kLogFileNameSize>> logFileNames_;
  std::uint16_t hibernateTimeout_ = 0;
  std::array<char, kLocationSize + 1> locationText_{};
  std::array<CalStationGasChannel, kChannelCount> channels_{};
  // Docked positions.
  std::uint16_t subDeviceCount_ = 0;
  std::array<std::uint8_t, kSubDeviceSlots> subDeviceIds_{};
  std::uint16_t selectedSubDevice_ = 0;
  // Diagnostic memory access and switches.
  std::uint16_t memoryBlockCount_ = 0;
  std::uint16_t memoryBlockIndex_ = 0;
  std::uint32_t memoryAddress_ = 0;
  std::uint16_t memoryLength_ = 0;
  std::uint32_t writeDataResult_ = 0;
  std::uint8_t redLedSelector_ = 0;
  std::uint8_t redLedState_ = 0;
  std::uint8_t greenLedSelector_ = 0;
  std::uint8_t greenLedState_ = 0;
  std::uint8_t valveState_ = 0;
  std::uint8_t pumpState_ = 0;
  std::uint8_t buzzerState_ = 0;
  std::uint8_t keySwitchSelector_ = 0;
  std::uint8_t keySwitchState_ = 0;
  std::uint16_t adcChannelMask_ = 0;
  std::array<std::uint16_t, kAdcChannels> adcValues_{};
  // Station settings.
  std::array<std::uint16_t, kChannelCount - 1> soakTimes_{};
  std::uint16_t bumpTime_ = 0;
  std::uint16_t purgeTime_ = 0;
  std::uint8_t functionParameters_ = 0;
  // Log requests and answers.
  std::uint8_t logType_ = 0;
  std::uint8_t logReadOption_ = 0;
  std::uint32_t logRecordCount_ = 0;
  std::array<std::uint8_t, 3> stationClearResults_{};
  std::uint32_t logRecordIndex_ = 0;
  std::uint16_t receivedBytes_ = 0;
  std::array<char, kLogFileTextSize> logFileText_{};
  std::uint16_t gasChannelBitmap_ = 0;
  std::uint8_t selectedChannel_ = 0;
  std::uint32_t firstNameIndex_ = 0;
  std::uint8_t nameCount_ = 0;
  std::array<char, kLogFileNameSize> fileNameToRead_{};
  std::array<char, 8> subDeviceName_{};
  std::uint8_t gasLibraryVersion_ = 14;
  std::uint8_t gasLibraryAnswered_ = 0;
  std::uint8_t gasChannelInfoValid_ = 0;
  std::uint32_t testRecordCounter_ = 0;

  ProgressCallback progress_;
  StopCheck stopCheck_;
  std::vector<DatalogTextLine> stationLogRecords_;
};
