#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/product/sensor_parameter_record.h"
#include "views/cfg_field_page.h"

class DatalogPage;
class EventsPage;
class GasLib;
class HchoGas;
class QButtonGroup;
class QComboBox;
class QLabel;
class QRadioButton;
class QSlider;
class QTabWidget;

// The page behind the formaldehyde view's one tab: identity, clock, password and diagnostic
// switch; back light, LCD contrast, language, temperature unit and wireless module; the sensor
// range in a chosen measurement unit and the datalog interval; and an inner tab with the
// sampling-record page and, in intra mode, the datalog page.
class CDlgGX670Cfg : public CCfgFieldPage {
 public:
  static constexpr int kInnerTabId = 1472;
  static constexpr std::uint32_t kUnitPpb = 7;
  static constexpr std::uint16_t kUnitMask = 0x0100;
  static constexpr std::uint16_t kFormaldehydeId = 0x0700;
  static constexpr std::size_t kPasswordBytes = 8;
  // Read each time it is needed; the settings' GX670IntraMode by default.
  using IntraModeReader = std::function<bool()>;

  explicit CDlgGX670Cfg(QWidget* parent = nullptr);
  ~CDlgGX670Cfg() override;

  void SetViewHost(ViewHost* host) override;
  // The inner tab is built anew with the reader's answer.
  void SetIntraModeReader(IntraModeReader reader);
  bool IsIntraMode() const { return intraMode_ && intraMode_(); }

  // ---- binding ----
  void SetGasLibrary(GasLib* library) { gasLibrary_ = library; }
  void AttachProduct(HchoGas* product);
  // Empties the identity texts, checks "Sync. Time with PC" and disables the pickers.
  void ClearControls();

  // ---- clock ----
  // Exactly 1 disables the pickers; any other value enables them.
  void EnableDeviceTimeControls(std::uint16_t value);
  // A template's value: 0 unchecks "Sync. Time with PC" and enables the pickers, any other
  // value checks it and disables them. The pickers always follow the box.
  void SetSyncTime(int value);
  // The check state of "Sync. Time with PC".
  bool IsSyncTime() const;

  // ---- hardware and display ----
  void SetLcdContrast(int value) { SetLcdContrastPosition(value & 0xFF); }
  void SetLcdContrastPosition(int value);
  int GetLcdContrast() const;
  QString GetLcdContrastText() const { return QString::number(GetLcdContrast()); }
  // One entry per set bit of the mask, in bit order; the entry of the current language is
  // selected (none when the mask lacks it).
  void FillLanguageCombo(std::uint32_t current, std::uint32_t mask);
  void SetLanguageIndex(int value) { SetLanguageSelection(value & 0xFF); }
  void SetLanguageSelection(int position);
  int GetLanguageIndex() const;
  QString GetLanguageText() const { return QString::number(GetLanguageIndex()); }
  // The language number of the selected entry; false without a selection.
  bool GetLanguageNumber(std::uint8_t& number) const;
  // 0 or 255 select "None", 7 the BLE module; another type leaves the combo.
  void SetWirelessModule(std::uint8_t type);
  // 0 for "None", 7 for the BLE module; false without a selection.
  bool GetWirelessModuleCode(std::uint8_t& code) const;
  // 0 automatic, 1 manual, 2 off; 0 when no radio is checked.
  std::uint8_t GetBacklightMode() const;
  int FindTemperatureUnitIndex(int code) const;

  // ---- measurement unit and range ----
  void SetUnitTable();
  void FillMeasurementUnitCombo(const std::vector<std::uint32_t>& codes);
  std::uint8_t GetUnitCount() const;
  // 0 at or beyond the end of the list.
  std::uint32_t GetUnitCodeAt(std::uint8_t position) const;
  // The code of the selected entry; 0 without a selection.
  std::uint32_t GetMeasurementUnitCode() const;
  QString GetMeasurementUnitText() const;
  void SetMeasurementUnitIndex(int position);
  void SelectMeasurementUnit(int position);
  // A template's position: selects it, nothing else.
  void SelectMeasurementUnitEntry(int position);
  void SetRangeUnitLabel(std::uint32_t code);
  void SetSensorParameters(const SensorParameterRecord& record);
  float GetGasMolecularWeight() const;
  std::uint32_t GetCurrentUnit() const { return currentUnit_; }
  // The record for the model: the unit bit only, the selected unit (fallbackUnit without a
  // selection) and the range as received.
  const SensorParameterRecord& GetSensorRecordForApply(std::uint32_t fallbackUnit);

  // ---- checks ----
  bool ValidateDatalogInterval(bool quiet) { return CCfgFieldPage::ValidateDatalogInterval(quiet); }
  // At most eight bytes in the legacy code page, every character in it.
  bool ValidatePassword(bool quiet);
  bool ValidateAll();
  // The password as the instrument's 8-bit text; false when it does not fit or a character has
  // no byte in the code page.
  static bool PasswordBytes(const QString& text, std::string& bytes);

  // ---- log pages and inner tab ----
  void InsertTabs();
  void ClearLogPages();
  void ClearDatalogPage();
  void EnableLogPages(bool enable);
  void SetDatalogOption(int option);
  int GetDatalogOption() const;
  void FillDatalogTree(int filter);
  void RefreshDatalogPage();
  void RefreshEventsPage();
  void SetDatalogBrowsingEnabled(bool enabled);
  EventsPage* SamplingPage() const { return sampling_; }
  DatalogPage* Datalog() const { return datalog_; }
  QTabWidget* InnerTab() const { return innerTab_; }

 private:
  QWidget* BuildGeneralGroup(Fields& fields);
  QWidget* BuildHardwareGroup(Fields& fields);
  QWidget* BuildSensorRows(Fields& fields);
  void BuildInnerTab();
  void SetTabOrder();
  void OnUnitActivated(int position);
  void OnInnerTabChanged(int position);
  void WriteRangeText(std::uint32_t unit);

  IntraModeReader intraMode_;
  GasLib* gasLibrary_ = nullptr;
  HchoGas* product_ = nullptr;
  std::vector<std::uint32_t> units_;
  std::vector<std::uint8_t> languages_;
  SensorParameterRecord record_{};
  std::uint32_t currentUnit_ = 0;

  QCheckBox* syncTime_ = nullptr;
  QButtonGroup* backlight_ = nullptr;
  QSlider* contrast_ = nullptr;
  QComboBox* language_ = nullptr;
  QComboBox* temperature_ = nullptr;
  QComboBox* wireless_ = nullptr;
  QRadioButton* wirelessNone_ = nullptr;
  QLabel* rangeUnit_ = nullptr;
  QComboBox* unit_ = nullptr;
  QTabWidget* innerTab_ = nullptr;
  EventsPage* sampling_ = nullptr;
  DatalogPage* datalog_ = nullptr;
};
