// What the host of the photo-ionisation detector's configuration page calls: the setters that
// fill it after a read, the getters and the sensor record read before a write, the texts of a
// configuration template and the setters that apply one.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <glog/logging.h>

#include "controls/color_edit.h"
#include "protocol/check_valid.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/radio_module_table.h"
#include "views/form_widgets.h"
#include "views/multi_gas/dlg_gx680_cfg.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr std::uint32_t kSingleLanguageId = 0xA0005;
constexpr std::uint32_t kVariantNibble = 0xF000;
constexpr std::uint16_t kUnitBit = 0x100;
// Both the mask bit and the way GetSensorParameters recognises the one field that depends on the
// 3-point box.
constexpr std::uint16_t kSpan2Bit = 0x200;
// The alarm setting rows' texts and the value each row stands for.
constexpr std::array<int, CDlgGX680Cfg::kAlarmSettingCount> kAlarmSettingTexts{462, 463, 464, 465};
// Rows and values run in different orders: row 0 is 3, rows 1 and 2 are themselves, row 3 is 0. A
// row must therefore never be sent as a value.
constexpr std::array<int, CDlgGX680Cfg::kAlarmSettingCount> kAlarmSettingValues{3, 1, 2, 0};

// The sensor fields a write takes, in the order their blanks and errors are reported.
struct RecordField {
  // The number that names the edit, also passed to the helpers that turn its text into a raw
  // number.
  int id;
  // Set in the record's mask once the field has yielded a raw number.
  std::uint16_t bit;
  std::size_t value;
  // The text for an edited field that is empty; invalidText serves for one that holds no number or
  // has no raw value.
  int blankText;
  int invalidText;
};
constexpr std::array<RecordField, 6> kRecordFields{{{1040, 0x01, SensorParameterRecord::kHigh, 255, 252},
                                                    {1041, 0x02, SensorParameterRecord::kLow, 259, 256},
                                                    {1163, 0x04, SensorParameterRecord::kStel, 262, 260},
                                                    {1047, 0x08, SensorParameterRecord::kTwa, 265, 263},
                                                    {1048, 0x10, SensorParameterRecord::kSpan, 271, 266},
                                                    {1085, kSpan2Bit, SensorParameterRecord::kParameter9, 302, 301}}};

QString Flag(bool on) { return QString::number(on ? 1 : 0); }

// A row the combo does not have clears the selection, so lists must be filled before a row is
// selected.
void SelectRow(QComboBox* combo, int row) { combo->setCurrentIndex(row >= 0 && row < combo->count() ? row : -1); }

}  // namespace

// A language missing from the table is shown by its number, so its row still exists and the row
// count stays right.
QString CDlgGX680Cfg::LanguageName(unsigned id) {
  const std::string* name = GetCommonUtils().LanguageName(id);
  return name != nullptr ? QString::fromStdString(*name) : QString::number(id);
}

// ---- switches ----

void CDlgGX680Cfg::SetSyncTime(int value) { SetSyncTimeMode(value != 0 ? 1 : 0); }

void CDlgGX680Cfg::SetManDownAlarm(bool on) {
  manDown_->setChecked(on);
  // Called directly because a check box sends no toggle signal when its state stays the same; the
  // time fields would otherwise keep an outdated enabled state.
  EnableManDownControls(on);
}

bool CDlgGX680Cfg::GetManDownAlarm() const { return manDown_->isChecked(); }

// Each flag is set or cleared, so a missing bit switches its option off. For example, 0x15 turns
// on fast startup, the rolling graph and 3-point calibration and turns off the comfort beep.
void CDlgGX680Cfg::SetOptionFlags(std::uint32_t flags) {
  SetFastStartup((flags & 0x01) != 0);
  SetRollingGraph((flags & 0x04) != 0);
  SetComfortBeep((flags & 0x08) != 0);
  SetThreePointCalibration((flags & 0x10) != 0);
}

void CDlgGX680Cfg::SetFastStartup(bool on) { fastStartup_->setChecked(on); }
void CDlgGX680Cfg::SetRollingGraph(bool on) { rollingGraph_->setChecked(on); }
void CDlgGX680Cfg::SetComfortBeep(bool on) { comfortBeep_->setChecked(on); }

void CDlgGX680Cfg::SetPumpSpeed(int value) {
  // Any other value leaves the present choice as it is.
  if (value == 0 || value == 1) CheckGroupRadio(pumpSpeed_, value);
}

void CDlgGX680Cfg::SetSensitivity(int value) { CheckGroupRadio(sensitivity_, value); }

int CDlgGX680Cfg::GetSensitivity() const {
  const int checked = sensitivity_->checkedId();
  // Qt reports -1 when no button is checked; the page passes that on as 255.
  return checked >= 0 ? checked : 255;
}

void CDlgGX680Cfg::SetAlarmLatched(bool latched) { CheckGroupRadio(alarmMode_, latched ? 1 : 0); }

bool CDlgGX680Cfg::IsAlarmLatched() const {
  // Needs button 1 checked and button 0 not, so a group with no choice yet counts as not latched.
  return !alarmMode_->button(0)->isChecked() && alarmMode_->button(1)->isChecked();
}

void CDlgGX680Cfg::SetAlarmSettingIndex(int row) { SelectRow(alarmSetting_, row); }

int CDlgGX680Cfg::GetAlarmSetting() const {
  const int row = alarmSetting_->currentIndex();
  // Without a row the result is 0, the same value that row 3 stands for.
  return row >= 0 && row < kAlarmSettingCount ? kAlarmSettingValues[static_cast<std::size_t>(row)] : 0;
}

QString CDlgGX680Cfg::GetAlarmSettingName(int row) const {
  if (row >= 0 && row < kAlarmSettingCount) return UiText(kAlarmSettingTexts[static_cast<std::size_t>(row)]);
  LOG(INFO) << "the alarm index " << row << " beyond set size " << kAlarmSettingCount;
  return {};
}

void CDlgGX680Cfg::SetLcdContrast(int value) { contrast_->setValue(value); }
int CDlgGX680Cfg::GetLcdContrast() const { return contrast_->value(); }

// Each set bit of mask is a language id and gets a row in ascending order. With mask 0x26, the
// languages are 1, 2 and 5, and a current language of 5 selects row 2. A current language outside
// the mask falls back to row 0.
void CDlgGX680Cfg::SetLanguages(std::uint32_t current, std::uint32_t mask) {
  language_->clear();
  int selected = 0;
  for (unsigned bit = 0; bit < 32; ++bit) {
    if ((mask >> bit & 1U) == 0) continue;
    // Has to come before addItem: at this moment the count equals the row about to be added.
    if (bit == current) selected = language_->count();
    language_->addItem(LanguageName(bit));
  }
  SelectRow(language_, selected);
  language_->setEnabled(true);
}

// A single-language model is held on row 0 with the combo disabled, whatever row was asked for.
// The variant digit is masked out first.
void CDlgGX680Cfg::SetLanguageIndex(int row) {
  const bool single = (instrumentId_ & ~kVariantNibble) == kSingleLanguageId;
  SelectRow(language_, single ? 0 : row);
  language_->setEnabled(!single);
}

void CDlgGX680Cfg::SetLanguageSelection(int row) { SelectRow(language_, row); }
int CDlgGX680Cfg::GetLanguageIndex() const { return language_->currentIndex(); }

// Hiding the combo also disables it and ignores the code, so an earlier selection stays until the
// unit is shown again.
void CDlgGX680Cfg::ShowTemperatureUnit(int code, bool show, bool enable) {
  temperatureLabel_->setVisible(show);
  temperature_->setVisible(show);
  temperature_->setEnabled(show && enable);
  if (show) SetTemperatureUnit(code);
}

void CDlgGX680Cfg::EnableTemperatureUnit(bool enable) { temperature_->setEnabled(enable); }
// Returns the data stored with the row, not the row number; no selection gives 0.
int CDlgGX680Cfg::GetTemperatureUnit() const { return temperature_->currentIndex() >= 0 ? temperature_->currentData().toInt() : 0; }
// Asks about the combo within the page, so it is right even before the page is on screen.
bool CDlgGX680Cfg::IsTemperatureUnitShown() const { return temperature_->isVisibleTo(this); }
bool CDlgGX680Cfg::IsTemperatureUnitEnabled() const { return temperature_->isEnabled(); }

void CDlgGX680Cfg::ShowUserAndSiteIds(bool show) {
  // All four widgets have to exist, as each one is used as soon as it is looked up.
  for (const int id : {1401, 1509, 1531, 1511}) findChild<QWidget*>(QString::number(id))->setVisible(show);
}

void CDlgGX680Cfg::SetUserId(const std::string& text) { userId_->setText(QString::fromStdString(text)); }
void CDlgGX680Cfg::SetSiteId(const std::string& text) { siteId_->setText(QString::fromStdString(text)); }
QString CDlgGX680Cfg::GetUserId() const { return userId_->text(); }
QString CDlgGX680Cfg::GetSiteId() const { return siteId_->text(); }

void CDlgGX680Cfg::SetBumpInterval(int days) { SetEditText(1218, QString::number(days)); }
void CDlgGX680Cfg::SetCalibrationInterval(int days) { SetEditText(1045, QString::number(days)); }
// Blank or non-numeric text gives 0, so run ValidateBumpInterval first where that matters.
int CDlgGX680Cfg::GetBumpInterval() const { return Edit(1218)->text().trimmed().toInt(); }
int CDlgGX680Cfg::GetCalibrationInterval() const { return Edit(1045)->text().trimmed().toInt(); }

namespace {

// The seconds of a time field as the instrument's byte; 255 for no whole number.
std::uint8_t SecondsOf(const QString& text) {
  std::int64_t value = 0;
  // Keeps the low byte only: 300 would come out as 44. The time checks, with their limits of 30
  // and 90, belong before the write.
  return CCfgFieldPage::ReadWholeNumber(text, value) ? static_cast<std::uint8_t>(value & 0xFF) : 255;
}

}  // namespace

std::uint8_t CDlgGX680Cfg::GetMotionlessTime() const { return SecondsOf(Edit(1360)->text()); }
std::uint8_t CDlgGX680Cfg::GetWarningTime() const { return SecondsOf(Edit(1361)->text()); }

// ---- wireless ----

void CDlgGX680Cfg::EnableWirelessModule(bool enable) { module_->setEnabled(enable); }

void CDlgGX680Cfg::SetWireless(std::uint8_t type, int channel) {
  // Set back first, so that type kNoModule leaves no earlier module behind for the channel
  // lookups.
  moduleType_ = kNoModule;
  // Without a module there are no channels either.
  FillWirelessChannels(type);
  if (type != kNoModule) {
    moduleType_ = type;
    const std::uint8_t row = GetRadioModuleTable().IndexOf(type);
    SelectRow(module_, row == RadioModuleTable::kNoRow ? -1 : row);
  } else {
    module_->setCurrentIndex(-1);
  }
  // Channels count from 1 and rows from 0: channel 5 selects row 4, and one outside 1 to 16
  // selects none. The channel list was filled above, since SelectRow drops a row that does not
  // exist yet.
  SelectRow(channel_, channel >= 1 && channel <= 16 ? channel - 1 : -1);
}

void CDlgGX680Cfg::SelectWirelessModule(std::uint8_t type) {
  const int row = module_->currentIndex();
  // Returning early when the module is already selected keeps the channel list, and the channel
  // chosen in it, untouched.
  if (row >= 0 && GetRadioModuleTable().IdAt(static_cast<std::uint8_t>(row)) == type) return;
  FillWirelessChannels(type);
  const std::uint8_t index = GetRadioModuleTable().IndexOf(type);
  SelectRow(module_, index == RadioModuleTable::kNoRow ? -1 : index);
  moduleType_ = type;
}

// Finds the row through the current module's channel table, so moduleType_ has to be set before.
// This differs from SetWireless, which takes the row straight from the number.
void CDlgGX680Cfg::SelectWirelessChannel(std::uint8_t channel) {
  const std::uint8_t row = SelectRadioChannelByValue(moduleType_, channel);
  const int wanted = row == 255 ? -1 : row;
  // Skipping an unchanged row avoids needless work on the combo.
  if (wanted != channel_->currentIndex()) SelectRow(channel_, wanted);
}

// Gives 0 when no channel is selected, because Qt's row is then -1.
int CDlgGX680Cfg::GetWirelessChannel() const { return channel_->currentIndex() + 1; }

// ---- sensor record ----

const SensorParameterRecord* CDlgGX680Cfg::GetSensorParameters(QString& message) {
  // The mask starts again on each call, so bits of an earlier or failed call do not linger. A full
  // pass gives 0x11F, or 0x31F with 3-point calibration on.
  record_.mask = kUnitBit;
  const int row = unit_->currentIndex();
  // Without a unit row the instrument keeps the unit it has.
  const std::uint32_t unit = row >= 0 ? UnitCodeAt(row) : record_.values[SensorParameterRecord::kUnit];
  record_.values[SensorParameterRecord::kUnit] = unit;
  const float weight = GetMeasurementGasMolecularWeight();
  for (const RecordField& field : kRecordFields) {
    // Skipped before its text is looked at: a blank span2 cannot stop the write, its bit stays
    // clear and its stored value is kept.
    if (field.bit == kSpan2Bit && !threePointBox_->isChecked()) continue;
    // A field left as shown goes back as read, whatever its text looks like.
    const QString text = Edit(field.id)->text();
    // The blank and number tests are for edited text; a field that still shows its stored value
    // goes on to the conversion.
    if (!IsShownValueText(field.id, unit)) {
      if (text.isEmpty()) {
        message = UiText(field.blankText);
        return nullptr;
      }
      std::int64_t digits = 0;
      std::uint8_t decimals = 0;
      if (!check_concentration_valid(text.trimmed().toStdString(), digits, decimals)) {
        message = UiText(field.invalidText);
        return nullptr;
      }
    }
    const std::optional<std::uint32_t> raw = RawOfValueText(field.id, unit, weight, record_.values[field.value]);
    if (!raw) {
      // A mass unit without a molecular weight has no raw value; anything else is out of range.
      const bool massUnit = unit == 5 || unit == 8;
      message = UiText(massUnit && !(weight > 0.0f) ? kNoMolecularWeightText : field.invalidText);
      // Fields before this one have already been stored in record_. The null result tells the
      // caller not to send it, and message holds the reason.
      return nullptr;
    }
    record_.mask |= field.bit;
    record_.values[field.value] = *raw;
  }
  // Points to the page's own record, which the next call changes, so use or copy it before then.
  return &record_;
}

// ---- template texts ----

QString CDlgGX680Cfg::GetThreePointCalibrationText() const { return Flag(threePointBox_->isChecked()); }
QString CDlgGX680Cfg::GetAlarmModeText() const { return Flag(IsAlarmLatched()); }
// A template holds the row, not the value from GetAlarmSetting, and so matches
// SetAlarmSettingIndex. Without a selection the text is "-1".
QString CDlgGX680Cfg::GetAlarmSettingText() const { return QString::number(alarmSetting_->currentIndex()); }
QString CDlgGX680Cfg::GetComfortBeepText() const { return Flag(comfortBeep_->isChecked()); }
QString CDlgGX680Cfg::GetRollingGraphText() const { return Flag(rollingGraph_->isChecked()); }
QString CDlgGX680Cfg::GetManDownAlarmText() const { return Flag(manDown_->isChecked()); }
QString CDlgGX680Cfg::GetFastStartupText() const { return Flag(fastStartup_->isChecked()); }
QString CDlgGX680Cfg::GetPumpSpeedText() const {
  // With neither button checked the text is "0".
  return Flag(!pumpSpeed_->button(0)->isChecked() && pumpSpeed_->button(1)->isChecked());
}
// Gives "255" when no button is checked.
QString CDlgGX680Cfg::GetSensitivityText() const { return QString::number(GetSensitivity()); }
// The row in the present list and not a language id, so it depends on the languages the list was
// filled with.
QString CDlgGX680Cfg::GetLanguageText() const { return QString::number(language_->currentIndex()); }
QString CDlgGX680Cfg::GetLcdContrastText() const { return QString::number(contrast_->value()); }
QString CDlgGX680Cfg::GetWirelessChannelText() const {
  // Stores the channel's value for the current module instead of its row; SelectWirelessChannel
  // turns such a value back into a row.
  return QString::number(SelectRadioChannelByIndex(moduleType_, channel_->currentIndex()) & 0xFF);
}
// The alarm, span and time texts are handed over as typed, in the unit shown, without trimming or
// checking.
QString CDlgGX680Cfg::GetHighAlarmText() const { return Edit(1040)->text(); }
QString CDlgGX680Cfg::GetLowAlarmText() const { return Edit(1041)->text(); }
QString CDlgGX680Cfg::GetStelAlarmText() const { return Edit(1163)->text(); }
QString CDlgGX680Cfg::GetTwaAlarmText() const { return Edit(1047)->text(); }
QString CDlgGX680Cfg::GetSpanText() const { return Edit(1048)->text(); }
QString CDlgGX680Cfg::GetSpan2Text() const { return Edit(1085)->text(); }
QString CDlgGX680Cfg::GetMotionlessTimeText() const { return Edit(1360)->text(); }
QString CDlgGX680Cfg::GetWarningTimeText() const { return Edit(1361)->text(); }

// ---- template values ----

namespace {

// 0 and 1 go to set; another value shows the text and changes nothing.
template <class Set>
bool ApplySwitch(int value, Set set) {
  // Returning false before set is called is what leaves the control as it was; the caller then
  // shows its own text.
  if (value != 0 && value != 1) return false;
  set(value == 1);
  return true;
}

}  // namespace

void CDlgGX680Cfg::ApplyAlarmModeValue(int value) {
  if (!ApplySwitch(value, [this](bool on) { SetAlarmLatched(on); })) ShowMessage(UiText(308), Prompt::Icon::kWarning);
}

void CDlgGX680Cfg::ApplyComfortBeepValue(int value) {
  if (!ApplySwitch(value, [this](bool on) { SetComfortBeep(on); })) ShowMessage(UiText(307), Prompt::Icon::kWarning);
}

void CDlgGX680Cfg::ApplyFastStartupValue(int value) {
  if (!ApplySwitch(value, [this](bool on) { SetFastStartup(on); })) ShowMessage(UiText(304), Prompt::Icon::kWarning);
}

// Unlike the other switches, a bad value does not leave the old state: after the box, man-down is
// switched off, and its time fields follow through SetManDownAlarm.
void CDlgGX680Cfg::ApplyManDownAlarmValue(int value) {
  if (ApplySwitch(value, [this](bool on) { SetManDownAlarm(on); })) return;
  ShowMessage(UiText(309), Prompt::Icon::kWarning);
  SetManDownAlarm(false);
}

void CDlgGX680Cfg::ApplyPumpSpeedValue(int value) {
  // SetPumpSpeed ignores other values silently, so testing here is what brings up the message.
  if (!ApplySwitch(value, [this](bool high) { SetPumpSpeed(high ? 1 : 0); })) {
    ShowMessage(UiText(303), Prompt::Icon::kWarning);
  }
}

void CDlgGX680Cfg::ApplyRollingGraphValue(int value) {
  if (!ApplySwitch(value, [this](bool on) { SetRollingGraph(on); })) ShowMessage(UiText(306), Prompt::Icon::kWarning);
}

// Writes the text unchecked; a strict ValidateAll decides before a write whether it is acceptable.
void CDlgGX680Cfg::SetEditText(int id, const QString& text) { Edit(id)->setText(text); }
void CDlgGX680Cfg::SetHighAlarmText(const QString& text) { SetEditText(1040, text); }
void CDlgGX680Cfg::SetLowAlarmText(const QString& text) { SetEditText(1041, text); }
void CDlgGX680Cfg::SetStelAlarmText(const QString& text) { SetEditText(1163, text); }
void CDlgGX680Cfg::SetTwaAlarmText(const QString& text) { SetEditText(1047, text); }
void CDlgGX680Cfg::SetSpanText(const QString& text) { SetEditText(1048, text); }
void CDlgGX680Cfg::SetSpan2Text(const QString& text) { SetEditText(1085, text); }
void CDlgGX680Cfg::SetMotionlessTimeText(const QString& text) { SetEditText(1360, text); }
void CDlgGX680Cfg::SetWarningTimeText(const QString& text) { SetEditText(1361, text); }

void CDlgGX680Cfg::ClearControls() {
  SetIdentity({}, {}, {}, {});
  // Mode 1 is also what SetSyncTime gives for any nonzero value.
  SetSyncTimeMode(1);
  for (const int id : {1040, 1041, 1047, 1048, 1085}) SetEditText(id, {});
  ClearUserGases();
}
