/*
 * Fills, checks and reads back a grid of sensor rows and one pair of day intervals. Rows come
 * either from installed sensor records, which the page copies along with the name table, or from a
 * template record, which leaves those copies alone. CollectDisplayNames later walks the copied
 * records again to match rows to sensors. A setText that changes an edit runs the same quiet
 * checks as typing, so filling the page can also reach the host; the check boxes report real
 * clicks only. Host and prompt are optional and tested for null at each use.
 */
#include "views/multi_gas/dlg_gx900_sensor_summary.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "controls/color_edit.h"
#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/sensor_gas_table.h"
#include "views/form_widgets.h"
#include "views/multi_gas/sensor_summary_host.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

// Ids handed to UiText. Of the interval messages, the TooLong pair goes with check_code::kTooLarge
// and the Invalid pair with any other failing code.
constexpr int kBumpHeaderText = 559;
constexpr int kCalibrationHeaderText = 390;
constexpr int kApplyToAllText = 544;
constexpr int kBumpIntervalText = 357;
constexpr int kCalibrationIntervalText = 358;
constexpr int kDaysText = 362;
constexpr int kBumpInvalidText = 249;
constexpr int kCalibrationInvalidText = 250;
constexpr int kBumpTooLongText = 360;
constexpr int kCalibrationTooLongText = 361;
constexpr int kNameInvalidText = 359;
// The name field of a display-name entry: 5 bytes and the terminator.
constexpr std::size_t kNameBytes = MultiGasDisplayName::kNameSize - 1;
// Only the first two entries of the instrument's table are looked up for a row.
constexpr std::size_t kLookedUpNames = 2;

// The field may be full and have no terminator, so the length is bounded by its size before the
// code page conversion.
QString FromLegacy(const char* text, std::size_t size) {
  return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(std::string(text, strnlen(text, size))));
}

std::string ToLegacy(const QString& text) { return LegacyCodePage::Configured().FromUtf8(text.toStdString()); }

// The CO2 exclusion comes first so that it wins over both tests below it.
bool IsDisplayNameEditable(std::uint32_t sensorId) {
  if (InstrumentId::IsCo2Sensor1F49(sensorId)) return false;
  if (InstrumentId::IsCh4Sensor(sensorId)) return true;
  return InstrumentId::HasSelectableGas(sensorId);
}

// Selects the rows that CollectDisplayNames copies back. It is a separate test from
// IsDisplayNameEditable, with its own CH4 predicate, so a change to one does not carry over to the
// other.
bool IsDisplayNameCollected(std::uint32_t sensorId) {
  return InstrumentId::IsCh4Sensor3B4B(sensorId) || InstrumentId::HasSelectableGas(sensorId);
}

QString TypeName(std::uint32_t sensorId) {
  // A string_view need not end with a 0, so its size is passed along.
  const std::string_view name = SensorGasTable::SensorTypeName(sensorId);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// A disabled field of this page stays readable (a fixed sensor name, an interval the host
// spreads): grey text rather than the blank disabled look.
void EnableEdit(CColorEdit* edit, bool enabled) {
  edit->setEnabled(enabled);
  if (!enabled) edit->SetTextColor(QApplication::palette(edit).color(QPalette::Disabled, QPalette::Text));
}

std::string CheckText(const QCheckBox* box) { return box->isChecked() ? "1" : "0"; }

}  // namespace

CDlgGX900SensorSummary::CDlgGX900SensorSummary(QWidget* parent) : QWidget(parent) {
  Build();
  applyToAll_->setChecked(false);
  EnableEdit(bumpInterval_, false);
  EnableEdit(calibrationInterval_, false);
  // The signals are already connected, so this runs the interval check. Apply-to-all was unchecked
  // before it, which keeps both edits disabled, and host_ is still null, so nothing is reported.
  bumpInterval_->setText(QStringLiteral("1"));
  calibrationInterval_->setText(QStringLiteral("1"));
}

CDlgGX900SensorSummary::~CDlgGX900SensorSummary() = default;

// Widgets are created without a parent and get one from the layouts, so Qt deletes them with the
// page. The header takes grid row 0, which puts sensor row n in grid row n + 1.
void CDlgGX900SensorSummary::Build() {
  auto* rowsGroup = new QGroupBox;
  auto* rows = new QGridLayout(rowsGroup);
  rows->addWidget(Named(new QLabel(UiText(kBumpHeaderText)), 1449), 0, 1, Qt::AlignHCenter);
  rows->addWidget(Named(new QLabel(UiText(kCalibrationHeaderText)), 1189), 0, 2, Qt::AlignHCenter);
  for (int row = 0; row < kRows; ++row) {
    const auto i = static_cast<std::size_t>(row);
    nameEdits_[i] = Named(new CColorEdit, kNameIds[i]);
    nameEdits_[i]->setEnabled(false);
    bumpBoxes_[i] = Named(new QCheckBox, kBumpIds[i]);
    bumpBoxes_[i]->setAccessibleName(UiText(kBumpHeaderText));
    calibrationBoxes_[i] = Named(new QCheckBox, kCalibrationIds[i]);
    calibrationBoxes_[i]->setAccessibleName(UiText(kCalibrationHeaderText));
    rows->addWidget(nameEdits_[i], row + 1, 0);
    rows->addWidget(bumpBoxes_[i], row + 1, 1, Qt::AlignHCenter);
    rows->addWidget(calibrationBoxes_[i], row + 1, 2, Qt::AlignHCenter);
    connect(nameEdits_[i], &QLineEdit::textChanged, this, [this, row] { OnNameChanged(row); });
    // clicked rather than toggled: setChecked does not emit it, so filling the rows is not
    // reported as a user's choice.
    connect(bumpBoxes_[i], &QCheckBox::clicked, this,
            [this, row](bool checked) { OnCheckClicked(row, SensorSummaryHost::kBump, checked); });
    connect(calibrationBoxes_[i], &QCheckBox::clicked, this,
            [this, row](bool checked) { OnCheckClicked(row, SensorSummaryHost::kCalibration, checked); });
  }
  rows->setColumnStretch(0, 1);
  // Grid row 7, one past the last sensor row, takes the spare height and keeps the rows together
  // at the top.
  rows->setRowStretch(kRows + 1, 1);

  applyGroup_ = Named(new QGroupBox, kApplyGroupId);
  auto* apply = new QGridLayout(applyGroup_);
  applyToAll_ = Named(new QCheckBox(UiText(kApplyToAllText)), kApplyToAllId);
  bumpInterval_ = Named(new CColorEdit, kBumpIntervalId);
  calibrationInterval_ = Named(new CColorEdit, kCalibrationIntervalId);
  auto* bumpLabel = Named(new QLabel(UiText(kBumpIntervalText)), 1327);
  bumpLabel->setBuddy(bumpInterval_);
  auto* calibrationLabel = Named(new QLabel(UiText(kCalibrationIntervalText)), 1328);
  calibrationLabel->setBuddy(calibrationInterval_);
  apply->addWidget(applyToAll_, 0, 0, 1, 3);
  apply->addWidget(bumpLabel, 1, 0);
  apply->addWidget(bumpInterval_, 1, 1);
  apply->addWidget(Named(new QLabel(UiText(kDaysText)), 1445), 1, 2);
  apply->addWidget(calibrationLabel, 2, 0);
  apply->addWidget(calibrationInterval_, 2, 1);
  apply->addWidget(Named(new QLabel(UiText(kDaysText)), 1446), 2, 2);
  apply->setColumnStretch(1, 1);
  connect(applyToAll_, &QCheckBox::clicked, this, [this] { OnApplyToAllClicked(); });
  // Typing is checked quietly: a text that fails is only marked, and the host is not told of it.
  connect(bumpInterval_, &QLineEdit::textChanged, this, [this] {
    if (CheckBumpInterval(true)) OnApplyToAllClicked();
  });
  connect(calibrationInterval_, &QLineEdit::textChanged, this, [this] {
    if (CheckCalibrationInterval(true)) OnApplyToAllClicked();
  });

  auto* page = new QVBoxLayout(this);
  page->addWidget(rowsGroup, 1);
  page->addWidget(applyGroup_);

  // The tab order is set last because setTabOrder needs widgets that already share a window, which
  // the layouts have seen to by now. It runs row by row: name, bump, calibration, then the apply
  // group.
  std::vector<QWidget*> order;
  for (int row = 0; row < kRows; ++row) {
    const auto i = static_cast<std::size_t>(row);
    order.insert(order.end(), {nameEdits_[i], bumpBoxes_[i], calibrationBoxes_[i]});
  }
  order.insert(order.end(), {applyToAll_, bumpInterval_, calibrationInterval_});
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void CDlgGX900SensorSummary::UpdateApplyGroupVisibility() {
  // Uses the id stored by SetInstrumentId, which does not update the group itself, so call this
  // after it. An id of 0x1002 shows the group, 0x0012 hides it.
  applyGroup_->setVisible((instrumentId_ & 0x0FFF) == 2);
}

// Hides every row but leaves texts and checks in place. With disableEdits false the names keep
// their enabled state, so loading a template record does not change which of them can be edited.
void CDlgGX900SensorSummary::ResetRows(bool disableEdits) {
  for (std::size_t i = 0; i < kRows; ++i) {
    if (disableEdits) EnableEdit(nameEdits_[i], false);
    nameEdits_[i]->setVisible(false);
    bumpBoxes_[i]->setVisible(false);
    calibrationBoxes_[i]->setVisible(false);
  }
}

// Only enables the edit, never disables it, and so relies on ResetRows(true) before it. A changed
// text goes through OnNameChanged and may reach the host.
void CDlgGX900SensorSummary::ShowRow(int row, const QString& name, bool editable) {
  const auto i = static_cast<std::size_t>(row);
  nameEdits_[i]->setText(name);
  if (editable) EnableEdit(nameEdits_[i], true);
  nameEdits_[i]->setVisible(true);
  bumpBoxes_[i]->setVisible(true);
  calibrationBoxes_[i]->setVisible(true);
  bumpBoxes_[i]->setChecked(true);
  calibrationBoxes_[i]->setChecked(true);
}

void CDlgGX900SensorSummary::FillFromSensors(int layout, const MultiGasSensorRecord* records,
                                             const MultiGasDisplayName* names, std::uint16_t count) {
  // Only the low byte of count is used: 0x0103 means 3 records. Null records give an empty copy
  // whatever the count.
  const std::size_t stored = records != nullptr ? (count & 0xFF) : 0;
  records_.assign(records, records + stored);
  hasNames_ = names != nullptr;
  if (hasNames_) {
    // Reads kDisplayNames entries, so a non-null names must point to at least three.
    std::copy_n(names, kDisplayNames, names_.begin());
  } else {
    names_ = {};
  }
  ResetRows(true);
  // This layout shows type names only, none editable, in at most four rows, and leaves the
  // interval edits untouched.
  if (layout == kLayoutGX920) {
    int row = 0;
    for (const MultiGasSensorRecord& record : records_) {
      if (record.enabled == 0) continue;
      if (row >= kGX920Rows) break;
      ShowRow(row++, TypeName(record.sensorId), false);
    }
    return;
  }
  if (layout != kLayoutGX900) return;
  int row = 0;
  std::uint16_t bumpDays = 0;
  std::uint16_t calibrationDays = 0;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const MultiGasSensorRecord& record = records_[i];
    if (record.enabled == 0) continue;
    // The first interval that is not 0 among the enabled sensors stands for all of them: 0, 30, 90
    // gives 30. If each is 0, the edit shows 0.
    if (bumpDays == 0) bumpDays = record.bumpInterval;
    if (calibrationDays == 0) calibrationDays = record.calibrationInterval;
    // Goes on instead of stopping, so that sensors without a row can still supply an interval.
    if (row >= kRows) continue;
    const bool editable = hasNames_ && IsDisplayNameEditable(record.sensorId);
    QString name;
    // Names are looked up by record index, not by row, because disabled records are skipped: with
    // record 0 disabled, record 1 stands in row 0. An entry that is absent or empty falls back to
    // the type name.
    if (!editable || !FindDisplayName(i, name)) name = TypeName(record.sensorId);
    ShowRow(row++, name, editable);
  }
  bumpInterval_->setText(QString::number(bumpDays));
  calibrationInterval_->setText(QString::number(calibrationDays));
}

// Leaves records_ and names_ as they are, so CollectDisplayNames still matches rows to the sensors
// of the last FillFromSensors.
void CDlgGX900SensorSummary::FillFromRecord(SensorSummaryRecord record) {
  ResetRows(false);
  // A count of 9 fills 6 rows and a negative one fills none.
  const int rows = std::clamp<std::int32_t>(record.rowCount, 0, kRows);
  for (int row = 0; row < rows; ++row) {
    const auto i = static_cast<std::size_t>(row);
    const SensorSummaryRecord::Row& from = record.rows[i];
    nameEdits_[i]->setVisible(true);
    nameEdits_[i]->setText(FromLegacy(from.name.data(), from.name.size()));
    bumpBoxes_[i]->setVisible(true);
    calibrationBoxes_[i]->setVisible(true);
    bumpBoxes_[i]->setChecked(from.bumpEnable != 0);
    calibrationBoxes_[i]->setChecked(from.calibrationEnable != 0);
  }
  // Has to precede the intervals: setChecked emits no clicked, but the setText calls below run
  // OnApplyToAllClicked, which reports this state and enables the edits by it.
  applyToAll_->setChecked(record.applyToAll != 0);
  bumpInterval_->setText(QString::number(record.bumpInterval));
  calibrationInterval_->setText(QString::number(record.calibrationInterval));
}

// The first entry for the sensor decides. An empty name there returns false, and the caller then
// puts the type name in its place.
bool CDlgGX900SensorSummary::FindDisplayName(std::size_t sensorIndex, QString& name) const {
  for (std::size_t k = 0; k < kLookedUpNames; ++k) {
    if (names_[k].channel != sensorIndex) continue;
    name = FromLegacy(names_[k].name.data(), names_[k].name.size());
    return !name.isEmpty();
  }
  return false;
}

// Searches all three entries; a sensor that none of them names is passed over and its text is not
// stored.
void CDlgGX900SensorSummary::StoreDisplayName(std::size_t sensorIndex, const QString& text) {
  for (MultiGasDisplayName& entry : names_) {
    if (entry.channel != sensorIndex) continue;
    // Whole characters only: a multi-byte code page must not overrun the 5-byte name.
    const std::string legacy = LegacyCodePage::Configured().FromUtf8Cut(text.toStdString(), kNameBytes);
    // Clearing the whole field first keeps the terminator, since at most 5 of the 6 bytes are
    // written, and removes the rest of a longer old name.
    entry.name.fill(0);
    std::copy(legacy.begin(), legacy.end(), entry.name.begin());
    return;
  }
}

// Must count rows just as FillFromSensors does: each enabled record takes one, including those
// whose name is not collected. The result refers to names_ itself, so the next fill changes it.
const std::array<MultiGasDisplayName, CDlgGX900SensorSummary::kDisplayNames>&
CDlgGX900SensorSummary::CollectDisplayNames() {
  int row = 0;
  for (std::size_t i = 0; i < records_.size() && row < kRows; ++i) {
    const MultiGasSensorRecord& record = records_[i];
    if (record.enabled == 0) continue;
    if (IsDisplayNameCollected(record.sensorId)) StoreDisplayName(i, RowText(row));
    ++row;
  }
  return names_;
}

QString CDlgGX900SensorSummary::RowText(int row) const {
  return nameEdits_[static_cast<std::size_t>(row)]->text().trimmed();
}

void CDlgGX900SensorSummary::OnCheckClicked(int row, int kind, bool checked) {
  if (host_ != nullptr) host_->OnSensorCheckClicked(row, kind, checked);
}

// Sends both intervals and the check state to the host, then lets the edits follow the check box.
// It also runs whenever an interval passes its check while typing.
void CDlgGX900SensorSummary::OnApplyToAllClicked() {
  // An interval that does not pass is taken as 1, and the edit shows it.
  const auto interval = [](CColorEdit* edit) {
    const QString text = edit->text().trimmed();
    if (CheckDayCount(text.toStdString()) != check_code::kValid) {
      // This setText re-enters the function through textChanged. That ends by itself, because
      // setting the same text again emits nothing.
      edit->setText(QStringLiteral("1"));
      return 1;
    }
    return text.toInt();
  };
  const int bump = interval(bumpInterval_);
  const int calibration = interval(calibrationInterval_);
  const bool checked = applyToAll_->isChecked();
  if (host_ != nullptr) host_->OnIntervalsChanged(bump & 0xFFFF, calibration & 0xFFFF, checked);
  EnableEdit(bumpInterval_, checked);
  EnableEdit(calibrationInterval_, checked);
}

// A passing bump interval also sends both intervals to the host from here; the calibration check
// leaves that to its caller.
bool CDlgGX900SensorSummary::CheckBumpInterval(bool quiet) {
  if (!CheckInterval(bumpInterval_, quiet, true)) return false;
  OnApplyToAllClicked();
  return true;
}

bool CDlgGX900SensorSummary::CheckCalibrationInterval(bool quiet) {
  return CheckInterval(calibrationInterval_, quiet, false);
}

// Both intervals share this check, and bump picks the messages and flags. Quiet only marks the
// edit; otherwise a message is shown and the edit gets the focus. The mark and the focus do not
// depend on a prompt being set.
bool CDlgGX900SensorSummary::CheckInterval(CColorEdit* edit, bool quiet, bool bump) {
  const QString text = edit->text().trimmed();
  const std::uint8_t code = CheckDayCount(text.toStdString());
  if (code != check_code::kValid) {
    if (!quiet) {
      const int textId = code == check_code::kTooLarge ? (bump ? kBumpTooLongText : kCalibrationTooLongText)
                                                       : (bump ? kBumpInvalidText : kCalibrationInvalidText);
      if (prompt_ != nullptr) {
        prompt_->ShowMessage(this, UiText(textId), Prompt::Icon::kWarning, Prompt::Buttons::kOk);
      }
      edit->setFocus();
    }
    edit->MarkInvalid();
    return false;
  }
  // The host learns whether the interval is zero, not its value: 0 for bump gives kBumpZero, 30
  // gives kBumpNotZero. A text that fails sends no flag.
  const bool zero = text.toInt() == 0;
  const std::uint8_t flags = bump ? (zero ? SensorSummaryHost::kBumpZero : SensorSummaryHost::kBumpNotZero)
                                  : (zero ? SensorSummaryHost::kCalibrationZero : SensorSummaryHost::kCalibrationNotZero);
  if (host_ != nullptr) host_->OnIntervalFlags(flags);
  edit->ClearInvalidMark();
  return true;
}

bool CDlgGX900SensorSummary::CheckDisplayName(int row, bool quiet) {
  // A row outside 0 to 5 fails without a message or a mark.
  if (row < 0 || row >= kRows) return false;
  CColorEdit* edit = nameEdits_[static_cast<std::size_t>(row)];
  // Letters, digits and blanks of the ASCII range only: a character outside the 8-bit set
  // fails too.
  if (CheckShortCode5(RowText(row).toStdString()) == check_code::kValid) {
    edit->ClearInvalidMark();
    return true;
  }
  if (!quiet) {
    if (prompt_ != nullptr) {
      prompt_->ShowMessage(this, UiText(kNameInvalidText), Prompt::Icon::kWarning, Prompt::Buttons::kOk);
    }
    edit->setFocus();
  }
  edit->MarkInvalid();
  return false;
}

void CDlgGX900SensorSummary::OnNameChanged(int row) {
  if (!CheckDisplayName(row, true)) return;
  const QString text = RowText(row);
  // An empty name is not reported even if it passes the check. The host gets the name in the
  // configured legacy code page.
  if (!text.isEmpty() && host_ != nullptr) host_->OnDisplayNameChanged(row, ToLegacy(text));
}

bool CDlgGX900SensorSummary::ValidateAll() {
  bool valid = true;
  for (int row = 0; row < kRows; ++row) {
    // The check stands before && valid so that it runs even after a failure; the other way round,
    // fields after the first bad one would go unmarked. Rows with a fixed name are disabled and
    // skipped.
    if (nameEdits_[static_cast<std::size_t>(row)]->isEnabled()) valid = CheckDisplayName(row, false) && valid;
  }
  if (applyToAll_->isChecked()) {
    valid = CheckBumpInterval(false) && valid;
    valid = CheckCalibrationInterval(false) && valid;
  }
  return valid;
}

std::string CDlgGX900SensorSummary::GetApplyToAllText() const { return CheckText(applyToAll_); }

std::string CDlgGX900SensorSummary::GetBumpEnableText(int row) const {
  // A row out of range reads as unchecked rather than failing.
  return row >= 0 && row < kRows ? CheckText(bumpBoxes_[static_cast<std::size_t>(row)]) : "0";
}

std::string CDlgGX900SensorSummary::GetCalibrationEnableText(int row) const {
  return row >= 0 && row < kRows ? CheckText(calibrationBoxes_[static_cast<std::size_t>(row)]) : "0";
}

// The text as it stands in the edit, neither trimmed nor checked.
std::string CDlgGX900SensorSummary::GetBumpIntervalText() const { return bumpInterval_->text().toStdString(); }

std::string CDlgGX900SensorSummary::GetCalibrationIntervalText() const {
  return calibrationInterval_->text().toStdString();
}

std::string CDlgGX900SensorSummary::GetDisplayNameText(int row) const {
  return row >= 0 && row < kRows ? nameEdits_[static_cast<std::size_t>(row)]->text().toStdString() : std::string();
}

void CDlgGX900SensorSummary::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Accepting Escape here keeps it from the host dialog, which would otherwise close on it.
  if (key == Qt::Key_Escape) {
    event->accept();
    return;
  }
  if (key != Qt::Key_Return && key != Qt::Key_Enter) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Enter never reaches the host dialog: it moves on to the next field of the page.
  event->accept();
  QWidget* focus = focusWidget();
  // Bump interval leads to calibration interval, and that or any name leads to the apply-to-all
  // box. From a check box, Enter leaves the focus where it is.
  if (focus == bumpInterval_) {
    calibrationInterval_->setFocus();
  } else if (focus == calibrationInterval_ ||
             std::find(nameEdits_.begin(), nameEdits_.end(), focus) != nameEdits_.end()) {
    applyToAll_->setFocus();
  }
}
