/*
 * Edits one gas inlet: three bottle fields and a small grid of gases. A template fills the grid
 * row by row through staged values, and WriteGasRow keeps a copy of each gas in shownGases_,
 * numbered by the row's item data. LoadChannel goes the other way and reads the controls into
 * record_, using those copies to return an untouched raw concentration. Edits by the user run
 * quiet checks on the bottle fields and, for a new gas name, reset the row's unit. The unit column
 * keeps its options by row number, so they have to be moved whenever a row is deleted.
 */
#include "views/station/dlg_gas_channel.h"

#include <glog/logging.h>

#include <QCursor>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <charconv>

#include "controls/color_edit.h"
#include "controls/edit_grid_list_ctrl.h"
#include "controls/grid_column_trait_combo.h"
#include "controls/grid_column_trait_edit.h"
#include "controls/grid_single_col_trait_combo.h"
#include "controls/inlet_column_check.h"
#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "protocol/instrument_id.h"
#include "protocol/measurement_unit.h"
#include "utils/kivrel/gas_set.h"
#include "utils/kivrel/sensor_gas_table.h"
#include "utils/kivrel/sensor_unit_list.h"
#include "views/form_widgets.h"
#include "views/station/disabled_value.h"
#include "views/station/leading_number.h"
#include "views/station/station_dates.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kLotLabel = 1437, kLot = 1034, kSoakLabel = 1440, kSoak = 1505, kSecondsLabel = 1508;
constexpr int kSoakRangeLabel = 1534, kExpiryLabel = 1435, kExpiry = 1507, kGasList = 1506;
constexpr int kLotText = 850, kSoakText = 851, kExpiryText = 852;
constexpr int kGasNameText = 180, kConcentrationText = 331, kUnitText = 332;
constexpr int kLastGasText = 871, kLotTooLongText = 320, kLotInvalidText = 790, kSoakInvalidText = 791;
constexpr int kExpiredText = 321, kExpiryInvalidText = 322;
// CheckExpiryDate's answer for a day that is today or past.
constexpr std::uint8_t kExpiredCode = 1;
// The label of every gas row, in the hidden first column.
const QString kRowLabel = QStringLiteral("   ");

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString UnitName(std::uint32_t unitId) { return Utf8(MeasurementUnit::GetName(unitId)); }

// The first unit of the gas's unit list; 0 for a gas without one.
std::uint32_t FirstUnit(std::uint16_t gasId) {
  return SensorUnitLists::GetSensorUnitListB(SensorGasTable::SensorTypeForGas(gasId)).units[0];
}

// The field's number, 0 for none.
std::int64_t FieldInteger(const QString& text) { return LeadingInteger(text.toStdString()).value_or(0); }

}  // namespace

CDlgGasChannel::CDlgGasChannel(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, QColor(240, 240, 240));
  setPalette(look);
  Build();
}

CDlgGasChannel::~CDlgGasChannel() = default;

void CDlgGasChannel::Build() {
  lot_ = Named(new CColorEdit(this), kLot);
  soak_ = Named(new CColorEdit(this), kSoak);
  // The pattern lets through an empty field, a lone minus and numbers beyond the limit; judging
  // the range is left to ValidateSoakTime.
  soak_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), soak_));
  expiry_ = Named(new QDateEdit(this), kExpiry);
  expiry_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  expiry_->setCalendarPopup(true);
  // Label is given the field it belongs to, so the three fields are created first.
  lotLabel_ = Label(kLotLabel, kLotText, lot_);
  soakLabel_ = Label(kSoakLabel, kSoakText, soak_);
  expiryLabel_ = Label(kExpiryLabel, kExpiryText, expiry_);
  auto* seconds = Named(new QLabel(QStringLiteral("s"), this), kSecondsLabel);
  auto* range = Named(new QLabel(QStringLiteral("(0~60)"), this), kSoakRangeLabel);
  seconds->setEnabled(false);
  range->setEnabled(false);
  // The grid has to exist before it is laid out and put in the tab order below.
  BuildGrid();

  auto* layout = new QGridLayout(this);
  layout->addWidget(lotLabel_, 0, 0);
  layout->addWidget(lot_, 0, 1, 1, 3);
  layout->addWidget(soakLabel_, 1, 0);
  layout->addWidget(soak_, 1, 1);
  layout->addWidget(seconds, 1, 2);
  layout->addWidget(range, 1, 3);
  layout->addWidget(expiryLabel_, 2, 0);
  layout->addWidget(expiry_, 2, 1);
  layout->addWidget(grid_, 3, 0, 1, 4);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(3, 1);
  setTabOrder(lot_, soak_);
  setTabOrder(soak_, expiry_);
  setTabOrder(expiry_, grid_);

  // textEdited reports only what the user types, so texts set by SetBottleLotText and SetSoakTime
  // do not run these checks. They are quiet because a message box at each keystroke would
  // interrupt the typing.
  connect(lot_, &QLineEdit::textEdited, this, [this] { ValidateBottleLot(true); });
  connect(soak_, &QLineEdit::textEdited, this, [this] { ValidateSoakTime(true); });
  connect(expiry_, &QDateEdit::userDateChanged, this, [this] { ValidateExpiration(true); });
}

void CDlgGasChannel::BuildGrid() {
  grid_ = Named(new CEditGridListCtrl(this), kGasList);
  grid_->InsertHiddenLabelColumn();
  auto* names = new CGridColumnTraitCombo;
  // The index i is a place in the pick list, not a gas id: GasIdInSet turns it into the id that
  // the name is looked up by.
  for (std::size_t i = 0; i < GasSet::GasSetSizeOf(kGasSet); ++i) {
    names->AddItem(Utf8(GasSet::GasNameById(kGasSet, GasSet::GasIdInSet(kGasSet, i)).value_or("")));
  }
  names->SetEditable(false);
  unitColumn_ = new CGridSingleColTraitCombo;
  unitColumn_->SetEditable(false);
  grid_->InsertColumnTrait(kNameColumn, UiText(kGasNameText), CGridListCtrlEx::Align::kLeft, -1, names);
  grid_->InsertColumnTrait(kConcentrationColumn, UiText(kConcentrationText), CGridListCtrlEx::Align::kLeft, -1,
                           new CGridColumnTraitEdit);
  grid_->InsertColumnTrait(kUnitColumn, UiText(kUnitText), CGridListCtrlEx::Align::kLeft, -1, unitColumn_);
  // The three columns share the grid's width.
  for (int column = kNameColumn; column <= kUnitColumn; ++column) {
    grid_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
  }
  grid_->SetOwner(this);
  grid_->EnableRowDrag(false);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal comes for edits in the other columns too; OnGridCellChanged sorts out the ones that
  // matter.
  connect(grid_, &CEditGridListCtrl::EditCompleted, this,
          [this](int row, int column, const QString&) { OnGridCellChanged(row, column); });
  connect(grid_, &QWidget::customContextMenuRequested, this, [this] { OpenGasMenu(); });
}

Prompt& CDlgGasChannel::GetPrompt() {
  // A prompt set by the host wins. Otherwise one QtPrompt is made at the first need and kept, so
  // later calls return the same object.
  if (prompt_ != nullptr) return *prompt_;
  if (!ownPrompt_) ownPrompt_ = std::make_unique<QtPrompt>();
  return *ownPrompt_;
}

// ---- the host's calls ----------------------------------------------------------------------

void CDlgGasChannel::EnableControls(bool enabled) {
  // The seconds and range labels are left out on purpose of this list: they stay disabled from
  // Build on, whatever the state of the page.
  for (QWidget* control : std::initializer_list<QWidget*>{lotLabel_, soakLabel_, expiryLabel_, lot_, soak_, expiry_,
                                                          grid_}) {
    control->setEnabled(enabled);
  }
  // ShowDisabledValue looks at the edit's enabled state, so these calls must follow the loop.
  ShowDisabledValue(lot_);
  ShowDisabledValue(soak_);
  controlsEnabled_ = enabled;
}

void CDlgGasChannel::SetBottleLotText(const QString& text) {
  // The longest lot kept is one UTF-16 unit shorter than kLotUnits; the rest is cut off and
  // logged.
  constexpr int kMaxLot = static_cast<int>(GasInletRecord::kLotUnits) - 1;
  if (text.size() > kMaxLot) {
    LOG(WARNING) << "a bottle lot of " << text.size() << " characters is cut to " << kMaxLot;
  }
  lot_->setText(text.left(kMaxLot));
}

void CDlgGasChannel::SetSoakTime(int seconds) { soak_->setText(QString::number(seconds)); }

void CDlgGasChannel::SetExpirationText(std::string_view text) {
  const ExpiryTextParts parts = ParseExpiryText(text);
  const QDate date(parts.year, parts.month, parts.day);
  if (date.isValid()) expiry_->setDate(date);
}

void CDlgGasChannel::BeginGasRow(int k) {
  // Cleared before the checks: after a refused row WriteGasRow finds -1 and returns, where the old
  // index would let the staged values overwrite the previous gas.
  stagedRow_ = -1;
  if (k < 0 || k >= kMaxGasRows || grid_->GetItemCount() >= kMaxGasRows) {
    LOG(WARNING) << "gas row " << k << " of an inlet holding " << grid_->GetItemCount() << " gases is ignored; "
                 << kMaxGasRows << " fit";
    return;
  }
  const int row = grid_->InsertItem(k, kRowLabel);
  for (int column = kNameColumn; column <= kUnitColumn; ++column) grid_->SetCellEditable(row, column, true);
  stagedRow_ = row;
}

void CDlgGasChannel::SetStagedDecimals(std::uint8_t decimals) {
  // This setter must be called last for a gas, because it writes the row from everything staged so
  // far. staged_ is not emptied between rows, so a value that is not set again carries over from
  // the gas before.
  staged_.decimals = decimals;
  WriteGasRow();
}

void CDlgGasChannel::WriteGasRow() {
  if (stagedRow_ < 0 || stagedRow_ >= grid_->GetItemCount()) return;
  const int row = stagedRow_;
  SetRowGasName(row, staged_.gasId);
  const auto unit = static_cast<std::uint32_t>(staged_.unitId);
  grid_->SetItemText(row, kConcentrationColumn, QString::fromStdString(InletConcentrationText(staged_)));
  // The row remembers the gas it shows, so that it goes back as it came while left as shown.
  shownGases_.push_back(staged_);
  // The item data is the copy's index plus one: the first gas filled stores 1 and is found at
  // shownGases_[0]. ReadGasRow takes 0 as a row without a copy.
  grid_->SetItemData(row, static_cast<qint64>(shownGases_.size()));
  grid_->SetCellEditable(row, kConcentrationColumn, true);
  // The unit shown is the staged one, not the gas's first unit, so PrepareUnitCell is not used
  // here.
  unitColumn_->SetRowFlag(row, UnitRowFlag(staged_.gasId));
  grid_->SetItemText(row, kUnitColumn, UnitName(unit));
  grid_->SetCellEditable(row, kUnitColumn, true);
}

// ---- reading back --------------------------------------------------------------------------

GasInletRecord CDlgGasChannel::LoadChannel() {
  SetLotText(record_, lot_->text().toStdU16String());
  record_.soakTime = static_cast<std::int16_t>(FieldInteger(soak_->text()));
  record_.expiry = ToOleDate(expiry_->date());
  // Only the rows in the grid are read. Entries of record_ past gasCount keep what an earlier load
  // left there, so readers must go by the count.
  const int rows = std::min(grid_->GetItemCount(), kMaxGasRows);
  record_.gasCount = static_cast<std::int8_t>(rows);
  for (int row = 0; row < rows; ++row) ReadGasRow(row, record_.gases[static_cast<std::size_t>(row)]);
  return record_;
}

// Fills the entry in steps and stops at the first empty cell. Without a name nothing changes;
// without a concentration only the gas id is stored; without a unit the old unit, decimals and
// concentration stay beside the new gas id.
void CDlgGasChannel::ReadGasRow(int row, InletGasEntry& entry) const {
  const QString name = grid_->GetItemText(row, kNameColumn);
  if (name.isEmpty()) return;
  entry.gasId = GasSet::GasIdByName(kGasSet, name.toStdString());
  const QString concentration = grid_->GetItemText(row, kConcentrationColumn);
  if (concentration.isEmpty()) return;
  // In the legacy code page, as the instrument reads it.
  const std::string typed = LegacyCodePage::Configured().FromUtf8(concentration.trimmed().toStdString());
  const std::uint32_t sensorType = SensorGasTable::SensorTypeForGas(entry.gasId);
  const QString unit = grid_->GetItemText(row, kUnitColumn);
  if (unit.isEmpty()) return;
  const std::uint32_t unitId = MeasurementUnit::FindIdByName(unit.toStdString());
  entry.unitId = static_cast<std::int32_t>(unitId);
  // Oxygen is shown to a tenth of a percent, every other gas in whole units.
  entry.decimals = InstrumentId::IsO2Sensor(sensorType) ? 1 : 0;
  // A row still showing its gas as filled keeps the raw concentration.
  const auto shown = static_cast<std::size_t>(grid_->GetItemData(row));
  if (shown > 0 && shown <= shownGases_.size()) {
    const InletGasEntry& filled = shownGases_[shown - 1];
    // Gas and unit must match as well as the text, since the same digits under another unit stand
    // for another raw value. If one of the three differs, the typed number is encoded afresh.
    if (filled.gasId == entry.gasId && static_cast<std::uint32_t>(filled.unitId) == unitId &&
        InletConcentrationText(filled) == typed) {
      entry.concentration = filled.concentration;
      return;
    }
  }
  // The number at the start of the text, in the C conventions whatever the locale.
  double value = 0.0;
  // Parsing stops at the first character that does not fit: "12.5x" gives 12.5. Text that does not
  // start with a number leaves value at 0. from_chars skips no leading blanks, which is why the
  // text was trimmed above.
  std::from_chars(typed.data(), typed.data() + typed.size(), value);
  // Beyond 32 bits the value is held at the top, as the codec holds it.
  entry.concentration = EncodeInletConcentration(value, unitId, entry.decimals).value_or(0x7FFFFFFFu);
}

// ---- checks --------------------------------------------------------------------------------

bool CDlgGasChannel::Fail(CColorEdit* edit, int textId, bool quiet, bool mark) {
  if (!quiet) {
    GetPrompt().ShowMessage(this, UiText(textId), Prompt::Icon::kError, Prompt::Buttons::kOk);
    if (edit != nullptr) {
      edit->setFocus();
    } else {
      expiry_->setFocus();
    }
  }
  if (mark && edit != nullptr) edit->MarkInvalid();
  return false;
}

bool CDlgGasChannel::ValidateBottleLot(bool quiet) {
  switch (CheckPrintableText15(lot_->text().trimmed().toStdString())) {
    case check_code::kValid:
      lot_->ClearInvalidMark();
      return true;
    case check_code::kLength:
      return Fail(lot_, kLotTooLongText, quiet, true);
    default:
      return Fail(lot_, kLotInvalidText, quiet, true);
  }
}

bool CDlgGasChannel::ValidateSoakTime(bool quiet) {
  // An empty field is checked as 0, because FieldInteger falls back to that when there is no
  // number.
  if (IsOutside0To60(FieldInteger(soak_->text()))) return Fail(soak_, kSoakInvalidText, quiet, true);
  soak_->ClearInvalidMark();
  return true;
}

bool CDlgGasChannel::ValidateExpiration(bool quiet) {
  const QDate date = expiry_->date();
  // Today comes from clock_, so a clock set by the host also moves the limit between a good and an
  // expired bottle.
  const LocalTime day = MakeLocalTime(date.year(), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  switch (CheckExpiryDate(day, clock_())) {
    case check_code::kValid:
      return true;
    case kExpiredCode:
      return Fail(nullptr, kExpiredText, quiet, false);
    default:
      return Fail(nullptr, kExpiryInvalidText, quiet, false);
  }
}

// ---- the gas grid --------------------------------------------------------------------------

std::uint8_t CDlgGasChannel::UnitRowFlag(std::uint16_t gasId) {
  const SensorUnitList list = SensorUnitLists::GetSensorUnitListB(SensorGasTable::SensorTypeForGas(gasId));
  std::uint32_t flag = 0;
  for (std::size_t k = 0; k < list.units.size() && list.units[k] != 0; ++k) {
    flag |= list.units[k];
    // Only the first unit moves to the high four bits; it must be below 16 to survive the cast to
    // 8 bits.
    if (k == 0) flag <<= 4;
  }
  return static_cast<std::uint8_t>(flag);
}

void CDlgGasChannel::SetRowGasName(int row, std::uint16_t gasId) {
  grid_->SetItemText(row, kNameColumn, Utf8(GasSet::GasNameById(kGasSet, gasId).value_or("")));
  grid_->SetCellEditable(row, kNameColumn, true);
}

void CDlgGasChannel::PrepareUnitCell(int row, std::uint16_t gasId, bool clearOptions) {
  if (clearOptions) unitColumn_->ClearRowOptions(row);
  unitColumn_->SetRowFlag(row, UnitRowFlag(gasId));
  // The cell goes back to the gas's first unit, as the unit shown before may not be in the new
  // gas's list.
  grid_->SetItemText(row, kUnitColumn, UnitName(FirstUnit(gasId)));
}

void CDlgGasChannel::OnGridCellChanged(int row, int column) {
  // Only a new name goes on. The concentration text stays as typed and from then on counts in the
  // new gas's first unit.
  if (column != kNameColumn || row < 0 || row >= grid_->GetItemCount()) return;
  const std::uint16_t gasId = GasSet::GasIdByName(kGasSet, grid_->GetItemText(row, kNameColumn).toStdString());
  PrepareUnitCell(row, gasId, true);
  grid_->viewport()->update();
}

// Walks the pick list in order and compares ids, not names. If the list starts with ids 3, 7 and 9
// and one row names 3, the answer is 7.
std::uint16_t CDlgGasChannel::PickFreeGas() const {
  const std::size_t size = GasSet::GasSetSizeOf(kGasSet);
  const auto named = [this](std::uint16_t gasId) {
    for (int row = 0; row < grid_->GetItemCount(); ++row) {
      const QString name = grid_->GetItemText(row, kNameColumn);
      // OnAddGas calls this when its new row is already in the grid without a name, so unnamed
      // rows have to be passed over.
      if (!name.isEmpty() && GasSet::GasIdByName(kGasSet, name.toStdString()) == gasId) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint16_t gasId = GasSet::GasIdInSet(kGasSet, i);
    if (!named(gasId)) return gasId;
  }
  return GasSet::GasIdInSet(kGasSet, size - 1);
}

QMenu* CDlgGasChannel::OpenGasMenu() {
  const int rows = grid_->GetItemCount();
  auto* menu = new QMenu(this);
  // popup returns at once and the menu deletes itself when it closes, so a caller must not keep
  // the returned pointer beyond that.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (rows < kMaxGasRows) {
    QAction* add = menu->addAction(QStringLiteral("Add gas"));
    // The command number is stored as the object name, by which the action can be found without
    // its text.
    add->setObjectName(QString::number(kAddGasCommand));
    connect(add, &QAction::triggered, this, &CDlgGasChannel::OnAddGas);
  }
  if (rows > 0) {
    QAction* remove = menu->addAction(QStringLiteral("Delete gas"));
    remove->setObjectName(QString::number(kDeleteGasCommand));
    connect(remove, &QAction::triggered, this, &CDlgGasChannel::OnDeleteGas);
  }
  menu->popup(QCursor::pos());
  return menu;
}

void CDlgGasChannel::OnAddGas() {
  const int rows = grid_->GetItemCount();
  // Checked again here, as this method is public and can be called without the menu.
  if (rows >= kMaxGasRows) return;
  const int row = grid_->InsertItem(rows, kRowLabel);
  const std::uint16_t gasId = PickFreeGas();
  SetRowGasName(row, gasId);
  grid_->SetCellEditable(row, kConcentrationColumn, true);
  grid_->SetCellEditable(row, kUnitColumn, true);
  // Until a concentration is typed, ReadGasRow takes nothing but the gas id from this row.
  grid_->SetItemText(row, kConcentrationColumn, QString());
  PrepareUnitCell(row, gasId, true);
}

void CDlgGasChannel::OnDeleteGas() {
  const int rows = grid_->GetItemCount();
  if (rows == 1) {
    GetPrompt().ShowMessage(this, UiText(kLastGasText), Prompt::Icon::kNone, Prompt::Buttons::kOk);
    return;
  }
  int row = grid_->GetFocusRow();
  // Without a focused row the last possible row is meant. In a grid of three rows that is row 4,
  // which the next line refuses, so nothing is deleted; only a full grid loses its last gas this
  // way.
  if (row < 0 || row >= kMaxGasRows) row = kMaxGasRows - 1;
  // shownGases_ is not shortened, because the item data of the remaining rows still counts into
  // it; removing a copy would pair them with the wrong gases.
  if (row >= rows || !grid_->DeleteItem(row)) return;
  // The unit lists are kept by row: the rows below move up with their gases.
  for (int r = row; r + 1 < rows; ++r) unitColumn_->SetRowFlag(r, unitColumn_->RowFlag(r + 1));
  // With four rows and row 1 deleted, the loop copies the flags of rows 2 and 3 to rows 1 and 2;
  // the options of row 3, which is gone, are then emptied.
  unitColumn_->ClearRowOptions(rows - 1);
}
