#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/multi_gas/multi_gas_record.h"
#include "model/product/user_table.h"
#include "protocol/gas_record.h"
#include "views/cfg_field_page.h"
#include "views/device_clock.h"
#include "views/multi_gas/sensor_summary_host.h"
#include "utils/kivrel/sensor_summary_record.h"
#include "views/pages/sensor_page.h"

class CColorEdit;
class Product;
class CDlgGX900Factory;
class CDlgGX900SensorSummary;
class GasLib;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class UserDialog;
class ViewHost;
struct TemplateSensorRecord;

// What a multi-gas configuration page passes on to its host view: a sensor page's gas choice
// (for the user-gas page) and a sensor's new display unit (for the bump and calibration page).
class MultiGasCfgHost {
 public:
  virtual ~MultiGasCfgHost() = default;
  virtual void OnSensorGasChosen(int pageIndex, bool measurementGas, std::uint16_t gasId, std::uint32_t sensorId) = 0;
  virtual void OnSensorUnitChanged(int pageIndex, int unitCode) = 0;
};

// The configuration page shared by the pumped and diffusion multi-gas views: identity, user,
// clock and password; hardware, display, wireless, alarm, datalog and policy settings; and an
// inner tab of the sensor summary and one sensor page per installed sensor. What differs
// between the models is data (Traits) or an override.
class CMultiGasCfgPage : public CCfgFieldPage, public SensorPageHost, public SensorSummaryHost {
 public:
  struct Traits {
    int sensorPages = 6;
    bool hasSummary = true;
    // Product model of the page's user rows (11 for the GX900 family).
    std::int16_t userProductModel = 11;
    // Longest user name the instrument takes.
    std::size_t userNameLength = 63;
    // The language combo's value: the language id (true) or its position in the list.
    bool languageById = true;
    // Layout model handed to the sensor pages.
    int sensorLayoutModel = 11;
    // Controls EnableGeneralControls switches.
    std::vector<int> generalControls;
    // Factory mode: a factory data page leads the sensor tab.
    bool factoryMode = false;
    // Controls a model's page does not have are hidden: the user row, man-down, the vibrator,
    // LCD auto flip and the policy group with its tool tips.
    bool hasUsers = true;
    bool hasManDown = true;
    bool hasVibrator = true;
    bool hasAutoFlip = true;
    bool hasPolicy = true;
    // The sensor pages get the O2 alarm mode, the 3-point offer for PID sensors and the
    // firmware version.
    bool pumpedSensorExtras = true;
    // Device kind of the page's users with ids.
    std::int16_t userKindWithIds = 6;
    // Longest user name the instrument's current-user record takes.
    std::size_t deviceUserNameBytes = 31;
    // Row layout of the summary page.
    int summaryLayout = 11;
    // Control id of the fast start-up box.
    int fastStartupId = 1291;
  };

  static constexpr int kSensorTabId = 1235;
  static constexpr int kNoModule = 255;

  CMultiGasCfgPage(Traits traits, QWidget* parent = nullptr);
  ~CMultiGasCfgPage() override;

  // ---- host and shared state ----
  void SetViewHost(ViewHost* host) override;
  void SetHost(MultiGasCfgHost* host) { host_ = host; }
  void SetGasLibrary(GasLib* library) { gasLibrary_ = library; }
  void SetLelAsMethane(bool on) { lelAsMethane_ = on; }
  // The version text of each sensor record's module, in record order; the pumped model's sensor
  // pages show it.
  void SetSensorModuleVersions(std::vector<std::string> versions) { moduleVersions_ = std::move(versions); }
  // The instrument's firmware version, by which the pumped model's sensor pages lay out CO2
  // sensors.
  void SetFirmwareVersion(const std::string& version) { firmwareVersion_ = version; }
  void SetThreePointCalSupported(bool on) { threePointSupported_ = on; }
  void SetThreePointCalEnabled(bool on) { threePointEnabled_ = on; }
  // The layout options the sensor pages get with the layout model.
  void SetSensorLayoutVariant(std::uint16_t variant) { sensorLayoutVariant_ = variant; }
  bool IsThreePointCalEnabled() const { return threePointEnabled_; }
  // Factory mode: the factory page is tab 0 and the summary tab 1.
  void SetFactoryTabPresent(bool present);
  bool IsFactoryTabPresent() const { return factoryTab_; }
  int GetSensorCount() const { return sensorCount_; }
  // Without a summary tab the sensor tabs begin at the first tab.
  void SetSummaryTabPresent(bool present) { summaryTab_ = present; }
  bool IsSummaryTabPresent() const { return summaryTab_; }
  void SetSensorLayoutModel(int model) { traits_.sensorLayoutModel = model; }

  // ---- sensor sub-tab ----
  void FillSensorSummary(const MultiGasSensorRecord* records, const MultiGasDisplayName* names, std::uint16_t count);
  void SetSensors(const MultiGasSensorRecord* records, const MultiGasDisplayName* names, std::uint16_t count,
                  bool o2ModeSupported, int o2Mode);
  // Captions of the sensor tabs, in sensor order (a template's names).
  void SetSensorTabCaptions(const std::vector<std::string>& captions);
  QTabWidget* SensorTabs() const { return tabs_; }
  SensorPage* SensorPageAt(int index) const;
  CDlgGX900SensorSummary* Summary() const { return summary_; }
  CDlgGX900Factory* Factory() const { return factory_; }

  // ---- sensor pages and user gases ----
  void AddUserGas(const GasRecord& gas);
  void ClearUserGases() { userGases_.clear(); }
  const std::vector<GasRecord>& UserGases() const { return userGases_; }
  void RefreshSensorGasLists(bool keep);
  // Null, with the failing page's text in error, when a page does not pass.
  const MultiGasSensorRecord* CollectSensorRecords(std::string& error);
  bool HasGasSelectionChanged() const;
  bool HasSensor(std::uint32_t sensorId, std::uint32_t sensorType, int channel) const;
  void ApplyTemplateSensor(const TemplateSensorRecord& item, bool userGasEnabled);
  void ApplyTemplateSummary(const SensorSummaryRecord& record);
  void SetThreePointCalAll(bool on);
  void SetSensorChangeNotify(bool on);
  std::vector<int> GetSensorDisplayUnits() const;
  std::array<MultiGasDisplayName, 3> GetSensorDisplayNames();
  void GetFactorySensorSnText(QString& text, int row) const;

  // ---- sensor page i for the template writer (empty or false for a page not in use) ----
  // The text of one of the sensor page's edits read directly: range 1074, span 1048, span 2
  // 1085, bump interval 1218, calibration interval 1045.
  std::string GetSensorEditText(int page, int controlId) const;
  std::string GetSensorRangeText(int page) const { return GetSensorEditText(page, 1074); }
  std::string GetSensorSpanText(int page) const { return GetSensorEditText(page, 1048); }
  std::string GetSensorSpan2Text(int page) const { return GetSensorEditText(page, 1085); }
  std::string GetSensorBumpIntervalText(int page) const { return GetSensorEditText(page, 1218); }
  std::string GetSensorCalIntervalText(int page) const { return GetSensorEditText(page, 1045); }
  bool SensorHasGasSelection(int page) const;
  bool IsSensorSpanEnabled(int page) const;
  bool IsSensorStelEnabled(int page) const;
  bool IsSensorTwaEnabled(int page) const;
  bool IsSensorO2(int page) const;
  // Some page in use has a gas selection.
  bool HasGasSelectionSensor() const;
  void SetFactoryCalibrationPoints(const MultiGasCalibrationPoint* points, std::uint32_t sensorType, int row);

  // ---- device users ----
  void SetUsersWithIds(bool on) { usersWithIds_ = on; }
  void SetUsersWithoutIds(bool on) { usersWithoutIds_ = on; }
  void SetInstrumentUserWithId(const UserRecord& record);
  void SetInstrumentUserWithoutId(const UserRecord& record);
  void RefillUserCombo(const UserRecord& given);
  void ShowUserRow(bool show);
  // The selected user name (at most 31 characters, cut on a character boundary), stored as
  // the current device user's name; a user not stored yet is inserted.
  std::string GetDeviceUserName(bool withIds);
  std::string GetDeviceUserId() const;
  void SetDeviceUserIdText(const QString& text);
  void SetDeviceUserNameText(const QString& text);
  QString GetDeviceUserIdText() const;
  QString GetDeviceUserNameText() const;
  const UserRecord& CurrentDeviceUser() const { return deviceUser_; }
  const UserRecord& InstrumentUser() const { return instrumentUser_; }
  // True while the user dialog runs.
  bool IsUserDialogOpen() const { return userDialog_ != nullptr; }

  // ---- value getters ----
  std::uint8_t GetAlarmOutputs() const;
  bool IsAlarmLatched() const;
  std::uint8_t GetPumpSpeed() const;
  // False, leaving value, when the combo has no selection.
  bool GetTemperatureUnit(std::uint8_t& code) const;
  bool GetLanguage(std::uint8_t& id) const;
  // The selected row of the language combo, -1 without one.
  int GetLanguageIndex() const;
  int GetLcdContrast() const;
  bool GetLcdAutoFlip() const;
  bool GetFastStartup() const;
  bool GetZeroCalOnStartup() const;
  bool GetPumpTestOnStartup() const;
  bool GetInertO2Mode() const;
  bool GetIntegrationInterface() const;
  bool IsInertO2ModeEnabled() const;
  // The Inert O2 box is shown and enabled: its bits come from the page.
  bool IsInertO2ModeShown() const;
  std::uint32_t GetPolicyFlags() const;
  void GetPolicyChecks(bool& mustBump, bool& bumpLock, bool& mustCal, bool& calLock) const;
  bool GetTimeFormat12Hours() const;
  std::uint8_t GetPasswordAuthMode() const;
  QString GetPassword() const;
  int GetConfidenceInterval() const;
  std::uint8_t GetMotionlessTime() const;
  std::uint8_t GetWarningTime() const;
  // False when no channel is selected (the setting then stays as read).
  bool GetWirelessChannel(std::uint8_t& channel) const;
  bool IsWirelessChannelValid() const;
  // The channel of the row chosen in the channel list; false without a chosen row, or with one
  // the module's list does not hold (the instrument then keeps its own).
  bool GetChosenWirelessChannel(std::uint8_t& channel) const;
  int GetModuleType() const { return moduleType_; }
  bool GetManDownEnabled() const;
  std::uint8_t GetManDownSensitivity() const;
  bool GetSyncTime() const;

  // ---- value setters ----
  void SetAlarmOutputs(std::uint8_t bits);
  void SetAlarmLatched(std::uint8_t value);
  void SetPumpSpeed(std::uint8_t value);
  bool SetPumpControlsForInstrument(std::uint32_t instrumentId);
  void SetLanguages(std::uint8_t current, const std::vector<std::uint8_t>& ids);
  void SelectLanguage(std::uint8_t id);
  // A row outside the list leaves the selection.
  void SelectLanguageIndex(int index);
  void SetLcdContrast(int value);
  void SetLcdAutoFlip(int value);
  void SetFastStartup(int value);
  void SetZeroCalOnStartup(int value);
  void SetPumpTestOnStartup(int value);
  void SetBumpDueLock(int value);
  void SetCalibrationDueLock(int value);
  void ResetFastStartup(bool show);
  void ResetZeroCalOnStartup(bool enable);
  // The pumped models' feature word: fast startup (0x01), zero calibration (0x02) and pump test
  // (0x80) on startup and the 3-point calibration (0x10, offered when supported). Unread, the
  // startup boxes are cleared and the rest stays.
  void SetPumpedFeatures(bool read, std::uint32_t feature, bool threePointSupported);
  void SetMustBump(int value);
  void SetMustCalibration(int value);
  void SetPolicyChecks(bool mustBump, bool bumpLock, bool mustCal, bool calLock);
  void ShowPolicyGroup(bool enable);
  void SetTimeFormat12Hours(int value);
  void SetPasswordAuthMode(int value);
  void EnableTimeFormat(bool on);
  void EnablePasswordAuthMode(bool on);
  void EnableConfidenceInterval(bool on);
  bool IsConfidenceIntervalEnabled() const;
  // The datalog group (its interval row); the startup options stay.
  void ShowDatalogGroup(bool show);
  bool IsDatalogGroupShown() const;
  // Factory mode shows the product id row (open for edits) in place of the device model row.
  void ShowFactoryIdentity(bool factoryMode);
  void SetConfidenceInterval(int value);
  void SetConfidenceIntervalText(const QString& text);
  // The heartbeat interval as read: editable with its value, else disabled and empty.
  void ShowConfidenceInterval(bool read, int value);
  void SetDatalogInterval(std::uint16_t value);
  void SetSyncTimeMode(int mode);
  void SetSyncTime(int value);
  void SetIntegrationInterface(int value);
  void HideIntegrationInterface();
  void ShowInertO2Mode(bool show, bool checked);
  void ShowInertO2ModeBox(bool show);
  void SetInertO2Mode(int value);
  void SetWireless(std::uint8_t type, std::uint8_t channel);
  void SetWirelessModule(std::uint8_t type);
  // Selects the channel's row; a channel from 1 to 16 that the list lacks is added as its own row.
  void SetWirelessChannel(std::uint8_t channel);
  void EnableGeneralControls(bool on);
  void ShowFactoryExtras(bool show);
  void SetManDownEnabled(int value);
  void SetManDownSensitivity(int value);
  void SetMotionlessTimeText(const QString& text);
  void SetWarningTimeText(const QString& text);
  void SetProductIdText(const QString& text);
  void ClearPage();

  // ---- template values: refused ones show their text and leave the controls ----
  void ApplyBuzzerValue(int value);
  void ApplyLedValue(int value);
  void ApplyVibratorValue(int value);
  void ApplyAlarmModeValue(int value);
  void ApplyLcdAutoFlipValue(int value);
  void ApplyBacklightValue(int value);
  void ApplyPumpSpeedValue(int value);
  void ApplyManDownValue(int value);
  void ApplyManDownSensitivityValue(int value);

  // ---- text getters for the template writer ----
  QString GetAlarmModeText() const;
  QString GetBuzzerText() const;
  QString GetLedText() const;
  QString GetVibratorText() const;
  QString GetLcdAutoFlipText() const;
  QString GetLcdContrastText() const;
  QString GetLanguageText() const;
  QString GetPumpSpeedText() const;
  QString GetWirelessModuleText() const;
  QString GetConfidenceIntervalText() const;
  QString GetWirelessChannelText() const;
  QString GetProductIdText() const;
  QString GetSyncTimeText() const;
  QString GetManDownText() const;
  QString GetManDownSensitivityText() const;
  QString GetMotionlessTimeText() const;
  QString GetWarningTimeText() const;

  // ---- into the model ----
  // The clock: the PC's time (the pickers follow it) while "Sync. Time with PC" is checked,
  // else the pickers' moment.
  void CopyClockTo(Product& product) const;
  // The password as the instrument keeps it: its characters in the legacy code page, no
  // terminator (a zero byte would become part of the password).
  std::string GetPasswordBytes() const;

  // ---- checks: quiet ones only mark, strict ones also show their text and focus the field ----
  bool ValidatePassword(bool quiet);
  bool ValidateDatalogInterval(bool quiet) { return CCfgFieldPage::ValidateDatalogInterval(quiet); }
  bool ValidateConfidenceInterval(bool quiet);
  bool ValidateMotionlessTime(bool quiet);
  bool ValidateWarningTime(bool quiet);
  virtual bool ValidateAll();

  // ---- what the sensor pages tell the page ----
  void OnSensorGasChosen(int pageIndex, bool measurementGas, std::uint16_t gasId, std::uint32_t sensorId) override;
  void OnSensorUnitChanged(int pageIndex, int unitCode) override;
  void OnThreePointCalChanged(int pageIndex, bool enabled) override;
  void OnThreePointCalRequested(int pageIndex) override;
  // ---- what the summary page tells the page ----
  void OnSensorCheckClicked(int row, int kind, bool checked) override;
  void OnIntervalsChanged(int bumpDays, int calibrationDays, bool applyToAll) override;
  void OnDisplayNameChanged(int row, std::string name) override;
  void OnIntervalFlags(std::uint8_t flags) override;
  // The user gases were saved: the sensor pages rebuild their gas lists.
  void OnUserGasListChanged() { RefreshSensorGasLists(true); }

 protected:
  const Traits& GetTraits() const { return traits_; }

 private:
  void Build();
  QGroupBox* BuildGeneralGroup();
  QGroupBox* BuildHardwareGroup();
  QGroupBox* BuildWirelessGroup();
  QGroupBox* BuildAlarmGroup();
  QGroupBox* BuildDatalogGroup();
  QWidget* BuildStartupRows();
  void HideAbsentControls();
  QGroupBox* BuildPolicyGroup();
  QWidget* BuildFormatRow();
  void BuildSensorTabs();
  void ConnectHandlers();
  void SetToolTips();

  int SensorTabOffset() const { return factoryTab_ ? 2 : (traits_.hasSummary && summaryTab_) ? 1 : 0; }
  void InsertSensorTab(int index, const QString& caption);
  void RefillChannels(int type);
  void OnDeviceUserClicked();
  void OnUserSelected(int index);
  void OnMustClicked(QCheckBox* must, QCheckBox* lock);
  void EnableManDownControls(bool on);
  void StoreAsInstrumentUser(const UserRecord& record, bool withIds);
  void AddUserGasesTo(SensorPage* page, int factorType);

  Traits traits_;
  MultiGasCfgHost* host_ = nullptr;
  GasLib* gasLibrary_ = nullptr;
  bool lelAsMethane_ = false;
  std::vector<std::string> moduleVersions_;
  std::string firmwareVersion_;
  bool threePointSupported_ = false;
  bool threePointEnabled_ = false;
  std::uint16_t sensorLayoutVariant_ = 0xFFFF;
  bool factoryTab_ = false;
  bool summaryTab_ = true;
  int sensorCount_ = 0;
  int moduleType_ = kNoModule;
  // A channel (1 to 16) the instrument holds that its module type's list does not offer, shown
  // as the list's last row; 0 when there is none.
  std::uint8_t heldChannel_ = 0;
  bool usersWithIds_ = false;
  bool usersWithoutIds_ = false;
  UserRecord deviceUser_{};
  UserRecord instrumentUser_{};
  UserDialog* userDialog_ = nullptr;
  std::vector<std::uint8_t> languages_;
  std::vector<GasRecord> userGases_;
  std::array<MultiGasSensorRecord, 6> collected_{};
  std::vector<MultiGasSensorRecord> productRecords_;

  // controls
  QComboBox* users_ = nullptr;
  QLabel* userLabel_ = nullptr;
  QPushButton* deviceUserButton_ = nullptr;
  QLineEdit* deviceName_ = nullptr;
  QLineEdit* deviceModel_ = nullptr;
  QLineEdit* serialNumber_ = nullptr;
  QLineEdit* firmware_ = nullptr;
  CColorEdit* password_ = nullptr;
  QToolButton* revealPassword_ = nullptr;
  QDateEdit* date_ = nullptr;
  QTimeEdit* time_ = nullptr;
  QCheckBox* syncTime_ = nullptr;
  QLabel* productIdLabel_ = nullptr;
  QLineEdit* productId_ = nullptr;
  QComboBox* language_ = nullptr;
  QSlider* contrast_ = nullptr;
  QCheckBox* autoFlip_ = nullptr;
  QButtonGroup* backlight_ = nullptr;
  QButtonGroup* pump_ = nullptr;
  QRadioButton* pumpNone_ = nullptr;
  QComboBox* temperature_ = nullptr;
  QCheckBox* diagnostic_ = nullptr;
  QLabel* heartbeatLabel_ = nullptr;
  CColorEdit* heartbeat_ = nullptr;
  QLabel* heartbeatUnit_ = nullptr;
  QCheckBox* integration_ = nullptr;
  QComboBox* module_ = nullptr;
  QLabel* channelLabel_ = nullptr;
  QComboBox* channel_ = nullptr;
  QRadioButton* wirelessNone_ = nullptr;
  QCheckBox* led_ = nullptr;
  QCheckBox* buzzer_ = nullptr;
  QCheckBox* vibrator_ = nullptr;
  QButtonGroup* alarmMode_ = nullptr;
  QCheckBox* manDown_ = nullptr;
  QButtonGroup* sensitivity_ = nullptr;
  CColorEdit* motionless_ = nullptr;
  CColorEdit* warning_ = nullptr;
  QGroupBox* datalogGroup_ = nullptr;
  CColorEdit* datalog_ = nullptr;
  QCheckBox* zeroCal_ = nullptr;
  QCheckBox* pumpTest_ = nullptr;
  QCheckBox* fastStartup_ = nullptr;
  QCheckBox* inertO2_ = nullptr;
  QGroupBox* policyGroup_ = nullptr;
  QCheckBox* mustBump_ = nullptr;
  QCheckBox* bumpLock_ = nullptr;
  QCheckBox* mustCal_ = nullptr;
  QCheckBox* calLock_ = nullptr;
  QButtonGroup* timeFormat_ = nullptr;
  QButtonGroup* authMode_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  std::array<QWidget*, 4> factoryExtras_{};
  CDlgGX900Factory* factory_ = nullptr;
  CDlgGX900SensorSummary* summary_ = nullptr;
  std::vector<SensorPage*> sensorPages_;
};
