/*
 * Builds the form for one sensor, fills it from a UsbSensorSettings, checks what is typed and
 * gives the settings back. The constructor makes the widgets from the row table and files them by
 * numeric id; the rest of the code finds them by that id. SetSensor must run before GetSettings or
 * the limit checks mean anything, because it sets the sensor id, unit and decimals they use. It
 * also keeps the raw values and the texts shown, so that a limit nobody changed goes back exactly
 * as it was read. Checks run on each user edit, and all together in ValidateAll.
 */
#include "views/pages/dlg_usb_sensor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QRegularExpressionValidator>

#include "controls/color_edit.h"
#include "protocol/check_valid.h"
#include "protocol/convert_helper.h"
#include "protocol/instrument_id.h"
#include "protocol/measurement_unit.h"
#include "protocol/value_codec.h"
#include "utils/kivrel/alarm_defaults.h"
#include "utils/kivrel/sensor_page_layout.h"
#include "utils/kivrel/sensor_value_display.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/ui_text.h"

namespace {

// Added to the 16-bit sensor id to form the full id for the unit list and sensor kind lookups; id
// 5 becomes 0xFFFE0005. The low half of the base is zero, so the sum cannot carry.
constexpr std::uint32_t kSensorBase = 0xFFFE0000;
constexpr std::uint8_t kFamily14 = 14;
constexpr QSize kMinimumSize(300, 200);
// The edits in mask bit order.
constexpr std::array<std::uint32_t, CDlgUsbSensor::kEditCount> kMaskEdits = {1045, 1218, 1041, 1040, 1046, 1047};
// The unit labels of the four limit rows, which SetSensor renames to the sensor's unit. The
// interval labels 1479 and 1481 are left out because they keep the text for days.
constexpr std::uint32_t kUnitLabels[] = {1053, 1058, 1054, 1060};

// One grid row: the ids of its label, field and unit label, with the label's text taken from
// textId or, when that is -1, from fixed.
struct RowControls {
  std::uint32_t label;
  int textId;  // -1: the fixed text
  const char* fixed;
  std::uint32_t field;
  std::uint32_t unit;  // 0: none
};
// Unit, High, Low, STEL, TWA, calibration and bump intervals, top to bottom.
constexpr RowControls kRows[] = {
    {1444, 542, "", 1089, 0},      {1406, 445, "", 1040, 1053},     {1407, 444, "", 1041, 1058},
    {1408, -1, "STEL", 1046, 1054}, {1409, -1, "TWA", 1047, 1060}, {1258, 358, "", 1045, 1479},
    {1253, 357, "", 1218, 1481},
};
// Indexes into kRows, so they must be changed along with its order; ApplyLayout hides the rows
// they name.
constexpr int kStelRow = 3, kTwaRow = 4;

}  // namespace

CDlgUsbSensor::CDlgUsbSensor(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, QColor(240, 240, 240));
  setPalette(look);
  auto* grid = new QGridLayout(this);
  grid->setColumnStretch(1, 1);
  // Registers a widget under its id. Control finds only what went through here, and a repeated id
  // would replace the earlier entry.
  const auto add = [this](QWidget* w, std::uint32_t id) {
    w->setObjectName(QString::number(id));
    controls_[id] = w;
    return w;
  };
  // One validator, owned by the page, serves all the edits. The star accepts empty text too, so a
  // field can be cleared.
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  for (int row = 0; row < static_cast<int>(std::size(kRows)); ++row) {
    const RowControls& r = kRows[row];
    auto* label = static_cast<QLabel*>(
        add(new QLabel(r.textId >= 0 ? UiText(r.textId) : QString::fromLatin1(r.fixed), this), r.label));
    QWidget* field = nullptr;
    if (r.field == 1089) {
      unitCombo_ = new QComboBox(this);
      unitCombo_->setEnabled(false);
      field = add(unitCombo_, r.field);
    } else {
      auto* edit = new CColorEdit(this);
      edit->setValidator(digits);
      field = add(edit, r.field);
    }
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    if (r.unit != 0) {
      // The limit rows start with ppb, which SetSensor replaces with the name of the sensor's
      // unit.
      const bool days = r.unit == 1479 || r.unit == 1481;
      grid->addWidget(add(new QLabel(days ? UiText(362) : QStringLiteral("ppb"), this), r.unit), row, 2);
    }
  }
  grid->setRowStretch(static_cast<int>(std::size(kRows)), 1);
  QWidget* previous = nullptr;
  for (const std::uint32_t id : {1040u, 1041u, 1046u, 1047u, 1045u, 1218u}) {
    if (previous != nullptr) setTabOrder(previous, Control(id));
    previous = Control(id);
  }
  const std::pair<std::uint32_t, bool (CDlgUsbSensor::*)(bool)> validators[] = {
      {1040, &CDlgUsbSensor::ValidateHigh},        {1041, &CDlgUsbSensor::ValidateLow},
      {1046, &CDlgUsbSensor::ValidateStel},        {1047, &CDlgUsbSensor::ValidateTwa},
      {1045, &CDlgUsbSensor::ValidateCalInterval}, {1218, &CDlgUsbSensor::ValidateBumpInterval}};
  // Only what the user types is checked, so loading a file never shows a box.
  for (const auto& [id, validate] : validators) {
    // The init-capture copies validate because a C++17 lambda cannot capture a structured binding
    // directly.
    connect(Edit(id), &QLineEdit::textEdited, this, [this, validate = validate] { (this->*validate)(true); });
  }
  setMinimumSize(kMinimumSize);
  // Comes last because ApplyLayout dereferences the row widgets, which must already be registered.
  ApplyLayout(0);
}

CDlgUsbSensor::~CDlgUsbSensor() = default;

// Returns null for an id that was never added.
QWidget* CDlgUsbSensor::Control(std::uint32_t id) const {
  const auto it = controls_.find(id);
  return it != controls_.end() ? it->second : nullptr;
}

// The cast is unchecked and callers dereference the result, so pass only the six edit ids; 1089 is
// a combo box.
CColorEdit* CDlgUsbSensor::Edit(std::uint32_t id) const { return static_cast<CColorEdit*>(Control(id)); }

// A prompt set by the host wins and is not owned here. Otherwise a QtPrompt is made on first use
// and kept for later boxes.
Prompt& CDlgUsbSensor::GetPrompt() {
  if (prompt_ != nullptr) return *prompt_;
  if (!ownPrompt_) ownPrompt_ = std::make_unique<QtPrompt>();
  return *ownPrompt_;
}

// Table 1 has no STEL and TWA rows; the grid closes the gap, so the intervals sit right under Low.
void CDlgUsbSensor::ApplyLayout(int table) {
  table_ = table;
  for (const int row : {kStelRow, kTwaRow}) {
    for (const std::uint32_t id : {kRows[row].label, kRows[row].field, kRows[row].unit}) Control(id)->setVisible(table == 0);
  }
}

// Unit, kind and decimals are settled before the limits are shown, since the displayed text
// depends on them.
void CDlgUsbSensor::SetSensor(const UsbSensorSettings& settings) {
  sensorId_ = settings.sensorId;
  unit_ = settings.unit;
  const std::uint32_t id = kSensorBase + settings.sensorId;
  unitRow_ = SensorUnitLists::GetSensorUnitList(kFamily14, id);
  unitCombo_->clear();
  // A zero unit ends the list early, so the combo holds only the entries before it.
  for (std::size_t i = 0; i < unitRow_.units.size() && unitRow_.units[i] != 0; ++i) {
    unitCombo_->addItem(QString::fromUtf8(MeasurementUnit::GetName(unitRow_.units[i])).left(15));
  }
  unitCombo_->setCurrentIndex(FindUnitIndex(unitRow_, unit_));
  unitCombo_->setEnabled(false);
  // Layout and decimals are separate choices: an O2 sensor hides STEL and TWA but keeps one
  // decimal, a CO sensor shows all rows without decimals, and an LEL sensor has neither the rows
  // nor decimals.
  ApplyLayout(InstrumentId::IsLelSensor(id) || InstrumentId::IsO2Sensor(id) ? 1 : 0);
  decimals_ = InstrumentId::IsLelSensor(id) || InstrumentId::IsCoSensor(id) ? 0 : 1;
  const QString name = QString::fromUtf8(MeasurementUnit::GetName(unit_));
  for (const std::uint32_t label : kUnitLabels) static_cast<QLabel*>(Control(label))->setText(name);
  read_ = settings;
  ValueCodec codec;
  codec.SetUnitType(unit_);
  const sensor_value_display::ShownValue shown = sensor_value_display::DecodedDisplay(codec, decimals_);
  // Records the text beside the raw value's display, so LimitRaw can later tell an untouched field
  // from an edited one.
  const auto show = [&](std::uint32_t edit, std::uint32_t raw) {
    const QString text = QString::fromStdString(shown.text(raw));
    Edit(edit)->setText(text);
    shownTexts_[edit] = text;
  };
  show(1040, settings.high);
  show(1041, settings.low);
  show(1046, settings.stel);
  show(1047, settings.twa);
  Edit(1045)->setText(QString::number(settings.calibrationInterval));
  Edit(1218)->setText(QString::number(settings.bumpInterval));
}

// Sets all six edits at once: mask 0x0C enables Low and High and disables the other four.
void CDlgUsbSensor::SetEditMask(std::uint8_t mask) {
  for (int i = 0; i < kEditCount; ++i) Edit(kMaskEdits[static_cast<std::size_t>(i)])->setEnabled((mask >> i) & 1);
}

void CDlgUsbSensor::EnableSingleEdit(std::uint8_t mask) {
  for (int i = 0; i < kEditCount; ++i) {
    // The complement is cast back to eight bits because ~ works on int. For Low, bit 2, 0x04
    // enables and 0xFB disables; without the cast 0xFB would never match.
    const auto bit = static_cast<std::uint8_t>(1u << i);
    if (mask == bit || mask == static_cast<std::uint8_t>(~bit)) {
      Edit(kMaskEdits[static_cast<std::size_t>(i)])->setEnabled(mask == bit);
      return;
    }
  }
}

float CDlgUsbSensor::Number(std::uint32_t id) const {
  return GetConvertHelper().ToFloat(Edit(id)->text().toStdString());
}

UsbSensorSettings CDlgUsbSensor::GetSettings() const {
  UsbSensorSettings settings;
  settings.sensorId = sensorId_;
  settings.unit = static_cast<std::uint8_t>(unit_);
  settings.high = LimitRaw(1040, read_.high);
  settings.low = LimitRaw(1041, read_.low);
  settings.stel = LimitRaw(1046, read_.stel);
  settings.twa = LimitRaw(1047, read_.twa);
  // Counts beyond 16 bits stay at the largest rather than wrap; the checks refuse them anyway.
  const auto days = [this](std::uint32_t id) {
    const QString text = Edit(id)->text().trimmed();
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return static_cast<std::uint16_t>(!ok || value < 0 ? 0 : std::min<qlonglong>(value, 0xFFFF));
  };
  settings.calibrationInterval = days(1045);
  settings.bumpInterval = days(1218);
  return settings;
}

// Returning the raw value for unchanged text avoids losing precision that the display rounded
// away. Edited text is encoded with the same unit and decimals that SetSensor displayed with; if
// it cannot be parsed or encoded, the value read is kept.
std::uint32_t CDlgUsbSensor::LimitRaw(std::uint32_t id, std::uint32_t read) const {
  const QString text = Edit(id)->text().trimmed();
  const auto shown = shownTexts_.find(id);
  if (shown != shownTexts_.end() && shown->second == text) return read;
  ValueCodec codec;
  codec.SetUnitType(unit_);
  // The checks have passed: only digits, within the sensor's limit; a blank field is 0.
  bool ok = text.isEmpty();
  const double value = ok ? 0.0 : QLocale::c().toDouble(text, &ok);
  const std::optional<std::uint32_t> raw =
      ok ? sensor_value_display::EncodeShown(value, sensor_value_display::DecodedDisplay(codec, decimals_))
         : std::nullopt;
  return raw.value_or(read);
}

float CDlgUsbSensor::Limit() const { return AlarmDefaults::MaxAlarmLimit(sensorId_); }

// Focus moves after the box has been shown. The result is false in every case, so a check can
// return this call directly.
bool CDlgUsbSensor::RejectLimit(std::uint32_t id, int textId) {
  GetPrompt().ShowMessage(this, UiText(textId), Prompt::Icon::kWarning, Prompt::Buttons::kOk);
  Edit(id)->setFocus();
  Edit(id)->MarkInvalid();
  return false;
}

// High may equal the sensor's limit but must be strictly above Low: with Low at 50, a High of 50
// is refused. A disabled field passes unchecked, and a blank Low skips the comparison.
bool CDlgUsbSensor::ValidateHigh(bool /*silent*/) {
  if (!Edit(1040)->isEnabled()) return true;
  const float high = Number(1040);
  if (high > Limit()) return RejectLimit(1040, 252);
  if (Edit(1041)->text().isEmpty()) return true;
  if (Number(1041) >= high) return RejectLimit(1040, 252);
  Edit(1040)->ClearInvalidMark();
  return true;
}

bool CDlgUsbSensor::ValidateLow(bool /*silent*/) {
  if (!Edit(1041)->isEnabled()) return true;
  // High is the ceiling for Low once it is filled in; while it is blank, the sensor's limit takes
  // its place.
  const float bound = Edit(1040)->text().isEmpty() ? Limit() : Number(1040);
  if (Number(1041) > bound) return RejectLimit(1041, 256);
  Edit(1041)->ClearInvalidMark();
  return true;
}

bool CDlgUsbSensor::ValidateAboveLimit(std::uint32_t id, int textId) {
  if (!Edit(id)->isEnabled()) return true;
  if (Number(id) > Limit()) return RejectLimit(id, textId);
  Edit(id)->ClearInvalidMark();
  return true;
}

bool CDlgUsbSensor::ValidateStel(bool /*silent*/) { return ValidateAboveLimit(1046, 260); }

bool CDlgUsbSensor::ValidateTwa(bool /*silent*/) { return ValidateAboveLimit(1047, 263); }

// Any count above 365 fails, four digits and more included (they would not fit the file's field).
bool CDlgUsbSensor::ValidateInterval(std::uint32_t id, int textId, bool silent) {
  const QString text = Edit(id)->text();
  const std::uint8_t code = CheckDayCount(text.toStdString());
  // A length code alone is not a failure: blank text passes, and under that code 1000 is refused
  // while 0030 is accepted as 30.
  const bool tooMany = code == check_code::kTooLarge || (code == check_code::kLength && !text.trimmed().isEmpty() &&
                                                         text.trimmed().toLongLong() > 365);
  if (tooMany) {
    // Silent mode leaves out only the box and the focus change; the field is still marked and the
    // check still fails.
    if (!silent) {
      GetPrompt().ShowMessage(this, UiText(textId), Prompt::Icon::kError, Prompt::Buttons::kOk);
      Edit(id)->setFocus();
    }
    Edit(id)->MarkInvalid();
    return false;
  }
  Edit(id)->ClearInvalidMark();
  return true;
}

bool CDlgUsbSensor::ValidateCalInterval(bool silent) { return ValidateInterval(1045, 361, silent); }

bool CDlgUsbSensor::ValidateBumpInterval(bool silent) { return ValidateInterval(1218, 360, silent); }

// Each call stands left of && so that it runs even after an earlier failure. Every bad field is
// thus marked and reported in one pass, and the focus ends on the last one refused.
bool CDlgUsbSensor::ValidateAll() {
  bool ok = ValidateCalInterval(false);
  ok = ValidateBumpInterval(false) && ok;
  ok = ValidateHigh(false) && ok;
  ok = ValidateLow(false) && ok;
  ok = ValidateStel(false) && ok;
  ok = ValidateTwa(false) && ok;
  return ok;
}
