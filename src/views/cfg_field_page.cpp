/*
 * Carries out the shared operations of the configuration pages on a set of control pointers that
 * may be null. A page builds its rows, partly with the static builders that fill a Fields, and
 * then hands that struct to SetFields, which also binds the clock; getters and setters work on
 * this copy. Concentration fields take another path: they are found by object name, filled through
 * the display rule of their unit and remembered with the text shown, so that RawOfValueText can
 * give back the raw value of an unedited field without a rounding loss.
 */
#include "views/cfg_field_page.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>
#include <QTimeEdit>

#include <algorithm>
#include <string>

#include "controls/color_edit.h"
#include "protocol/check_valid.h"
#include "protocol/convert_helper.h"
#include "protocol/value_codec.h"
#include "views/form_widgets.h"
#include "views/password_field.h"
#include "views/view_host.h"
#include "vornedlg/ui_text.h"

namespace {

// Holds the null test for the text getters, so a page without the control gives an empty string;
// the password and interval edits come through here as QLineEdit too.
QString TextOf(const QLineEdit* edit) { return edit != nullptr ? edit->text() : QString(); }

void SetTextOf(QLineEdit* edit, const QString& text) {
  if (edit != nullptr) edit->setText(text);
}

}  // namespace

bool CCfgFieldPage::ReadWholeNumber(const QString& text, std::int64_t& value) {
  // The parser reports the decimals apart from the value, and that count is dropped here, so a
  // text with a point has to be refused before the call.
  const std::string trimmed = text.trimmed().toStdString();
  if (trimmed.find('.') != std::string::npos) return false;
  std::uint8_t decimals = 0;
  return check_concentration_valid(trimmed, value, decimals);
}

// Copies the pointers, so this runs after the last builder has filled the struct; a control added
// to the caller's Fields later stays unknown to the page. The clock gets the same two editors, or
// null ones, which it tolerates.
void CCfgFieldPage::SetFields(const Fields& fields) {
  fields_ = fields;
  clock_.SetEditors(fields.date, fields.time);
}

// Static, so it only fills the caller's struct; the page's own operations see these controls after
// SetFields. Rows 0 to 6 are used, hence the 7 returned; a row added here must raise that number
// or the page's next row lands on top of it.
int CCfgFieldPage::AddIdentityRows(QGridLayout* grid, Fields& fields) {
  fields.deviceName = ReadOnlyEdit(1043);
  fields.deviceModel = ReadOnlyEdit(1038);
  fields.serialNumber = ReadOnlyEdit(1012);
  fields.firmware = ReadOnlyEdit(1015);
  AddFieldRow(grid, 0, Label(1373, 398, fields.deviceName), fields.deviceName);
  AddFieldRow(grid, 1, Label(1374, 399, fields.deviceModel), fields.deviceModel);
  AddFieldRow(grid, 2, Label(1376, 400, fields.serialNumber), fields.serialNumber);
  AddFieldRow(grid, 3, Label(1377, 401, fields.firmware), fields.firmware);

  fields.date = Named(new QDateEdit, 1197);
  fields.date->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
  fields.date->setAlignment(Qt::AlignRight);
  fields.time = Named(new QTimeEdit, 1213);
  fields.time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  fields.time->setAlignment(Qt::AlignRight);
  grid->addWidget(Label(1378, 402, fields.date), 4, 0);
  // Date and time share one grid cell through a nested layout; the equal stretch factors split its
  // width evenly.
  auto* clockRow = new QHBoxLayout;
  clockRow->addWidget(fields.date, 1);
  clockRow->addWidget(fields.time, 1);
  grid->addLayout(clockRow, 4, 1);
  fields.syncTime = Named(new QCheckBox(UiText(441)), 1019);
  grid->addWidget(fields.syncTime, 5, 1);

  const PasswordField password = MakePasswordField(1210);
  fields.password = password.edit;
  grid->addWidget(Label(1379, 403, password.edit), 6, 0);
  grid->addLayout(password.row, 6, 1);
  return 7;
}

CCfgFieldPage::DisplayRows CCfgFieldPage::AddDisplayRows(QGridLayout* grid, int row, Fields& fields) {
  DisplayRows rows{};
  rows.contrast = Named(new QSlider(Qt::Horizontal), 1145);
  rows.contrast->setRange(0, 100);
  rows.contrast->setTickInterval(5);
  rows.contrast->setTickPosition(QSlider::TicksBelow);
  AddFieldRow(grid, row, Label(1386, 408, rows.contrast), rows.contrast);
  rows.language = Named(new QComboBox, 1101);
  AddFieldRow(grid, row + 1, Label(1387, 409, rows.language), rows.language);
  fields.temperature = Named(new QComboBox, 1230);
  // Each row carries its unit code as item data, which SetTemperatureUnit searches, while
  // GetTemperatureUnitText and SetTemperatureUnitIndex use the row number. Celsius is therefore
  // code 10 but row 0, and the order of these two calls matters.
  fields.temperature->addItem(UiText(466), kCelsius);
  fields.temperature->addItem(UiText(467), kFahrenheit);
  rows.temperatureLabel = Label(1388, 410, fields.temperature);
  AddFieldRow(grid, row + 2, rows.temperatureLabel, fields.temperature);
  return rows;
}

// ---- identity and texts ----

void CCfgFieldPage::SetIdentity(const QString& name, const QString& model, const QString& serial,
                                const QString& firmware) {
  SetTextOf(fields_.deviceName, name.toUpper());
  SetTextOf(fields_.deviceModel, model.toUpper());
  SetTextOf(fields_.serialNumber, serial.toUpper());
  SetTextOf(fields_.firmware, firmware.toUpper());
}

QString CCfgFieldPage::GetDeviceNameText() const { return TextOf(fields_.deviceName); }
QString CCfgFieldPage::GetModelText() const { return TextOf(fields_.deviceModel); }
QString CCfgFieldPage::GetSerialNumberText() const { return TextOf(fields_.serialNumber); }
QString CCfgFieldPage::GetFirmwareVersionText() const { return TextOf(fields_.firmware); }
QString CCfgFieldPage::GetPasswordText() const { return TextOf(fields_.password); }
QString CCfgFieldPage::GetRangeText() const { return TextOf(fields_.range); }
QString CCfgFieldPage::GetDatalogIntervalText() const { return TextOf(fields_.datalogInterval); }

QString CCfgFieldPage::GetDeviceTimeText() const {
  if (fields_.date == nullptr || fields_.time == nullptr) return {};
  return QDateTime(fields_.date->date(), fields_.time->time()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString CCfgFieldPage::GetBacklightText() const {
  // checkedId is -1 when no radio is checked; the lower limit of 0 turns that into the automatic
  // setting.
  return QString::number(fields_.backlight != nullptr ? std::max(fields_.backlight->checkedId(), 0) : 0);
}

QString CCfgFieldPage::GetTemperatureUnitText() const {
  return QString::number(fields_.temperature != nullptr ? fields_.temperature->currentIndex() : -1);
}

void CCfgFieldPage::SetPasswordText(const QString& text) { SetTextOf(fields_.password, text); }
void CCfgFieldPage::SetRangeText(const QString& text) { SetTextOf(fields_.range, text); }
void CCfgFieldPage::SetDatalogIntervalText(const QString& text) { SetTextOf(fields_.datalogInterval, text); }

// ---- values ----

int CCfgFieldPage::GetDiagnosticEnable() const {
  return fields_.diagnostic != nullptr && fields_.diagnostic->isChecked() ? 1 : 0;
}

void CCfgFieldPage::SetDiagnosticEnable(int value) {
  // Just the low byte decides: 1 and 0x80 switch the box on, 0x100 leaves it off.
  if (fields_.diagnostic != nullptr) fields_.diagnostic->setChecked((value & 0xFF) != 0);
}

std::uint16_t CCfgFieldPage::GetDatalogInterval() const {
  std::int64_t value = 0;
  // The limits of kDatalogBounds are not applied here but by ValidateDatalogInterval. Since 255
  // lies inside them, the result alone does not tell a failed parse from a typed 255.
  return ReadWholeNumber(GetDatalogIntervalText(), value) ? static_cast<std::uint16_t>(value) : 255;
}

// ---- hardware and display ----

void CCfgFieldPage::SetBacklight(std::uint8_t value) {
  if (fields_.backlight == nullptr || value > 2) return;
  CheckGroupRadio(fields_.backlight, value);
}

void CCfgFieldPage::SetBacklightFromTemplate(int value) {
  // The range is tested on the int before the cast to a byte; after it, 256 would have become 0
  // and passed as a valid setting.
  if (value >= 0 && value <= 2) {
    SetBacklight(static_cast<std::uint8_t>(value));
  } else {
    ShowMessage(UiText(305), Prompt::Icon::kWarning);
  }
}

void CCfgFieldPage::SetTemperatureUnit(int code) {
  // findData gives -1 for an unknown code, and setCurrentIndex(-1) clears the selection instead of
  // keeping the old unit.
  if (fields_.temperature != nullptr) fields_.temperature->setCurrentIndex(fields_.temperature->findData(code));
}

void CCfgFieldPage::SetTemperatureUnitIndex(int index) {
  if (fields_.temperature != nullptr) fields_.temperature->setCurrentIndex(index < fields_.temperature->count() ? index : -1);
}

QSize CCfgFieldPage::minimumSizeHint() const {
  // Width and height are enlarged separately: a layout hint of 300x200 and a template of 250x260
  // give 300x260.
  return QWidget::minimumSizeHint().expandedTo(TemplateSize(this, templateWidthDlu_, templateHeightDlu_));
}

// ---- concentration texts ----

void CCfgFieldPage::SetFieldText(int controlId, const QString& text) {
  // The lookup goes by object name, the control id in decimal, and searches nested children as
  // well; an id without a matching line edit is ignored.
  if (auto* edit = findChild<QLineEdit*>(QString::number(controlId))) edit->setText(text);
}

void CCfgFieldPage::SetPpmValueText(int controlId, std::uint32_t raw) { SetRawValueText(controlId, 2, 0.0F, raw); }

void CCfgFieldPage::SetConvertedValueText(int controlId, float molecularWeight, std::uint32_t raw) {
  SetRawValueText(controlId, 5, molecularWeight, raw);
}

void CCfgFieldPage::SetUgPerM3ValueText(int controlId, float molecularWeight, std::uint32_t raw) {
  SetRawValueText(controlId, 8, molecularWeight, raw);
}

// Works on a local codec, so asking for a rule never changes the page's own codec. SetRawValueText
// and RawOfValueText must both take their rule from here, or typed text would be encoded
// differently from how it was shown.
sensor_value_display::ShownValue CCfgFieldPage::RawValueDisplay(std::uint32_t unit, float molecularWeight) {
  ValueCodec codec;
  codec.SetUnitType(unit);
  codec.SetMolecularWeight(molecularWeight);
  switch (unit) {
    case 1:
    case 2:
    case 6: return sensor_value_display::DecodedDisplay(codec, 2);
    case 5: return sensor_value_display::DecodedDisplay(codec, 5);
    // The raw bits are read as signed, so 0xFFFFFFFF shows as -1.
    case 7: return {[](std::uint32_t raw) { return std::to_string(static_cast<std::int32_t>(raw)); }, 1.0, 0};
    case 8: return sensor_value_display::DecodedDisplay(codec, 2);
    default: return {};
  }
}

void CCfgFieldPage::SetRawValueText(int controlId, std::uint32_t unit, float molecularWeight, std::uint32_t raw) {
  const sensor_value_display::ShownValue shown = RawValueDisplay(unit, molecularWeight);
  // A unit without a rule has an empty text function; leaving here keeps the field, the codec and
  // the remembered text as they were.
  if (!shown.text) return;
  // The page's own conversions of mass units go on with this molecular weight.
  if (unit == 5 || unit == 8) Codec().SetMolecularWeight(molecularWeight);
  const QString text = QString::fromStdString(shown.text(raw));
  SetFieldText(controlId, text);
  shownValueTexts_[controlId] = {text, unit};
}

bool CCfgFieldPage::IsShownValueText(int controlId, std::uint32_t unit) const {
  const auto* edit = findChild<QLineEdit*>(QString::number(controlId));
  const auto shown = shownValueTexts_.find(controlId);
  // The unit is compared too, because the same digits stand for another raw value once the unit
  // has changed.
  return edit != nullptr && shown != shownValueTexts_.end() && shown->second.unit == unit &&
         shown->second.text == edit->text().trimmed();
}

std::optional<std::uint32_t> CCfgFieldPage::RawOfValueText(int controlId, std::uint32_t unit, float molecularWeight,
                                                            std::uint32_t raw) const {
  // The caller must pass the raw value last shown in this field: text and unit are compared, but
  // raw is not stored and comes back unchecked. Encoding the text instead could alter it, as a
  // value of 1.234 shown with 2 decimals reads 1.23.
  if (IsShownValueText(controlId, unit)) return raw;
  const auto* edit = findChild<QLineEdit*>(QString::number(controlId));
  if (edit == nullptr) return std::nullopt;
  const QString text = edit->text().trimmed();
  // A blank field reads 0, as the checks let it pass.
  bool ok = text.isEmpty();
  // The C locale fixes the point as decimal mark, whatever the system's regional settings.
  const double value = ok ? 0.0 : QLocale::c().toDouble(text, &ok);
  if (!ok) return std::nullopt;
  return sensor_value_display::EncodeShown(value, RawValueDisplay(unit, molecularWeight));
}

// ---- checks ----

bool CCfgFieldPage::CheckWholeNumber(CColorEdit* edit, bool quiet, const Bounds& bounds) {
  // A page without the field passes, so the check can run on every page.
  if (edit == nullptr) return true;
  const QString text = edit->text().trimmed();
  if (text.isEmpty() && quiet) return true;
  // Both modes mark the field and give false; only the strict one interrupts the user. With the
  // datalog limits, a typed 4000 is just marked while typing, but a strict check also shows the
  // range message ending in "[1, 3600]."
  const auto fail = [&](const QString& message) {
    if (!quiet) {
      ShowMessage(message, Prompt::Icon::kWarning);
      edit->setFocus();
    }
    edit->MarkInvalid();
    return false;
  };
  std::int64_t value = 0;
  if (!ReadWholeNumber(text, value)) return fail(UiText(bounds.invalidText));
  if (value < bounds.lower || value > bounds.upper) {
    return fail(UiText(bounds.rangeText) + QStringLiteral(" [%1, %2].").arg(bounds.lower).arg(bounds.upper));
  }
  // Removes the mark an earlier failure left, which would otherwise stay on a corrected value.
  edit->ClearInvalidMark();
  return true;
}

void CCfgFieldPage::ShowMessage(const QString& text, Prompt::Icon icon) {
  // Without a view host the message is dropped, yet a strict check still sets the focus, marks the
  // field and fails.
  if (viewHost_ == nullptr) return;
  viewHost_->GetPrompt().ShowMessage(this, text, icon, Prompt::Buttons::kOk);
}

void CCfgFieldPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    // Accepting the event stops it from travelling up to a parent QDialog, where Enter would press
    // the default button and Escape would reject the dialog.
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}
