#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/product/custom_gas_record.h"
#include "model/product/sensor_parameter_record.h"
#include "protocol/value_codec.h"
#include "views/cfg_field_page.h"
#include "views/multi_gas/pid_lamp_gas_list.h"

class GasLib;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;

// The configuration page of the photo-ionisation (VOC) detector view: identity and clock,
// hardware and display settings, alarm and man-down settings, datalog interval, wireless module
// and channel, measurement unit, calibration and measurement gases with their lamp's correction
// factors, and the one sensor's range, alarms, spans and intervals. The page holds no model: its
// host fills it from the product, reads it back before a write and exchanges it with templates.
class CDlgGX680Cfg : public CCfgFieldPage {
 public:
  // What the page tells its host when a gas is chosen: the gas id (the measurement gas's with
  // kMeasurementGasFlag added) and the instrument id.
  using GasChangeReceiver = std::function<void(std::uint32_t gas, std::uint32_t instrumentId)>;
  static constexpr std::uint32_t kMeasurementGasFlag = 0x1000000;
  static constexpr std::uint32_t kUnitPpb = 7;
  static constexpr std::uint8_t kNoModule = 255;
  static constexpr std::uint16_t kLastUserGasId = 15;
  static constexpr int kAlarmSettingCount = 4;
  static constexpr int kLayoutRows = 9;
  static constexpr int kLayoutCount = 4;
  static constexpr std::uint32_t kNarrowFirst = 0xA0006;
  static constexpr std::uint32_t kNarrowLast = 0xA0009;
  static constexpr int kNoMolecularWeightText = 893;
  static constexpr int kPasswordText = 4800;
  static constexpr std::size_t kMostPasswordBytes = 9;

  // One row of a row layout: the control sits in the row of the reference control.
  struct LayoutRow {
    int id;
    int reference;
    bool shown;
    bool enabled;
  };
  static const std::array<std::array<LayoutRow, kLayoutRows>, kLayoutCount> kLayouts;

  explicit CDlgGX680Cfg(QWidget* parent = nullptr);
  ~CDlgGX680Cfg() override;

  void SetGasChangeReceiver(GasChangeReceiver receiver) { gasChange_ = std::move(receiver); }
  void SetGasLibrary(const GasLib* library);
  void SetInstrumentId(std::uint32_t id);
  std::uint32_t GetInstrumentId() const { return instrumentId_; }
  ValueCodec& Codec() override { return codec_; }

  // ---- rows and layout ----
  void SetSensorMode(int mode);
  int GetSensorMode() const { return sensorMode_; }
  void SetThreePointCalibration(bool on);
  void SetThreePointCalibrationState(int state);
  bool IsThreePointCalibration() const { return threePoint_; }
  void ApplyIntervalLayout(int layout);
  int GetIntervalLayout() const { return layout_; }
  void StoreLayoutRects();

  // ---- clock and switches ----
  // 1 follows the PC's clock: the box checked and the pickers disabled; any other mode unchecks
  // it and enables them.
  void SetSyncTimeMode(int mode);
  void SetSyncTime(int value);
  bool IsSyncTime() const;
  void EnableManDownControls(bool enabled);
  void SetManDownAlarm(bool on);
  bool GetManDownAlarm() const;
  void SetOptionFlags(std::uint32_t flags);
  void SetFastStartup(bool on);
  void SetRollingGraph(bool on);
  void SetComfortBeep(bool on);
  void SetPumpSpeed(int value);
  void SetSensitivity(int value);
  void SetSensitivityValue(int value) { SetSensitivity(value); }
  int GetSensitivity() const;
  void SetAlarmLatched(bool latched);
  bool IsAlarmLatched() const;
  void SetAlarmSettingIndex(int row);
  int GetAlarmSetting() const;
  QString GetAlarmSettingName(int row) const;
  static int GetAlarmSettingCount() { return kAlarmSettingCount; }
  void SetLcdContrast(int value);
  int GetLcdContrast() const;
  void SetLanguages(std::uint32_t current, std::uint32_t mask);
  void SetLanguageIndex(int row);
  void SetLanguageSelection(int row);
  int GetLanguageIndex() const;
  void ShowTemperatureUnit(int code, bool show, bool enable);
  void EnableTemperatureUnit(bool enable);
  int GetTemperatureUnit() const;
  bool IsTemperatureUnitShown() const;
  bool IsTemperatureUnitEnabled() const;
  void ShowUserAndSiteIds(bool show);
  void SetUserId(const std::string& text);
  // The user name as the instrument holds it, without its padding: accepted as it is, since the
  // instrument keeps names shorter than the eight characters a typed one needs.
  void SetInstrumentUserId(const std::string& text) { instrumentUserId_ = QString::fromStdString(text); }
  void SetSiteId(const std::string& text);
  QString GetUserId() const;
  QString GetSiteId() const;
  void SetBumpInterval(int days);
  void SetCalibrationInterval(int days);
  int GetBumpInterval() const;
  int GetCalibrationInterval() const;
  std::uint8_t GetMotionlessTime() const;
  std::uint8_t GetWarningTime() const;

  // ---- wireless ----
  void EnableWirelessModule(bool enable);
  void SetWireless(std::uint8_t type, int channel);
  void SelectWirelessModule(std::uint8_t type);
  void SelectWirelessChannel(std::uint8_t channel);
  void FillWirelessChannels(std::uint8_t type);
  std::uint8_t GetWirelessModule() const { return moduleType_; }
  // The selected channel, 1 to 16; 0 when no row is selected.
  int GetWirelessChannel() const;

  // ---- gases ----
  void ClearGasCombos();
  // The user gases' names in list order, the combos' first rows; the host puts them in between
  // ClearGasCombos and FillGasCombos.
  void AppendUserGasNames();
  void FillGasCombos(std::uint32_t instrumentId);
  void SelectGasesFromIds(std::uint32_t instrumentId);
  // Benzene and butadiene modes: each combo holds its one library gas, selected, factor 1.
  void ShowFixedGases(std::uint16_t calibrationId, std::uint16_t measurementId);
  void SelectCalibrationGas(std::uint16_t id, bool withUserGases);
  void SelectMeasurementGas(std::uint16_t id, bool withUserGases);
  void SetCalibrationGasId(std::uint16_t id) { calibrationGasId_ = id; }
  void SetMeasurementGasId(std::uint16_t id) { measurementGasId_ = id; }
  std::uint16_t GetCalibrationGasId() const { return calibrationGasId_; }
  std::uint16_t GetMeasurementGasId() const { return measurementGasId_; }
  void SetTemplateCalibrationGasId(std::uint16_t id) { templateCalibrationGasId_ = id; }
  void SetTemplateMeasurementGasId(std::uint16_t id) { templateMeasurementGasId_ = id; }
  std::uint16_t GetTemplateCalibrationGasId() const { return templateCalibrationGasId_; }
  std::uint16_t GetTemplateMeasurementGasId() const { return templateMeasurementGasId_; }
  void AddUserGas(const CustomGasRecord& gas);
  void ClearUserGases();
  std::size_t GetUserGasCount() const { return userGases_.size(); }
  std::size_t FindUserGasIndex(std::uint16_t id) const;
  float GetUserGasCorrectionFactor(std::uint16_t id) const;
  float GetMeasurementGasMolecularWeight() const;
  std::uint32_t GetGasIds() const;
  static int GetGasWriteSelection() { return 3; }
  void EnableGasSelectionForMode(int mode);
  void EnableGasSelection(bool enable);
  bool IsGasSelectionEnabled() const;

  // ---- measurement unit and sensor values ----
  // 6 rows for the narrow-range instruments (variant nibble ignored), 4 for the others.
  int UnitRowCount() const;
  std::uint32_t UnitCodeAt(int row) const;
  void ShowUnitLabels(int row);
  void SetConcentrationUnitIndex(int row);
  void SelectConcentrationUnitIndex(int row);
  std::uint32_t GetConcentrationUnit() const;
  bool IsConcentrationUnitChanged(std::uint32_t code) const { return code != currentUnit_; }
  std::vector<std::uint32_t> GetConcentrationUnitList() const { return {currentUnit_}; }
  std::uint32_t GetCurrentUnit() const { return currentUnit_; }
  void SetSensorParameters(const SensorParameterRecord& record);
  // Null with the text of the first blank or bad field.
  const SensorParameterRecord* GetSensorParameters(QString& message);

  // ---- validators: quiet while typing, strict before a write ----
  bool ValidateBumpInterval(bool quiet);
  bool ValidateCalibrationInterval(bool quiet);
  bool ValidateMotionlessTime(bool quiet);
  bool ValidateWarningTime(bool quiet);
  bool ValidateDatalogInterval(bool quiet) { return CCfgFieldPage::ValidateDatalogInterval(quiet); }
  bool ValidateHighAlarm(bool quiet);
  bool ValidateLowAlarm(bool quiet);
  bool ValidateStelAlarm(bool quiet);
  bool ValidateTwaAlarm(bool quiet);
  bool ValidateSpan(bool quiet);
  bool ValidateSpan2(bool quiet);
  bool ValidateSiteId(bool quiet);
  bool ValidateUserId(bool quiet);
  // The instrument keeps at most kMostPasswordBytes bytes of its code page; a longer password,
  // or one with a character the code page lacks, would be dropped or changed by the write.
  bool ValidatePassword(bool quiet);
  bool ValidateAll();
  void RefreshSpanMark();
  void RefreshSpan2Mark();

  // ---- texts for the template writer ----
  QString GetThreePointCalibrationText() const;
  QString GetAlarmModeText() const;
  QString GetAlarmSettingText() const;
  QString GetCalibrationGasText() const;
  QString GetMeasurementGasText() const;
  QString GetComfortBeepText() const;
  QString GetRollingGraphText() const;
  QString GetManDownAlarmText() const;
  QString GetFastStartupText() const;
  QString GetPumpSpeedText() const;
  QString GetSensitivityText() const;
  QString GetLanguageText() const;
  QString GetLcdContrastText() const;
  QString GetWirelessChannelText() const;
  QString GetHighAlarmText() const;
  QString GetLowAlarmText() const;
  QString GetStelAlarmText() const;
  QString GetTwaAlarmText() const;
  QString GetSpanText() const;
  QString GetSpan2Text() const;
  QString GetMotionlessTimeText() const;
  QString GetWarningTimeText() const;

  // ---- template values ----
  void ApplyAlarmModeValue(int value);
  void ApplyComfortBeepValue(int value);
  void ApplyFastStartupValue(int value);
  void ApplyManDownAlarmValue(int value);
  void ApplyPumpSpeedValue(int value);
  void ApplyRollingGraphValue(int value);
  void SetHighAlarmText(const QString& text);
  void SetLowAlarmText(const QString& text);
  void SetStelAlarmText(const QString& text);
  void SetTwaAlarmText(const QString& text);
  void SetSpanText(const QString& text);
  void SetSpan2Text(const QString& text);
  void SetMotionlessTimeText(const QString& text);
  void SetWarningTimeText(const QString& text);

  void ClearControls();

 private:
  struct GasChoice {
    std::uint16_t id = 0;
    float factor = 0.0f;
    float molecularWeight = 0.0f;
  };

  QWidget* BuildGeneralGroup(Fields& fields);
  QWidget* BuildHardwareGroup(Fields& fields);
  QWidget* BuildAlarmGroup();
  QWidget* BuildWirelessGroup();
  QWidget* BuildMeasurementGroup();
  QWidget* BuildSensorGroup(Fields& fields);
  CColorEdit* AddSensorRow(QGridLayout* grid, int row, int labelId, int textId, int editId, int unitId);
  void SetTabOrder();
  void ConnectHandlers();

  void OnBnClickedSyncTime();
  void OnBnClickedEnable3PointCalibration();
  void OnBnClickedEnableManDownAlarm();
  void OnGasSelected(QComboBox* combo, QLabel* factor, std::uint32_t flag);
  void OnCbnSelchangeMeasurementUnit();
  void OnCbnSelchangeWirelessModule();

  // The gas of a combo row: user gases first, then the lamp's list.
  bool GasAtRow(int row, GasChoice& choice) const;
  // The combo row and factor of a stored gas id; -1 when neither list has it.
  int RowOfGas(std::uint16_t id, float& factor) const;
  void SelectGasById(std::uint16_t id, bool withUserGases, QComboBox* combo, QLabel* label);
  float UserGasFactor(const CustomGasRecord& gas) const;

  // Validator helpers.
  CColorEdit* Edit(int id) const;
  bool Fail(CColorEdit* edit, bool quiet, const QString& text, bool errorIcon = false);
  bool Accept(CColorEdit* edit);
  bool CheckAlarm(int id, bool quiet);
  bool CheckDays(int id, bool quiet, int invalidText, int tooLargeText);
  // 0 when the span is within its limits, else the text id; the value for the text in shown.
  int SpanLimitText(float span, float range, const QString& span2Text, QString& shown);
  int Span2RuleText(float range, float span, float span2, QString& shown);
  std::uint32_t SpanCeilingPpm() const;
  QString ConcentrationText(int id) const;
  void SetEditText(int id, const QString& text);
  static QString LanguageName(unsigned id);

  GasChangeReceiver gasChange_;
  const GasLib* gasLibrary_ = nullptr;
  PidLampGasList lampGases_;
  ValueCodec codec_;
  std::vector<CustomGasRecord> userGases_;
  SensorParameterRecord record_{};
  std::map<int, std::pair<int, int>> layoutCells_;
  std::uint32_t instrumentId_ = 0;
  int sensorMode_ = 0;
  std::uint32_t currentUnit_ = 0;
  std::uint8_t moduleType_ = kNoModule;
  std::uint16_t calibrationGasId_ = 0;
  std::uint16_t measurementGasId_ = 0;
  std::uint16_t templateCalibrationGasId_ = 0;
  std::uint16_t templateMeasurementGasId_ = 0;
  bool threePoint_ = false;
  int layout_ = 1;

  QGridLayout* sensorGrid_ = nullptr;
  QGroupBox* sensorGroup_ = nullptr;
  QCheckBox* syncTime_ = nullptr;
  QButtonGroup* pumpSpeed_ = nullptr;
  QButtonGroup* backlight_ = nullptr;
  QCheckBox* fastStartup_ = nullptr;
  QCheckBox* rollingGraph_ = nullptr;
  QCheckBox* comfortBeep_ = nullptr;
  QSlider* contrast_ = nullptr;
  QComboBox* language_ = nullptr;
  QComboBox* temperature_ = nullptr;
  QLabel* temperatureLabel_ = nullptr;
  CColorEdit* userId_ = nullptr;
  QString instrumentUserId_;
  CColorEdit* siteId_ = nullptr;
  QComboBox* alarmSetting_ = nullptr;
  QButtonGroup* alarmMode_ = nullptr;
  QCheckBox* manDown_ = nullptr;
  QButtonGroup* sensitivity_ = nullptr;
  QComboBox* module_ = nullptr;
  QComboBox* channel_ = nullptr;
  QLabel* channelLabel_ = nullptr;
  QComboBox* unit_ = nullptr;
  QComboBox* calibrationGas_ = nullptr;
  QComboBox* measurementGas_ = nullptr;
  QLabel* calibrationFactor_ = nullptr;
  QLabel* measurementFactor_ = nullptr;
  QCheckBox* threePointBox_ = nullptr;
};
