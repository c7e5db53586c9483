/*
 * Runs the settings form of one single-gas instrument: it shows what the product object holds and
 * writes the user's edits back to it. The constructor builds the widgets, then connects them, then
 * sets their first state. AttachProduct picks the product, RefreshFromProduct copies it into the
 * controls, and ApplyToProduct checks the controls and hands their values to the product's
 * setters. Refresh also greys or hides settings the product does not support, and Apply reads some
 * of those widget states to decide what to leave out. The unit, decimals and gas id stored by a
 * refresh are used again when the event pages are refilled.
 */
#include "views/dlg_gx600.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "controls/color_edit.h"
#include "controls/list_ctrl.h"
#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "model/single_gas/single_gas.h"
#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "protocol/convert_helper.h"
#include "protocol/instrument_id.h"
#include "protocol/measurement_unit.h"
#include "protocol/value_codec.h"
#include "utils/kivrel/settings_store.h"
#include "views/form_widgets.h"
#include "views/pages/page_factory.h"
#include "views/password_field.h"
#include "views/pages/single_gas_events_page.h"
#include "views/gx600_sensor_units.h"
#include "views/user_dialog.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

// The family treated apart throughout: its silence and hardware controls are hidden, its sensor id
// comes from socket 0, and its user record carries its own device kind and model.
constexpr int kFamily17 = 17;

// Copies at most N - 1 characters, so the field always ends in a zero: with N = 4, "12345" is
// stored as "123".
template <std::size_t N>
void CopyText(std::array<char, N>& field, std::string_view text) {
  // Clearing the whole field first keeps the tail of a longer earlier text from showing after a
  // shorter one.
  field.fill(0);
  std::copy_n(text.begin(), std::min(text.size(), N - 1), field.begin());
}

// The length is bounded by N, so a field filled to its last byte without a closing zero is still
// read within its bounds.
template <std::size_t N>
std::string TextOf(const std::array<char, N>& field) {
  return std::string(field.data(), strnlen(field.data(), N));
}

// Built on the first call and kept until the program ends, so each parser can hold a reference to
// the same tables.
const DatalogTables& Tables() {
  static const DefaultDatalogTables tables;
  return tables;
}

}  // namespace

// ConnectHandlers and UpdateTabOrder use pointers that the Build methods create, so they have to
// come after all of these.
CDlgGX600::CDlgGX600(QWidget* parent) : CDlgSingleGasForm(parent) {
  setObjectName("CDlgGX600");
  auto* grid = new QGridLayout(this);
  tabs_ = Named(new QTabWidget, 1138);
  BuildGeneralGroup(grid);
  BuildHardwareGroup(grid);
  BuildMiscGroup(grid);
  BuildSensorGroup(grid);
  BuildTabs(grid);
  // Spare height goes to row 2, below the groups in rows 0 and 1, so a taller window does not
  // stretch the groups first.
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(2, 3);
  SetTemplateMinimumSize();
  ConnectHandlers();

  syncTime_->setChecked(true);
  EnableDeviceTimeControls(1);
  StoreUnitSet(0);
  UpdateTabOrder();
}

CDlgGX600::~CDlgGX600() = default;

// Spans both upper rows of the left column, beside the hardware and misc groups, which are stacked
// in the middle column.
void CDlgGX600::BuildGeneralGroup(QGridLayout* outer) {
  generalGroup_ = Named(new QGroupBox(UiText(397)), 1372);
  auto* grid = new QGridLayout(generalGroup_);
  users_ = Named(new QComboBox, 1091);
  deviceUser_ = Named(new QPushButton(UiText(510)), 1192);
  const PasswordField passwordField = MakePasswordField();
  password_ = passwordField.edit;
  revealPassword_ = passwordField.reveal;

  grid->addWidget(Label(1426, 353, users_), 0, 0);
  auto* userRow = new QHBoxLayout;
  userRow->addWidget(users_, 1);
  userRow->addWidget(deviceUser_);
  grid->addLayout(userRow, 0, 1);
  // The identity rows start at row 1 and the password sits at row 7, so BuildIdentityRows has rows
  // 1 to 6 to use.
  BuildIdentityRows(grid, 1);
  grid->addWidget(Label(1379, 403, password_), 7, 0);
  grid->addLayout(passwordField.row, 7, 1);
  grid->setRowStretch(8, 1);
  grid->setColumnStretch(1, 1);
  outer->addWidget(generalGroup_, 0, 0, 2, 1);
}

void CDlgGX600::BuildHardwareGroup(QGridLayout* outer) {
  hardwareGroup_ = Named(new QGroupBox(UiText(501)), 1382);
  auto* grid = new QGridLayout(hardwareGroup_);
  vibrator_ = Named(new QCheckBox(UiText(502)), 1021);
  fastStart_ = Named(new QCheckBox(UiText(503)), 1050);
  zeroAtStart_ = Named(new QCheckBox(UiText(504)), 1051);
  remainLife_ = Named(new QLineEdit, 1260);
  remainLife_->setReadOnly(true);
  remainLifeLabel_ = Named(new QLabel(QStringLiteral("Remain life time")), 1263);
  remainLifeLabel_->setBuddy(remainLife_);
  grid->addWidget(vibrator_, 0, 0, 1, 2);
  grid->addWidget(fastStart_, 1, 0, 1, 2);
  grid->addWidget(zeroAtStart_, 2, 0, 1, 2);
  grid->addWidget(remainLifeLabel_, 3, 0);
  grid->addWidget(remainLife_, 3, 1);
  grid->setRowStretch(4, 1);
  // The pair is built and later filled by RefreshRemainingLife, but it is kept hidden there too.
  remainLifeLabel_->hide();
  remainLife_->hide();
  outer->addWidget(hardwareGroup_, 0, 1);
}

void CDlgGX600::BuildMiscGroup(QGridLayout* outer) {
  miscGroup_ = Named(new QGroupBox(UiText(505)), 1425);
  auto* grid = new QGridLayout(miscGroup_);
  bumpInterval_ = Named(new CColorEdit, 1218);
  calInterval_ = Named(new CColorEdit, 1045);
  silence_ = Named(new QCheckBox(UiText(509)), 1022);
  beepInterval_ = ReadOnlyEdit(1075);
  bumpLabel_ = Label(1167, 506, bumpInterval_);
  bumpDays_ = Label(1220, 362, nullptr);
  calLabel_ = Label(1189, 507, calInterval_);
  calDays_ = Label(1205, 362, nullptr);
  silenceLabel_ = Label(1193, 508, silence_);
  beepLabel_ = Label(1188, 543, beepInterval_);
  beepUnit_ = Label(1447, 460, nullptr);
  // The casts give the list one element type. Five characters is the most a user can type, and the
  // minimum width is measured from the font so that five digits fit.
  for (QLineEdit* edit : {static_cast<QLineEdit*>(bumpInterval_), static_cast<QLineEdit*>(calInterval_)}) {
    edit->setMaxLength(5);
    edit->setMinimumWidth(QFontMetrics(edit->font()).horizontalAdvance("00000") + 12);
  }
  grid->addWidget(bumpLabel_, 0, 0);
  grid->addWidget(bumpInterval_, 0, 1);
  grid->addWidget(bumpDays_, 0, 2);
  grid->addWidget(calLabel_, 1, 0);
  grid->addWidget(calInterval_, 1, 1);
  grid->addWidget(calDays_, 1, 2);
  grid->addWidget(silenceLabel_, 2, 0);
  grid->addWidget(silence_, 2, 1, 1, 2);
  grid->addWidget(beepLabel_, 3, 0);
  grid->addWidget(beepInterval_, 3, 1);
  grid->addWidget(beepUnit_, 3, 2);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(1, 1);
  // The confidence beep is read but never shown or written.
  for (QWidget* hidden : {static_cast<QWidget*>(beepLabel_), static_cast<QWidget*>(beepInterval_),
                          static_cast<QWidget*>(beepUnit_)}) {
    hidden->hide();
  }
  // No product is attached yet, so the captions start greyed; RefreshIntervals and RefreshSilence
  // enable those of the settings the product supports.
  for (QWidget* disabled : {static_cast<QWidget*>(bumpLabel_), static_cast<QWidget*>(bumpDays_),
                            static_cast<QWidget*>(calLabel_), static_cast<QWidget*>(calDays_),
                            static_cast<QWidget*>(silenceLabel_), static_cast<QWidget*>(beepUnit_)}) {
    disabled->setEnabled(false);
  }
  outer->addWidget(miscGroup_, 1, 1);
}

// The grid is kept in a member because MoveAlarmRow places the alarm rows again for each sensor.
// The stretch row lies just below the five possible alarm rows and so keeps them together at the
// top.
void CDlgGX600::BuildSensorGroup(QGridLayout* outer) {
  sensorGroup_ = Named(new QGroupBox(UiText(425)), 1353);
  sensorGrid_ = new QGridLayout(sensorGroup_);
  BuildSensorRows(sensorGrid_, alarmLabels_, kAlarmLabelIds);
  sensorGrid_->setRowStretch(kFirstAlarmGridRow + 5, 1);
  sensorGrid_->setColumnStretch(1, 1);
  outer->addWidget(sensorGroup_, 0, 2, 2, 1);
}

// Page 0 lists alarms and page 1 lists bump tests and calibrations; FillEventPages relies on this
// order, and so does the tab index kept in the settings.
void CDlgGX600::BuildTabs(QGridLayout* outer) {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    pages_[i] = CreateGX600EventsPage(tabs_);
    tabs_->addTab(pages_[i], UiText(i == 0 ? 236 : 237));
  }
  pages_[0]->AttachProduct(nullptr);
  pages_[1]->UpdateColumnWidths(SingleGasEventsPage::kBumpCalibrationLayout);
  pages_[1]->AttachProduct(nullptr);
  pages_[1]->SetUserName(TextOf(currentUser_.userName));
  PlaceTabsAndDatalogList(outer, 2, 3);
}

void CDlgGX600::ConnectHandlers() {
  ConnectFormHandlers();
  // Connected after BuildTabs on purpose: adding the first tab makes it current and emits this
  // signal, which would overwrite the stored tab with 0.
  connect(tabs_, &QTabWidget::currentChanged, this, &CDlgGX600::OnTabChanged);
  connect(users_, &QComboBox::activated, this, &CDlgGX600::OnUserSelected);
  connect(deviceUser_, &QPushButton::clicked, this, &CDlgGX600::OnDeviceUserClicked);
  deviceUser_->setEnabled(static_cast<bool>(UserDialogs()));
  // Text set by the program is checked too; the intervals strictly unless the user is typing.
  connect(password_, &QLineEdit::textChanged, this, [this] { ValidatePassword(true); });
  connect(bumpInterval_, &QLineEdit::textChanged, this, [this] { ValidateBumpInterval(bumpInterval_->hasFocus()); });
  connect(calInterval_, &QLineEdit::textChanged, this, [this] { ValidateCalibrationInterval(calInterval_->hasFocus()); });
}

// Called again after each refresh, because the alarm rows change places with the sensor.
void CDlgGX600::UpdateTabOrder() {
  std::vector<QWidget*> order = {users_,   deviceUser_, productName_, productModel_,  serialNumber_,
                                 firmware_, date_,      time_,        syncTime_,      password_,
                                 revealPassword_, vibrator_, fastStart_, zeroAtStart_, bumpInterval_,
                                 calInterval_, silence_, sensorType_, unitCombo_,     range_};
  std::array<int, 5> rows = {0, 1, 2, 3, 4};
  // Sorts the row numbers by the place each row has on screen, so Tab moves from top to bottom. A
  // row that is not shown may still carry an older place, which does no harm because Tab skips
  // hidden widgets; on equal places the row number decides.
  std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) {
    return alarmPlaces_[static_cast<std::size_t>(a)] < alarmPlaces_[static_cast<std::size_t>(b)];
  });
  for (const int row : rows) order.push_back(alarmEdits_[static_cast<std::size_t>(row)]);
  order.push_back(tabs_);
  // setTabOrder links just two widgets, so the chain is made pair by pair.
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// ---- binding ----

void CDlgGX600::AttachProduct(Product*, Product* device) {
  // The cast gives null for a null device and for one that is not a SingleGas; the other methods
  // take null as "no product".
  product_ = dynamic_cast<SingleGas*>(device);
  for (SingleGasEventsPage* page : pages_) page->SetHost(Host());
}

// Having no product counts as a pass.
bool CDlgGX600::CheckFirmwareVersion() { return product_ == nullptr || product_->CheckFirmwareVersion(); }

void CDlgGX600::ClearView() { ClearControls(); }

// Empties the controls but leaves product_ attached, so a later RefreshFromProduct can fill them
// again.
void CDlgGX600::ClearControls() {
  for (QLineEdit* edit : {productName_, productModel_, serialNumber_, firmware_}) edit->clear();
  syncTime_->setChecked(true);
  EnableDeviceTimeControls(1);
  for (QLineEdit* edit : {sensorType_, static_cast<QLineEdit*>(password_), static_cast<QLineEdit*>(bumpInterval_),
                          static_cast<QLineEdit*>(calInterval_)}) {
    edit->clear();
  }
  for (CColorEdit* edit : alarmEdits_) edit->clear();
  ForgetShownTexts();
  for (QCheckBox* box : {vibrator_, fastStart_, zeroAtStart_}) box->setChecked(false);
  for (SingleGasEventsPage* page : pages_) page->ClearEvents();
}

// ---- refresh ----

void CDlgGX600::RefreshFromProduct() {
  // Without a product the form keeps what it shows. The steps below depend on their order: later
  // ones use the gas library type, decimals and gas id set by earlier ones.
  if (product_ == nullptr) return;
  for (SingleGasEventsPage* page : pages_) page->SetHost(Host());
  // The controls are about to show the instrument's own values, so the next Apply must not force
  // its writes as it does after a template.
  templateLoaded_ = false;
  // Every row is hidden first; RefreshAlarmRows then shows those in this sensor's mask, so no row
  // of an earlier sensor stays behind.
  HideAlarmRows();
  // Has to precede GetIdByName below, which looks up the gas in the library chosen here.
  gasLibrary_.SetType(product_->GetGasLibraryType());
  RefreshUsers();

  RefreshIdentityAndClock();

  const std::uint32_t unit = product_->GetMeasurementUnit();
  decimalPlaces_ = product_->GetDecimalPlaces();
  const std::string description = SensorDescription();
  sensorType_->setText(QString::fromStdString(description));
  // The product holds the password in the configured code page while Qt needs Unicode;
  // ApplyToProduct converts it the other way.
  password_->setText(QString::fromStdString(LegacyCodePage::Configured().ToUtf8(product_->GetPasswordText())));

  if (product_->IsConfidenceBeepSupported()) {
    beepLabel_->setEnabled(true);
    beepInterval_->setEnabled(true);
    beepInterval_->setText(QString::number(product_->GetConfidenceBeepInterval()));
  } else {
    beepLabel_->setEnabled(false);
    beepInterval_->setEnabled(false);
    beepInterval_->clear();
    // An unsupported setting is excluded on the product as well as greyed on the form; the
    // interval, silence and user steps follow the same pattern.
    product_->ExcludeConfidenceBeepInterval();
  }
  RefreshIntervals();
  RefreshSilence();

  const QString unitName = QString::fromUtf8(MeasurementUnit::GetName(unit));
  // The codec is given the unit before the range and alarm values are turned into text below.
  GetValueCodec().SetUnitType(unit);
  shownUnit_ = unit;
  gasId_ = gasLibrary_.GetIdByName(GetGasNameOfSensor(description));
  RefreshUnitCombo(unit, description);
  range_->setText(FormatRaw(static_cast<std::int32_t>(product_->GetSensorRange())));
  rangeUnit_->setText(unitName);
  RefreshAlarmRows(unitName);
  RefreshHardware();
  RefreshRemainingLife();
  RefreshEvents(static_cast<std::uint8_t>(unit));
  RefreshTabs();
  // Has to come last, since RefreshAlarmRows may have given the alarm rows new places.
  UpdateTabOrder();
}

// Builds the record of the instrument's user from nothing but the product. currentUser_ is the one
// ApplyToProduct sends, and instrumentUser_ starts out with the same values.
void CDlgGX600::RefreshUsers() {
  UserRecord record{};
  CopyText(record.instrumentSn, std::string_view(product_->GetProductSn()).substr(
                                    0, strnlen(product_->GetProductSn(), record.instrumentSn.size() - 1)));
  record.deviceKind = 1;
  record.productModel = 1;
  currentUser_ = record;
  instrumentUser_ = record;  // nothing of an instrument shown before
  if (product_->IsCurrentUserSupported()) {
    pages_[0]->UpdateColumnWidths(SingleGasEventsPage::kAlarmWithUserLayout);
    for (SingleGasEventsPage* page : pages_) page->AttachProduct(product_);
    const std::string userId = product_->FormatUserId();
    char digits[16] = {};
    // Pads the number to ten digits: "42" becomes "0000000042", and a text that does not start
    // with a number gives ten zeros.
    std::snprintf(digits, sizeof digits, "%010ld", std::strtol(userId.c_str(), nullptr, 10));
    CopyText(currentUser_.userId, digits);
    CopyText(instrumentUser_.userId, digits);
    const int family = product_->GetModelFamily();
    // Families 1 to 4 and 17 to 20 get a name from the instrument; for the others the record has
    // just the id.
    if ((family >= 1 && family <= 4) || (family >= 18 && family <= 20) || family == kFamily17) {
      // The name the instrument reported: a Write of what was read must give it back. The
      // program makes a name up only for an instrument that has none.
      const std::string name = product_->GetCurrentUserName();
      CopyText(currentUser_.userName, name);
      CopyText(instrumentUser_.userName, name);
    }
    // Replaces the device kind and model of 1 that every record starts with.
    if (family == kFamily17) {
      currentUser_.deviceKind = instrumentUser_.deviceKind = 9;
      currentUser_.productModel = instrumentUser_.productModel = kFamily17;
    }
  } else {
    // Without user support the alarm list takes the layout that has no user column.
    pages_[0]->UpdateColumnWidths(SingleGasEventsPage::kAlarmLayout);
    for (SingleGasEventsPage* page : pages_) page->AttachProduct(product_);
    product_->ExcludeCurrentUser();
  }
  SyncCurrentUser(currentUser_);
  pages_[0]->SetUserName(TextOf(currentUser_.userName));
  FillUserCombo(currentUser_);
}

// The bump interval is enabled on every product that supports intervals; the calibration interval
// is greyed for the station family, though its value is still shown.
void CDlgGX600::RefreshIntervals() {
  if (product_->IsBumpCalIntervalSupported()) {
    bumpLabel_->setEnabled(true);
    bumpInterval_->setEnabled(true);
    bumpDays_->setEnabled(true);
    bumpInterval_->setText(QString::number(product_->GetBumpInterval()));
    const bool calibration = !product_->IsStationFamily();
    calLabel_->setEnabled(calibration);
    calInterval_->setEnabled(calibration);
    calInterval_->setText(QString::number(product_->GetCalInterval()));
    calDays_->setEnabled(calibration);
  } else {
    for (QWidget* w : {static_cast<QWidget*>(bumpLabel_), static_cast<QWidget*>(bumpInterval_),
                       static_cast<QWidget*>(bumpDays_), static_cast<QWidget*>(calLabel_),
                       static_cast<QWidget*>(calInterval_), static_cast<QWidget*>(calDays_)}) {
      w->setEnabled(false);
    }
    calInterval_->clear();
    product_->ExcludeBumpCalInterval();
  }
}

// Ends in one of three states: hidden for family 17, shown and usable when supported, or shown but
// greyed. ApplyToProduct looks at the enabled state of the box to choose between setting and
// excluding the mode.
void CDlgGX600::RefreshSilence() {
  if (product_->GetModelFamily() == kFamily17) {
    silenceLabel_->setEnabled(false);
    silence_->setChecked(false);
    silence_->setEnabled(false);
    silenceLabel_->hide();
    silence_->hide();
    product_->ExcludeSilenceMode();
    return;
  }
  // Shown again explicitly, because a family 17 instrument refreshed earlier may have hidden both.
  silenceLabel_->show();
  silence_->show();
  if (product_->IsSilenceModeSupported()) {
    silenceLabel_->setEnabled(true);
    silence_->setEnabled(true);
    silence_->setChecked(product_->GetSilenceMode() == 1);
  } else {
    silenceLabel_->setEnabled(false);
    silence_->setChecked(false);
    silence_->setEnabled(false);
    product_->ExcludeSilenceMode();
  }
}

// Each mask bit stands for one row: 0x01 high alarm, 0x02 low alarm, 0x04 STEL, 0x08 TWA, 0x10
// span concentration. The rows shown are packed without gaps: mask 0x13 puts rows 0, 1 and 4 at
// places 0, 1 and 2. The station family gets no STEL or TWA row, whatever its mask says.
void CDlgGX600::RefreshAlarmRows(const QString& unitName) {
  const std::uint16_t mask = product_->GetSensorParameterMask();
  const bool station = product_->IsStationFamily();
  int place = 0;
  // The place advances just for rows that are shown, which is what closes the gaps.
  const auto show = [&](int row, std::uint32_t raw) {
    MoveAlarmRow(row, place++);
    ShowAlarmRowValue(row, raw);
  };
  if (mask & 0x01) show(0, product_->GetHighAlarm()); else alarmEdits_[0]->clear();
  if (mask & 0x02) show(1, product_->GetLowAlarm()); else alarmEdits_[1]->clear();
  if (mask & 0x04) {
    if (station) {
      alarmEdits_[2]->clear();
    } else {
      stelAsRead_ = product_->GetStelAlarm();
      show(2, stelAsRead_);
    }
  } else {
    alarmEdits_[2]->clear();
  }
  if (mask & 0x08) {
    if (!station) {
      twaAsRead_ = product_->GetTwaAlarm();
      show(3, twaAsRead_);
    }
  } else {
    alarmEdits_[3]->clear();
    alarmEdits_[3]->setEnabled(false);
  }
  if (mask & 0x10) show(4, product_->GetSpanConcentration()); else alarmEdits_[4]->clear();
  for (QLineEdit* box : alarmUnits_) box->setText(unitName);
}

// Hiding the group does more than tidy the form: ApplyToProduct tests whether it is hidden and
// then leaves the alarm device and feature values alone.
void CDlgGX600::RefreshHardware() {
  if (product_->GetModelFamily() == kFamily17) {
    for (QWidget* w : {static_cast<QWidget*>(hardwareGroup_), static_cast<QWidget*>(vibrator_),
                       static_cast<QWidget*>(fastStart_), static_cast<QWidget*>(zeroAtStart_)}) {
      w->setEnabled(false);
    }
    hardwareGroup_->hide();
    return;
  }
  // Undoes the hiding left by a family 17 instrument shown before.
  for (QWidget* w : {static_cast<QWidget*>(hardwareGroup_), static_cast<QWidget*>(vibrator_),
                     static_cast<QWidget*>(fastStart_), static_cast<QWidget*>(zeroAtStart_)}) {
    w->setEnabled(true);
    w->show();
  }
  // Bit 0x04 of the alarm device is the vibrator; ApplyToProduct writes the same bit through its
  // values 7 and 3.
  vibrator_->setChecked((product_->GetAlarmDevice() & 0x04) != 0);
  fastStart_->setChecked((product_->GetFeature() & 0x01) != 0);
  zeroAtStart_->setChecked((product_->GetFeature() & 0x02) != 0);
}

void CDlgGX600::RefreshRemainingLife() {
  const std::uint32_t seconds = product_->GetRemainLifeTime();
  // Whole days first, then the whole hours of the rest: 100000 seconds give 1 day and 13600 left
  // over, shown as "1 days 3 hours", while 7200 seconds give "2 hours".
  const auto days = static_cast<std::uint16_t>(seconds / 86400);
  const auto hours = static_cast<std::uint16_t>(seconds % 86400 / 3600);
  remainLife_->setText(days > 0 ? QStringLiteral("%1 days %2 hours").arg(days).arg(hours)
                                : QStringLiteral("%1 hours").arg(hours));
  remainLifeLabel_->hide();
  remainLife_->hide();
}

void CDlgGX600::RefreshEvents(std::uint8_t unit) {
  // The reported count is capped at the capacity, so a larger number cannot lead to reads past the
  // last event slot.
  const std::uint16_t count = std::min<std::uint16_t>(product_->GetAlarmEventCount(),
                                                       static_cast<std::uint16_t>(SingleGas::kAlarmEventCapacity));
  datalogList_->hide();
  if (count == 0) return;
  // Filling appends rows, so both pages are emptied first or a second refresh would list each
  // event twice.
  for (SingleGasEventsPage* page : pages_) page->ClearEvents();
  FillEventPages(unit, true);
}

// Reads the raw events one by one, parses each and adds it to the page its kind belongs to. With
// withAlarms false just page 1 is touched, which is what ReloadEventPages needs once page 0 has
// reloaded by its own means.
void CDlgGX600::FillEventPages(std::uint8_t unit, bool withAlarms) {
  const std::uint16_t count = std::min<std::uint16_t>(product_->GetAlarmEventCount(),
                                                       static_cast<std::uint16_t>(SingleGas::kAlarmEventCapacity));
  // Declared outside the loop because each parser is handed a pointer to it and must not outlive
  // it.
  const DatalogGasLib library(gasLibrary_);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::array<std::uint8_t, SingleGas::kAlarmEventSize> record{};
    product_->GetAlarmEvent(i, record.data());
    DatalogParser parser(Tables());
    parser.SetGasLibrary(&library);
    // A record that cannot be parsed is skipped and the remaining ones are still listed.
    if (parser.ParseRecord(record.data(), record.size(), 255) != 0) continue;
    // The unit, decimals and gas are given to the parser before any row record is taken from it
    // below.
    parser.SetSensorFormat(unit, decimalPlaces_, gasId_);
    if (withAlarms) pages_[0]->SetGasId(gasId_);
    pages_[1]->SetGasId(gasId_);
    // Kinds 1, 9 and 10 are alarms, 7, 11 and 13 bump tests, and 8, 12, 14 and 17 calibrations;
    // other kinds are left out of both lists.
    switch (parser.GetKind()) {
      case 1: case 9: case 10:
        if (withAlarms) pages_[0]->AddAlarmRow(parser.GetAlarmRecord(), true);
        break;
      case 7: case 11: case 13:
        pages_[1]->AddBumpRow(parser.GetBumpRecord());
        break;
      case 8: case 12: case 14: case 17:
        pages_[1]->AddCalibrationRow(parser.GetCalibrationRecord());
        break;
      default:
        break;
    }
  }
}

void CDlgGX600::RefreshTabs() {
  int tab = GetSettingsStore().GetGx600EventTabId();
  // A stored value other than 0 or 1 falls back to the first tab.
  if (tab != 0 && tab != 1) tab = 0;
  for (SingleGasEventsPage* page : pages_) page->RedrawList();
  // With the signals blocked, restoring the tab does not run OnTabChanged, which would write the
  // setting again; the lists were redrawn above for that reason.
  const QSignalBlocker block(tabs_);
  tabs_->setCurrentIndex(tab);
}

void CDlgGX600::OnTabChanged(int index) {
  // Qt reports -1 when no tab is current; the check keeps such a value from becoming an array
  // index.
  if (index < 0 || index > 1) return;
  pages_[static_cast<std::size_t>(index)]->RedrawList();
  GetSettingsStore().SetGx600EventTabId(index);
}

void CDlgGX600::HideAlarmRows() {
  for (std::size_t row = 0; row < alarmEdits_.size(); ++row) {
    for (QWidget* w : {static_cast<QWidget*>(alarmLabels_[row]), static_cast<QWidget*>(alarmEdits_[row]),
                       static_cast<QWidget*>(alarmUnits_[row])}) {
      w->setEnabled(false);
      w->hide();
    }
  }
}

// Moves the label, edit and unit of one alarm row to a place counted from 0 below
// kFirstAlarmGridRow, and shows them again after HideAlarmRows.
void CDlgGX600::MoveAlarmRow(int row, int place) {
  const auto r = static_cast<std::size_t>(row);
  const int gridRow = kFirstAlarmGridRow + place;
  QWidget* widgets[] = {alarmLabels_[r], alarmEdits_[r], alarmUnits_[r]};
  for (int column = 0; column < 3; ++column) {
    // Each widget leaves its old cell before it enters the new one, so it has one position in the
    // grid.
    sensorGrid_->removeWidget(widgets[column]);
    sensorGrid_->addWidget(widgets[column], gridRow, column);
    widgets[column]->show();
  }
  alarmEdits_[r]->setEnabled(true);
  // UpdateTabOrder sorts the rows by this value.
  alarmPlaces_[r] = place;
}

// Family 17 is described by the sensor in its first socket, the others by the instrument id. The
// gas name is later taken from this same text.
std::string CDlgGX600::SensorDescription() const {
  if (product_ == nullptr) return {};
  const std::uint32_t id = product_->GetModelFamily() == kFamily17
                               ? product_->GetSocketSensorId(0)
                               : product_->GetInstrumentId();
  return std::string(InstrumentId::GetDescription(id));
}

// ---- apply ----

bool CDlgGX600::ApplyToProduct(std::string& statusText) {
  if (product_ == nullptr) {
    statusText = NoProductText();
    return false;
  }
  // Comes before any setter, so nothing stays pending from an earlier Apply that stopped part way.
  product_->ClearPendingCommands();
  // True after a template was loaded, and passed on to each setter below.
  const bool force = templateLoaded_;
  product_->SetUserId(currentUser_.userId.data(), force);
  product_->SetUserName(currentUser_.userName.data(), force);
  for (SingleGasEventsPage* page : pages_) page->SetUserName(TextOf(currentUser_.userName));

  ApplyClock(force);

  const std::uint16_t mask = product_->GetSensorParameterMask();
  // The user and clock have been handed over by now, but sensor, password and hardware values are
  // set once every field has passed.
  if (!ValidateAll(mask)) {
    statusText = UiText(172).toStdString();
    return false;
  }

  ApplySensorFields(mask, !product_->IsStationFamily(), force);
  std::string password = LegacyCodePage::Configured().FromUtf8(password_->text().trimmed().toStdString());
  // Cut after the conversion, because the limit of 31 counts bytes in the instrument's code page
  // and not the characters typed.
  if (password.size() > 31) password.resize(31);
  product_->SetPassword(password.c_str(), static_cast<std::uint8_t>(password.size()), force);

  // A hidden hardware group was never shown to the user: its values stay as read.
  if (!hardwareGroup_->isHidden()) {
    // 7 and 3 differ in bit 0x04 alone, the vibrator; the two lower bits are set either way.
    product_->SetAlarmDevice(vibrator_->isChecked() ? 7 : 3, force);
    // Uses the bits RefreshHardware reads: fast start alone gives 1, zero at start alone 2, both
    // 3.
    const std::uint32_t feature = (fastStart_->isChecked() ? 0x01u : 0u) | (zeroAtStart_->isChecked() ? 0x02u : 0u);
    product_->SetFeature(feature, force);
  }
  if (!silence_->isEnabled()) {
    product_->ExcludeSilenceMode();
  } else {
    product_->SetSilenceMode(silence_->isChecked() ? 1 : 0, force);
  }
  // On failure WriteIntervals has already told the user in a box, so statusText stays as it was.
  // templateLoaded_ also stays set, so that a second try still forces the writes; WriteIntervals
  // reads the flag itself, which is why it is cleared after the call.
  if (!WriteIntervals()) return false;
  templateLoaded_ = false;
  return true;
}

// Returns true when there is nothing to write, with the intervals excluded, and false when a value
// is refused. The bump interval is set before the calibration interval is checked, so a false
// result can leave the first one already set.
bool CDlgGX600::WriteIntervals() {
  if (!bumpInterval_->isEnabled()) {
    product_->ExcludeBumpCalInterval();
    return true;
  }
  const bool force = templateLoaded_;
  const int limit = IntervalLimit();
  // An entry that cannot be read comes back as 0xFFFF, so with a limit below 65535 it is refused
  // by the same comparison as a number that is too large.
  const std::uint16_t bump = ReadIntervalDays(bumpInterval_);
  if (bump > limit) {
    ShowBox(UiText(249), static_cast<int>(Prompt::Icon::kWarning));
    return false;
  }
  product_->SetBumpInterval(bump, force);
  const bool calibration = !product_->IsStationFamily();
  calLabel_->setEnabled(calibration);
  calInterval_->setEnabled(calibration);
  const std::uint16_t cal = ReadIntervalDays(calInterval_);
  if (cal > limit) {
    ShowBox(UiText(250), static_cast<int>(Prompt::Icon::kWarning));
    return false;
  }
  product_->SetCalInterval(cal, force);
  return true;
}

// Returns the days as a whole number, so "36" gives 36, or 0xFFFF for text that is not a valid
// whole number.
std::uint16_t CDlgGX600::ReadIntervalDays(CColorEdit* edit) const {
  std::int64_t value = 0;
  std::uint8_t decimals = 0;
  // A decimal point would be dropped by the digits-only reading ("36.5" as 365).
  if (!check_concentration_valid(FieldText(edit), value, decimals) || decimals != 0) return 0xFFFF;
  return static_cast<std::uint16_t>(value & 0xFFFF);
}

// ---- units ----

int CDlgGX600::FindUnitSetOfSensor(std::string_view description) {
  return gx600_units::FindUnitSetOfSensor(description);
}

std::string CDlgGX600::GetGasNameOfSensor(std::string_view description) {
  return std::string(gx600_units::GetGasNameOfSensor(description));
}

std::uint8_t CDlgGX600::UnitSetSize(int unitSet) { return gx600_units::UnitSetSize(unitSet); }

// The instrument's own unit keeps the decimals it reported, so switching away and back restores
// its resolution; any other unit gets its default. A product must be attached.
std::uint16_t CDlgGX600::UnitChangeDecimals(std::uint32_t, std::uint32_t newUnit) const {
  return newUnit == product_->GetMeasurementUnit() ? product_->GetDecimalPlaces()
                                                   : gx600_units::DefaultDecimals(newUnit);
}

// Page 0 reloads itself, while page 1 is emptied and parsed again from the product. Both use
// decimalPlaces_, so it has to hold the new unit's decimals before this call.
void CDlgGX600::ReloadEventPages(std::uint8_t unit, std::uint16_t gasId) {
  pages_[0]->LoadEvents(unit, decimalPlaces_, gasId);
  if (product_->GetAlarmEventCount() > 0) {
    pages_[1]->ClearEvents();
    FillEventPages(unit, false);
  }
}

