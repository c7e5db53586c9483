/*
 * Runs the settings page of one gas sensor: it shows a sensor record in a chosen unit, checks what
 * is typed and turns the fields back into raw values. The widgets sit in one map keyed by numeric
 * id, which layout, formatting and validation share. SetSensor loads a record; unit changes,
 * templates and three-point calibration then rework parts of the page, and CollectSettings encodes
 * edited fields into record_. The texts last formatted are kept so that untouched limits can be
 * recognised. changeNotify_ is lowered while code fills the limits, which holds back the high, low
 * and span checks.
 */
#include "views/dlg_sensor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <glog/logging.h>

#include "controls/color_edit.h"
#include "model/multi_gas/template_sensor_record.h"
#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "protocol/gas_lib.h"
#include "protocol/instrument_id.h"
#include "protocol/measurement_unit.h"
#include "utils/kivrel/sensor_user_gases.h"
#include "utils/kivrel/sensor_value_display.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/ui_text.h"

namespace {

namespace svd = sensor_value_display;

// Bits of a record's parameterMask that say which optional values apply. The STEL, TWA and span
// bits are also tested in a template's presentMask.
constexpr std::uint16_t kStelBit = 0x4;
constexpr std::uint16_t kTwaBit = 0x8;
constexpr std::uint16_t kSpanBit = 0x10;
constexpr std::uint16_t kUnitSetBit = 0x100;
constexpr std::uint16_t kSpan2Bit = 0x200;
constexpr std::uint16_t kNoGas = 0xFFFF;
// Gas ids 0 to 15 are looked up among the user gases, higher ones in the gas library, except
// kNoGas, which LoadGasCombo leaves unselected.
constexpr std::uint16_t kLastUserGas = 15;
constexpr std::uint32_t kFamily8 = 8, kFamily11 = 11, kFamily14 = 14, kFamily22 = 22;
constexpr std::size_t kSerialBytes = 31;
constexpr std::size_t kVersionChars = 15;
constexpr int kNaText = 365;
constexpr int kDaysText = 362;
// The page's smallest size: every row of the fullest layout with its label.
constexpr QSize kMinimumSize(420, 560);

// The fields that Enter moves on from (to the range field).
constexpr std::uint32_t kEnterFields[] = {1040, 1041, 1046, 1047, 1048, 1085, 1218, 1045, 1110, 1111};

// One label of the page. With a textId of 0 or more the caption comes from the text table and
// `fixed` is ignored.
struct LabelText {
  std::uint32_t id;
  int textId;         // -1: the fixed text
  const char* fixed;
};
constexpr LabelText kLabels[] = {
    {1411, 434, ""}, {1370, 541, ""}, {1405, 426, ""}, {1444, 542, ""}, {1406, 445, ""}, {1407, 444, ""},
    {1408, -1, "STEL"}, {1409, -1, "TWA"}, {1410, 431, ""}, {1217, 433, ""}, {1258, 358, ""}, {1253, 357, ""},
    {1169, 422, ""}, {1414, 424, ""}, {1171, 423, ""}, {1415, 424, ""}, {1173, 438, ""}, {1186, 440, ""},
};
constexpr std::uint32_t kUnitLabels[] = {1178, 1053, 1058, 1054, 1060, 1056, 1099};
constexpr std::uint32_t kColorEdits[] = {1040, 1041, 1046, 1047, 1048, 1085, 1045, 1218};

// The picker and the "N/A" field of a date share one grid cell: 1187 with 1110 for the last
// calibration, 1201 with 1111 for the last bump. ApplyRows hides them with their row but leaves
// showing them to ShowDates, or both would appear on top of each other.
bool IsDateControl(std::uint32_t id) { return id == 1187 || id == 1110 || id == 1201 || id == 1111; }

// The number a field holds, when it is one (trimmed digits with at most one point).
std::optional<double> FieldNumber(const QString& text) {
  std::int64_t digits = 0;
  std::uint8_t decimals = 0;
  if (!check_concentration_valid(text.trimmed().toStdString(), digits, decimals)) return std::nullopt;
  double value = static_cast<double>(digits);
  // The check delivers the digits without their point and the count of decimals: "12.50" arrives
  // as 1250 with 2 decimals and is divided down to 12.5.
  for (int i = 0; i < decimals; ++i) value /= 10.0;
  return value;
}

// A bound or value as the number its text starts with (0 when none), read in the C locale.
double LeadingNumber(const QString& text) {
  const std::string latin = text.trimmed().toStdString();
  double value = 0.0;
  // Parsing stops at the first character that does not fit, so "12.5x" gives 12.5. A text with no
  // leading number, or one too large for a double, gives 0.
  if (std::from_chars(latin.data(), latin.data() + latin.size(), value).ec != std::errc()) return 0.0;
  return value;
}

// Strict test of the whole text. The validators pair it with LeadingNumber, which alone would
// accept trailing rubbish and read a blank as 0.
bool IsNumberText(const QString& text) {
  std::int64_t digits = 0;
  std::uint8_t decimals = 0;
  return check_concentration_valid(text.trimmed().toStdString(), digits, decimals);
}

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

QString Factor(float factor) { return QString::asprintf("%0.2f", factor).replace(',', '.'); }

}  // namespace

// The controls have to exist first: the setters reach them through Control and use the result
// without a null check.
CDlgSensor::CDlgSensor(QWidget* parent) : SensorPage(parent) {
  BuildControls();
  // The empty record: present, no sensor, no gases.
  record_.enabled = 1;
  record_.moduleId = record_.sensorId = 0xFFFFFFFF;
  record_.calibrationGasId = record_.measurementGasId = kNoGas;
  setMinimumSize(kMinimumSize);
}

CDlgSensor::~CDlgSensor() = default;

// Creates the controls by id, places them by the shared layout table and leaves them hidden.
// ApplyRows and ShowDates decide later what is seen, so a new control needs both an entry here and
// one in that table.
void CDlgSensor::BuildControls() {
  auto* grid = new QGridLayout(this);
  grid->setColumnStretch(1, 1);
  // Registers a widget under its id, both as object name and as map key. The page owns the widget
  // as its parent; the map holds a plain pointer.
  const auto add = [this](QWidget* w, std::uint32_t id) {
    w->setObjectName(QString::number(id));
    controls_[id] = w;
    return w;
  };
  for (const LabelText& label : kLabels) {
    add(new QLabel(label.textId >= 0 ? UiText(label.textId) : QString::fromLatin1(label.fixed), this), label.id);
  }
  // The unit text is a placeholder until SetUnitLabels writes the name of the unit in use.
  for (const std::uint32_t id : kUnitLabels) add(new QLabel(QStringLiteral("ppb"), this), id);
  for (const std::uint32_t id : kColorEdits) add(new CColorEdit(this), id);
  for (const std::uint32_t id : {1107u, 1113u, 1074u, 1346u, 1345u, 1110u, 1111u}) add(new QLineEdit(this), id);
  // These show data and take no input. CollectSettings also relies on 1107 being disabled: only
  // then does it write the serial text back into the record.
  for (const std::uint32_t id : {1107u, 1113u, 1074u, 1346u, 1345u}) Control(id)->setEnabled(false);
  for (const std::uint32_t id : {1074u, 1346u, 1345u, 1110u, 1111u}) static_cast<QLineEdit*>(Control(id))->setReadOnly(true);
  static_cast<QLineEdit*>(Control(1346))->setText(UiText(kDaysText));
  static_cast<QLineEdit*>(Control(1345))->setText(UiText(kDaysText));
  unitCombo_ = static_cast<QComboBox*>(add(new QComboBox(this), 1089));
  calGas_ = static_cast<QComboBox*>(add(new QComboBox(this), 1247));
  measGas_ = static_cast<QComboBox*>(add(new QComboBox(this), 1250));
  threePoint_ = static_cast<QCheckBox*>(add(new QCheckBox(UiText(432), this), 1024));
  add(new QLabel(this), 1358);
  add(new QLabel(this), 1359);
  lastCal_ = static_cast<QDateEdit*>(add(new QDateEdit(this), 1187));
  lastBump_ = static_cast<QDateEdit*>(add(new QDateEdit(this), 1201));
  for (QDateEdit* date : {lastCal_, lastBump_}) {
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
  }

  // Each row in its grid row: label, field, unit text; hidden rows take no space.
  for (const SensorLayoutControl& control : SensorLayoutControls()) {
    // A row's first label goes to column 0, its first field to column 1 and whatever follows, such
    // as the unit text, to column 2. Date controls always go to column 1 so that the pair
    // overlaps. The checkbox carries its own caption and spans the three columns. The order of the
    // table therefore decides the placing.
    const int row = static_cast<int>(control.row);
    QWidget* widget = Control(control.id);
    if (control.id == 1024) {
      grid->addWidget(widget, row, 0, 1, 3);
    } else if (qobject_cast<QLabel*>(widget) != nullptr && grid->itemAtPosition(row, 0) == nullptr) {
      grid->addWidget(widget, row, 0);
    } else if (grid->itemAtPosition(row, 1) == nullptr || IsDateControl(control.id)) {
      grid->addWidget(widget, row, 1);
    } else {
      grid->addWidget(widget, row, 2);
    }
  }
  // The empty row after the last one takes the spare height, so the rows stay together at the top.
  grid->setRowStretch(static_cast<int>(kSensorRowCount), 1);
  for (const auto& [labelId, buddyId] : std::initializer_list<std::pair<std::uint32_t, std::uint32_t>>{
           {1411, 1107}, {1370, 1113}, {1405, 1074}, {1444, 1089}, {1406, 1040}, {1407, 1041}, {1408, 1046},
           {1409, 1047}, {1410, 1048}, {1217, 1085}, {1258, 1045}, {1253, 1218}, {1169, 1247}, {1171, 1250},
           {1173, 1187}, {1186, 1201}}) {
    static_cast<QLabel*>(Control(labelId))->setBuddy(Control(buddyId));
  }
  QWidget* previous = nullptr;
  for (const std::uint32_t id : {1089u, 1040u, 1041u, 1046u, 1047u, 1048u, 1024u, 1085u, 1045u, 1218u, 1247u, 1250u,
                                 1187u, 1201u}) {
    if (previous != nullptr) setTabOrder(previous, Control(id));
    previous = Control(id);
  }

  // activated and clicked fire for user actions only. Code can therefore call setCurrentIndex or
  // setChecked without setting off these handlers; currentIndexChanged or toggled would run them
  // during every load.
  connect(unitCombo_, &QComboBox::activated, this, &CDlgSensor::OnUnitActivated);
  connect(calGas_, &QComboBox::activated, this, [this](int p) { OnGasActivated(false, p); });
  connect(measGas_, &QComboBox::activated, this, [this](int p) { OnGasActivated(true, p); });
  connect(threePoint_, &QCheckBox::clicked, this, &CDlgSensor::OnThreePointClicked);
  // Each edit checks itself quietly on every change, typed or set.
  const std::pair<std::uint32_t, bool (CDlgSensor::*)(bool)> validators[] = {
      {1040, &CDlgSensor::ValidateHigh},         {1041, &CDlgSensor::ValidateLow},
      {1046, &CDlgSensor::ValidateStel},         {1047, &CDlgSensor::ValidateTwa},
      {1048, &CDlgSensor::ValidateSpan},         {1085, &CDlgSensor::ValidateSpan2},
      {1218, &CDlgSensor::ValidateBumpInterval}, {1045, &CDlgSensor::ValidateCalInterval}};
  for (const auto& [id, validate] : validators) {
    connect(Edit(id), &QLineEdit::textChanged, this, [this, validate = validate] { (this->*validate)(true); });
  }
  for (const SensorLayoutControl& control : SensorLayoutControls()) Control(control.id)->hide();
  rowShown_.fill(false);
}

// Gives null for an id that was never registered. Most callers use the result at once, so ids
// passed in must be among those BuildControls creates.
QWidget* CDlgSensor::Control(std::uint32_t id) const {
  const auto it = controls_.find(id);
  return it != controls_.end() ? it->second : nullptr;
}

// The cast is unchecked, so the id has to be one of kColorEdits.
CColorEdit* CDlgSensor::Edit(std::uint32_t id) const { return static_cast<CColorEdit*>(Control(id)); }

bool CDlgSensor::SupportsThreePointCal() const {
  return InstrumentId::IsCh4Sensor3B4B(record_.sensorId) || InstrumentId::IsPidSensor(record_.sensorId);
}

// ---- layout ----

void CDlgSensor::ApplyRows(std::span<const SensorRowShown> rows, SensorRow from) {
  // Rows before `from` stay as they are; from there on, a row missing in `rows` is hidden and
  // disabled. This lets ApplySpan2Layout redo the lower part of the page without touching the
  // upper one.
  for (const SensorLayoutControl& control : SensorLayoutControls()) {
    if (control.row < from) continue;
    const auto shown = std::find_if(rows.begin(), rows.end(), [&](const SensorRowShown& r) { return r.row == control.row; });
    const bool visible = shown != rows.end();
    // Kept for ShowDates and ShownRows, which go by this flag instead of asking the widgets.
    rowShown_[static_cast<std::size_t>(control.row)] = visible;
    QWidget* widget = Control(control.id);
    // The date rules show one control of each date pair; labels and unit texts stay readable.
    if (!IsDateControl(control.id) || !visible) widget->setVisible(visible);
    const bool field = qobject_cast<QLabel*>(widget) == nullptr && !IsDateControl(control.id) &&
                       control.id != 1107 && control.id != 1113 && control.id != 1074 && control.id != 1345 &&
                       control.id != 1346;
    // The order of the two tests matters: for a hidden row `shown` is the end iterator and must
    // not be read.
    if (field) widget->setEnabled(visible && shown->enabled);
  }
}

// Does not bring up the date controls by itself, so a caller follows it with ShowDates or
// ApplySpan2Layout.
void CDlgSensor::ApplyLayout(int variant) {
  variant_ = variant;
  ApplyRows(SensorLayoutRows(variant, modelFamily_, productId_), SensorRow::kSn);
}

// Redoes the rows from span 2 downwards, with or without that row. The date rows are settled again
// right after, this time including the bump date on family 22.
void CDlgSensor::ApplySpan2Layout(bool shown) {
  span2Shown_ = shown;
  ApplyRows(SensorSpan2Rows(InstrumentId::IsCh4Sensor3B4B(record_.sensorId), shown), SensorRow::kSpan2);
  ShowDates(true);
}

// Clears the page before a new layout on families 8, 11 and 14; on the others the call does
// nothing. Labels are hidden but not disabled, so they do not turn grey when shown again.
void CDlgSensor::HideAllLayoutControls() {
  if (modelFamily_ != kFamily8 && modelFamily_ != kFamily11 && modelFamily_ != kFamily14) return;
  for (const SensorLayoutControl& control : SensorLayoutControls()) {
    Control(control.id)->hide();
    if (qobject_cast<QLabel*>(Control(control.id)) == nullptr) Control(control.id)->setEnabled(false);
  }
  rowShown_.fill(false);
}

std::vector<SensorRow> CDlgSensor::ShownRows() const {
  std::vector<SensorRow> rows;
  for (std::size_t i = 0; i < kSensorRowCount; ++i) {
    if (rowShown_[i]) rows.push_back(static_cast<SensorRow>(i));
  }
  return rows;
}

// One of picker or "N/A" for each date: the picker with a date, else the text; family 8 shows
// nothing for a missing bump date, and family 22's bump date is left alone unless asked.
void CDlgSensor::ShowDates(bool bumpOnFamily22) {
  const auto show = [this](bool rowShown, QDateEdit* picker, std::uint32_t naId, std::uint16_t y, std::uint8_t m,
                           std::uint8_t d, bool naWhenMissing) {
    auto* na = static_cast<QLineEdit*>(Control(naId));
    // A date counts only when year, month and day are all nonzero: 2021, 0, 5 is treated as
    // missing. The picker then keeps the date it had and is merely hidden.
    const bool has = y != 0 && m != 0 && d != 0;
    if (has) picker->setDate(QDate(y, m, d));
    picker->setVisible(rowShown && has);
    na->setText(UiText(kNaText));
    na->setVisible(rowShown && !has && naWhenMissing);
  };
  show(rowShown_[static_cast<std::size_t>(SensorRow::kLastCal)], lastCal_, 1110, record_.calibrationYear,
       record_.calibrationMonth, record_.calibrationDay, true);
  if (modelFamily_ != kFamily22 || bumpOnFamily22) {
    show(rowShown_[static_cast<std::size_t>(SensorRow::kLastBump)], lastBump_, 1111, record_.bumpYear, record_.bumpMonth,
         record_.bumpDay, modelFamily_ != kFamily8);
  }
}

// ---- set-up ----

void CDlgSensor::SetO2AlarmMode(bool isO2, int mode) { o2AlarmMode_ = isO2 ? mode : 255; }

// The mode is 0 for normal, 1 for inert and 255 for a sensor that is not O2. -1 is stored whatever
// the sensor is; like 255 it makes the getters read the edits instead of the mode texts.
void CDlgSensor::ApplyO2AlarmMode(int mode) {
  if (mode == -1) {
    o2AlarmMode_ = -1;
    return;
  }
  o2AlarmMode_ = InstrumentId::IsO2Sensor(record_.sensorId) ? mode : 255;
}

// Swaps the high and low fields between the two pairs in o2ModeTexts_: slots 0 and 1 hold the
// normal high and low, slots 2 and 3 the inert ones. Nothing happens for other sensors or when the
// mode is already set.
void CDlgSensor::SwitchO2AlarmMode(bool inert) {
  const int mode = inert ? 1 : 0;
  if (!InstrumentId::IsO2Sensor(record_.sensorId) || o2AlarmMode_ == mode) return;
  // Without this, setting the texts would run the checks, and on family 11 StoreO2ModeText would
  // write the new pair into the slots of the old mode, since o2AlarmMode_ changes only afterwards.
  changeNotify_ = false;
  Edit(1040)->setText(QString::fromStdString(o2ModeTexts_[inert ? 2 : 0]));
  Edit(1041)->setText(QString::fromStdString(o2ModeTexts_[inert ? 3 : 1]));
  o2AlarmMode_ = mode;
  changeNotify_ = true;
}

// Only stores the values. They take effect at the next layout or gas list fill, so they belong
// before SetSensor.
void CDlgSensor::SetLayoutModel(int modelFamily, std::uint16_t options) {
  modelFamily_ = static_cast<std::uint32_t>(modelFamily);
  layoutOptions_ = options;
}

// Cut to 15 characters. It is an input to the unit and layout choice in SetSensor and has to be
// set before it.
void CDlgSensor::SetSensorVersion(const std::string& version) { sensorVersion_ = version.substr(0, kVersionChars); }

void CDlgSensor::SetModuleVersion(const std::string& version) { moduleVersion_ = version; }

// Does not refill the gas lists; the gas appears at the next LoadGasCombo or FillGasCombos.
void CDlgSensor::AddUserGas(const GasRecord& record) { sensor_user_gases::AddUserGas(userGases_, record); }

// The row of units ends at its first 0 or at the end of the array. Entries keep the row's order,
// because the selected position is turned back into a code through the same row. A single unit
// leaves nothing to choose, so the list is disabled.
void CDlgSensor::FillUnitCombo() {
  unitCombo_->clear();
  for (std::size_t i = 0; i < unitRow_.units.size() && unitRow_.units[i] != 0; ++i) {
    unitCombo_->addItem(QString::fromUtf8(MeasurementUnit::GetName(unitRow_.units[i])));
  }
  unitCombo_->setEnabled(unitCombo_->count() > 1);
}

void CDlgSensor::SetUnitLabels(std::uint32_t unit) {
  const QString name = QString::fromUtf8(MeasurementUnit::GetName(unit));
  for (const std::uint32_t id : kUnitLabels) static_cast<QLabel*>(Control(id))->setText(name);
}

std::uint32_t CDlgSensor::UnitCodeAtSelection() const { return GetUnitCodeAt(unitRow_, unitCombo_->currentIndex()); }

// Loads a record in a fixed order: layout, units, gases, limits, intervals, dates. Model family,
// versions, user gases and gas library have to be set before, because layout, texts and list
// positions are worked out from them here.
void CDlgSensor::SetSensor(const MultiGasSensorRecord& record) {
  // Saved and put back at the end instead of simply being set to true, so that a caller who
  // already holds the checks back is not overruled. FormatLimits does the same inside this call.
  const bool notify = changeNotify_;
  changeNotify_ = false;
  HideAllLayoutControls();
  record_ = record;
  selectedCalGas_ = record.calibrationGasId;
  selectedMeasGas_ = record.measurementGasId;
  const SensorUnitChoice choice = ChooseSensorUnit(record, modelFamily_, sensorVersion_, lelAsMethane_);
  lelBase_ = choice.lelBase;
  ApplyLayout(choice.variant);
  if (InstrumentId::IsPidSensor(record.sensorId)) ApplySpan2Layout(threePointCalOn_);
  unitRow_ = choice.unitRow;
  FillUnitCombo();
  // Has to follow the layout: for a sensor without a gas choice LoadGasCombo hides the gas rows,
  // which a later ApplyLayout could bring back.
  ShowFactor(static_cast<QLabel*>(Control(1358)), LoadGasCombo(calGas_, selectedCalGas_));
  ShowFactor(static_cast<QLabel*>(Control(1359)), LoadGasCombo(measGas_, selectedMeasGas_));
  displayUnit_ = choice.unit;
  unitCombo_->setCurrentIndex(choice.unitPosition);
  SetUnitLabels(choice.unit);
  FormatLimits(choice.unit, GetMolecularWeight(record.measurementGasId));
  Edit(1218)->setText(QString::number(record.bumpInterval));
  Edit(1045)->setText(QString::number(record.calibrationInterval));
  static_cast<QLineEdit*>(Control(1113))
      ->setText(moduleVersion_.empty() ? UiText(kNaText) : QString::fromStdString(moduleVersion_));
  // The length is bounded by the array, because a serial number that fills it has no terminator.
  const std::size_t snLength = strnlen(record.serialNumber.data(), record.serialNumber.size());
  static_cast<QLineEdit*>(Control(1107))
      ->setText(QString::fromStdString(
          LegacyCodePage::Configured().ToUtf8(std::string_view(record.serialNumber.data(), snLength))));
  ShowDates(false);
  // The methane sensors get the span 2 row only in vol; in the other unit the layout already
  // applied stands.
  if (InstrumentId::IsCh4Sensor3B4B(record.sensorId) && choice.unit == svd::kUnitVol) OnSetThreePointCal(threePointCalOn_);
  if (SupportsThreePointCal()) {
    threePoint_->setEnabled(threePointCalAllowed_);
    threePoint_->setChecked(threePointCalOn_);
  }
  changeNotify_ = notify;
}

// LoadGasCombo returns 0 when it found no factor. The label then keeps the text it has.
void CDlgSensor::ShowFactor(QLabel* label, float factor) {
  if (factor > 0.001f) label->setText(Factor(factor));
}

// User gases are searched first, so one with the same id wins over the library. Without a library
// an unlisted gas weighs 0.
float CDlgSensor::GetMolecularWeight(std::uint16_t gasId) const {
  const auto user = std::find_if(userGases_.begin(), userGases_.end(), [&](const GasRecord& g) { return g.gasId == gasId; });
  if (user != userGases_.end()) return user->molecularWeight;
  return gasLibrary_ != nullptr ? gasLibrary_->GetMolecularWeightById(gasId) : 0.0f;
}

namespace {

// An id that is not listed gives 0, the first entry. With an empty list 0 is no valid position
// either, so LoadGasCombo compares the result with the count before it reads a record.
int UserGasPosition(const std::vector<GasRecord>& gases, std::uint16_t id) {
  const auto it = std::find_if(gases.begin(), gases.end(), [&](const GasRecord& g) { return g.gasId == id; });
  return it == gases.end() ? 0 : static_cast<int>(it - gases.begin());
}

QString NameOf(const GasRecord& gas) {
  // The search stops at the array's end, so a name that uses all of it without a terminator is
  // still read correctly.
  const char16_t* end = std::find(gas.name, gas.name + GasRecord::kTextLength, u'\0');
  return QString::fromUtf16(gas.name, end - gas.name);
}

}  // namespace

// PID sensors and the LEL sensors other than methane and the CO2 sensors 0x1F/0x49.
bool CDlgSensor::OffersGasChoice() const {
  const std::uint32_t id = record_.sensorId;
  return InstrumentId::IsPidSensor(id) ||
         (!InstrumentId::IsCo2Sensor1F49(id) && !InstrumentId::IsCh4Sensor(id) && InstrumentId::IsLelSensor(id));
}

// Fills one gas list, selects gasId and returns its correction factor, or 0 if there is none. User
// gases come first and library gases follow, so a list position is the library position plus the
// number of user gases: with 3 user gases, library position 4 is entry 7.
float CDlgSensor::LoadGasCombo(QComboBox* combo, std::uint16_t gasId) {
  combo->clear();
  const std::uint32_t id = record_.sensorId;
  const bool pid = InstrumentId::IsPidSensor(id);
  if (!OffersGasChoice()) {
    // One fixed entry, the library's first gas, not offered for a choice.
    if (gasLibrary_ != nullptr && gasLibrary_->GetGasCount() > 0) {
      const GasRecord first = gasLibrary_->GetRecord(0);
      combo->addItem(NameOf(first));
      combo->setCurrentIndex(0);
    }
    combo->setEnabled(false);
    // Its whole row goes, label and correction factor too: a label with nothing beside it.
    const SensorRow rows[] = {combo == measGas_ ? SensorRow::kMeasGas : SensorRow::kCalGas,
                              combo == measGas_ ? SensorRow::kMeasCf : SensorRow::kCalCf};
    for (const SensorLayoutControl& control : SensorLayoutControls()) {
      if (control.row == rows[0] || control.row == rows[1]) Control(control.id)->hide();
    }
    // Keeps the flags in step with the hidden controls, so ShownRows does not report these rows.
    for (const SensorRow row : rows) rowShown_[static_cast<std::size_t>(row)] = false;
    return 0.0f;
  }
  for (const GasRecord& gas : userGases_) combo->addItem(NameOf(gas));
  std::vector<std::string_view> names;
  if (gasLibrary_ != nullptr) pid ? gasLibrary_->ListPidGases(names) : gasLibrary_->ListLelGases(names);
  for (const std::string_view name : names) {
    if (!name.empty()) combo->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
  const int users = static_cast<int>(userGases_.size());
  float factor = 0.0f;
  if (gasId <= kLastUserGas) {
    const int position = UserGasPosition(userGases_, gasId);
    combo->setCurrentIndex(position);
    if (position < users) factor = pid ? userGases_[position].cf106 : userGases_[position].lelFactor;
  } else if (gasLibrary_ != nullptr && gasId != kNoGas) {
    // For PID gases one call returns the position and fills in the factor by reference. LEL gases
    // need the separate call below for the factor.
    const int position = pid ? gasLibrary_->GetPidCfById(gasId, factor) : gasLibrary_->GetLelGasPosition(gasId);
    if (!pid) factor = gasLibrary_->GetLelById(gasId);
    combo->setCurrentIndex(users + position);
  }
  // PID sensors may always choose. LEL sensors on family 8 may unless option bit 0x100 is set; on
  // other families only two sensor ids may, compared after masking.
  if (pid) {
    combo->setEnabled(true);
  } else if (modelFamily_ == kFamily8) {
    combo->setEnabled((layoutOptions_ & 0x100) == 0);
  } else {
    const std::uint32_t bare = id & InstrumentId::kLookupMask;
    combo->setEnabled(bare == 0xFFFE0019 || bare == 0xFFFE0044);
  }
  return factor;
}

// Fills both lists alike. Kinds 1, 2 and 4 add a library list after the user gases; another kind
// leaves the user gases alone. Unlike LoadGasCombo it changes neither the enabled state nor the
// factor labels.
void CDlgSensor::FillGasCombos(int listKind, bool select) {
  std::vector<std::string_view> names;
  if (gasLibrary_ != nullptr) {
    if (listKind == 1) gasLibrary_->ListCf98Gases(names);
    if (listKind == 2) gasLibrary_->ListPidGases(names);
    if (listKind == 4) gasLibrary_->ListLelGases(names);
  }
  for (QComboBox* combo : {calGas_, measGas_}) {
    combo->clear();
    for (const GasRecord& gas : userGases_) combo->addItem(NameOf(gas));
    for (const std::string_view name : names) combo->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
  if (!select) return;
  const int users = static_cast<int>(userGases_.size());
  // Uses the same numbering as LoadGasCombo, with user gases in front. -1 clears the selection,
  // for a missing library or a sensor that is neither PID nor LEL.
  const auto position = [&](std::uint16_t gas) {
    if (gas <= kLastUserGas) return UserGasPosition(userGases_, gas);
    if (gasLibrary_ == nullptr) return -1;
    if (InstrumentId::IsPidSensor(record_.sensorId)) {
      float factor = 0;
      return users + gasLibrary_->GetPidCfById(gas, factor);
    }
    if (InstrumentId::IsLelSensor(record_.sensorId)) return users + gasLibrary_->GetLelGasPosition(gas);
    return -1;
  };
  calGas_->setCurrentIndex(position(selectedCalGas_));
  measGas_->setCurrentIndex(position(selectedMeasGas_));
}

// ---- values ----

void CDlgSensor::FormatLimits(std::uint32_t unit, float molecularWeight) {
  const bool notify = changeNotify_;
  // The fields are filled one by one. A check in between would compare the new high alarm with the
  // old low one and mark a good value as invalid.
  changeNotify_ = false;
  const svd::LimitTexts texts = svd::FormatLimits(record_, LimitContextFor(unit, molecularWeight));
  // These texts and the weight are the baseline for CollectSettings: Unedited compares the fields
  // with them, and typed values are converted back by the same weight.
  shownLimits_ = texts;
  shownWeight_ = molecularWeight;
  static_cast<QLineEdit*>(Control(1074))->setText(QString::fromStdString(texts.range));
  Edit(1040)->setText(QString::fromStdString(texts.high));
  Edit(1041)->setText(QString::fromStdString(texts.low));
  if (texts.o2ModeTexts) o2ModeTexts_ = *texts.o2ModeTexts;
  // When STEL and TWA are kept, neither the texts nor the enabled state of the two fields is
  // touched.
  if (!texts.stelTwaKept) {
    Edit(1046)->setText(QString::fromStdString(texts.stel));
    Edit(1046)->setEnabled(texts.stelOn);
    Edit(1047)->setText(QString::fromStdString(texts.twa));
    Edit(1047)->setEnabled(texts.twaOn);
  }
  Edit(1048)->setText(QString::fromStdString(texts.span));
  Edit(1048)->setEnabled(texts.spanOn);
  if (texts.span2Shown) {
    Edit(1085)->setText(QString::fromStdString(texts.span2));
    Edit(1085)->setEnabled(texts.span2On);
  }
  changeNotify_ = notify;
}

// Formatting and encoding both take their context from here. If the two differed in unit, weight
// or base, a value would come back from the page changed.
svd::LimitContext CDlgSensor::LimitContextFor(std::uint32_t unit, float molecularWeight) const {
  svd::LimitContext context;
  context.unit = unit;
  context.molecularWeight = molecularWeight;
  context.lelBase = lelBase_;
  context.o2AlarmMode = o2AlarmMode_;
  context.gasFactor = GasLib::GetGasFactor();
  return context;
}

// Compares texts, not numbers: with "10.0" shown, "10.0 " still counts as unedited, while "10" is
// encoded anew. A limit that was shown blank never counts as unedited.
bool CDlgSensor::Unedited(std::uint32_t editId) const {
  const std::map<std::uint32_t, const std::string*> shown = {
      {1040, &shownLimits_.high}, {1041, &shownLimits_.low},  {1046, &shownLimits_.stel},
      {1047, &shownLimits_.twa},  {1048, &shownLimits_.span}, {1085, &shownLimits_.span2}};
  const auto text = shown.find(editId);
  return text != shown.end() && !text->second->empty() && Edit(editId)->text().trimmed().toStdString() == *text->second;
}

// On family 11 an O2 sensor with alarm modes keeps what is typed as the current mode's limit.
void CDlgSensor::StoreO2ModeText(int slot, const QString& text) {
  if (modelFamily_ != kFamily11 || !InstrumentId::IsO2Sensor(record_.sensorId)) return;
  if (o2AlarmMode_ != 0 && o2AlarmMode_ != 1) return;
  // The slot is 0 for high and 1 for low, and inert mode adds 2: a low alarm typed in inert mode
  // goes to slot 3.
  o2ModeTexts_[static_cast<std::size_t>(slot + (o2AlarmMode_ == 1 ? 2 : 0))] = text.toStdString();
}

// Runs on a user's choice. The limits are formatted again from record_, so texts typed but not yet
// collected are replaced. Choosing the unit already shown skips all that.
void CDlgSensor::OnUnitActivated(int position) {
  const std::uint32_t unit = GetUnitCodeAt(unitRow_, position);
  const bool ch4 = InstrumentId::IsCh4Sensor3B4B(record_.sensorId);
  if (unit != displayUnit_) {
    SetUnitLabels(unit);
    FormatLimits(unit, GetMolecularWeight(selectedMeasGas_));
    // Must be set before the checks below, because the low alarm and span checks take their fixed
    // %LEL bounds from the unit stored here.
    displayUnit_ = unit;
    // The methane sensors have one layout per unit, so the page is cleared and rebuilt. The host
    // is asked about three-point calibration first, before the vol layout reads threePointCalOn_.
    if (ch4) {
      HideAllLayoutControls();
      if (host_ != nullptr) host_->OnThreePointCalRequested(pageIndex_);
      if (unit == svd::kUnitLel) {
        ApplyLayout(6);
        ShowDates(false);
      } else {
        ApplyLayout(7);
        ApplySpan2Layout(threePointCalOn_);
      }
      ValidateSpan2(true);
    }
    ValidateHigh(true);
    ValidateLow(true);
    ValidateStel(true);
    ValidateTwa(true);
    ValidateSpan(true);
    // The host is told through the event queue, after this handler has returned. The guarded
    // pointer turns null if the page is destroyed by then, and index and unit travel as copies.
    QPointer<CDlgSensor> page(this);
    const int index = pageIndex_;
    QMetaObject::invokeMethod(
        this,
        [page, index, unit] {
          if (page && page->host_ != nullptr) page->host_->OnSensorUnitChanged(index, static_cast<int>(unit));
        },
        Qt::QueuedConnection);
  }
  if (ch4 && unit == svd::kUnitVol) {
    ValidateSpan2(true);
    threePoint_->setEnabled(threePointCalAllowed_);
    threePoint_->setChecked(threePointCalOn_);
  }
}

// Turns a list position into a gas id and shows its factor. Positions below the number of user
// gases are user gases; with 2 of them, position 5 is library entry 3. record_ is not changed
// here; CollectSettings reads the lists again.
void CDlgSensor::OnGasActivated(bool measurement, int position) {
  const bool pid = InstrumentId::IsPidSensor(record_.sensorId);
  const bool lel = InstrumentId::IsLelSensor(record_.sensorId);
  const auto users = static_cast<int>(userGases_.size());
  std::uint16_t id = 0;
  float factor = 0.0f;
  if (position < 0) return;
  if (position < users) {
    const GasRecord& gas = userGases_[static_cast<std::size_t>(position)];
    id = gas.gasId;
    factor = pid ? gas.cf106 : gas.lelFactor;
  } else if (gasLibrary_ != nullptr) {
    const auto n = static_cast<std::size_t>(position - users);
    if (lel) {
      id = gasLibrary_->GetLelGasId(n);
      factor = gasLibrary_->GetLelById(id);
    } else {
      id = gasLibrary_->GetPidGasId(n);
      gasLibrary_->GetPidCfById(id, factor);
    }
  }
  (measurement ? selectedMeasGas_ : selectedCalGas_) = id;
  static_cast<QLabel*>(Control(measurement ? 1359 : 1358))->setText(Factor(factor));
  if (host_ != nullptr) host_->OnSensorGasChosen(pageIndex_, measurement, id, record_.sensorId);
}

// ---- 3-point calibration ----

void CDlgSensor::SetThreePointCal(bool on) {
  // With a methane sensor in %LEL only the flag and the tick change and the rows stay.
  // OnUnitActivated applies the stored flag once vol is chosen.
  threePointCalOn_ = on;
  if (InstrumentId::IsCh4Sensor3B4B(record_.sensorId) && UnitCodeAtSelection() == svd::kUnitLel) {
    threePoint_->setChecked(on);
    return;
  }
  SetThreePointCalChecked(on);
}

void CDlgSensor::SetThreePointCalChecked(bool on) {
  threePoint_->setChecked(on);
  ApplySpan2Layout(on);
}

void CDlgSensor::OnThreePointClicked(bool checked) {
  // The host hears of the click before the rows change. The stored threePointCalOn_ is written by
  // SetThreePointCal, not here.
  if (host_ != nullptr) host_->OnThreePointCalChanged(pageIndex_, checked);
  ApplySpan2Layout(checked);
  if (checked) ValidateSpan2(true);
}

void CDlgSensor::OnSetThreePointCal(bool on) { ApplySpan2Layout(on); }

// ---- intervals ----

void CDlgSensor::SetIntervals(int bumpDays, int calibrationDays, bool fromHost) {
  // When the host supplies the intervals, both fields show its days and are locked, except that an
  // interval switched off keeps its text. Otherwise the two day counts passed in are ignored: an
  // interval that is off becomes 0 and locked, the other keeps its text and may be edited.
  intervalsFromHost_ = fromHost;
  if (fromHost) {
    if (!bumpIntervalOff_) Edit(1218)->setText(QString::number(bumpDays));
    if (!calIntervalOff_) Edit(1045)->setText(QString::number(calibrationDays));
    Edit(1218)->setEnabled(false);
    Edit(1045)->setEnabled(false);
    return;
  }
  if (bumpIntervalOff_) Edit(1218)->setText(QStringLiteral("0"));
  if (calIntervalOff_) Edit(1045)->setText(QStringLiteral("0"));
  Edit(1218)->setEnabled(!bumpIntervalOff_);
  Edit(1045)->setEnabled(!calIntervalOff_);
}

// Kind 0 is the bump interval, any other the calibration interval. The host's lock wins: switching
// an interval on while the host supplies the values records that but leaves the field disabled.
void CDlgSensor::SetIntervalLocked(int kind, bool enabled) {
  bool& off = kind == 0 ? bumpIntervalOff_ : calIntervalOff_;
  CColorEdit* edit = Edit(kind == 0 ? 1218 : 1045);
  off = !enabled;
  edit->setEnabled(enabled && !intervalsFromHost_);
  if (!enabled && !intervalsFromHost_) edit->setText(QStringLiteral("0"));
}

// ---- templates ----

namespace {
// Bounded by the field's size, as a full field carries no terminator.
std::string TextOf(const std::array<char, TemplateSensorRecord::kValueText>& field) {
  return std::string(field.data(), strnlen(field.data(), field.size()));
}
}  // namespace

// Puts a template's texts on the page without touching record_. The raw values follow when
// CollectSettings encodes the fields, which is why the baseline has to match the template's unit.
void CDlgSensor::ApplySensorUpdate(const TemplateSensorRecord& item, bool /*userGasEnabled*/) {
  // A template text equal to what the record shows in the template's unit keeps its raw value.
  if (item.unit != displayUnit_) {
    shownWeight_ = GetMolecularWeight(item.measurementGasId);
    shownLimits_ = svd::FormatLimits(record_, LimitContextFor(item.unit, shownWeight_));
  }
  displayUnit_ = item.unit;
  unitCombo_->setCurrentIndex(FindUnitIndex(unitRow_, item.unit));
  SetUnitLabels(item.unit);
  const auto show = [this](std::uint32_t id, const std::string& text) {
    Edit(id)->setText(QString::fromStdString(LegacyCodePage::Configured().ToUtf8(text)));
  };
  if (InstrumentId::IsO2Sensor(item.sensorId) && o2AlarmMode_ != -1) {
    // For an O2 sensor the template's STEL and TWA texts carry the inert high and low, which gives
    // the slot order that SwitchO2AlarmMode expects.
    o2ModeTexts_ = {TextOf(item.high), TextOf(item.low), TextOf(item.stel), TextOf(item.twa)};
    // A template without inert limits has no alarm modes for this sensor.
    if (o2ModeTexts_[2].empty() && o2ModeTexts_[3].empty()) o2AlarmMode_ = 255;
    const bool notify = changeNotify_;
    changeNotify_ = false;
    // Without alarm modes the normal pair is the one the template carries.
    const bool inert = o2AlarmMode_ == 1;
    show(1040, o2ModeTexts_[inert ? 2 : 0]);
    show(1041, o2ModeTexts_[inert ? 3 : 1]);
    changeNotify_ = notify;
  } else {
    show(1040, TextOf(item.high));
    show(1041, TextOf(item.low));
  }
  // A limit the template does not mark as present leaves its field alone.
  if ((item.presentMask & kStelBit) != 0) show(1046, TextOf(item.stel));
  if ((item.presentMask & kTwaBit) != 0) show(1047, TextOf(item.twa));
  if ((item.presentMask & kSpanBit) != 0) show(1048, TextOf(item.span));
  if (InstrumentId::IsCh4Sensor3B4B(item.sensorId)) show(1085, TextOf(item.span2));
  Edit(1045)->setText(QString::number(item.calibrationInterval));
  Edit(1218)->setText(QString::number(item.bumpInterval));
  selectedCalGas_ = item.calibrationGasId;
  selectedMeasGas_ = item.measurementGasId;
  // The gas ids above are taken over in either case; this flag only decides whether the lists and
  // factors are rebuilt.
  if (item.keepGasCombos == 0) {
    ShowFactor(static_cast<QLabel*>(Control(1358)), LoadGasCombo(calGas_, selectedCalGas_));
    ShowFactor(static_cast<QLabel*>(Control(1359)), LoadGasCombo(measGas_, selectedMeasGas_));
  }
}

// ---- collecting ----

const MultiGasSensorRecord* CDlgSensor::CollectSettings(std::string& error) {
  // Works directly on record_ and returns its address, so the result is valid only while the page
  // lives and until the next change. On failure it returns null with the message in `error`;
  // fields handled before the bad one keep their new values.
  const std::uint32_t id = record_.sensorId;
  const bool ch4 = InstrumentId::IsCh4Sensor3B4B(id);
  if (InstrumentId::IsPidSensor(id) && gasLibrary_ != nullptr) {
    record_.measurementGasId = sensor_user_gases::SelectedPidGasId(userGases_, *gasLibrary_, measGas_->currentIndex());
    record_.calibrationGasId = sensor_user_gases::SelectedPidGasId(userGases_, *gasLibrary_, calGas_->currentIndex());
  } else if (OffersGasChoice() && gasLibrary_ != nullptr) {
    // A sensor without a gas choice keeps its record's gases.
    record_.measurementGasId = sensor_user_gases::SelectedLelGasId(userGases_, *gasLibrary_, measGas_->currentIndex());
    record_.calibrationGasId = sensor_user_gases::SelectedLelGasId(userGases_, *gasLibrary_, calGas_->currentIndex());
  }
  // An unknown sensor offers no unit: the record keeps its own.
  if (const std::uint32_t unit = UnitCodeAtSelection(); unit != 0) record_.unit = static_cast<std::uint16_t>(unit);
  // The methane sensors go out with this bit cleared, the others with it set.
  record_.parameterMask = ch4 ? (record_.parameterMask & ~kUnitSetBit) : (record_.parameterMask | kUnitSetBit);
  // Typed values are read as they were shown: in the unit and by the molecular weight shown.
  const std::uint32_t unit = displayUnit_;
  const svd::LimitContext context = LimitContextFor(unit, shownWeight_);
  const auto fail = [&error](int textId) {
    error = UiText(textId).toStdString();
    return nullptr;
  };
  // A field's raw value, or its text id when it is blank or not a number that fits. A field left
  // as shown keeps the raw value read.
  const auto limit = [&](std::uint32_t editId, int blank, int invalid, std::int32_t& field) -> int {
    if (Unedited(editId)) return 0;
    const QString text = Edit(editId)->text();
    if (text.isEmpty()) return blank;
    const std::optional<double> value = FieldNumber(text);
    if (!value) return invalid;
    const auto raw = svd::EncodeLimit(*value, record_, context);
    if (!raw) return invalid;
    field = static_cast<std::int32_t>(*raw);
    return 0;
  };
  // With alarm modes both pairs are stored, whichever is on show: STEL and TWA hold the inert high
  // and low. The texts come from o2ModeTexts_, since the two fields show just one pair.
  if (modelFamily_ == kFamily11 && InstrumentId::IsO2Sensor(id) && (o2AlarmMode_ == 0 || o2AlarmMode_ == 1)) {
    std::int32_t* fields[] = {&record_.highAlarm, &record_.lowAlarm, &record_.stelAlarm, &record_.twaAlarm};
    constexpr int kInvalid[] = {252, 256, 260, 263};
    for (std::size_t i = 0; i < 4; ++i) {
      // Judged slot by slot, so an edit to one limit does not send the other three through the
      // conversion again.
      const bool unedited = shownLimits_.o2ModeTexts && (*shownLimits_.o2ModeTexts)[i] == o2ModeTexts_[i];
      const auto raw = unedited ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*fields[i]))
                                : svd::EncodeLimit(QString::fromStdString(o2ModeTexts_[i]).toDouble(), record_, context);
      if (!raw) return fail(kInvalid[i]);
      *fields[i] = static_cast<std::int32_t>(*raw);
    }
  } else {
    // The helper returns 0 for success and otherwise the id of the message, so a nonzero result
    // ends the collection.
    if (const int text = limit(1040, 255, 252, record_.highAlarm)) return fail(text);
    if (const int text = limit(1041, 259, 256, record_.lowAlarm)) return fail(text);
    // Limits the page does not show (an O2 sensor's STEL and TWA) go back as they were read.
    const bool stelTwaShown = !shownLimits_.stelTwaKept;
    if (stelTwaShown && (record_.parameterMask & kStelBit) != 0) {
      if (const int text = limit(1046, 262, 260, record_.stelAlarm)) return fail(text);
    }
    if (stelTwaShown && (record_.parameterMask & kTwaBit) != 0) {
      if (const int text = limit(1047, 265, 263, record_.twaAlarm)) return fail(text);
    }
  }
  if ((record_.parameterMask & kSpanBit) != 0 && !Unedited(1048)) {
    const QString text = Edit(1048)->text();
    if (text.isEmpty()) return fail(271);
    const std::optional<double> value = FieldNumber(text);
    if (!value) return fail(266);
    // A span in %LEL has its own encoding, based on lelBase_ for the methane sensors and on the
    // range for the others. That is why the span does not go through the common helper above.
    const auto raw = unit == svd::kUnitLel
                         ? svd::EncodeLelSpan(*value, ch4 ? lelBase_ : static_cast<std::uint32_t>(record_.range))
                         : svd::EncodeLimit(*value, record_, context);
    if (!raw) return fail(266);
    record_.span = static_cast<std::int32_t>(*raw);
  }
  // The second span travels in param9, and its mask bit is set only with the box ticked.
  if (SupportsThreePointCal() && threePoint_->isChecked()) {
    record_.parameterMask |= kSpan2Bit;
    if (const int text = limit(1085, 271, 266, record_.param9)) return fail(text);
  }
  const auto interval = [&](std::uint32_t editId, int blank, int invalid, std::uint16_t& field) -> int {
    const QString text = Edit(editId)->text();
    if (text.isEmpty()) return blank;
    std::int64_t digits = 0;
    std::uint8_t decimals = 0;
    // The digits with the point taken out; more days than 16 bits hold is no interval.
    if (!check_concentration_valid(text.trimmed().toStdString(), digits, decimals) || digits > 0xFFFF) return invalid;
    field = static_cast<std::uint16_t>(digits);
    return 0;
  };
  if (const int text = interval(1218, 363, 249, record_.bumpInterval)) return fail(text);
  if (const int text = interval(1045, 364, 250, record_.calibrationInterval)) return fail(text);
  auto* serial = static_cast<QLineEdit*>(Control(1107));
  if (!serial->isEnabled() && !serial->text().isEmpty()) {
    const std::string legacy = LegacyCodePage::Configured().FromUtf8(serial->text().toStdString());
    // Cleared first, so a shorter serial leaves no bytes of the old one behind. At most 31 bytes
    // are copied.
    record_.serialNumber.fill('\0');
    std::copy_n(legacy.begin(), std::min(legacy.size(), kSerialBytes), record_.serialNumber.begin());
  }
  return &record_;
}

// ---- validation ----

Prompt& CDlgSensor::GetPrompt() {
  // A prompt supplied from outside wins. Otherwise one is created on first need and reused for
  // later messages.
  if (prompt_ != nullptr) return *prompt_;
  if (!ownPrompt_) ownPrompt_ = std::make_unique<QtPrompt>();
  return *ownPrompt_;
}

// Always returns false, so a check can end with it. Silent calls only mark the field; the others
// also show the message and move the focus there.
bool CDlgSensor::Reject(std::uint32_t editId, const QString& text, bool silent, bool mark) {
  CColorEdit* edit = Edit(editId);
  if (mark) edit->MarkInvalid();
  if (!silent) {
    GetPrompt().ShowMessage(this, text, Prompt::Icon::kWarning, Prompt::Buttons::kOk);
    edit->setFocus();
  }
  return false;
}

bool CDlgSensor::ValidateAll() {
  // Every check runs, so each bad field is reported.
  bool ok = ValidateHigh(false);
  // The check stands left of the && so that it runs even after an earlier failure; the other way
  // round the first bad field would end the round.
  ok = ValidateLow(false) && ok;
  if ((record_.parameterMask & kStelBit) != 0) ok = ValidateStel(false) && ok;
  if ((record_.parameterMask & kTwaBit) != 0) ok = ValidateTwa(false) && ok;
  if ((record_.parameterMask & kSpanBit) != 0) ok = ValidateSpan(false) && ok;
  if (Edit(1218)->isEnabled()) ok = ValidateBumpInterval(false) && ok;
  if (Edit(1045)->isEnabled()) ok = ValidateCalInterval(false) && ok;
  return ok;
}

bool CDlgSensor::ValidateHigh(bool silent) {
  // While code fills the fields nothing is checked or marked, and the false returned means no
  // verdict.
  if (!changeNotify_) return false;
  const QString text = Edit(1040)->text();
  // Stored before the checks, so the mode text follows the field even while its content is not
  // valid yet.
  StoreO2ModeText(0, text);
  const QString range = static_cast<QLineEdit*>(Control(1074))->text().trimmed();
  if (range.isEmpty() && silent) return true;
  const double value = LeadingNumber(text);
  // Both bounds are allowed: with a low alarm of 10 and a range of 100, 10 and 100 pass while 9
  // and 101 are refused.
  if (!IsNumberText(text) || value < LeadingNumber(Edit(1041)->text()) || value > LeadingNumber(range)) {
    return Reject(1040, UiText(252), silent);
  }
  Edit(1040)->ClearInvalidMark();
  return true;
}

bool CDlgSensor::ValidateLow(bool silent) {
  if (!changeNotify_) return false;
  const QString text = Edit(1041)->text();
  StoreO2ModeText(1, text);
  const QString high = Edit(1040)->text().trimmed();
  if (high.isEmpty() && silent) return true;
  // The low alarm is measured against the high one, or against the range while the high field is
  // blank. Both ends are excluded: below a high alarm of 50, 49.9 passes but 50 and 0 do not.
  double upper = LeadingNumber(high.isEmpty() ? static_cast<QLineEdit*>(Control(1074))->text() : high);
  // In %LEL a low alarm stays below 60 whatever the high alarm is.
  if (InstrumentId::IsLelSensor(record_.sensorId) && displayUnit_ == svd::kUnitLel) upper = 60.0;
  const double value = LeadingNumber(text);
  if (!IsNumberText(text) || value <= 0.0 || value >= upper) return Reject(1041, UiText(256), silent);
  Edit(1041)->ClearInvalidMark();
  return true;
}

// Shared by STEL and TWA. A text that is no number and a value above the range get different
// messages, the second with the range added; for a range of 500 it ends in " (500).". A value
// equal to the range passes.
bool CDlgSensor::ValidateAboveRange(std::uint32_t editId, int invalidText, int aboveText, bool silent) {
  const QString range = static_cast<QLineEdit*>(Control(1074))->text().trimmed();
  if (range.isEmpty() && silent) return true;
  const QString text = Edit(editId)->text();
  if (!IsNumberText(text)) return Reject(editId, UiText(invalidText), silent);
  if (LeadingNumber(text) > LeadingNumber(range)) {
    return Reject(editId, UiText(aboveText) + QStringLiteral(" (%1).").arg(range), silent);
  }
  Edit(editId)->ClearInvalidMark();
  return true;
}

bool CDlgSensor::ValidateStel(bool silent) { return ValidateAboveRange(1046, 260, 261, silent); }

bool CDlgSensor::ValidateTwa(bool silent) { return ValidateAboveRange(1047, 263, 264, silent); }

bool CDlgSensor::ValidateSpan(bool silent) {
  if (!changeNotify_) return false;
  const QString range = static_cast<QLineEdit*>(Control(1074))->text().trimmed();
  if (range.isEmpty() && silent) return true;
  const std::uint32_t id = record_.sensorId;
  const bool family8 = modelFamily_ == kFamily8;
  const QString span2 = Edit(1085)->text().trimmed();
  double lower = 0.0;
  double upper = LeadingNumber(range);
  // The first matching case sets the bounds: 3 to 60 in %LEL, 19 to 22 for O2 on family 8, up to
  // span 2 with three-point calibration ticked, else 0 to the range. A blank span 2 is no bound,
  // so the range applies.
  if (InstrumentId::IsLelSensor(id) && displayUnit_ == svd::kUnitLel) {
    lower = 3.0;
    upper = 60.0;
  } else if (InstrumentId::IsO2Sensor(id) && family8) {
    lower = 19.0;
    upper = 22.0;
  } else if (((InstrumentId::IsCh4Sensor3B4B(id) && displayUnit_ == svd::kUnitVol) || InstrumentId::IsPidSensor(id)) &&
             threePoint_->isChecked() && !span2.isEmpty()) {
    upper = LeadingNumber(span2);
  }
  const QString text = Edit(1048)->text();
  if (!IsNumberText(text)) return Reject(1048, UiText(266), silent);
  const double value = LeadingNumber(text);
  // Family 8 excludes the bounds and the other families include them: 60 in %LEL is refused on
  // family 8 but accepted elsewhere.
  const bool inside = family8 ? lower < value && value < upper : lower <= value && value <= upper;
  // Reporting an out-of-bounds span off family 8 leaves the field's look as it was.
  if (!inside) return Reject(1048, UiText(266), silent, family8 || silent);
  if (modelFamily_ == kFamily11 && silent && threePoint_->isChecked()) Edit(1085)->ClearInvalidMark();
  Edit(1048)->ClearInvalidMark();
  return true;
}

bool CDlgSensor::ValidateSpan2(bool silent) {
  const QString range = static_cast<QLineEdit*>(Control(1074))->text().trimmed();
  if (range.isEmpty() && silent) return true;
  const QString text = Edit(1085)->text();
  const double value = LeadingNumber(text);
  // Span 2 must lie above the first span and may reach the range: with a span of 50 and a range of
  // 100, 50 is refused and 100 passes.
  if (!IsNumberText(text) || value <= LeadingNumber(Edit(1048)->text()) || value > LeadingNumber(range)) {
    return Reject(1085, UiText(266), silent);
  }
  // The rule joins both fields, so a pass also removes a mark that the first span got from its own
  // check against span 2.
  Edit(1048)->ClearInvalidMark();
  Edit(1085)->ClearInvalidMark();
  return true;
}

// The day count check gives a separate code for a number that is too large, which gets its own
// message; any other failure counts as invalid.
bool CDlgSensor::ValidateInterval(std::uint32_t editId, int invalidText, int tooLongText, bool silent) {
  const std::uint8_t code = CheckDayCount(Edit(editId)->text().trimmed().toStdString());
  if (code == check_code::kTooLarge) return Reject(editId, UiText(tooLongText), silent);
  if (code != check_code::kValid) return Reject(editId, UiText(invalidText), silent);
  Edit(editId)->ClearInvalidMark();
  return true;
}

bool CDlgSensor::ValidateBumpInterval(bool silent) { return ValidateInterval(1218, 249, 360, silent); }

bool CDlgSensor::ValidateCalInterval(bool silent) { return ValidateInterval(1045, 250, 361, silent); }

bool CDlgSensor::IsSameSensor(std::uint32_t parentId, std::uint32_t sensorId, int realRange) const {
  return record_.moduleId == parentId && record_.sensorId == sensorId && record_.range == realRange;
}

bool CDlgSensor::HasGasSelection() const {
  return InstrumentId::IsPidSensor(record_.sensorId) || InstrumentId::IsLelSensor(record_.sensorId);
}

// ---- text getters ----

std::string CDlgSensor::GetSensorIdText() const { return Hex32(record_.moduleId); }
std::string CDlgSensor::GetSensorTypeText() const { return Hex32(record_.sensorId); }
// The text is the record's range as a decimal, the same value that IsSameSensor compares.
std::string CDlgSensor::GetSensorIndexText() const { return std::to_string(record_.range); }
std::string CDlgSensor::GetSensorSnText() const {
  return static_cast<QLineEdit*>(Control(1107))->text().toStdString();
}
// The unit code, as templates store it; empty without a selectable unit.
std::string CDlgSensor::GetDisplayUnitText() const {
  const std::uint32_t code = UnitCodeAtSelection();
  return code == 0 ? std::string() : std::to_string(code);
}

namespace {
// Only 0 and 1 mean that o2ModeTexts_ is in use; for 255 and -1 the getters below read the fields
// themselves.
bool HasModes(int mode) { return mode == 0 || mode == 1; }
}  // namespace

// With alarm modes this is the normal high alarm even while the inert pair is on show. The STEL
// and TWA getters then give the inert high and low, the order ApplySensorUpdate reads.
std::string CDlgSensor::GetHighText() const {
  return HasModes(o2AlarmMode_) ? o2ModeTexts_[0] : Edit(1040)->text().toStdString();
}
std::string CDlgSensor::GetLowText() const {
  return HasModes(o2AlarmMode_) ? o2ModeTexts_[1] : Edit(1041)->text().toStdString();
}
std::string CDlgSensor::GetStelText() const {
  return HasModes(o2AlarmMode_) ? o2ModeTexts_[2] : Edit(1046)->text().toStdString();
}
std::string CDlgSensor::GetTwaText() const {
  return HasModes(o2AlarmMode_) ? o2ModeTexts_[3] : Edit(1047)->text().toStdString();
}

// Falls back to the record's gas without a library, without a selection, or for a sensor that is
// neither PID nor LEL.
std::uint16_t CDlgSensor::SelectedGasId(const QComboBox* combo, std::uint16_t recordGas) const {
  if (gasLibrary_ == nullptr || combo->currentIndex() < 0) return recordGas;
  if (InstrumentId::IsPidSensor(record_.sensorId)) {
    return sensor_user_gases::SelectedPidGasId(userGases_, *gasLibrary_, combo->currentIndex());
  }
  if (InstrumentId::IsLelSensor(record_.sensorId)) {
    return sensor_user_gases::SelectedLelGasId(userGases_, *gasLibrary_, combo->currentIndex());
  }
  return recordGas;
}

std::string CDlgSensor::GetCalGasText() const {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", SelectedGasId(calGas_, record_.calibrationGasId));
  return text;
}
std::string CDlgSensor::GetMeasurementGasText() const {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", SelectedGasId(measGas_, record_.measurementGasId));
  return text;
}

namespace {
// Packs the date as year, month and day into 16, 8 and 8 bits: 15 March 2021 becomes 0x07E5030F.
std::string DateText(const QDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X",
                static_cast<unsigned>(date.year() * 65536 + date.month() * 256 + date.day()));
  return text;
}
}  // namespace

std::string CDlgSensor::GetLastCalDateText() const { return DateText(lastCal_->date()); }
std::string CDlgSensor::GetLastBumpDateText() const { return DateText(lastBump_->date()); }

// ---- keys ----

void CDlgSensor::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape are accepted here so that they do not travel on to a surrounding dialog,
  // where Enter could press the default button and Escape close it.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QWidget* focus = focusWidget();
    const bool field = focus != nullptr && std::any_of(std::begin(kEnterFields), std::end(kEnterFields), [&](std::uint32_t id) {
                         return Control(id) == focus;
                       });
    if (field) Control(1074)->setFocus();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  SensorPage::keyPressEvent(event);
}
