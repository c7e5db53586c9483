#pragma once

#include <QDateTime>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/product/user_table.h"
#include "model/single_gas/datalog_csv.h"
#include "platform/local_time.h"
#include "protocol/gas_lib.h"
#include "views/device_clock.h"
#include "views/device_view.h"

class CColorEdit;
class CListCtrl;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPoint;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class SingleGas;
class SingleGasEventsPage;
class ValueCodec;

// The configuration view of the single-gas detectors: user, identity, clock and password;
// hardware options; intervals and silence; the sensor's unit, range, alarm limits and span;
// and the Alarm and Bump/Calibration event pages. A Read fills the attached model and the view
// shows it; before a Write the view checks every field and copies it into the model.
class CDlgGX600 : public DeviceView {
 public:
  // Control ids of the alarm rows, in row order High, Low, STEL, TWA, Span.
  static constexpr std::array<int, 5> kAlarmLabelIds = {1406, 1407, 1408, 1409, 1410};
  static constexpr std::array<int, 5> kAlarmEditIds = {1040, 1041, 1046, 1047, 1048};
  static constexpr std::array<int, 5> kAlarmUnitIds = {1157, 1195, 1163, 1168, 1166};
  static constexpr int kIntervalMaximum = 365;
  static constexpr float kSpanMinimumFraction = 0.05f;
  static constexpr float kOxygenSpanMaximumFraction = 0.19f;

  explicit CDlgGX600(QWidget* parent = nullptr);
  ~CDlgGX600() override;

  // ---- what the main window asks ----
  void AttachProduct(Product* station, Product* device) override;
  void DetachProduct() override;
  Product* GetProduct() const override;
  void ClearView() override;
  void ClearConfigPages() override { ClearControls(); }
  void RefreshFromProduct() override;
  bool ApplyToProduct(std::string& statusText) override;
  bool EndDeviceAccess() override { return CheckFirmwareVersion(); }
  void ClearControls();
  // True when the attached instrument's firmware is recent enough (true without one).
  bool CheckFirmwareVersion();

  // ---- field validation: quiet marks only, strict shows a box and focuses the field ----
  bool ValidateAll(std::uint16_t mask);
  bool ValidatePassword(bool quiet);
  bool ValidateBumpInterval(bool quiet);
  bool ValidateCalibrationInterval(bool quiet);
  bool ValidateHighAlarm(bool quiet);
  bool ValidateLowAlarm(bool quiet);
  bool ValidateStel(bool quiet);
  bool ValidateTwa(bool quiet);
  bool ValidateSpan(bool quiet);

  // ---- clock ----
  QString GetDeviceTimeText() const;
  QString GetSyncTimeText() const;
  // "YYYY-MM-DD HH:MM:SS"; a shorter text or one that is no valid date leaves the pickers.
  void ParseDateTimeText(std::string_view text);
  void SetSyncTime(int value);
  void SetDeviceTimeToNow();
  void SetDeviceTime(const std::array<std::uint8_t, 7>& record);
  void EnableDeviceTimeControls(int state);
  // The PC clock the view reads (tests inject one).
  void SetClock(DeviceClock::Now now) { clock_.SetNow(std::move(now)); }

  // ---- users ----
  void FillUserCombo(UserRecord record);
  void SyncCurrentUser(UserRecord record);
  const UserRecord& CurrentUser() const { return currentUser_; }
  const UserRecord& InstrumentUser() const { return instrumentUser_; }

  // ---- template ----
  void SetTemplateLoaded(bool loaded) { templateLoaded_ = loaded; }
  bool IsTemplateLoaded() const { return templateLoaded_; }

  // ---- measurement units ----
  static int FindUnitSetOfSensor(std::string_view description);
  static std::string GetGasNameOfSensor(std::string_view description);
  int ReadUnitSet() const { return unitSet_; }
  void StoreUnitSet(int unitSet) { unitSet_ = unitSet; }
  static std::uint8_t UnitSetSize(int unitSet);
  std::uint8_t UnitTypeAt(std::uint8_t index) const;
  std::uint8_t FindUnitIndexById(std::uint8_t unitId) const;
  std::uint8_t FindUnitIndex(const QString& name) const;
  QString UnitNameAt(std::uint8_t index) const;
  void FillUnitCombo();
  void ShowUnitNames(int index);
  // The codec set to the selected unit and the sensor's molecular weight.
  void PrepareValueCodec(ValueCodec& codec) const;
  // The sensor description that keys the sensor table.
  std::string SensorDescription() const;
  std::uint16_t DecimalPlaces() const { return decimalPlaces_; }
  // The user chose the unit at this index of 1089: the concentration fields keep their values
  // in the new unit, the unit boxes and the event pages follow.
  void OnCbnSelchangeMeasurementUnit(int index);
  // The concentration fields written again in their unit with the view's decimal places.
  void ReformatValueFields();

  // ---- datalog export ----
  // "%d:%02d:%02d" of the summed durations of the model's alarm records.
  std::string GetTotalAlarmTimeText() const;
  void OnExportDatalog();
  // The clock the export's remaining-life line counts from (tests inject one).
  void SetExportClock(std::function<LocalTime()> now) { exportNow_ = std::move(now); }
  std::uint16_t GasId() const { return gasId_; }

  SingleGasEventsPage* EventPage(int index) const { return pages_[static_cast<std::size_t>(index)]; }

 private:
  void BuildGeneralGroup(QGridLayout* grid);
  void BuildHardwareGroup(QGridLayout* grid);
  void BuildMiscGroup(QGridLayout* grid);
  void BuildSensorGroup(QGridLayout* grid);
  void BuildTabs(QGridLayout* grid);
  void ConnectHandlers();
  void UpdateTabOrder();

  void HideAlarmRows();
  void MoveAlarmRow(int row, int place);
  void ShowAlarmRowValue(int row, std::uint32_t raw);
  // The raw value an alarm field stands for: the value the view showed while the user has not
  // changed its text (a rounded text would encode to another value), else the text encoded.
  std::uint32_t FieldRaw(int row, const ValueCodec& codec) const;
  float FieldValue(int row, const ValueCodec& codec) const;
  bool IsUnedited(int row) const;
  int AlarmRowOf(const CColorEdit* edit) const;
  void RefreshUsers();
  void RefreshIntervals();
  void RefreshSilence();
  void RefreshUnitCombo(std::uint32_t unit, const std::string& description);
  void RefreshAlarmRows(const QString& unitName);
  void RefreshHardware();
  void RefreshRemainingLife();
  void RefreshEvents(std::uint8_t unit);
  // Rows of the model's records in the unit; the alarm page's too when withAlarms.
  void FillEventPages(std::uint8_t unit, bool withAlarms);
  // Range, high, low, STEL, TWA, span.
  using ValueRaws = std::array<std::optional<std::int32_t>, 6>;
  // The raw value behind each non-empty concentration field shown in the codec's unit.
  ValueRaws ReadValueRaws(const ValueCodec& shownIn) const;
  void WriteValueRaws(const ValueRaws& raws, const ValueCodec& codec);
  ValueCodec ShownCodec(std::uint32_t unit) const;
  void OnTabStripMenu(const QPoint& position);
  // The unit and decimals the instrument reports, the sensor's gas; the GX600 form.
  virtual DatalogCsvFormat DatalogFormat() const;
  void RefreshTabs();
  void OnTabChanged(int index);
  void OnUserSelected(int index);
  void OnDeviceUserClicked();
  bool WriteIntervals();
  std::uint8_t SelectedUnit() const;
  QString FormatRaw(std::int32_t raw) const;

  // Steps shared by the concentration validators; false with the field handled.
  bool CheckConcentrationText(CColorEdit* edit, bool quiet, int blankText, int invalidText, float& value,
                              std::int32_t& raw);
  bool Fail(CColorEdit* edit, bool quiet, int textId, const QString& suffix = {});
  bool CheckDecimalStlTwa(CColorEdit* edit, bool quiet, std::uint32_t asRead, int blankText, int invalidText,
                          int rangeText);
  bool ValidateInterval(CColorEdit* edit, bool quiet, int invalidText, int rangeText);
  int IntervalLimit() const;
  std::uint16_t ReadIntervalDays(CColorEdit* edit) const;
  void ShowBox(const QString& text, int icon);
  QString RangeText(std::uint32_t raw) const;
  std::string FieldText(const QLineEdit* edit) const;

  SingleGas* product_ = nullptr;
  GasLib gasLibrary_;
  int unitSet_ = 0;
  int comboUnitSet_ = -1;  // the set 1089 holds; none before the first refresh
  std::uint16_t gasId_ = 0;
  std::uint16_t decimalPlaces_ = 0;
  std::uint32_t shownUnit_ = 0;  // the unit the concentration fields are shown in
  std::uint32_t stelAsRead_ = 0;
  std::uint32_t twaAsRead_ = 0;
  bool templateLoaded_ = false;
  UserRecord currentUser_{};
  UserRecord instrumentUser_{};
  DeviceClock clock_;
  std::function<LocalTime()> exportNow_;

  // Controls (children of the view).
  QGroupBox* generalGroup_ = nullptr;
  QComboBox* users_ = nullptr;
  QPushButton* deviceUser_ = nullptr;
  QLineEdit* productName_ = nullptr;
  QLineEdit* productModel_ = nullptr;
  QLineEdit* serialNumber_ = nullptr;
  QLineEdit* firmware_ = nullptr;
  QDateEdit* date_ = nullptr;
  QTimeEdit* time_ = nullptr;
  QCheckBox* syncTime_ = nullptr;
  CColorEdit* password_ = nullptr;
  QToolButton* revealPassword_ = nullptr;
  QGroupBox* hardwareGroup_ = nullptr;
  QCheckBox* vibrator_ = nullptr;
  QCheckBox* fastStart_ = nullptr;
  QCheckBox* zeroAtStart_ = nullptr;
  QLabel* remainLifeLabel_ = nullptr;
  QLineEdit* remainLife_ = nullptr;
  QGroupBox* miscGroup_ = nullptr;
  QLabel* bumpLabel_ = nullptr;
  CColorEdit* bumpInterval_ = nullptr;
  QLabel* bumpDays_ = nullptr;
  QLabel* calLabel_ = nullptr;
  CColorEdit* calInterval_ = nullptr;
  QLabel* calDays_ = nullptr;
  QLabel* silenceLabel_ = nullptr;
  QCheckBox* silence_ = nullptr;
  QLabel* beepLabel_ = nullptr;
  QLineEdit* beepInterval_ = nullptr;
  QLabel* beepUnit_ = nullptr;
  QGroupBox* sensorGroup_ = nullptr;
  QGridLayout* sensorGrid_ = nullptr;
  QLineEdit* sensorType_ = nullptr;
  QComboBox* unitCombo_ = nullptr;
  QLineEdit* range_ = nullptr;
  QLineEdit* rangeUnit_ = nullptr;
  std::array<QLabel*, 5> alarmLabels_{};
  std::array<CColorEdit*, 5> alarmEdits_{};
  std::array<QLineEdit*, 5> alarmUnits_{};
  std::array<int, 5> alarmPlaces_{0, 1, 2, 3, 4};  // the place each row is shown in
  // What the view last put into each alarm field and the raw value behind that text.
  std::array<QString, 5> shownTexts_{};
  std::array<std::uint32_t, 5> shownRaws_{};
  QTabWidget* tabs_ = nullptr;
  std::array<SingleGasEventsPage*, 2> pages_{};
  CListCtrl* datalogList_ = nullptr;
};
