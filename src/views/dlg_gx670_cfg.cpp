// Construction, layout and field operations of the formaldehyde configuration page. The log
// pages of its inner tab are in dlg_gx670_cfg_pages.cpp.
#include "views/dlg_gx670_cfg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/color_edit.h"
#include "model/hcho/hcho_gas.h"
#include "platform/legacy_code_page.h"
#include "protocol/gas_lib.h"
#include "protocol/measurement_unit.h"
#include "protocol/value_codec.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/radio_module_table.h"
#include "utils/kivrel/sensor_unit_list.h"
#include "utils/kivrel/settings_store.h"
#include "views/form_widgets.h"
#include "views/pages/datalog_page.h"
#include "views/pages/events_page.h"
#include "views/pages/page_factory.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kTemplateWidthDlu = 538;
constexpr int kTemplateHeightDlu = 289;
constexpr int kRangeId = 1074;
constexpr int kPasswordTooLongText = 881;
constexpr std::uint8_t kStartLanguages = 3;
// Rows of the wireless-module table the page offers: "None" and the BLE module.
constexpr std::uint8_t kNoneRow = 0;
// A row of the module table, not a module code: this row becomes combo position 1, which stands
// for kWirelessModuleType7 when read back.
constexpr std::uint8_t kBleRow = 4;
constexpr std::uint8_t kNoModule = 0;

QString LanguageName(std::uint8_t id) {
  // An id without a name is shown as its number, so the combo still gets an entry and stays in
  // step with languages_.
  const std::string* name = GetCommonUtils().LanguageName(id);
  return name != nullptr ? QString::fromStdString(*name) : QString::number(id);
}

QString UnitName(std::uint32_t code) {
  const std::string_view name = MeasurementUnit::GetName(code);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

// The order of steps matters. The groups fill the local Fields, SetFields stores them, and
// SetTabOrder then reads them back together with innerTab_, so BuildInnerTab and SetFields both
// have to run before it. ClearControls comes last because it works on the stored fields.
CDlgGX670Cfg::CDlgGX670Cfg(QWidget* parent)
    : CCfgFieldPage(parent), intraMode_([] { return GetSettingsStore().GetGx670IntraMode(); }) {
  setObjectName(QStringLiteral("CDlgGX670Cfg"));
  const SensorUnitList list = SensorUnitLists::GetHchoUnitList();
  for (const std::uint32_t code : list.units) {
    // A zero code ends the list. It is not copied, so a position in units_ is also the position in
    // the unit combo.
    if (code == 0) break;
    units_.push_back(code);
  }
  Fields fields;
  auto* columns = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(BuildGeneralGroup(fields));
  left->addWidget(BuildHardwareGroup(fields));
  left->addWidget(BuildSensorRows(fields));
  left->addStretch(1);
  columns->addLayout(left);
  BuildInnerTab();
  columns->addWidget(innerTab_, 1);
  SetFields(fields);
  SetTabOrder();
  SetTemplateSize(kTemplateWidthDlu, kTemplateHeightDlu);

  // clicked and activated report user actions only, so filling the page from the model starts no
  // unit conversion. textChanged also fires when code sets the text, which is why those checks run
  // quietly.
  connect(syncTime_, &QCheckBox::clicked, this, [this](bool checked) { EnableDeviceTimeControls(checked ? 1 : 0); });
  connect(unit_, &QComboBox::activated, this, [this](int position) { OnUnitActivated(position); });
  connect(fields.datalogInterval, &QLineEdit::textChanged, this, [this] { ValidateDatalogInterval(true); });
  connect(fields.password, &QLineEdit::textChanged, this, [this] { ValidatePassword(true); });
  connect(innerTab_, &QTabWidget::currentChanged, this, [this](int position) { OnInnerTabChanged(position); });

  for (std::uint8_t id = 0; id < kStartLanguages; ++id) languages_.push_back(id);
  for (const std::uint8_t id : languages_) language_->addItem(LanguageName(id));
  ClearControls();
}

CDlgGX670Cfg::~CDlgGX670Cfg() = default;

void CDlgGX670Cfg::SetViewHost(ViewHost* host) {
  CCfgFieldPage::SetViewHost(host);
  sampling_->SetHost(host);
  datalog_->SetHost(host);
}

// ---- layout ----

QWidget* CDlgGX670Cfg::BuildGeneralGroup(Fields& fields) {
  auto* group = Named(new QGroupBox(UiText(397)), 1372);
  auto* grid = new QGridLayout(group);
  const int row = AddIdentityRows(grid, fields);
  syncTime_ = fields.syncTime;
  fields.diagnostic = Named(new QCheckBox(UiText(443)), 1285);
  grid->addWidget(fields.diagnostic, row, 1);
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* CDlgGX670Cfg::BuildHardwareGroup(Fields& fields) {
  auto* group = Named(new QGroupBox(UiText(404)), 1382);
  auto* grid = new QGridLayout(group);
  auto* lightGroup = Named(new QGroupBox(UiText(407)), 1385);
  auto* light = new QHBoxLayout(lightGroup);
  backlight_ = new QButtonGroup(this);
  // The last argument is the button's id in the group and equals the back-light mode, so
  // GetBacklightMode can return checkedId() directly.
  light->addWidget(GroupRadio(backlight_, 1160, 447, 0));
  light->addWidget(GroupRadio(backlight_, 1161, 448, 1));
  light->addWidget(GroupRadio(backlight_, 1162, 449, 2));
  fields.backlight = backlight_;
  grid->addWidget(lightGroup, 0, 0, 1, 2);

  // The display rows start at row 1 and the wireless row is fixed at 4, so the helper has rows 1
  // to 3 to itself.
  const DisplayRows display = AddDisplayRows(grid, 1, fields);
  contrast_ = display.contrast;
  language_ = display.language;
  temperature_ = fields.temperature;

  wireless_ = Named(new QComboBox, 1321);
  const RadioModuleTable& modules = GetRadioModuleTable();
  for (const std::uint8_t row : {kNoneRow, kBleRow}) wireless_->addItem(QString::fromStdString(modules.NameAt(row)));
  wirelessNone_ = Named(new QRadioButton(UiText(525)), 1240);
  wirelessNone_->setEnabled(false);
  // Without auto-exclusion the button can be checked by code independently of other radio buttons
  // under the same parent.
  wirelessNone_->setAutoExclusive(false);
  grid->addWidget(Label(1281, 418, wireless_), 4, 0);
  auto* wirelessRow = new QHBoxLayout;
  wirelessRow->addWidget(wireless_, 1);
  wirelessRow->addWidget(wirelessNone_);
  grid->addLayout(wirelessRow, 4, 1);
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* CDlgGX670Cfg::BuildSensorRows(Fields& fields) {
  auto* box = new QWidget;
  auto* grid = new QGridLayout(box);
  fields.range = ReadOnlyEdit(kRangeId);
  fields.range->setEnabled(false);
  rangeUnit_ = Named(new QLabel(UnitName(kUnitPpb)), 1178);
  rangeUnit_->setEnabled(false);
  // Reserves room for a wide unit name, so changing to a shorter one does not shift the range box.
  rangeUnit_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("μmol/mol")));
  grid->addWidget(Label(1405, 426, fields.range), 0, 0);
  auto* rangeRow = new QHBoxLayout;
  rangeRow->addWidget(fields.range, 1);
  rangeRow->addWidget(rangeUnit_);
  grid->addLayout(rangeRow, 0, 1);
  fields.datalogInterval = Named(new CColorEdit, 1062);
  AddFieldRow(grid, 1, Label(1400, 417, fields.datalogInterval), fields.datalogInterval);
  unit_ = Named(new QComboBox, 1216);
  AddFieldRow(grid, 2, Label(1403, 421, unit_), unit_);
  grid->setColumnStretch(1, 1);
  return box;
}

void CDlgGX670Cfg::SetTabOrder() {
  const Fields& f = GetFields();
  // The reveal button is not among the Fields, so it is found by object name. That works only once
  // the groups have become children of the page, which the constructor's layout calls bring about.
  auto* reveal = findChild<QToolButton*>(QStringLiteral("1210-reveal"));
  const std::vector<QWidget*> order = {
      f.deviceName, f.deviceModel, f.serialNumber,       f.firmware,           f.date,   f.time,
      syncTime_,    f.password,    reveal,               f.diagnostic,         backlight_->button(0),
      backlight_->button(1),       backlight_->button(2), contrast_,           language_, temperature_,
      wireless_,    f.range,       f.datalogInterval,    unit_,                innerTab_};
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// ---- binding ----

void CDlgGX670Cfg::AttachProduct(HchoGas* product) {
  product_ = product;
  sampling_->AttachGX670(product, 1);
  // The datalog page is bound in intra mode only; the mode is asked again at each attach.
  if (IsIntraMode()) {
    datalog_->AttachGX670(product);
    datalog_->SetGasLibrary(gasLibrary_);
  }
}

void CDlgGX670Cfg::ClearControls() {
  const Fields& f = GetFields();
  for (QLineEdit* edit : {f.deviceName, f.deviceModel, f.serialNumber, f.firmware}) edit->clear();
  // setChecked does not emit clicked, so the pickers have to be disabled by the explicit call that
  // follows.
  syncTime_->setChecked(true);
  EnableDeviceTimeControls(1);
}

// ---- clock ----

void CDlgGX670Cfg::EnableDeviceTimeControls(std::uint16_t value) {
  const Fields& f = GetFields();
  f.date->setEnabled(value != 1);
  f.time->setEnabled(value != 1);
}

void CDlgGX670Cfg::SetSyncTime(int value) {
  syncTime_->setChecked(value != 0);
  EnableDeviceTimeControls(value != 0 ? 1 : 0);
}

bool CDlgGX670Cfg::IsSyncTime() const { return syncTime_->isChecked(); }

// ---- hardware and display ----

void CDlgGX670Cfg::SetLcdContrastPosition(int value) {
  // QSlider limits the value to its own range, so GetLcdContrast may return less or more than was
  // passed in.
  contrast_->setValue(value);
  contrast_->update();
}

int CDlgGX670Cfg::GetLcdContrast() const { return contrast_->value(); }

// Rebuilds languages_ and the combo in step, so a combo position can be turned back into a
// language number. With mask 0b0101 and current 2, bit 0 takes position 0 and bit 2 position 1, so
// position 1 is selected.
void CDlgGX670Cfg::FillLanguageCombo(std::uint32_t current, std::uint32_t mask) {
  language_->clear();
  languages_.clear();
  int selected = -1;
  for (std::uint8_t bit = 0; bit < 32; ++bit) {
    if ((mask >> bit & 1U) == 0) continue;
    if (bit == current) selected = static_cast<int>(languages_.size());
    languages_.push_back(bit);
    language_->addItem(LanguageName(bit));
  }
  // Qt selects the first entry added to an empty combo; setting -1 here undoes that when the
  // current language is not in the mask.
  language_->setCurrentIndex(selected);
}

void CDlgGX670Cfg::SetLanguageSelection(int position) {
  language_->setCurrentIndex(position >= 0 && position < language_->count() ? position : -1);
}

int CDlgGX670Cfg::GetLanguageIndex() const { return language_->currentIndex(); }

bool CDlgGX670Cfg::GetLanguageNumber(std::uint8_t& number) const {
  const int position = language_->currentIndex();
  // number is left untouched on failure, and ApplySettings then skips the language.
  if (position < 0 || static_cast<std::size_t>(position) >= languages_.size()) return false;
  number = languages_[static_cast<std::size_t>(position)];
  return true;
}

void CDlgGX670Cfg::SetWirelessModule(std::uint8_t type) {
  wirelessNone_->setChecked(true);
  wirelessNone_->hide();
  // Both "no module" codes share position 0, so a module read as 255 is handed back as 0 by
  // GetWirelessModuleCode.
  if (type == kNoModule || type == HchoGas::kNoWirelessModule) {
    wireless_->setCurrentIndex(0);
  } else if (type == HchoGas::kWirelessModuleType7) {
    wirelessNone_->setText(QString::fromStdString(GetRadioModuleTable().NameAt(kBleRow)));
    wireless_->setCurrentIndex(1);
  }
}

bool CDlgGX670Cfg::GetWirelessModuleCode(std::uint8_t& code) const {
  const int position = wireless_->currentIndex();
  if (position < 0) return false;
  code = position == 0 ? kNoModule : HchoGas::kWirelessModuleType7;
  return true;
}

std::uint8_t CDlgGX670Cfg::GetBacklightMode() const {
  const int checked = backlight_->checkedId();
  return checked >= 0 ? static_cast<std::uint8_t>(checked) : 0;
}

int CDlgGX670Cfg::FindTemperatureUnitIndex(int code) const {
  const int index = temperature_->findData(code);
  // An unknown code gives the unit count, not -1, so callers have to compare against the count.
  return index >= 0 ? index : GetTemperatureUnitCount();
}

// ---- measurement unit and range ----

void CDlgGX670Cfg::SetUnitTable() { FillMeasurementUnitCombo(units_); }

// The codes need the order of units_, because GetUnitCodeAt looks a selected position up there and
// not in this argument. A list of one unit or none disables the combo, as there is nothing to
// choose.
void CDlgGX670Cfg::FillMeasurementUnitCombo(const std::vector<std::uint32_t>& codes) {
  unit_->clear();
  for (const std::uint32_t code : codes) {
    if (code == 0) break;
    unit_->addItem(UnitName(code));
  }
  unit_->setEnabled(unit_->count() > 1);
}

std::uint8_t CDlgGX670Cfg::GetUnitCount() const { return static_cast<std::uint8_t>(units_.size()); }

std::uint32_t CDlgGX670Cfg::GetUnitCodeAt(std::uint8_t position) const {
  return position < units_.size() ? units_[position] : 0;
}

std::uint32_t CDlgGX670Cfg::GetMeasurementUnitCode() const {
  const int position = unit_->currentIndex();
  if (position < 0) return 0;
  // Covers a combo filled with more entries than units_ holds: a position past its end counts as
  // ppb.
  return position < GetUnitCount() ? GetUnitCodeAt(static_cast<std::uint8_t>(position)) : kUnitPpb;
}

// Gives the selected position as text, not the unit's name; "-1" means no selection.
QString CDlgGX670Cfg::GetMeasurementUnitText() const { return QString::number(unit_->currentIndex()); }

void CDlgGX670Cfg::SetMeasurementUnitIndex(int position) {
  // The current unit comes from the codec and not from position, so callers set the codec's unit
  // before they call this.
  currentUnit_ = GetValueCodec().GetUnitType();
  unit_->setCurrentIndex(position >= 0 && position < unit_->count() ? position : -1);
}

void CDlgGX670Cfg::SelectMeasurementUnit(int position) {
  SetMeasurementUnitIndex(position);
  SetRangeUnitLabel(currentUnit_);
}

void CDlgGX670Cfg::SelectMeasurementUnitEntry(int position) {
  // currentUnit_, the codec and the range text keep the earlier unit; the new choice is seen when
  // the selected position is next read.
  if (unit_->currentIndex() != position) unit_->setCurrentIndex(position < unit_->count() ? position : -1);
}

void CDlgGX670Cfg::SetRangeUnitLabel(std::uint32_t code) { rangeUnit_->setText(UnitName(code)); }

void CDlgGX670Cfg::SetSensorParameters(const SensorParameterRecord& record) {
  record_ = record;
  // Selecting the same position again brings currentUnit_ and the range label in line with the
  // codec, so the range below is written in the unit its label names.
  SelectMeasurementUnit(unit_->currentIndex());
  WriteRangeText(currentUnit_);
}

float CDlgGX670Cfg::GetGasMolecularWeight() const {
  if (gasLibrary_ != nullptr) return gasLibrary_->GetMolecularWeightById(kFormaldehydeId);
  // Before a library has been lent to the page, a default-constructed one supplies the weight.
  return GasLib().GetMolecularWeightById(kFormaldehydeId);
}

// The range is always derived from the range the product reported, never from the text shown,
// so that switching units back and forth loses nothing.
void CDlgGX670Cfg::WriteRangeText(std::uint32_t unit) {
  SetRawValueText(kRangeId, unit, GetGasMolecularWeight(), record_.values[SensorParameterRecord::kRange]);
}

void CDlgGX670Cfg::OnUnitActivated(int position) {
  const std::uint32_t code = GetUnitCodeAt(static_cast<std::uint8_t>(position & 0xFF));
  if (code == currentUnit_) return;
  const float weight = GetGasMolecularWeight();
  WriteRangeText(code);
  currentUnit_ = code;
  ValueCodec& codec = GetValueCodec();
  // The codec has to change before SelectMeasurementUnit, which reads the unit back from it; the
  // other way round, currentUnit_ and the label would return to the old unit.
  codec.SetUnitType(code);
  SelectMeasurementUnit(position);
  codec.SetMolecularWeight(weight);
}

const SensorParameterRecord& CDlgGX670Cfg::GetSensorRecordForApply(std::uint32_t fallbackUnit) {
  // Changes the stored record itself: mask and unit are overwritten, while the range stays as
  // received for later conversions. The returned reference points to this member, so a later
  // SetSensorParameters changes what it shows.
  record_.mask = kUnitMask;
  const int position = unit_->currentIndex();
  record_.values[SensorParameterRecord::kUnit] =
      position >= 0 ? GetUnitCodeAt(static_cast<std::uint8_t>(position)) : fallbackUnit;
  return record_;
}

// ---- checks ----

bool CDlgGX670Cfg::PasswordBytes(const QString& text, std::string& bytes) {
  const std::string utf8 = text.toStdString();
  const LegacyCodePage& codePage = LegacyCodePage::Configured();
  // The limit counts converted bytes, not characters: "12345678" fits, "123456789" does not, and
  // an empty text passes. bytes is filled even when the answer is false.
  bytes = codePage.FromUtf8(utf8);
  // A character without a byte in the code page comes back as another one.
  return bytes.size() <= kPasswordBytes && codePage.ToUtf8(bytes) == utf8;
}

bool CDlgGX670Cfg::ValidatePassword(bool quiet) {
  CColorEdit* edit = GetFields().password;
  std::string bytes;
  if (PasswordBytes(edit->text(), bytes)) {
    edit->ClearInvalidMark();
    return true;
  }
  // While typing, a bad password is only marked; the message and the focus change are kept for the
  // check before a write.
  if (!quiet) {
    ShowMessage(UiText(kPasswordTooLongText), Prompt::Icon::kWarning);
    edit->setFocus();
  }
  edit->MarkInvalid();
  return false;
}

bool CDlgGX670Cfg::ValidateAll() {
  // Stops at the first failure, so a bad interval keeps the password message from appearing in the
  // same run.
  if (!ValidateDatalogInterval(false)) return false;
  return ValidatePassword(false);
}
