/*
 * Builds the fields the station pages have in common and moves values between them, the station
 * and the clock. LoadIdentity copies the station's values into the fields; typing then runs the
 * quiet checks, which mark a bad field. A click on the sync box goes through EnableTimePickers,
 * which sets both the pickers and the stored flag. The inlet grid needs NewInletGrid,
 * FillInletGrid and ShowInletGrid in that order, since the last two use grid_ without testing it
 * for null.
 */
#include "views/station/station_cfg_form.h"

#include <glog/logging.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimeEdit>

#include <algorithm>
#include <optional>

#include "controls/chanel_grid_ctrl.h"
#include "controls/color_edit.h"
#include "model/station/cal_station.h"
#include "platform/legacy_code_page.h"
#include "views/form_widgets.h"
#include "views/station/leading_number.h"
#include "views/station/station_dates.h"
#include "views/view_host.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kHibernateRangeText = 335, kHibernateEmptyText = 336, kLocationLongText = 337;
constexpr int kLocationAsciiText = 719;
// The upper end of an unsigned 16-bit value, 65535; the field's validator does not limit the
// length, so CheckSeconds has to.
constexpr int kMaxHibernate = 0xFFFF;
// The station stores 31 characters and a terminator.
constexpr int kMaxLocation = 31;
// Characters from this code on are not ASCII.
constexpr char16_t kFirstNonAscii = 0x80;

// Station texts are bytes of the legacy code page and must be decoded before Qt gets them; a null
// pointer reads as the empty text.
QString FromStation(const char* text) {
  return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(text != nullptr ? text : ""));
}

QLineEdit* IdentityEdit(int id) {
  auto* edit = Named(new QLineEdit, id);
  edit->setReadOnly(true);
  return edit;
}

}  // namespace

StationCfgForm::StationCfgForm(QWidget* parent)
    : QWidget(parent), utils_(std::make_unique<CommonUtils>(GetCommonUtils().Language())) {
  BuildDeviceGroup();
  // clicked and textEdited come from the user alone, not from setChecked or setText. Filling the
  // form from code therefore runs none of these handlers, and SetSyncTimeFlag has to move the
  // pickers itself.
  connect(syncTime_, &QCheckBox::clicked, this, [this] { OnSyncTimeClicked(); });
  connect(hibernate_, &QLineEdit::textEdited, this, [this] { ValidateHibernateTimeout(true); });
  connect(location_, &QLineEdit::textEdited, this, [this] { ValidateLocation(true); });
}

StationCfgForm::~StationCfgForm() = default;

void StationCfgForm::BuildDeviceGroup() {
  deviceGroup_ = new QGroupBox(this);
  deviceGrid_ = new QGridLayout(deviceGroup_);
  name_ = IdentityEdit(1043);
  model_ = IdentityEdit(1038);
  serial_ = IdentityEdit(1012);
  firmware_ = IdentityEdit(1015);
  date_ = Named(new QDateEdit, 1197);
  date_->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
  date_->setCalendarPopup(true);
  time_ = Named(new QTimeEdit, 1213);
  time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  // The clock works on these two editors, so they must exist before it is used; both are made just
  // above.
  clock_.SetEditors(date_, time_);
  syncTime_ = Named(new QCheckBox(UiText(441)), 1019);
  hibernate_ = Named(new CColorEdit, 1023);
  // Lets digits or an empty field through and nothing else, so a minus sign cannot be typed; the
  // edit owns the validator as its parent.
  hibernate_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), hibernate_));
  location_ = Named(new CColorEdit, 1025);

  // The row number goes up with the last widget of each row: the identity takes rows 0 to 3, the
  // clock 4, the sync box 5, the hibernate timeout 6 and the location 7.
  int row = 0;
  for (const auto& [label, field] : {std::pair{Label(1427, 499, name_), name_}, std::pair{Label(1369, 500, model_), model_},
                                     std::pair{Label(1376, 400, serial_), serial_},
                                     std::pair{Label(1377, 396, firmware_), firmware_}}) {
    deviceGrid_->addWidget(label, row, 0);
    deviceGrid_->addWidget(field, row++, 1, 1, 2);
  }
  deviceGrid_->addWidget(Label(1378, 402, date_), row, 0);
  auto* clockRow = new QHBoxLayout;
  clockRow->addWidget(date_, 1);
  clockRow->addWidget(time_, 1);
  deviceGrid_->addLayout(clockRow, row++, 1, 1, 2);
  deviceGrid_->addWidget(syncTime_, row++, 1, 1, 2);
  deviceGrid_->addWidget(Label(1392, 520, hibernate_), row, 0);
  deviceGrid_->addWidget(hibernate_, row, 1);
  deviceGrid_->addWidget(Named(new QLabel(UiText(460)), 1448), row++, 2);
  deviceGrid_->addWidget(Label(1431, 521, location_), row, 0);
  deviceGrid_->addWidget(location_, row, 1, 1, 2);
  deviceGrid_->setColumnStretch(1, 1);
}

// With rows 0 to 7 taken the count is 8, which is also the first free row; it grows as a page adds
// its own rows.
int StationCfgForm::NextDeviceRow() const { return deviceGrid_->rowCount(); }

void StationCfgForm::SetViewHost(ViewHost* host) { host_ = host; }

// The host's prompt goes first; the form's own one is made at the first need and kept, so the
// reference stays valid after the call.
Prompt& StationCfgForm::GetPrompt() {
  if (host_ != nullptr) return host_->GetPrompt();
  if (!ownPrompt_) ownPrompt_ = std::make_unique<QtPrompt>();
  return *ownPrompt_;
}

void StationCfgForm::SetClock(CommonUtils::Clock clock) {
  // The clock is handed over when CommonUtils is constructed, so a new object replaces the old
  // one. The current grid is told at once, and later grids take the clock from today_ in
  // NewInletGrid.
  utils_ = std::make_unique<CommonUtils>(GetCommonUtils().Language(), clock);
  today_ = clock;
  if (grid_ != nullptr) grid_->SetClock(clock);
  clock_.SetNow([clock] { return ToQDateTime(clock()); });
}

// ---- the clock -----------------------------------------------------------------------------

void StationCfgForm::EnableTimePickers(std::uint16_t flag) {
  // Just the value 1 counts as sync: a flag of 2 enables the pickers and is stored as 0.
  clock_.EnableTimePickers(flag != 1);
  syncFlag_ = flag == 1 ? 1 : 0;
}

void StationCfgForm::SetSyncTimeFlag(int value) {
  // setChecked does not emit clicked, so without the next call the pickers and the stored flag
  // would keep their old state.
  syncTime_->setChecked(value != 0);
  EnableTimePickers(value != 0 ? 1 : 0);
}

bool StationCfgForm::IsSyncTimeChecked() const { return syncTime_->isChecked(); }

// The pickers follow the box as the user leaves it: checked, the PC's time is sent.
void StationCfgForm::OnSyncTimeClicked() { EnableTimePickers(syncTime_->isChecked() ? 1 : 0); }

// ---- fields --------------------------------------------------------------------------------

QString StationCfgForm::GetHibernateTimeoutText() const { return hibernate_->text(); }
QString StationCfgForm::GetLocationText() const { return location_->text(); }

void StationCfgForm::LoadIdentity() {
  // Without a station the fields keep what they show; ClearForm is the way to empty them.
  if (station_ == nullptr) return;
  name_->setText(FromStation(station_->GetProductName()).toUpper());
  model_->setText(FromStation(station_->GetProductModel()).toUpper());
  serial_->setText(FromStation(station_->GetProductSn()).toUpper());
  firmware_->setText(FromStation(station_->GetVersionNumber()).toUpper());
  hibernate_->setText(QString::number(station_->GetHibernateTimeout()));
  location_->setText(FromStation(station_->GetLocationText()));
  clock_.SetDeviceTimeFromRecord(station_->GetRtcValue());
}

void StationCfgForm::ClearForm() {
  for (QLineEdit* edit : {name_, model_, serial_, firmware_, static_cast<QLineEdit*>(hibernate_),
                          static_cast<QLineEdit*>(location_)}) {
    edit->clear();
  }
  syncTime_->setChecked(true);
  // Goes to the clock directly, past the form's own EnableTimePickers, because that one would also
  // set syncFlag_.
  clock_.EnableTimePickers(false);
  clock_.ResetDeviceTime();
}

// ---- checks --------------------------------------------------------------------------------

void StationCfgForm::ShowError(int textId) {
  GetPrompt().ShowMessage(this, UiText(textId), Prompt::Icon::kError, Prompt::Buttons::kOk);
}

// The loud check stands for a deliberate action and the quiet one for typing, where an emptied
// field is a normal step on the way to a new value. With limits 0 and 65535, "65535" passes and
// clears the mark, while "70000" is marked and returns false.
bool StationCfgForm::CheckSeconds(CColorEdit* edit, bool quiet, int lower, int upper, int rangeText, int emptyText) {
  const QString text = edit->text().trimmed();
  if (text.isEmpty()) {
    if (quiet) return true;
    ShowError(emptyText);
    edit->setFocus();
    return false;
  }
  const std::optional<std::int64_t> value = LeadingInteger(text.toStdString());
  // A number too long for 64 bits arrives here as the largest value and fails the upper limit like
  // any other large one.
  if (!value || *value < lower || *value > upper) {
    if (!quiet) {
      ShowError(rangeText);
      edit->setFocus();
    }
    edit->MarkInvalid();
    return false;
  }
  edit->ClearInvalidMark();
  return true;
}

bool StationCfgForm::ValidateHibernateTimeout(bool quiet) {
  return CheckSeconds(hibernate_, quiet, 0, kMaxHibernate, kHibernateRangeText, kHibernateEmptyText);
}

// Blanks at both ends do not count, and an empty location passes. The length is tested first, so a
// text that is both too long and not ASCII gets the length message.
bool StationCfgForm::ValidateLocation(bool quiet) {
  const QString text = location_->text().trimmed();
  // 31 characters pass and 32 fail, which leaves room for the terminator.
  if (text.size() > kMaxLocation) {
    if (!quiet) {
      ShowError(kLocationLongText);
      location_->setFocus();
    }
    location_->MarkInvalid();
    return false;
  }
  // The station keeps 8-bit ASCII; told at once, even while typing.
  if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= kFirstNonAscii; })) {
    ShowError(kLocationAsciiText);
    location_->MarkInvalid();
    return false;
  }
  location_->ClearInvalidMark();
  return true;
}

// ---- the gas-inlet grid --------------------------------------------------------------------

CChanelGridCtrl* StationCfgForm::NewInletGrid() {
  if (grid_ != nullptr) {
    // The old grid may be inside its own call (a gas added through its menu).
    grid_->hide();
    grid_->deleteLater();
  }
  // The new grid starts hidden and is given its prompt and clock before any record; ShowInletGrid
  // shows it once it is filled and laid out.
  grid_ = Named(new CChanelGridCtrl(this), 1);
  grid_->SetPrompt(&GetPrompt());
  grid_->SetClock(today_);
  grid_->hide();
  return grid_;
}

void StationCfgForm::FillInletGrid(int dockType, const std::vector<GasInletRecord>& records, int gasRows) {
  const int inlets = static_cast<int>(records.size());
  // The grid gets its dimensions before the columns are loaded, and the remarks follow once all
  // records are in.
  grid_->SetDockType(dockType, gasRows, inlets);
  for (int inlet = 0; inlet < inlets; ++inlet) grid_->LoadInletColumn(inlet, records[static_cast<std::size_t>(inlet)]);
  grid_->FillRemarks(inlets, gasRows);
}

void StationCfgForm::ShowInletGrid() {
  grid_->AdjustLayout();
  grid_->show();
  // In a grid with too few rows or columns for this cell the index is invalid, and the selection
  // is left alone.
  const QModelIndex selected = grid_->model()->index(kSelectedGridRow, kSelectedGridColumn);
  if (selected.isValid()) grid_->setCurrentIndex(selected);
}
