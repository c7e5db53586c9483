#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/multi_gas/multi_gas_record.h"
#include "utils/kivrel/sensor_page_layout.h"
#include "utils/kivrel/sensor_value_display.h"
#include "views/pages/sensor_page.h"

class CColorEdit;
class Prompt;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

// The sensor parameter page: one installed sensor of a multi-gas instrument with its range and
// display unit, alarm limits, span values (a second one for 3-point calibration), intervals,
// gases with their correction factors and last calibration and bump dates. It lays its rows
// out by the sensor kind and model family, shows the record's raw values in the chosen unit and
// converts the edits back when the host collects them.
class CDlgSensor : public SensorPage {
 public:
  explicit CDlgSensor(QWidget* parent = nullptr);
  ~CDlgSensor() override;

  void SetHost(SensorPageHost* host) override { host_ = host; }
  void SetPrompt(Prompt* prompt) override { prompt_ = prompt; }
  void SetGasLibrary(GasLib* library) override { gasLibrary_ = library; }
  void SetLelAsMethane(bool on) override { lelAsMethane_ = on; }
  void SetO2AlarmMode(bool isO2, int mode) override;
  void ApplyO2AlarmMode(int mode) override;
  void SwitchO2AlarmMode(bool inert) override;
  void SetThreePointCalSupported(bool on) override { threePointCalAllowed_ = on; }
  void SetThreePointCalEnabled(bool on) override { threePointCalOn_ = on; }
  void SetThreePointCal(bool on) override;
  void SetThreePointCalChecked(bool on);
  void SetPageIndex(int index) override { pageIndex_ = index; }
  void SetProductId(std::uint32_t id) override { productId_ = id; }
  void ClearUserGases() override { userGases_.clear(); }
  void AddUserGas(const GasRecord& record) override;
  void FillGasCombos(int listKind, bool select) override;
  void SetLayoutModel(int modelFamily, std::uint16_t options) override;
  void SetSensorVersion(const std::string& version) override;
  void SetModuleVersion(const std::string& version) override;
  void SetSensor(const MultiGasSensorRecord& record) override;
  const MultiGasSensorRecord* CollectSettings(std::string& error) override;
  std::uint32_t GetSensorType() const override { return record_.sensorId; }
  bool IsSameSensor(std::uint32_t parentId, std::uint32_t sensorId, int realRange) const override;
  void SetChangeNotify(std::uint8_t on) override { changeNotify_ = on != 0; }
  bool HasGasSelection() const override;
  bool IsSpanEnabled() const override { return (record_.parameterMask & 0x10) != 0; }
  bool IsStelEnabled() const override { return (record_.parameterMask & 0x4) != 0; }
  bool IsTwaEnabled() const override { return (record_.parameterMask & 0x8) != 0; }
  void SetIntervalLocked(int kind, bool enabled) override;
  void SetIntervals(int bumpDays, int calibrationDays, bool fromHost) override;
  // A template's values for this sensor; the record, range and layout stay.
  void ApplySensorUpdate(const TemplateSensorRecord& item, bool userGasEnabled) override;

  std::string GetSensorIdText() const override;
  std::string GetSensorTypeText() const override;
  std::string GetSensorIndexText() const override;
  std::string GetSensorSnText() const override;
  std::string GetDisplayUnitText() const override;
  std::string GetHighText() const override;
  std::string GetLowText() const override;
  std::string GetStelText() const override;
  std::string GetTwaText() const override;
  std::string GetLastBumpDateText() const override;
  std::string GetLastCalDateText() const override;
  std::string GetCalGasText() const override;
  std::string GetMeasurementGasText() const override;

  // Field checks. Silent ones only mark a failing field; reporting ones also show the field's
  // message and move the focus to it. Bounds are in the display unit, read from the texts.
  bool ValidateAll() override;
  bool ValidateHigh(bool silent);
  bool ValidateLow(bool silent);
  bool ValidateStel(bool silent);
  bool ValidateTwa(bool silent);
  bool ValidateSpan(bool silent);
  bool ValidateSpan2(bool silent);
  bool ValidateBumpInterval(bool silent);
  bool ValidateCalInterval(bool silent);

  bool SupportsThreePointCal() const;
  std::uint32_t GetDisplayUnit() const { return displayUnit_; }
  int GetLayoutVariant() const { return variant_; }
  int GetO2AlarmMode() const { return o2AlarmMode_; }
  // The rows shown now, top to bottom, as the grid places them.
  std::vector<SensorRow> ShownRows() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  QWidget* Control(std::uint32_t id) const;
  CColorEdit* Edit(std::uint32_t id) const;

  void ApplyLayout(int variant);
  void ApplyRows(std::span<const SensorRowShown> rows, SensorRow from);
  void ApplySpan2Layout(bool shown);
  void HideAllLayoutControls();
  void ShowDates(bool bumpOnFamily22);
  void FillUnitCombo();
  void SetUnitLabels(std::uint32_t unit);
  void FormatLimits(std::uint32_t unit, float molecularWeight);
  sensor_value_display::LimitContext LimitContextFor(std::uint32_t unit, float molecularWeight) const;
  // Whether a limit field still shows the text the record was shown as: its raw value then goes
  // back unchanged.
  bool Unedited(std::uint32_t editId) const;
  float LoadGasCombo(QComboBox* combo, std::uint16_t gasId);
  bool OffersGasChoice() const;
  void ShowFactor(QLabel* label, float factor);
  float GetMolecularWeight(std::uint16_t gasId) const;
  std::uint16_t SelectedGasId(const QComboBox* combo, std::uint16_t recordGas) const;
  void OnUnitActivated(int position);
  void OnGasActivated(bool measurement, int position);
  void OnThreePointClicked(bool checked);
  void OnSetThreePointCal(bool on);
  void StoreO2ModeText(int slot, const QString& text);
  bool ValidateAboveRange(std::uint32_t editId, int invalidText, int aboveText, bool silent);
  bool ValidateInterval(std::uint32_t editId, int invalidText, int tooLongText, bool silent);
  // Marks the field and, when reporting, shows the text and moves the focus there.
  bool Reject(std::uint32_t editId, const QString& text, bool silent, bool mark = true);
  Prompt& GetPrompt();
  std::uint32_t UnitCodeAtSelection() const;

  std::map<std::uint32_t, QWidget*> controls_;
  std::array<bool, kSensorRowCount> rowShown_{};
  QCheckBox* threePoint_ = nullptr;
  QComboBox* unitCombo_ = nullptr;
  QComboBox* calGas_ = nullptr;
  QComboBox* measGas_ = nullptr;
  QDateEdit* lastCal_ = nullptr;
  QDateEdit* lastBump_ = nullptr;

  std::string sensorVersion_;  // the instrument's firmware version
  std::string moduleVersion_;
  MultiGasSensorRecord record_{};
  GasLib* gasLibrary_ = nullptr;
  std::uint32_t productId_ = 0;
  int pageIndex_ = 0;
  int o2AlarmMode_ = 255;
  std::array<std::string, 4> o2ModeTexts_{};
  sensor_value_display::LimitTexts shownLimits_{};  // what FormatLimits last showed
  float shownWeight_ = 0.0f;                         // and by which molecular weight
  bool intervalsFromHost_ = false;
  bool bumpIntervalOff_ = false;
  bool calIntervalOff_ = false;
  SensorPageHost* host_ = nullptr;
  Prompt* prompt_ = nullptr;
  std::unique_ptr<Prompt> ownPrompt_;
  std::uint32_t displayUnit_ = 0;
  SensorUnitList unitRow_{};
  std::vector<GasRecord> userGases_;
  std::uint16_t selectedCalGas_ = 0xFFFF;
  std::uint16_t selectedMeasGas_ = 0xFFFF;
  std::uint32_t modelFamily_ = 11;
  std::uint16_t layoutOptions_ = 0;
  bool lelAsMethane_ = false;
  std::uint32_t lelBase_ = 0;
  bool threePointCalAllowed_ = false;
  bool threePointCalOn_ = false;
  bool changeNotify_ = true;
  int variant_ = 0;
  bool span2Shown_ = false;
};
