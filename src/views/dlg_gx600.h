#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/product/user_table.h"
#include "views/single_gas_form.h"

class CColorEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class SingleGasEventsPage;

// The configuration view of the single-gas detectors: user, identity, clock and password;
// hardware options; intervals and silence; the sensor's unit, range, alarm limits and span;
// and the Alarm and Bump/Calibration event pages. A Read fills the attached model and the view
// shows it; before a Write the view checks every field and copies it into the model.
class CDlgGX600 : public CDlgSingleGasForm {
 public:
  // Control ids of the alarm rows, in row order High, Low, STEL, TWA, Span.
  static constexpr std::array<int, 5> kAlarmLabelIds = {1406, 1407, 1408, 1409, 1410};
  static constexpr int kIntervalMaximum = 365;

  explicit CDlgGX600(QWidget* parent = nullptr);
  ~CDlgGX600() override;

  // ---- what the main window asks ----
  void AttachProduct(Product* station, Product* device) override;
  void ClearView() override;
  void ClearConfigPages() override { ClearControls(); }
  void RefreshFromProduct() override;
  bool ApplyToProduct(std::string& statusText) override;
  bool EndDeviceAccess() override { return CheckFirmwareVersion(); }
  void ClearControls();
  // True when the attached instrument's firmware is recent enough (true without one).
  bool CheckFirmwareVersion();

  // ---- field validation beyond the concentrations ----
  bool ValidateAll(std::uint16_t mask) override;
  bool ValidatePassword(bool quiet);
  bool ValidateBumpInterval(bool quiet);
  bool ValidateCalibrationInterval(bool quiet);

  // ---- users ----
  void FillUserCombo(UserRecord record);
  void SyncCurrentUser(UserRecord record);
  const UserRecord& CurrentUser() const { return currentUser_; }
  const UserRecord& InstrumentUser() const { return instrumentUser_; }

  // ---- measurement units ----
  static int FindUnitSetOfSensor(std::string_view description);
  static std::string GetGasNameOfSensor(std::string_view description);
  static std::uint8_t UnitSetSize(int unitSet);
  // Family 17: the sensor of socket 0; else the instrument's own id.
  std::string SensorDescription() const override;

  SingleGasEventsPage* EventPage(int index) const { return pages_[static_cast<std::size_t>(index)]; }

 protected:
  int SensorUnitSet(std::string_view description) const override { return FindUnitSetOfSensor(description); }
  std::uint16_t UnitChangeDecimals(std::uint32_t oldUnit, std::uint32_t newUnit) const override;
  void ReloadEventPages(std::uint8_t unit, std::uint16_t gasId) override;

  // ---- template: the families 0x0001, 0x000B, 0x000C and 0x000D of this instrument's model ----
  int TemplateHeaderText(std::uint32_t headerId) const override;
  std::vector<QString> TemplateRequiredTexts() const override;
  void AppendPublicItems(tinyxml2::XMLElement* list) const override;
  bool ApplyOwnTemplateItem(const std::string& key, const std::string& value) override;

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
  void RefreshUsers();
  void RefreshIntervals();
  void RefreshSilence();
  void RefreshAlarmRows(const QString& unitName);
  void RefreshHardware();
  void RefreshRemainingLife();
  void RefreshEvents(std::uint8_t unit);
  // Rows of the model's records in the unit; the alarm page's too when withAlarms.
  void FillEventPages(std::uint8_t unit, bool withAlarms);
  void RefreshTabs();
  void OnTabChanged(int index);
  void OnUserSelected(int index);
  void OnDeviceUserClicked();
  bool WriteIntervals();

  bool ValidateInterval(CColorEdit* edit, bool quiet, int invalidText, int rangeText);
  int IntervalLimit() const;
  std::uint16_t ReadIntervalDays(CColorEdit* edit) const;

  UserRecord currentUser_{};
  UserRecord instrumentUser_{};

  // Controls (children of the view) beyond the shared ones.
  QGroupBox* generalGroup_ = nullptr;
  QComboBox* users_ = nullptr;
  QPushButton* deviceUser_ = nullptr;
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
  std::array<QLabel*, 5> alarmLabels_{};
  std::array<int, 5> alarmPlaces_{0, 1, 2, 3, 4};  // the place each row is shown in
  std::array<SingleGasEventsPage*, 2> pages_{};
};
