#pragma once

#include <QDateTime>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/single_gas/datalog_csv.h"
#include "platform/local_time.h"
#include "protocol/gas_lib.h"
#include "views/device_clock.h"
#include "views/device_view.h"
#include "views/template_file.h"

class CColorEdit;
class CListCtrl;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QDateEdit;
class QLineEdit;
class QPoint;
class QTabWidget;
class QTimeEdit;
class SingleGas;
class ValueCodec;

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// What the flat single-gas configuration views share: identity and clock, the sensor's unit
// combo with its unit lists, the concentration fields (range, high, low, STEL, TWA, span) with
// their checks, the unit change that keeps each threshold, what an apply moves into the model,
// and the datalog export. Each view builds the controls in its own layout and sets the pointers.
class CDlgSingleGasForm : public DeviceView {
 public:
  static constexpr float kSpanMinimumFraction = 0.05f;
  static constexpr float kOxygenSpanMaximumFraction = 0.19f;
  static constexpr int kFirstAlarmGridRow = 3;
  static constexpr std::array<int, 5> kAlarmEditIds = {1040, 1041, 1046, 1047, 1048};
  static constexpr std::array<int, 5> kAlarmUnitIds = {1157, 1195, 1163, 1168, 1166};

  using DeviceView::DeviceView;

  void DetachProduct() override { product_ = nullptr; }
  Product* GetProduct() const override;

  // ---- concentration checks: quiet marks only, strict shows a box and focuses the field ----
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

  // ---- template ----
  void SetTemplateLoaded(bool loaded) { templateLoaded_ = loaded; }
  bool IsTemplateLoaded() const { return templateLoaded_; }
  // The form as a template file, and a template file into the form (never into the instrument:
  // the next Write, forced by the loaded flag, takes it there).
  void SaveTemplate() override;
  void LoadTemplate() override;
  // One template item: the view's own keys, then the shared ones; any other key is logged.
  void ApplyTemplateItem(const char* name, const char* value);
  // Strict run of the checks the mask selects.
  virtual bool ValidateAll(std::uint16_t mask) = 0;

  // ---- measurement units ----
  int ReadUnitSet() const { return unitSet_; }
  void StoreUnitSet(int unitSet) { unitSet_ = unitSet; }
  std::uint8_t UnitTypeAt(std::uint8_t index) const;
  std::uint8_t FindUnitIndexById(std::uint8_t unitId) const;
  std::uint8_t FindUnitIndex(const QString& name) const;
  QString UnitNameAt(std::uint8_t index) const;
  void FillUnitCombo();
  void ShowUnitNames(int index);
  // The codec set to the selected unit and the sensor's molecular weight.
  void PrepareValueCodec(ValueCodec& codec) const;
  // The sensor description that keys the sensor table.
  virtual std::string SensorDescription() const;
  std::uint16_t DecimalPlaces() const { return decimalPlaces_; }
  std::uint16_t GasId() const { return gasId_; }
  // The user chose the unit at this index of 1089: the concentration fields keep their values
  // in the new unit, the unit boxes and the event pages follow.
  void OnCbnSelchangeMeasurementUnit(int index);
  // The concentration fields written again in their unit with the view's decimal places.
  void ReformatValueFields();

  // ---- datalog export ----
  // "%d:%02d:%02d" of the summed durations of the alarm records the view's form counts.
  std::string GetTotalAlarmTimeText() const;
  void OnExportDatalog();
  // The clock the export's remaining-life line counts from (tests inject one).
  void SetExportClock(std::function<LocalTime()> now) { exportNow_ = std::move(now); }

 protected:
  // The unit set of a sensor description in this view's sensor table.
  virtual int SensorUnitSet(std::string_view description) const = 0;
  // The decimals a unit change starts from, before the rule that keeps each value.
  virtual std::uint16_t UnitChangeDecimals(std::uint32_t oldUnit, std::uint32_t newUnit) const = 0;
  // The event pages shown again in the new unit.
  virtual void ReloadEventPages(std::uint8_t unit, std::uint16_t gasId) = 0;
  // True: the decimals a unit change chose become the view's (the decimals check follows).
  virtual bool UnitChangeSetsDecimals() const { return true; }
  // True: a value with more decimals than the instrument's is refused.
  virtual bool ChecksDecimals() const { return true; }
  virtual DatalogCsvFormat DatalogFormat() const;

  // ---- template parts of the view ----
  // 0 when the view takes a template saved for headerId, else the UI text of the refusal.
  virtual int TemplateHeaderText(std::uint32_t headerId) const = 0;
  // The texts a save needs filled: serial number, device date and time, high, low and span.
  virtual std::vector<QString> TemplateRequiredTexts() const;
  // The public list; the shared sensor items unless the view has more.
  virtual void AppendPublicItems(tinyxml2::XMLElement* list) const { AppendSensorItems(list); }
  // Sync time, unit, range, high, low, STEL, TWA and span.
  void AppendSensorItems(tinyxml2::XMLElement* list) const;
  // True when the key is the view's own.
  virtual bool ApplyOwnTemplateItem(const std::string& /*key*/, const std::string& /*value*/) { return false; }

  // A read-only edit named by its id.
  static QLineEdit* ReadOnlyEdit(int id);
  // Device, model, serial number, firmware, device time and sync from row `first` on.
  void BuildIdentityRows(QGridLayout* grid, int first);
  // Type, unit and range in rows 0 to 2, the five alarm rows below; STEL and TWA keep their
  // own captions.
  void BuildSensorRows(QGridLayout* grid, std::array<QLabel*, 5>& labels, const std::array<int, 5>& labelIds);
  // The tab control made beforehand and the datalog list under it.
  void PlaceTabsAndDatalogList(QGridLayout* outer, int row, int columns);
  // The dialog template's size (514 x 316 dialog units) as the view's minimum size.
  void SetTemplateMinimumSize();
  // "Error code #10000001. Please contact ... support." for an apply without a model.
  static std::string NoProductText();

  // Fills the identity fields and the pickers from the model.
  void RefreshIdentityAndClock();
  // Fills 1089 with the sensor's unit set and selects the unit (none when absent).
  void RefreshUnitCombo(std::uint32_t unit, const std::string& description);
  void ShowAlarmRowValue(int row, std::uint32_t raw);
  QString FormatRaw(std::int32_t raw) const;
  std::uint8_t SelectedUnit() const;
  // Queues the clock: the PC's time when sync is checked, else the pickers'.
  void ApplyClock(bool force);
  // Queues the fields the mask selects (TWA only with STEL), the unit unforced and the mask.
  void ApplySensorFields(std::uint16_t mask, bool stelAllowed, bool force);
  // Connects the quiet checks, the unit combo and the tab strip's menu.
  void ConnectFormHandlers();
  std::string FieldText(const QLineEdit* edit) const;
  void ShowBox(const QString& text, int icon);
  bool Fail(CColorEdit* edit, bool quiet, int textId, const QString& suffix = {});

  // The raw value an alarm field stands for: the value the view showed while the user has not
  // changed its text (a rounded text would encode to another value), else the text encoded.
  std::uint32_t FieldRaw(int row, const ValueCodec& codec) const;
  float FieldValue(int row, const ValueCodec& codec) const;
  bool IsUnedited(int row) const;
  int AlarmRowOf(const CColorEdit* edit) const;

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
  DeviceClock clock_;
  std::function<LocalTime()> exportNow_;

  // Controls, made by the view.
  QLineEdit* productName_ = nullptr;
  QLineEdit* productModel_ = nullptr;
  QLineEdit* serialNumber_ = nullptr;
  QLineEdit* firmware_ = nullptr;
  QDateEdit* date_ = nullptr;
  QTimeEdit* time_ = nullptr;
  QCheckBox* syncTime_ = nullptr;
  QLineEdit* sensorType_ = nullptr;
  QComboBox* unitCombo_ = nullptr;
  QLineEdit* range_ = nullptr;
  QLineEdit* rangeUnit_ = nullptr;
  // High, Low, STEL, TWA, Span.
  std::array<CColorEdit*, 5> alarmEdits_{};
  std::array<QLineEdit*, 5> alarmUnits_{};
  QTabWidget* tabs_ = nullptr;
  CListCtrl* datalogList_ = nullptr;

 private:
  // Range, high, low, STEL, TWA, span.
  using ValueRaws = std::array<std::optional<std::int32_t>, 6>;
  // The raw value behind each non-empty concentration field shown in the codec's unit.
  ValueRaws ReadValueRaws(const ValueCodec& shownIn) const;
  void WriteValueRaws(const ValueRaws& raws, const ValueCodec& codec, std::uint16_t decimals);
  ValueCodec ShownCodec(std::uint32_t unit) const;
  void OnTabStripMenu(const QPoint& position);
  // Blank, decimals and number steps, then the value and raw value in the selected unit.
  bool CheckConcentrationText(CColorEdit* edit, bool quiet, int blankText, int invalidText, float& value,
                              std::int32_t& raw);
  bool CheckStelTwa(CColorEdit* edit, bool quiet, std::uint32_t asRead, int blankText, int invalidText,
                    int rangeText);
  QString RangeText(std::uint32_t raw) const;

  void AppendPrivateItems(tinyxml2::XMLElement* list) const;
  TemplateFile::Walk WalkTemplate(const tinyxml2::XMLDocument& document);
  bool ApplySharedTemplateItem(const std::string& key, const std::string& value);
  void ApplyTemplateUnit(const std::string& value);

  // What the view last put into each alarm field and the raw value behind that text.
  std::array<QString, 5> shownTexts_{};
  std::array<std::uint32_t, 5> shownRaws_{};

 protected:
  void ForgetShownTexts() { shownTexts_.fill(QString()); }
};
