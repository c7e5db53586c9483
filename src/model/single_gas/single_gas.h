#pragma once

#include <array>
#include <initializer_list>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/product/boot_loader.h"
#include "model/product/device_record.h"
#include "model/product/product.h"
#include "model/product/sensor_parameter_record.h"
#include "model/product/user_table.h"

// Model class of the single-gas detectors (families 1-4 and 17-20) and base of the other
// single-gas models. It keeps one sensor's configuration, the lists of commands the
// instrument lacks or the views exclude, and the edits still to be written. Its actions are
// registered through virtual members, so a subclass override is what the command map runs.
class SingleGas : public Product, private BootLoader::Host {
 public:
  static constexpr std::size_t kSensorSlots = 5;
  static constexpr std::size_t kPasswordSize = 10;
  static constexpr std::size_t kUserNameSize = 8;
  static constexpr std::size_t kUserIdDigits = 10;
  static constexpr std::size_t kUserIdBcdSize = 5;
  static constexpr std::size_t kAlarmEventCapacity = 50;
  static constexpr std::size_t kAlarmEventSize = 32;
  static constexpr std::size_t kTimeInAlarmCount = 7;
  static constexpr std::size_t kBootloaderDataSize = 4096;
  static constexpr std::uint16_t kDefaultRequestMask = 0x01BF;
  static constexpr std::uint16_t kDefaultSetMask = 0x019F;
  static constexpr std::uint32_t kSensorIdPrefix = 0xFFFE0000;
  // Registry setting of the digits a password read starts from.
  static constexpr std::string_view kDefaultPasswordKey = "DefaultPassword";

  // The set commands that local edits queue, in the order the restore knows them.
  static const std::array<CommandStep, 10> kSettingSteps;

  SingleGas();
  explicit SingleGas(const Product& probe);
  ~SingleGas() override;

  // ---- overrides of the base ----
  bool Identify() override;
  bool ReadProductInfo() override;
  bool WriteProductIdentity() override;
  std::uint8_t SendAccessCode(int index) override;
  std::uint8_t ParseBootloaderVersion(const std::uint8_t* payload, std::uint16_t length) override;
  void ResetState() override;
  void FreeRecordList() override;
  void RegisterCommands() override;
  void CopyFrom(const Product& other) override;

  // ---- operations added here ----
  virtual int GetPortType() const;
  virtual bool CheckFirmwareVersion();
  virtual bool QueryBusyStatus();
  virtual bool ReadSummary();
  virtual void ClearPendingCommands();
  virtual bool WriteRtcAndSensorParameters();
  virtual void RestoreUnwrittenSettings();
  virtual bool QueryProductId();
  virtual bool ReadSerialNumber();
  virtual bool ReadProductId();
  virtual bool ReadDatalog();
  virtual bool WriteDefaultConfiguration();
  virtual bool PowerOff();
  virtual bool Search(bool bootloader);

  // ---- alarm events and the event log ----
  virtual bool ClearDatalog();
  std::uint16_t GetAlarmEventCount() const { return alarmEventCount_; }
  // True after a read whose alarm events stopped before the instrument said it had no more:
  // the events held are the ones read, the others are missing.
  bool AreAlarmEventsIncomplete() const { return alarmEventsIncomplete_ != 0; }
  // Copies the 32-byte record; an index at or beyond the count is logged and copies nothing.
  void GetAlarmEvent(std::uint16_t index, std::uint8_t* destination) const;
  // The instrument's answer to the last clear, per log type (1, 2); 1 is success.
  std::uint8_t GetClearResult(int type) const;

  // ---- boot loader ----
  // The boot loader's version text, or null when it cannot be read.
  virtual const char* ReadBootloaderVersion();
  // Reads the device value into the transfer index; direct skips the wake-up and the retry
  // in the boot loader.
  virtual bool ReadMcuId(bool direct);
  virtual bool EnterBootloader();
  virtual bool EraseBootloaderData(std::uint32_t address, std::uint16_t length);
  virtual bool ReadBootloaderData(std::uint32_t address, std::uint16_t length);
  virtual bool WriteSector(std::uint32_t address, std::uint16_t length, const std::uint8_t* data);
  virtual bool TryBootloader();
  const BootLoader& GetBootLoader() const { return bootLoader_; }
  const char* GetBootloaderVersionText() const { return bootLoader_.GetVersionText(); }
  const FlashBlockNode* GetFlashBlock(std::size_t index) const {
    return bootLoader_.GetFlashBlock(index);
  }
  FlashBlockNode& GetOrAddFlashBlock(std::uint8_t index) {
    return bootLoader_.GetOrAddFlashBlock(index);
  }
  std::uint32_t GetFlashBlockStart(std::size_t index) const {
    return bootLoader_.GetFlashBlockStart(index);
  }
  std::uint32_t GetFlashBlockEnd(std::size_t index) const {
    return bootLoader_.GetFlashBlockEnd(index);
  }
  std::uint32_t GetFlashBlockSegmentSize(std::size_t index) const {
    return bootLoader_.GetFlashBlockSegmentSize(index);
  }
  std::uint32_t GetFlashStartAddress() const { return bootLoader_.GetFlashStartAddress(); }
  std::uint32_t GetFlashEndAddress() const { return bootLoader_.GetFlashEndAddress(); }

  // Send actions.
  virtual std::uint8_t SendSensorIndex(int index);
  virtual std::uint8_t SendSensorParameterQuery(int index);
  virtual std::uint8_t SendSn(int index);
  virtual std::uint8_t SendSensorParameters(int index);
  virtual std::uint8_t SendAlarmDevice(int index);
  virtual std::uint8_t SendPassword(int index);
  virtual std::uint8_t SendFeature(int index);
  virtual std::uint8_t SendSilenceMode(int index);
  virtual std::uint8_t SendBumpCalInterval(int index);
  virtual std::uint8_t SendCurrentUser(int index);
  virtual std::uint8_t SendConfidenceBeepInterval(int index);
  virtual std::uint8_t SendAlarmEventQuery(int index);
  virtual std::uint8_t SendClearDatalog(int index);
  std::uint8_t SendLogRecordCountQuery(int index);
  std::uint8_t SendLogDataQuery(int index);
  virtual std::uint8_t SendBootloaderRange(int index);
  virtual std::uint8_t SendBootloaderData(int index);

  // Response actions: 0 accepts the reply, 7 rejects it.
  virtual std::uint8_t ParseInstalledSensorList(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSn(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetSn(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSensorRange(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSensorParameters(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseAlarmDevice(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParsePassword(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseFeature(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSilenceMode(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetSilenceMode(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseBumpCalInterval(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseConfidenceBeepInterval(const std::uint8_t* payload,
                                                   std::uint16_t length);
  virtual std::uint8_t ParseCurrentUser(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetIntervalResult(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetSensorParameters(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetAlarmDevice(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetPassword(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetFeature(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseAlarmTime(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseRemainLifeTime(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParsePowerOff(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSocketCount(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSocketSensorIds(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseSetDefaultConfiguration(const std::uint8_t* payload,
                                                    std::uint16_t length);
  virtual std::uint8_t ParseAlarmEvents(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseClearDatalog(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseLogRecordCount(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseLogData(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseLockBootloader(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseFlashInfo(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseBootloaderData(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseEraseBootloaderData(const std::uint8_t* payload,
                                                std::uint16_t length);
  virtual std::uint8_t ParseWriteBootloaderData(const std::uint8_t* payload,
                                                std::uint16_t length);
  virtual std::uint8_t ParseMcuId(const std::uint8_t* payload, std::uint16_t length);
  virtual std::uint8_t ParseBootloaderInfo(const std::uint8_t* payload, std::uint16_t length);

  // ---- connection keeping ----
  // The longest a single-gas detector stays awake without an exchange.
  static constexpr std::uint32_t kLongestIdleMs = 5000;
  bool IsSerialSingleGasLink() const;
  bool IsIdleTimeoutElapsed();
  void SetLastActivityTick(std::uint32_t tickMs) { lastActivityTick_ = tickMs; }
  std::uint32_t GetLastActivityTick() const { return lastActivityTick_; }
  // Milliseconds of the link's clock, wrapping as a 32-bit tick count does.
  std::uint32_t CurrentTick();
  // ready: whether the instrument answered the ready ping or the wake-up; left empty when the
  // link needs neither and nothing was asked.
  bool EnsureConnection(std::optional<bool>* ready = nullptr);
  // Runs `list` on a woken link; a success counts as the instrument's last activity.
  bool RunListAwake(std::span<const CommandStep> list);

  // ---- lists ----
  void ClearUnsupportedCommands() { unsupported_.clear(); }
  void ExcludeCommand(std::uint32_t uid);
  bool IsCommandExcluded(std::uint32_t uid) const;
  bool IsCommandUnsupported(std::uint32_t uid) const;
  const std::vector<std::uint32_t>& GetUnsupportedCommands() const { return unsupported_; }
  const std::vector<CommandStep>& GetPendingCommands() const { return pending_; }
  const std::vector<std::uint32_t>& GetWrittenCommands() const { return written_; }
  bool IsOptionalCommand(std::uint32_t uid) const override;

  // ---- search ----
  void SetSearchSink(SearchSink* sink) { searchSink_ = sink; }
  SearchSink* GetSearchSink() const { return searchSink_; }
  void SetUserTableFactory(UserTableFactory factory) { userTables_ = std::move(factory); }
  const UserTableFactory& GetUserTableFactory() const { return userTables_; }
  // The user database's name of the instrument's current user (as FormatUserId reads it);
  // none without a database or a matching row.
  std::optional<std::string> FindCurrentUserName();
  // The current user's id as the digits the instrument sent; also stores it, zero-padded to
  // ten digits, as the edited user id.
  std::string FormatUserId();
  // The name bytes of the current user as the instrument sent them, up to the first zero.
  std::string GetCurrentUserName() const;

  // ---- local setters: each keeps the previous value and queues its set command ----
  void SetAlarmDevice(std::uint8_t value, bool force);
  void SetBumpInterval(std::uint16_t days, bool force);
  void SetCalInterval(std::uint16_t days, bool force);
  void SetFeature(std::uint32_t bits, bool force);
  void SetHighAlarm(std::uint32_t raw, bool force);
  void SetLowAlarm(std::uint32_t raw, bool force);
  void SetStelAlarm(std::uint32_t raw, bool force);
  void SetTwaAlarm(std::uint32_t raw, bool force);
  void SetSpanConcentration(std::uint32_t raw, bool force);
  void SetMeasurementUnit(std::uint32_t unitId, bool force);
  void SetSilenceMode(std::uint8_t mode, bool force);
  void SetRtc(const Clock7& clock, bool force);
  void SetUserId(const char* digits, bool force);
  void SetUserName(const char* name, bool force);
  void SetPassword(const char* text, std::uint8_t length, bool force);

  bool IsBumpCalIntervalSupported() const;
  bool IsConfidenceBeepSupported() const;
  bool IsSilenceModeSupported() const;
  bool IsCurrentUserSupported() const;
  void ExcludeBumpCalInterval();
  void ExcludeConfidenceBeepInterval();
  void ExcludeSilenceMode();
  void ExcludeCurrentUser();

  // ---- accessors ----
  std::uint32_t GetHighAlarm() const { return alarms_[kHigh].value; }
  std::uint32_t GetLowAlarm() const { return alarms_[kLow].value; }
  std::uint32_t GetStelAlarm() const { return alarms_[kStel].value; }
  std::uint32_t GetTwaAlarm() const { return alarms_[kTwa].value; }
  std::uint32_t GetSpanConcentration() const { return alarms_[kSpan].value; }
  std::uint32_t GetSensorRange() const { return sensorRange_; }
  std::uint16_t GetSensorParameterMask() const { return returnedMask_; }
  std::uint16_t GetRequestedParameterMask() const { return requestedMask_; }
  void SetRequestedParameterMask(std::uint16_t mask) { requestedMask_ = mask; }
  void SetSetParameterMask(std::uint16_t mask) { setMask_ = mask; }
  std::uint16_t GetSetParameterMask() const { return setMask_; }
  float GetParameter6() const { return parameter6_; }
  std::uint16_t GetParameter7First() const { return parameter7First_; }
  std::uint32_t GetMeasurementUnit() const { return measurementUnit_.value; }
  std::uint16_t GetDecimalPlaces() const { return decimalPlaces_; }
  std::uint8_t GetAlarmDevice() const { return alarmDevice_.value; }
  // The password text, at most ten characters.
  std::string GetPasswordText() const;
  std::uint8_t GetPasswordLength() const { return passwordLength_; }
  std::uint32_t GetFeature() const { return feature_.value; }
  // The feature bits as the next set feature sends them, without queueing the command.
  void SetFeatureBits(std::uint32_t bits) { feature_.value = bits; }
  std::uint8_t GetSilenceMode() const { return silenceMode_.value; }
  std::uint16_t GetBumpInterval() const { return bumpInterval_.value; }
  std::uint16_t GetCalInterval() const { return calInterval_.value; }
  bool HasWideIntervals() const { return wideIntervals_ != 0; }
  void SetWideIntervals(bool wide) { wideIntervals_ = wide ? 1 : 0; }
  std::uint16_t GetConfidenceBeepInterval() const { return confidenceBeepInterval_; }
  std::uint32_t GetRemainLifeTime() const { return remainLifeTime_; }
  std::uint8_t GetSensorCount() const { return sensorCount_; }
  std::uint32_t GetSocketSensorId(std::size_t socket) const;
  std::uint32_t GetTimeInAlarm(std::size_t i) const;
  std::uint8_t GetGasLibraryType() const { return gasLibraryType_; }
  void SetRunModeValue(std::uint8_t mode) { SetRunMode(mode); }
  std::uint8_t GetPowerOffResult() const { return powerOffResult_; }
  std::uint8_t GetFirmwareCheckResult() const { return firmwareCheckResult_; }
  std::uint32_t GetIdleBase() const { return idleBase_; }
  std::uint8_t GetSelectedSensorIndex() const { return selectedSensor_; }
  void SetSelectedSensorIndex(std::uint8_t index) { selectedSensor_ = index; }
  const char* GetEditedUserName() const { return userName_.value.data(); }
  const char* GetEditedUserId() const { return userId_.value.data(); }
  const std::array<std::uint8_t, 14>& GetCurrentUserRecord() const { return currentUser_; }

 protected:
  // A value and its copy from before the last local edit.
  template <typename T>
  struct Saved {
    T value{};
    T saved{};
  };
  enum AlarmParameter { kHigh, kLow, kStel, kTwa, kSpan, kAlarmParameterCount };

  template <typename Send, typename Response>
  void Bind(std::uint32_t uid, Send send, Response response) {
    RegisterHandler(uid, static_cast<CommandHandlers::SendAction>(send),
                    static_cast<CommandHandlers::ResponseAction>(response));
  }
  // Queues the setting step of the uid unless one is pending.
  void QueueSetting(std::uint32_t uid);
  template <typename T>
  void SetSaved(Saved<T>& field, T value, std::uint32_t uid, bool force) {
    field.saved = field.value;
    if (!force && value == field.value) return;
    QueueSetting(uid);
    field.value = value;
  }
  // One alarm-event reply, kept while the run has read fewer than `capacity` events; the
  // table's size bounds the bytes copied whatever the capacity.
  std::uint8_t ParseAlarmEventsUpTo(const std::uint8_t* payload, std::uint16_t length,
                                    std::size_t capacity);
  // The alarm-event loop of get log alarm event data runs its send action again per event.
  std::uint8_t RunAlarmEventQuery(std::uint32_t uid, int index);
  // The command runner's hooks: excluded commands, the event follow-up, what lists remember.
  ListStepAction PrepareListStep(std::uint32_t uid) override;
  std::uint8_t FinishCommand(std::uint32_t uid, int index) override;
  void NoteMissingCommand(std::uint32_t uid) override;
  void NoteListDone() override;
  void NoteWrittenStep(std::uint32_t uid) override;
  // Binds the alarm-event, event-log and boot-loader commands into the map.
  void RegisterLogAndBootCommands();
  // The boot loader's rows (unlock to device information), alike in every single-gas family.
  void BindBootLoaderRows();
  // A configuration view's sensor record: its mask becomes the set mask, and the values of the
  // listed parameter bits are stored as the next "set sensor parameters" sends them.
  void ApplySensorParameters(const SensorParameterRecord& record, std::initializer_list<int> bits);
  // "set sensor parameters" with the values of the set mask's bits below `bits`.
  std::uint8_t SendSensorParameterBits(int index, int bits);
  // One sensor parameter by its mask bit, as the set and get commands carry it; the bits a
  // model does not know are sent as 0 and ignored when read.
  virtual std::uint32_t SensorParameterValue(int bit) const;
  virtual void StoreSensorParameter(int bit, std::uint32_t value);

  // The boot loader's view of this model, for subclasses that drive it themselves.
  BootLoader::Host& BootHost() { return *this; }
  // What the boot loader borrows from this model.
  std::uint8_t RunBootCommands(std::span<const CommandStep> list) override {
    return ExecuteCommandList(list);
  }
  bool SleepOnLink(std::chrono::milliseconds duration) override { return Sleep(duration); }
  std::chrono::milliseconds ReportedDelayLimit() override { return FlashWaitLimit(); }
  void SetFlashWait(std::uint32_t ms) override;
  bool WakeUpIfIdle(std::uint8_t tries);
  std::uint8_t WakeUpTries() const;
  std::uint8_t StoreSensorIds(const std::uint8_t* ids, std::size_t available, std::size_t count);

  // Alarm events (read by the event-log operations).
  std::uint32_t alarmEventIndex_ = 0;
  std::uint16_t alarmEventCount_ = 0;
  std::uint8_t alarmEventsComplete_ = 0;
  std::uint8_t alarmEventsIncomplete_ = 0;
  std::array<std::uint8_t, kAlarmEventCapacity * kAlarmEventSize> alarmEvents_{};
  std::uint8_t eventLogTypeMask_ = 0;
  std::array<std::uint8_t, 2> clearResults_{};
  // Boot loader texts, flash layout and sector buffer.
  BootLoader bootLoader_;

 private:
  void CopySingleGasFields(const SingleGas& other);
  void RestoreSetting(std::size_t settingIndex);

  // Current user as the instrument sent it: 8-byte name, 5-byte BCD id, terminator.
  std::array<std::uint8_t, 14> currentUser_{};
  Saved<std::array<char, kUserNameSize + 1>> userName_;
  Saved<std::array<char, kUserIdDigits + 1>> userId_;
  std::uint8_t sensorCount_ = 0;
  std::array<std::uint32_t, kSensorSlots> sensorIds_{};
  std::uint32_t sensorRange_ = 0;
  std::uint16_t requestedMask_ = kDefaultRequestMask;
  std::uint16_t returnedMask_ = 0;
  std::uint8_t selectedSensor_ = 0;
  std::array<Saved<std::uint32_t>, kAlarmParameterCount> alarms_{};
  float parameter6_ = 0;
  std::uint16_t parameter7First_ = 0;
  std::uint16_t decimalPlaces_ = 0;
  Saved<std::uint32_t> measurementUnit_;
  Saved<std::uint8_t> alarmDevice_;
  std::uint8_t passwordLength_ = 0;
  Saved<std::array<char, kPasswordSize>> password_;
  std::uint8_t savedPasswordLength_ = 0;
  Saved<std::uint32_t> feature_;
  Saved<std::uint8_t> silenceMode_;
  Saved<std::uint16_t> bumpInterval_;
  Saved<std::uint16_t> calInterval_;
  std::uint32_t remainLifeTime_ = 0;
  std::uint16_t confidenceBeepInterval_ = 0;
  std::uint16_t setMask_ = kDefaultSetMask;
  std::array<std::uint32_t, kTimeInAlarmCount> timeInAlarm_{};
  std::uint8_t powerOffResult_ = 0;
  std::uint8_t wideIntervals_ = 0;
  Clock7 savedClock_{};
  std::vector<std::uint32_t> unsupported_;
  std::vector<std::uint32_t> excluded_;
  std::vector<CommandStep> pending_;
  std::vector<std::uint32_t> written_;
  std::uint32_t lastActivityTick_ = 0;
  std::uint32_t idleBase_ = 3000;
  std::uint8_t gasLibraryType_ = 14;
  std::map<std::uint32_t, CommandDataEntry> optional_;
  std::string versionLimitLow_ = "0.3.6.0";
  std::string versionLimitHigh_ = "0.3.7.0";
  std::uint8_t firmwareCheckResult_ = 0;

  SearchSink* searchSink_ = nullptr;
  UserTableFactory userTables_;
};
