/*
 * Builds the identity, clock and sensor fields of a single-gas form, fills them from the product
 * and writes them back. For each alarm row it keeps the raw value beside the text shown for it, so
 * that an apply returns an untouched row's raw value and encodes only edited text. The unit combo,
 * the unit boxes and the value codec all depend on unitSet_ and the combo's index. The widgets
 * must be built before the handlers are connected or a refresh runs, and a refresh or an apply
 * needs an attached product.
 */
#include "views/single_gas_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <glog/logging.h>

#include "controls/color_edit.h"
#include "controls/list_ctrl.h"
#include "model/single_gas/single_gas.h"
#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "protocol/convert_helper.h"
#include "protocol/instrument_id.h"
#include "protocol/measurement_unit.h"
#include "protocol/value_codec.h"
#include "utils/kivrel/sensor_value_display.h"
#include "views/form_widgets.h"
#include "views/gx600_sensor_units.h"
#include "vornedlg/ui_text.h"

namespace {

// Result of the unit searches when nothing matches. It shares the uint8_t with real indexes, so a
// unit list must stay below 256 entries.
constexpr std::uint8_t kNoIndex = 255;

// Converts the model's 8-bit text from the configured legacy code page by way of UTF-8; null gives
// an empty string.
QString Ansi(const char* text) {
  return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(text == nullptr ? "" : text));
}

}  // namespace

Product* CDlgSingleGasForm::GetProduct() const { return product_; }

QLineEdit* CDlgSingleGasForm::ReadOnlyEdit(int id) {
  auto* edit = Named(new QLineEdit, id);
  edit->setReadOnly(true);
  return edit;
}

void CDlgSingleGasForm::SetTemplateMinimumSize() {
  constexpr int kTemplateWidthDlu = 514;
  constexpr int kTemplateHeightDlu = 316;
  setMinimumSize(TemplateSize(this, kTemplateWidthDlu, kTemplateHeightDlu));
}

std::string CDlgSingleGasForm::NoProductText() {
  return (UiText(235) + QStringLiteral(" #%1. ").arg(10000001, 8, 10, QLatin1Char('0')) + UiText(674)).toStdString();
}

// Takes six grid rows: with first = 0 the read-only fields fill rows 0 to 3, the date and time
// share row 4 and the sync box is in row 5.
void CDlgSingleGasForm::BuildIdentityRows(QGridLayout* grid, int first) {
  productName_ = ReadOnlyEdit(1043);
  productModel_ = ReadOnlyEdit(1038);
  serialNumber_ = ReadOnlyEdit(1012);
  firmware_ = ReadOnlyEdit(1015);
  date_ = Named(new QDateEdit, 1197);
  date_->setDisplayFormat("MM/dd/yyyy");
  date_->setAlignment(Qt::AlignRight);
  time_ = Named(new QTimeEdit, 1213);
  time_->setDisplayFormat("HH:mm:ss");
  time_->setAlignment(Qt::AlignRight);
  clock_.SetEditors(date_, time_);
  syncTime_ = Named(new QCheckBox(UiText(441)), 1019);
  const struct {
    int labelId, textId;
    QLineEdit* edit;
  } rows[] = {{1427, 499, productName_}, {1369, 500, productModel_}, {1376, 400, serialNumber_}, {1377, 396, firmware_}};
  int row = first;
  for (const auto& r : rows) AddFieldRow(grid, row++, Label(r.labelId, r.textId, r.edit), r.edit);
  grid->addWidget(Label(1378, 402, date_), row, 0);
  auto* clockRow = new QHBoxLayout;
  clockRow->addWidget(date_, 1);
  clockRow->addWidget(time_, 1);
  grid->addLayout(clockRow, row++, 1);
  grid->addWidget(syncTime_, row, 1);
}

// Puts type, unit and range in rows 0 to 2 and the alarm rows from kFirstAlarmGridRow on. The
// labels array is filled for the caller.
void CDlgSingleGasForm::BuildSensorRows(QGridLayout* grid, std::array<QLabel*, 5>& labels,
                                        const std::array<int, 5>& labelIds) {
  sensorType_ = ReadOnlyEdit(1044);
  unitCombo_ = Named(new QComboBox, 1089);
  range_ = ReadOnlyEdit(1074);
  // Reserves room for this unit name plus 14 pixels, so that it is not cut when ShowUnitNames
  // writes it into a box.
  const int unitWidth = QFontMetrics(font()).horizontalAdvance(QString::fromUtf8("μmol/mol")) + 14;
  const auto unitBox = [unitWidth](int id) {
    QLineEdit* box = ReadOnlyEdit(id);
    box->setEnabled(false);
    box->setMinimumWidth(unitWidth);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
  };
  rangeUnit_ = unitBox(1158);
  // A concentration field keeps the design's width, so that a value such as "1000.0" is never
  // cut to "00.0" beside its wider unit box.
  constexpr int kValueWidthDlu = 43;
  const int valueWidth = TemplateSize(this, kValueWidthDlu, 0).width();
  range_->setMinimumWidth(valueWidth);
  grid->addWidget(Label(1428, 278, sensorType_), 0, 0);
  grid->addWidget(sensorType_, 0, 1, 1, 2);
  grid->addWidget(Label(1403, 421, unitCombo_), 1, 0);
  grid->addWidget(unitCombo_, 1, 1, 1, 2);
  grid->addWidget(Label(1405, 426, range_), 2, 0);
  grid->addWidget(range_, 2, 1);
  grid->addWidget(rangeUnit_, 2, 2);
  // STEL and TWA keep the template's own captions.
  const std::array<int, 5> captions = {445, 444, 0, 0, 431};
  const std::array<const char*, 5> ownCaptions = {"", "", "STEL", "TWA", ""};
  for (std::size_t row = 0; row < alarmEdits_.size(); ++row) {
    alarmEdits_[row] = Named(new CColorEdit, kAlarmEditIds[row]);
    alarmEdits_[row]->setMinimumWidth(valueWidth);
    alarmUnits_[row] = unitBox(kAlarmUnitIds[row]);
    labels[row] = Label(labelIds[row], captions[row], alarmEdits_[row]);
    if (labelIds[row] == 0) labels[row]->setObjectName(QString());  // the STEL and TWA labels of some views
    if (captions[row] == 0) labels[row]->setText(QString::fromLatin1(ownCaptions[row]));
    const int gridRow = kFirstAlarmGridRow + static_cast<int>(row);
    grid->addWidget(labels[row], gridRow, 0);
    grid->addWidget(alarmEdits_[row], gridRow, 1);
    grid->addWidget(alarmUnits_[row], gridRow, 2);
  }
}

// Both widgets take the same cells, so one must be hidden for the other to be seen. The caller
// makes tabs_ beforehand; the list is made here.
void CDlgSingleGasForm::PlaceTabsAndDatalogList(QGridLayout* outer, int row, int columns) {
  datalogList_ = Named(new CListCtrl, 1030);
  datalogList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  outer->addWidget(tabs_, row, 0, 1, columns);
  outer->addWidget(datalogList_, row, 0, 1, columns);
}

void CDlgSingleGasForm::ConnectFormHandlers() {
  // clicked and activated fire for the user's actions only, not for setChecked or setCurrentIndex.
  // Code that sets the sync box therefore calls EnableDeviceTimeControls itself.
  connect(syncTime_, &QCheckBox::clicked, this, [this](bool checked) { EnableDeviceTimeControls(checked ? 1 : 0); });
  connect(unitCombo_, &QComboBox::activated, this, &CDlgSingleGasForm::OnCbnSelchangeMeasurementUnit);
  // Every refresh hides the datalog list, so its menu opens on the tab strip.
  tabs_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tabs_->tabBar(), &QWidget::customContextMenuRequested, this, &CDlgSingleGasForm::OnTabStripMenu);
  // Text set by the program is checked too.
  connect(alarmEdits_[0], &QLineEdit::textChanged, this, [this] { ValidateHighAlarm(true); });
  connect(alarmEdits_[1], &QLineEdit::textChanged, this, [this] { ValidateLowAlarm(true); });
  connect(alarmEdits_[2], &QLineEdit::textChanged, this, [this] { ValidateStel(true); });
  connect(alarmEdits_[3], &QLineEdit::textChanged, this, [this] { ValidateTwa(true); });
  connect(alarmEdits_[4], &QLineEdit::textChanged, this, [this] { ValidateSpan(true); });
}

// ---- refresh ----

void CDlgSingleGasForm::RefreshIdentityAndClock() {
  // The texts go through Ansi before toUpper, so upper-casing works on Unicode characters and not
  // on code page bytes.
  productName_->setText(Ansi(product_->GetProductName()).toUpper());
  productModel_->setText(Ansi(product_->GetProductModel()).toUpper());
  serialNumber_->setText(Ansi(product_->GetProductSn()).toUpper());
  firmware_->setText(Ansi(product_->GetVersionNumber()).toUpper());
  SetDeviceTime(product_->GetRtcValue());
  // Each refresh turns syncing on again, whatever the user had chosen, and so locks the date and
  // time just filled in.
  syncTime_->setChecked(true);
  EnableDeviceTimeControls(1);
}

void CDlgSingleGasForm::RefreshUnitCombo(std::uint32_t unit, const std::string& description) {
  const int unitSet = SensorUnitSet(description);
  // The combo is refilled only when the sensor calls for another unit set. The new set is stored
  // first, because FillUnitCombo reads unitSet_.
  if (unitSet != comboUnitSet_) {
    unitCombo_->clear();
    StoreUnitSet(unitSet);
    FillUnitCombo();
    comboUnitSet_ = unitSet;
  }
  const std::uint8_t index = FindUnitIndexById(static_cast<std::uint8_t>(unit));
  // An unknown unit leaves the combo without a selection, and SelectedUnit then falls back on the
  // product's own unit.
  unitCombo_->setCurrentIndex(index == kNoIndex ? -1 : index);
  // Only unit 5 updates the molecular weight here; PrepareValueCodec sets it for any unit before
  // an apply.
  if (unit == 5) GetValueCodec().SetMolecularWeight(gasLibrary_.GetValueByName(gx600_units::GetGasNameOfSensor(description)));
}

void CDlgSingleGasForm::ShowAlarmRowValue(int row, std::uint32_t raw) {
  const auto r = static_cast<std::size_t>(row);
  shownTexts_[r] = FormatRaw(static_cast<std::int32_t>(raw));
  shownRaws_[r] = raw;
  // Comes after the text and raw value are stored: setText emits textChanged, whose handler
  // validates the row at once, and a FieldRaw call from there must find the new pair.
  alarmEdits_[r]->setText(shownTexts_[r]);
}

QString CDlgSingleGasForm::FormatRaw(std::int32_t raw) const {
  return QString::fromStdString(GetConvertHelper().FormatFloat(GetValueCodec().Decode(raw), decimalPlaces_));
}

std::string CDlgSingleGasForm::SensorDescription() const {
  if (product_ == nullptr) return {};
  return std::string(InstrumentId::GetDescription(product_->GetSocketSensorId(0)));
}

std::string CDlgSingleGasForm::FieldText(const QLineEdit* edit) const { return edit->text().trimmed().toStdString(); }

// Compares text, not edit history: a value changed and then typed back counts as unedited. A row
// with no shown text counts as edited.
bool CDlgSingleGasForm::IsUnedited(int row) const {
  const auto r = static_cast<std::size_t>(row);
  return !shownTexts_[r].isEmpty() && alarmEdits_[r]->text().trimmed() == shownTexts_[r];
}

// An unedited row returns the stored raw value, so rounding for display cannot alter a setting. If
// a raw value that decodes to 10.04 is shown as "10.0", leaving the field alone still writes the
// raw value behind 10.04.
std::uint32_t CDlgSingleGasForm::FieldRaw(int row, const ValueCodec& codec) const {
  const auto r = static_cast<std::size_t>(row);
  if (IsUnedited(row)) return shownRaws_[r];
  // A typed number is the raw value the page would show as that text.
  bool number = false;
  // The C locale reads a point as the decimal sign whatever the system's settings are.
  const double value = QLocale::c().toDouble(alarmEdits_[r]->text().trimmed(), &number);
  const std::optional<std::uint32_t> raw =
      number ? sensor_value_display::EncodeShown(value, sensor_value_display::DecodedDisplay(codec, decimalPlaces_))
             : std::nullopt;
  // What does not fit stays out of range for the checks, as the codec saturates it.
  return raw.value_or(static_cast<std::uint32_t>(codec.Encode(GetConvertHelper().ToFloat(FieldText(alarmEdits_[r])))));
}

// Takes edited text as typed, without the trip through the raw encoding that FieldRaw makes; the
// codec matters only for an unedited row.
float CDlgSingleGasForm::FieldValue(int row, const ValueCodec& codec) const {
  if (IsUnedited(row)) return codec.Decode(static_cast<std::int32_t>(shownRaws_[static_cast<std::size_t>(row)]));
  return GetConvertHelper().ToFloat(FieldText(alarmEdits_[static_cast<std::size_t>(row)]));
}

// An edit that is not in the array gives the array's size, one past the last row, so check the
// result before using it as an index.
int CDlgSingleGasForm::AlarmRowOf(const CColorEdit* edit) const {
  return static_cast<int>(std::find(alarmEdits_.begin(), alarmEdits_.end(), edit) - alarmEdits_.begin());
}

// ---- apply ----

void CDlgSingleGasForm::ApplyClock(bool force) {
  // With the box ticked, the clock is set to now before ToRecord reads it; in the other order the
  // product would get the time last shown.
  if (syncTime_->isChecked()) {
    product_->SetUsePcTime(true);
    SetDeviceTimeToNow();
  } else {
    product_->SetUsePcTime(false);
  }
  product_->SetRtc(clock_.ToRecord(), force);
}

// Mask bits 0x01, 0x02, 0x04, 0x08 and 0x10 stand for rows 0 to 4. TWA is written only when STEL
// was written in the same call: mask 0x1F writes all five rows with stelAllowed, but only high,
// low and span without it.
void CDlgSingleGasForm::ApplySensorFields(std::uint16_t mask, bool stelAllowed, bool force) {
  ValueCodec& codec = GetValueCodec();
  // Must come before the first FieldRaw, which encodes edited text with the unit and molecular
  // weight set here.
  PrepareValueCodec(codec);
  if (mask & 0x01) product_->SetHighAlarm(FieldRaw(0, codec), force);
  if (mask & 0x02) product_->SetLowAlarm(FieldRaw(1, codec), force);
  bool stelWritten = false;
  if ((mask & 0x04) && stelAllowed) {
    product_->SetStelAlarm(FieldRaw(2, codec), force);
    stelWritten = true;
  }
  if ((mask & 0x08) && stelWritten) product_->SetTwaAlarm(FieldRaw(3, codec), force);
  if (mask & 0x10) product_->SetSpanConcentration(FieldRaw(4, codec), force);
  product_->SetMeasurementUnit(SelectedUnit(), false);
  // Passes on the five row bits and 0x100, which no branch above tests, and clears the rest: 0x0E4
  // becomes 0x004.
  product_->SetSetParameterMask(mask & 0x11F);
}

std::uint8_t CDlgSingleGasForm::SelectedUnit() const {
  const int index = unitCombo_->currentIndex();
  // With no selection (-1) or an index past the list, the product's current unit is kept, or 0 is
  // returned when there is no product.
  if (index < 0 || index >= static_cast<int>(gx600_units::UnitList(unitSet_).size())) {
    return product_ != nullptr ? static_cast<std::uint8_t>(product_->GetMeasurementUnit()) : 0;
  }
  return UnitTypeAt(static_cast<std::uint8_t>(index));
}

// ---- clock ----

void CDlgSingleGasForm::SetDeviceTime(const std::array<std::uint8_t, 7>& record) {
  clock_.SetDeviceTimeFromRecord(record);
}

void CDlgSingleGasForm::SetDeviceTimeToNow() { clock_.SetDeviceTimeToNow(); }

// The argument is the sync state, not the wanted enabled state: 1 locks the editors, any other
// value frees them.
void CDlgSingleGasForm::EnableDeviceTimeControls(int state) {
  date_->setEnabled(state != 1);
  time_->setEnabled(state != 1);
}

void CDlgSingleGasForm::SetSyncTime(int value) {
  syncTime_->setChecked(value != 0);
  EnableDeviceTimeControls(value);
}

// ParseDateTimeText cuts its input by the positions of this layout, so change both together.
QString CDlgSingleGasForm::GetDeviceTimeText() const {
  return QDateTime(date_->date(), time_->time()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString CDlgSingleGasForm::GetSyncTimeText() const {
  return syncTime_->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

void CDlgSingleGasForm::ParseDateTimeText(std::string_view text) {
  // The layout has 19 characters, and anything after them is ignored. The fields are cut at
  // offsets 0, 5, 8, 11, 14 and 17; the separators between them are not checked.
  if (text.size() < 19) return;
  const auto number = [&](std::size_t from, std::size_t length) {
    return std::atoi(std::string(text.substr(from, length)).c_str());
  };
  const QDate date(number(0, 4), number(5, 2), number(8, 2));
  const QTime time(number(11, 2), number(14, 2), number(17, 2));
  // Both parts are checked before either editor is set, so bad input never leaves a half-changed
  // clock. Letters in the month, for example, read as 0 and make the date invalid.
  if (!date.isValid() || !time.isValid()) return;
  date_->setDate(date);
  time_->setTime(time);
}

// ---- units ----

std::uint8_t CDlgSingleGasForm::UnitTypeAt(std::uint8_t index) const {
  const auto list = gx600_units::UnitList(unitSet_);
  // An index past the list gives 0 without a log line, unlike UnitNameAt.
  return index < list.size() ? list[index].unitId : 0;
}

std::uint8_t CDlgSingleGasForm::FindUnitIndexById(std::uint8_t unitId) const {
  const auto list = gx600_units::UnitList(unitSet_);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].unitId == unitId) return static_cast<std::uint8_t>(i);
  }
  LOG(INFO) << "the measurement unit id " << int{unitId} << " not be defined";
  return kNoIndex;
}

// Compares UTF-8 bytes exactly, so letter case and spaces count.
std::uint8_t CDlgSingleGasForm::FindUnitIndex(const QString& name) const {
  const auto list = gx600_units::UnitList(unitSet_);
  const std::string wanted = name.toStdString();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == wanted) return static_cast<std::uint8_t>(i);
  }
  LOG(INFO) << "the measurement unit " << wanted << " not be defined";
  return kNoIndex;
}

QString CDlgSingleGasForm::UnitNameAt(std::uint8_t index) const {
  const auto list = gx600_units::UnitList(unitSet_);
  if (index >= list.size()) {
    LOG(INFO) << "the measurement unit index " << int{index} << " beyond set size " << list.size();
    return {};
  }
  return QString::fromUtf8(list[index].name.data(), static_cast<int>(list[index].name.size()));
}

// Appends in list order without clearing, so the caller empties the combo first. Combo index and
// list index must stay equal, since SelectedUnit uses one as the other.
void CDlgSingleGasForm::FillUnitCombo() {
  for (const gx600_units::UnitEntry& entry : gx600_units::UnitList(unitSet_)) {
    unitCombo_->addItem(QString::fromUtf8(entry.name.data(), static_cast<int>(entry.name.size())));
  }
}

// The cast turns -1, no selection, into 255; that lies past a shorter list, so UnitNameAt returns
// an empty name and the boxes are cleared.
void CDlgSingleGasForm::ShowUnitNames(int index) {
  const QString name = UnitNameAt(static_cast<std::uint8_t>(index));
  rangeUnit_->setText(name);
  for (QLineEdit* box : alarmUnits_) box->setText(name);
}

// Changes only the codec passed in. The weight is looked up by the gas name taken from the
// sensor's description, which is empty when no product is attached.
void CDlgSingleGasForm::PrepareValueCodec(ValueCodec& codec) const {
  codec.SetUnitType(SelectedUnit());
  codec.SetMolecularWeight(gasLibrary_.GetValueByName(gx600_units::GetGasNameOfSensor(SensorDescription())));
}
