// Construction, layout and the value getters and setters of the multi-gas configuration page.
// The sensor sub-tab is in multi_gas_cfg_sensors.cpp, the device users in
// multi_gas_cfg_users.cpp, the checks and handlers in multi_gas_cfg_checks.cpp.
#include "views/multi_gas/multi_gas_cfg_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/color_edit.h"
#include "controls/standard_icon.h"
#include "protocol/check_valid.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/radio_module_table.h"
#include "views/form_widgets.h"
#include "views/multi_gas/dlg_gx900_factory.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "views/pages/page_factory.h"
#include "views/password_field.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

// For values that come from the instrument: disabled, so the user can see but not change them.
QLineEdit* IdentityEdit(int id) {
  auto* edit = Named(new QLineEdit, id);
  edit->setEnabled(false);
  return edit;
}

// Only the button of value checked (none for a value without one); exclusive groups cannot
// otherwise be emptied.
void CheckOnly(QButtonGroup* group, int value) {
  // Values are compared with the ids given to the buttons when they joined the group. With -1 no
  // button matches and the group ends up empty; with 255 the pump group checks its "none" button.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == value);
  group->setExclusive(true);
}

bool Checked(const QAbstractButton* button) { return button->isChecked(); }

QString Number(int value) { return QString::number(value); }

// A whole number typed without a decimal point, or nothing.
bool WholeNumber(const QString& text, std::int64_t& value) {
  // The dot test comes before parsing, so "30.0" is refused although its value is whole, while "
  // 30 " passes as 30. That also makes the decimals count irrelevant, and it is dropped.
  const std::string trimmed = text.trimmed().toStdString();
  if (trimmed.find('.') != std::string::npos) return false;
  std::uint8_t decimals = 0;
  return check_concentration_valid(trimmed, value, decimals);
}

}  // namespace

// The order matters: traits_ is set before Build reads it, Build creates the widgets whose
// pointers go to the base class, and the handlers connect to those same widgets. The last three
// calls put the page into the state of no instrument: no radio module, no integration box, empty
// identity and password.
CMultiGasCfgPage::CMultiGasCfgPage(Traits traits, QWidget* parent) : CCfgFieldPage(parent), traits_(std::move(traits)) {
  Build();
  Fields fields;
  fields.deviceName = deviceName_;
  fields.deviceModel = deviceModel_;
  fields.serialNumber = serialNumber_;
  fields.firmware = firmware_;
  fields.password = password_;
  fields.date = date_;
  fields.time = time_;
  fields.syncTime = syncTime_;
  fields.backlight = backlight_;
  fields.temperature = temperature_;
  fields.diagnostic = diagnostic_;
  fields.datalogInterval = datalog_;
  SetFields(fields);
  ConnectHandlers();
  SetWirelessModule(kNoModule);
  HideIntegrationInterface();
  ClearPage();
}

CMultiGasCfgPage::~CMultiGasCfgPage() = default;

// The summary and sensor pages show their own messages, so the prompt is handed on to each. A null
// host passes them a null prompt.
void CMultiGasCfgPage::SetViewHost(ViewHost* host) {
  CCfgFieldPage::SetViewHost(host);
  Prompt* prompt = host != nullptr ? &host->GetPrompt() : nullptr;
  summary_->SetPrompt(prompt);
  for (SensorPage* page : sensorPages_) page->SetPrompt(prompt);
}

// The factory widget exists only when the page was built in factory mode, so the tab cannot be
// requested on any other page.
void CMultiGasCfgPage::SetFactoryTabPresent(bool present) { factoryTab_ = present && factory_ != nullptr; }

// ---- layout ----

void CMultiGasCfgPage::Build() {
  auto* columns = new QGridLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(BuildGeneralGroup());
  left->addWidget(BuildWirelessGroup());
  left->addStretch(1);
  auto* middle = new QVBoxLayout;
  middle->addWidget(BuildHardwareGroup());
  middle->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(BuildAlarmGroup());
  right->addWidget(BuildDatalogGroup());
  right->addWidget(BuildStartupRows());
  right->addWidget(BuildPolicyGroup());
  right->addWidget(BuildFormatRow());
  right->addStretch(1);
  columns->addLayout(left, 0, 0);
  columns->addLayout(middle, 0, 1);
  columns->addLayout(right, 0, 2);
  BuildSensorTabs();
  columns->addWidget(tabs_, 1, 0, 1, 3);
  auto* extras = new QHBoxLayout;
  // The order label, edit, label, edit is fixed: the casts and buddy links below address the
  // entries by position.
  factoryExtras_ = {Named(new QLabel(UiText(345)), 1348), Named(new QLineEdit, 1233), Named(new QLabel(UiText(346)), 1349),
                    Named(new QLineEdit, 1234)};
  static_cast<QLabel*>(factoryExtras_[0])->setBuddy(factoryExtras_[1]);
  static_cast<QLabel*>(factoryExtras_[2])->setBuddy(factoryExtras_[3]);
  for (QWidget* extra : factoryExtras_) extras->addWidget(extra);
  extras->addStretch(1);
  columns->addLayout(extras, 2, 0, 1, 3);
  columns->setRowStretch(1, 1);
  for (int column = 0; column < 3; ++column) columns->setColumnStretch(column, 1);
  // Comes after the extras' layout has joined the page, because showing a widget without a parent
  // would open it as a window of its own.
  ShowFactoryExtras(traits_.factoryMode);
  // Must be last: it looks the controls up among the page's children, and they become children
  // only when their layouts are attached.
  HideAbsentControls();
}

// Controls an instrument lacks are built and then hidden, not left out, so the member pointers
// stay valid and the setters need no null tests.
void CMultiGasCfgPage::HideAbsentControls() {
  std::vector<int> absent;
  // Covers the man-down box with its labels, sensitivity buttons, edits and unit texts. A control
  // added to that block needs its id here too, or it stays visible alone.
  if (!traits_.hasManDown) absent.insert(absent.end(), {1143, 1397, 1211, 1212, 1214, 1398, 1360, 1438, 1399, 1361, 1443});
  if (!traits_.hasVibrator) absent.push_back(1223);
  if (!traits_.hasAutoFlip) absent.push_back(1224);
  if (!traits_.hasPolicy) absent.push_back(1297);
  for (const int id : absent) {
    if (QWidget* control = findChild<QWidget*>(QString::number(id))) control->hide();
  }
  if (!traits_.hasUsers) ShowUserRow(false);
}

QGroupBox* CMultiGasCfgPage::BuildGeneralGroup() {
  auto* group = Named(new QGroupBox(UiText(397)), 1372);
  auto* grid = new QGridLayout(group);
  users_ = Named(new QComboBox, 1091);
  deviceUserButton_ = Named(new QPushButton(UiText(510)), 1192);
  // The button's own icon is not given; a standard one stands in.
  deviceUserButton_->setIcon(StandardIcon(QStyle::SP_FileDialogContentsView));
  deviceName_ = IdentityEdit(1043);
  deviceName_->setReadOnly(true);
  deviceModel_ = IdentityEdit(1038);
  serialNumber_ = IdentityEdit(1012);
  firmware_ = IdentityEdit(1015);
  const PasswordField passwordField = MakePasswordField();
  password_ = passwordField.edit;
  revealPassword_ = passwordField.reveal;
  date_ = Named(new QDateEdit, 1197);
  date_->setDisplayFormat("MM/dd/yyyy");
  time_ = Named(new QTimeEdit, 1213);
  time_->setDisplayFormat("HH:mm:ss");
  syncTime_ = Named(new QCheckBox(UiText(441)), 1019);
  productId_ = IdentityEdit(1226);
  productIdLabel_ = Named(new QLabel(QStringLiteral("Product Id")), 1172);
  productIdLabel_->setBuddy(productId_);

  userLabel_ = Label(1426, 353, users_);
  grid->addWidget(userLabel_, 0, 0);
  auto* userRow = new QHBoxLayout;
  userRow->addWidget(users_, 1);
  userRow->addWidget(deviceUserButton_);
  grid->addLayout(userRow, 0, 1);
  AddFieldRow(grid, 1, Label(1373, 398, deviceName_), deviceName_);
  AddFieldRow(grid, 2, Label(1308, 399, deviceModel_), deviceModel_);
  AddFieldRow(grid, 3, Label(1376, 400, serialNumber_), serialNumber_);
  AddFieldRow(grid, 4, Label(1377, 396, firmware_), firmware_);
  grid->addWidget(Label(1379, 403, password_), 5, 0);
  grid->addLayout(passwordField.row, 5, 1);
  grid->addWidget(Label(1378, 402, date_), 6, 0);
  auto* clockRow = new QHBoxLayout;
  clockRow->addWidget(date_, 1);
  clockRow->addWidget(time_, 1);
  grid->addLayout(clockRow, 6, 1);
  grid->addWidget(syncTime_, 7, 1);
  grid->addWidget(productIdLabel_, 8, 0);
  grid->addWidget(productId_, 8, 1);
  grid->setColumnStretch(1, 1);
  // Hidden until ShowFactoryIdentity swaps this row with the device model's.
  productIdLabel_->hide();
  productId_->hide();
  return group;
}

QGroupBox* CMultiGasCfgPage::BuildHardwareGroup() {
  auto* group = Named(new QGroupBox(UiText(404)), 1382);
  auto* grid = new QGridLayout(group);
  language_ = Named(new QComboBox, 1101);
  contrast_ = Named(new QSlider(Qt::Horizontal), 1225);
  // The slider limits what SetLcdContrast passes on: a byte of 200 ends up as 100.
  contrast_->setRange(0, 100);
  contrast_->setTickInterval(5);
  contrast_->setTickPosition(QSlider::TicksBelow);
  autoFlip_ = Named(new QCheckBox(UiText(524)), 1224);
  grid->addWidget(Label(1387, 409, language_), 0, 0);
  grid->addWidget(language_, 0, 1);
  grid->addWidget(Label(1386, 408, contrast_), 1, 0);
  grid->addWidget(contrast_, 1, 1);
  grid->addWidget(autoFlip_, 2, 0, 1, 2);

  auto* lightGroup = Named(new QGroupBox(UiText(407)), 1385);
  auto* light = new QHBoxLayout(lightGroup);
  backlight_ = new QButtonGroup(this);
  light->addWidget(GroupRadio(backlight_, 1153, 447, 0));
  light->addWidget(GroupRadio(backlight_, 1155, 448, 1));
  light->addWidget(GroupRadio(backlight_, 1243, 449, 2));
  grid->addWidget(lightGroup, 3, 0, 1, 2);

  auto* pumpGroup = Named(new QGroupBox(UiText(405)), 1384);
  auto* pump = new QGridLayout(pumpGroup);
  pump_ = new QButtonGroup(this);
  pump->addWidget(GroupRadio(pump_, 1152, 444, 0), 0, 0);
  pump->addWidget(GroupRadio(pump_, 1154, 445, 1), 0, 1);
  // The ids are the speed values, and 2 has no button: SetPumpSpeed maps it to 1. Code that goes
  // through the buttons by id must skip 2.
  pump->addWidget(GroupRadio(pump_, 1159, 197, 3), 0, 2);
  // Stands for an instrument without a pump choice. It is disabled because only
  // SetPumpControlsForInstrument may check it.
  pumpNone_ = GroupRadio(pump_, 1241, 528, 255);
  pumpNone_->setEnabled(false);
  pump->addWidget(pumpNone_, 1, 0, 1, 3);
  grid->addWidget(pumpGroup, 4, 0, 1, 2);

  temperature_ = Named(new QComboBox, 1230);
  // The unit code travels as item data, so GetTemperatureUnit does not depend on the order or the
  // wording of the entries.
  temperature_->addItem(UiText(466), kCelsius);
  temperature_->addItem(UiText(467), kFahrenheit);
  grid->addWidget(Label(1388, 410, temperature_), 5, 0);
  grid->addWidget(temperature_, 5, 1);
  diagnostic_ = Named(new QCheckBox(UiText(443)), 1228);
  grid->addWidget(diagnostic_, 6, 0, 1, 2);
  heartbeat_ = Named(new CColorEdit, 1071);
  heartbeatLabel_ = Label(1401, 680, heartbeat_);
  heartbeatUnit_ = Named(new QLabel(UiText(460)), 1073);
  grid->addWidget(heartbeatLabel_, 7, 0);
  auto* heartbeatRow = new QHBoxLayout;
  heartbeatRow->addWidget(heartbeat_, 1);
  heartbeatRow->addWidget(heartbeatUnit_);
  grid->addLayout(heartbeatRow, 7, 1);
  integration_ = Named(new QCheckBox(UiText(530)), 1227);
  integration_->setEnabled(false);
  grid->addWidget(integration_, 8, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  return group;
}

QGroupBox* CMultiGasCfgPage::BuildWirelessGroup() {
  auto* group = Named(new QGroupBox(UiText(459)), 1402);
  auto* grid = new QGridLayout(group);
  module_ = Named(new QComboBox, 1321);
  module_->setEnabled(false);
  const RadioModuleTable& modules = GetRadioModuleTable();
  // Entries follow the rows of the module table, which lets SetWirelessModule use a row number as
  // the combo index.
  for (std::uint8_t row = 0; row < RadioModuleTable::kRowCount; ++row) {
    module_->addItem(QString::fromStdString(modules.NameAt(row)));
  }
  channel_ = Named(new QComboBox, 1323);
  channelLabel_ = Label(1283, 419, channel_);
  wirelessNone_ = Named(new QRadioButton(UiText(525)), 1240);
  wirelessNone_->setEnabled(false);
  wirelessNone_->setAutoExclusive(false);
  grid->addWidget(Label(1281, 418, module_), 0, 0);
  grid->addWidget(module_, 0, 1);
  grid->addWidget(channelLabel_, 1, 0);
  grid->addWidget(channel_, 1, 1);
  grid->addWidget(wirelessNone_, 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  return group;
}

QGroupBox* CMultiGasCfgPage::BuildAlarmGroup() {
  auto* group = Named(new QGroupBox(UiText(411)), 1391);
  auto* grid = new QGridLayout(group);
  auto* deviceGroup = Named(new QGroupBox(UiText(499)), 1427);
  auto* device = new QHBoxLayout(deviceGroup);
  led_ = Named(new QCheckBox(UiText(522)), 1202);
  buzzer_ = Named(new QCheckBox(UiText(523)), 1222);
  vibrator_ = Named(new QCheckBox(UiText(502)), 1223);
  device->addWidget(led_);
  device->addWidget(buzzer_);
  device->addWidget(vibrator_);
  grid->addWidget(deviceGroup, 0, 0, 1, 3);

  alarmMode_ = new QButtonGroup(this);
  // The ids 0 and 1 are also the values in a template and the ones IsAlarmLatched asks for; change
  // them together.
  auto* autoReset = GroupRadio(alarmMode_, 1244, 453, 0);
  grid->addWidget(Label(1434, 527, autoReset), 1, 0);
  grid->addWidget(autoReset, 1, 1);
  grid->addWidget(GroupRadio(alarmMode_, 1245, 454, 1), 1, 2);

  manDown_ = Named(new QCheckBox(UiText(461)), 1143);
  grid->addWidget(manDown_, 2, 0, 1, 3);
  sensitivity_ = new QButtonGroup(this);
  auto* low = GroupRadio(sensitivity_, 1211, 455, 0);
  grid->addWidget(Label(1397, 414, low), 3, 0);
  auto* levels = new QHBoxLayout;
  levels->addWidget(low);
  levels->addWidget(GroupRadio(sensitivity_, 1212, 456, 1));
  levels->addWidget(GroupRadio(sensitivity_, 1214, 458, 2));
  grid->addLayout(levels, 3, 1, 1, 2);
  motionless_ = Named(new CColorEdit, 1360);
  warning_ = Named(new CColorEdit, 1361);
  grid->addWidget(Label(1398, 415, motionless_), 4, 0);
  grid->addWidget(motionless_, 4, 1);
  grid->addWidget(Named(new QLabel(UiText(460)), 1438), 4, 2);
  grid->addWidget(Label(1399, 416, warning_), 5, 0);
  grid->addWidget(warning_, 5, 1);
  grid->addWidget(Named(new QLabel(UiText(460)), 1443), 5, 2);
  grid->setColumnStretch(1, 1);
  // Matches the man-down box, which starts unchecked. It has to come after the buttons and edits
  // have been created, since it touches them all.
  EnableManDownControls(false);
  return group;
}

QGroupBox* CMultiGasCfgPage::BuildDatalogGroup() {
  datalogGroup_ = Named(new QGroupBox(UiText(290)), 1432);
  auto* grid = new QGridLayout(datalogGroup_);
  datalog_ = Named(new CColorEdit, 1070);
  grid->addWidget(Label(1400, 417, datalog_), 0, 0);
  grid->addWidget(datalog_, 0, 1);
  grid->addWidget(Named(new QLabel(UiText(460)), 1072), 0, 2);
  grid->setColumnStretch(1, 1);
  return datalogGroup_;
}

// The startup options sit under the datalog group but outside it: an instrument without a
// datalog interval still has them.
QWidget* CMultiGasCfgPage::BuildStartupRows() {
  auto* box = new QWidget;
  auto* grid = new QVBoxLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  zeroCal_ = Named(new QCheckBox(UiText(529)), 1065);
  pumpTest_ = Named(new QCheckBox(UiText(632)), 1067);
  // The control id comes from the traits because it differs between the pages built on this class.
  fastStartup_ = Named(new QCheckBox(UiText(450)), traits_.fastStartupId);
  inertO2_ = Named(new QCheckBox(UiText(877)), 1231);
  // Stays hidden until ShowInertO2ModeBox offers it; the flags and SetInertO2Mode both go by this
  // state.
  inertO2_->hide();
  for (QWidget* check : {static_cast<QWidget*>(zeroCal_), static_cast<QWidget*>(pumpTest_),
                         static_cast<QWidget*>(fastStartup_), static_cast<QWidget*>(inertO2_)}) {
    grid->addWidget(check);
  }
  return box;
}

QGroupBox* CMultiGasCfgPage::BuildPolicyGroup() {
  policyGroup_ = Named(new QGroupBox(UiText(531)), 1297);
  auto* grid = new QGridLayout(policyGroup_);
  mustBump_ = Named(new QCheckBox(UiText(532)), 1229);
  bumpLock_ = Named(new QCheckBox(UiText(533)), 1204);
  mustCal_ = Named(new QCheckBox(UiText(534)), 1236);
  calLock_ = Named(new QCheckBox(UiText(535)), 1287);
  grid->addWidget(mustBump_, 0, 0);
  grid->addWidget(bumpLock_, 0, 1);
  grid->addWidget(mustCal_, 1, 0);
  grid->addWidget(calLock_, 1, 1);
  if (traits_.hasPolicy) SetToolTips();
  return policyGroup_;
}

void CMultiGasCfgPage::SetToolTips() {
  mustBump_->setToolTip(UiText(597));
  mustCal_->setToolTip(UiText(598));
  bumpLock_->setToolTip(UiText(599));
  calLock_->setToolTip(UiText(600));
}

QWidget* CMultiGasCfgPage::BuildFormatRow() {
  auto* box = new QWidget;
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  timeFormat_ = new QButtonGroup(this);
  // The ids are the stored values: 1 for the format GetTimeFormat12Hours reports as true, 0 for
  // the other.
  auto* twelve = GroupRadio(timeFormat_, 1246, 536, 1);
  grid->addWidget(Label(1436, 540, twelve), 0, 0);
  grid->addWidget(twelve, 0, 1);
  grid->addWidget(GroupRadio(timeFormat_, 1249, 537, 0), 0, 2);
  authMode_ = new QButtonGroup(this);
  grid->addWidget(GroupRadio(authMode_, 1252, 538, 0), 1, 1);
  grid->addWidget(GroupRadio(authMode_, 1257, 539, 1), 1, 2);
  return box;
}

// Creates the pages once and hides them. They are children of this page without a place in a
// layout, so without the hide calls they would appear on top of it as soon as it is shown. Sensor
// pages are kept for the life of the page and reused, whichever instrument is connected.
void CMultiGasCfgPage::BuildSensorTabs() {
  tabs_ = Named(new QTabWidget, kSensorTabId);
  if (traits_.factoryMode) {
    factory_ = new CDlgGX900Factory(this);
    factory_->hide();
  }
  summary_ = new CDlgGX900SensorSummary(this);
  summary_->hide();
  summary_->SetHost(this);
  if (HasSensorPage()) {
    for (int i = 0; i < traits_.sensorPages; ++i) {
      SensorPage* page = CreateSensorPage(this);
      page->hide();
      sensorPages_.push_back(page);
    }
  }
  factoryTab_ = traits_.factoryMode;
}

// ---- value getters ----

std::uint8_t CMultiGasCfgPage::GetAlarmOutputs() const {
  const bool vibrator = traits_.hasVibrator && Checked(vibrator_);
  return static_cast<std::uint8_t>((Checked(led_) ? 1 : 0) | (Checked(buzzer_) ? 2 : 0) | (vibrator ? 4 : 0));
}

// With neither button checked the alarm counts as not latched.
bool CMultiGasCfgPage::IsAlarmLatched() const { return !Checked(alarmMode_->button(0)) && Checked(alarmMode_->button(1)); }

// Only real speeds get through: the "none" button (255) and an empty group (-1) both give 0.
std::uint8_t CMultiGasCfgPage::GetPumpSpeed() const {
  const int checked = pump_->checkedId();
  return checked == 0 || checked == 1 || checked == 3 ? static_cast<std::uint8_t>(checked) : 0;
}

// Returns false and leaves the code untouched when no unit is selected, so callers have to test
// the result.
bool CMultiGasCfgPage::GetTemperatureUnit(std::uint8_t& code) const {
  if (temperature_->currentIndex() < 0) return false;
  code = static_cast<std::uint8_t>(temperature_->currentData().toInt());
  return true;
}

// Gives either the id or the position, as the traits demand. With the ids 0, 3, 5 and the second
// entry chosen, the result is 3 by id and 1 by position.
bool CMultiGasCfgPage::GetLanguage(std::uint8_t& id) const {
  const int index = language_->currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= languages_.size()) return false;
  id = traits_.languageById ? languages_[static_cast<std::size_t>(index)] : static_cast<std::uint8_t>(index);
  return true;
}

int CMultiGasCfgPage::GetLanguageIndex() const { return language_->currentIndex(); }

int CMultiGasCfgPage::GetLcdContrast() const { return contrast_->value(); }
bool CMultiGasCfgPage::GetLcdAutoFlip() const { return Checked(autoFlip_); }
bool CMultiGasCfgPage::GetFastStartup() const { return Checked(fastStartup_); }
bool CMultiGasCfgPage::GetZeroCalOnStartup() const { return Checked(zeroCal_); }
bool CMultiGasCfgPage::GetPumpTestOnStartup() const { return Checked(pumpTest_); }
bool CMultiGasCfgPage::GetInertO2Mode() const { return Checked(inertO2_); }
bool CMultiGasCfgPage::GetIntegrationInterface() const { return Checked(integration_); }
bool CMultiGasCfgPage::IsInertO2ModeEnabled() const { return inertO2_->isEnabled(); }
// Uses isHidden, not isVisible: the latter would also be false while the whole page is off screen,
// and the mode would then drop out of the flags.
bool CMultiGasCfgPage::IsInertO2ModeShown() const { return inertO2_->isEnabled() && !inertO2_->isHidden(); }

// Composes the bits that SetPumpedFeatures takes apart, plus the inert ones. Bit 0x200 says that
// the mode is offered and 0x100 that it is on: fast startup with inert mode checked gives 0x301,
// unchecked 0x201. With the box not shown neither bit is set.
std::uint32_t CMultiGasCfgPage::GetPolicyFlags() const {
  std::uint32_t flags = (GetFastStartup() ? 0x01u : 0) | (GetZeroCalOnStartup() ? 0x02u : 0) |
                        (GetPumpTestOnStartup() ? 0x80u : 0) | (threePointEnabled_ ? 0x10u : 0);
  if (IsInertO2ModeShown()) flags |= 0x200u | (GetInertO2Mode() ? 0x100u : 0);
  return flags;
}

void CMultiGasCfgPage::GetPolicyChecks(bool& mustBump, bool& bumpLock, bool& mustCal, bool& calLock) const {
  mustBump = Checked(mustBump_);
  bumpLock = Checked(bumpLock_);
  mustCal = Checked(mustCal_);
  calLock = Checked(calLock_);
}

bool CMultiGasCfgPage::GetTimeFormat12Hours() const { return Checked(timeFormat_->button(1)); }
// An empty group gives 1, since only the first button is asked.
std::uint8_t CMultiGasCfgPage::GetPasswordAuthMode() const { return Checked(authMode_->button(0)) ? 0 : 1; }
QString CMultiGasCfgPage::GetPassword() const { return password_->text(); }

// Text that is not a whole number gives 0, which is also a valid interval;
// ValidateConfidenceInterval is what tells the two apart.
int CMultiGasCfgPage::GetConfidenceInterval() const {
  std::int64_t value = 0;
  return WholeNumber(heartbeat_->text(), value) ? static_cast<int>(value) : 0;
}

// 255 stands for unreadable text and lies outside the permitted range. The cast keeps one byte, so
// the range has to be checked before the value is used.
std::uint8_t CMultiGasCfgPage::GetMotionlessTime() const {
  std::int64_t value = 0;
  return WholeNumber(motionless_->text(), value) ? static_cast<std::uint8_t>(value) : 255;
}

std::uint8_t CMultiGasCfgPage::GetWarningTime() const {
  std::int64_t value = 0;
  return WholeNumber(warning_->text(), value) ? static_cast<std::uint8_t>(value) : 255;
}

// Returns false only when the module type has a list and nothing in it is selected; the channel is
// then left untouched.
bool CMultiGasCfgPage::GetWirelessChannel(std::uint8_t& channel) const {
  const auto type = static_cast<std::uint8_t>(moduleType_);
  const bool hasList = type == 1 || type == 3 || type == 4 || type == 6;
  if (hasList && channel_->currentIndex() < 0) return false;
  // A held channel is the last entry of the list. With CH1 and a held CH7 the list has two
  // entries, so index 1 returns 7 and not the 2 its position would suggest.
  if (heldChannel_ != 0 && channel_->currentIndex() == channel_->count() - 1) {
    channel = heldChannel_;
    return true;
  }
  // The single-channel types give 1, types without a list 255.
  channel = SelectRadioChannelByIndex(type, channel_->currentIndex());
  return true;
}

// A hidden list means the module has no channel to choose, so there is nothing to reject, even
// though GetWirelessChannel gives 255 then.
bool CMultiGasCfgPage::IsWirelessChannelValid() const {
  if (channel_->isHidden()) return true;
  std::uint8_t channel = 0;
  return GetWirelessChannel(channel) && channel >= 1 && channel <= 16;
}

// Stricter than the validity check, which passes a hidden list: RefillChannels leaves no
// selection, so a module without a list ends here with false.
bool CMultiGasCfgPage::GetChosenWirelessChannel(std::uint8_t& channel) const {
  return channel_->currentIndex() >= 0 && IsWirelessChannelValid() && GetWirelessChannel(channel);
}

bool CMultiGasCfgPage::GetManDownEnabled() const { return Checked(manDown_); }

// No checked level gives 255, a value ApplyManDownSensitivityValue ignores when a template brings
// it back.
std::uint8_t CMultiGasCfgPage::GetManDownSensitivity() const {
  const int checked = sensitivity_->checkedId();
  return checked < 0 ? 255 : static_cast<std::uint8_t>(checked);
}

bool CMultiGasCfgPage::GetSyncTime() const { return Checked(syncTime_); }

// ---- value setters ----

void CMultiGasCfgPage::SetAlarmOutputs(std::uint8_t bits) {
  led_->setChecked((bits & 1) != 0);
  buzzer_->setChecked((bits & 2) != 0);
  if (traits_.hasVibrator) vibrator_->setChecked((bits & 4) != 0);
}

void CMultiGasCfgPage::SetAlarmLatched(std::uint8_t value) { CheckOnly(alarmMode_, value == 0 ? 0 : 1); }

// Four values meet three buttons: 0 stays 0, 1 and 2 share button 1, and 3 or more selects button
// 3.
void CMultiGasCfgPage::SetPumpSpeed(std::uint8_t value) { CheckOnly(pump_, value == 0 ? 0 : value <= 2 ? 1 : 3); }

// Swaps the three speed buttons for the "none" button when the id test holds. Returns whether the
// speed buttons are in use.
bool CMultiGasCfgPage::SetPumpControlsForInstrument(std::uint32_t instrumentId) {
  const bool pumpless = InstrumentId::IsFourGasPumpModel(instrumentId);
  for (const int value : {0, 1, 3}) {
    QAbstractButton* button = pump_->button(value);
    button->setVisible(!pumpless);
    button->setEnabled(!pumpless);
  }
  pumpNone_->setVisible(pumpless);
  if (pumpless) {
    CheckOnly(pump_, 255);
  } else if (pumpNone_->isChecked()) {
    CheckOnly(pump_, -1);
  }
  return !pumpless;
}

// languages_ and the combo must have the same order and length, because GetLanguage uses the combo
// index to address the vector. An id without a name is listed as its number, so it still takes its
// place.
void CMultiGasCfgPage::SetLanguages(std::uint8_t current, const std::vector<std::uint8_t>& ids) {
  languages_ = ids;
  language_->clear();
  for (const std::uint8_t id : ids) {
    const std::string* name = GetCommonUtils().LanguageName(id);
    language_->addItem(name != nullptr ? QString::fromStdString(*name) : QString::number(id));
  }
  SelectLanguage(current);
}

// An unknown language leaves the combo without a selection. For the ids 0, 3, 5, the value 3 finds
// index 1 by id, but by position it lies beyond the list and gives -1.
void CMultiGasCfgPage::SelectLanguage(std::uint8_t id) {
  int index = -1;
  if (traits_.languageById) {
    const auto found = std::find(languages_.begin(), languages_.end(), id);
    if (found != languages_.end()) index = static_cast<int>(found - languages_.begin());
  } else if (id < languages_.size()) {
    index = id;
  }
  language_->setCurrentIndex(index);
}

// Here a bad index keeps the present choice, whereas SelectLanguage would clear it.
void CMultiGasCfgPage::SelectLanguageIndex(int index) {
  if (index >= 0 && index < language_->count()) language_->setCurrentIndex(index);
}

void CMultiGasCfgPage::SetLcdContrast(int value) { contrast_->setValue(value & 0xFF); }
void CMultiGasCfgPage::SetLcdAutoFlip(int value) { autoFlip_->setChecked(value != 0); }
void CMultiGasCfgPage::SetFastStartup(int value) { fastStartup_->setChecked(value != 0); }
void CMultiGasCfgPage::SetZeroCalOnStartup(int value) { zeroCal_->setChecked(value != 0); }
void CMultiGasCfgPage::SetPumpTestOnStartup(int value) { pumpTest_->setChecked(value != 0); }
void CMultiGasCfgPage::SetBumpDueLock(int value) { bumpLock_->setChecked(value != 0); }
void CMultiGasCfgPage::SetCalibrationDueLock(int value) { calLock_->setChecked(value != 0); }

// Unchecks the box as well as hiding it, since GetPolicyFlags reads the check mark whether the box
// is shown or not.
void CMultiGasCfgPage::ResetFastStartup(bool show) {
  fastStartup_->setChecked(false);
  fastStartup_->setEnabled(show);
  fastStartup_->setVisible(show);
}

void CMultiGasCfgPage::ResetZeroCalOnStartup(bool enable) {
  zeroCal_->setChecked(false);
  zeroCal_->setEnabled(enable);
}

// An interval that was not read leaves an empty, disabled field, so no number from an earlier
// instrument remains.
void CMultiGasCfgPage::ShowConfidenceInterval(bool read, int value) {
  EnableConfidenceInterval(read);
  if (read) {
    SetConfidenceInterval(value);
  } else {
    SetConfidenceIntervalText(QString());
  }
}

// Both boxes are reset first, so a feature word that was not read leaves them off and disabled.
// The bits are those of GetPolicyFlags: 0x13 turns on fast startup, zero calibration and
// three-point calibration and leaves the pump test off. The inert bits are not handled here.
void CMultiGasCfgPage::SetPumpedFeatures(bool read, std::uint32_t feature, bool threePointSupported) {
  ResetFastStartup(read);
  ResetZeroCalOnStartup(read);
  if (!read) return;
  SetFastStartup((feature & 0x01) != 0);
  SetZeroCalOnStartup((feature & 0x02) != 0);
  SetPumpTestOnStartup((feature & 0x80) != 0);
  SetThreePointCalSupported(threePointSupported);
  SetThreePointCalEnabled((feature & 0x10) != 0);
}

// setChecked sends no clicked signal, so OnMustClicked does not run and the lock's state has to be
// set here. The lock's own check mark is not touched.
void CMultiGasCfgPage::SetMustBump(int value) {
  mustBump_->setEnabled(true);
  mustBump_->setChecked(value != 0);
  bumpLock_->setEnabled(value == 0);
}

void CMultiGasCfgPage::SetMustCalibration(int value) {
  mustCal_->setEnabled(true);
  mustCal_->setChecked(value != 0);
  calLock_->setEnabled(value == 0);
}

// Locks are only ever disabled here. Call it after ShowPolicyGroup, which enables all four boxes
// alike and would undo the disabling.
void CMultiGasCfgPage::SetPolicyChecks(bool mustBump, bool bumpLock, bool mustCal, bool calLock) {
  mustBump_->setChecked(mustBump);
  bumpLock_->setChecked(bumpLock);
  mustCal_->setChecked(mustCal);
  calLock_->setChecked(calLock);
  if (mustBump) bumpLock_->setEnabled(false);
  if (mustCal) calLock_->setEnabled(false);
}

void CMultiGasCfgPage::ShowPolicyGroup(bool enable) {
  policyGroup_->show();
  for (QCheckBox* box : {mustBump_, bumpLock_, mustCal_, calLock_}) {
    box->show();
    box->setEnabled(enable);
  }
}

void CMultiGasCfgPage::SetTimeFormat12Hours(int value) { CheckOnly(timeFormat_, value != 0 ? 1 : 0); }
void CMultiGasCfgPage::SetPasswordAuthMode(int value) { CheckOnly(authMode_, value != 0 ? 1 : 0); }

void CMultiGasCfgPage::EnableTimeFormat(bool on) {
  for (QAbstractButton* button : timeFormat_->buttons()) button->setEnabled(on);
}

void CMultiGasCfgPage::EnablePasswordAuthMode(bool on) {
  for (QAbstractButton* button : authMode_->buttons()) button->setEnabled(on);
}

void CMultiGasCfgPage::EnableConfidenceInterval(bool on) {
  heartbeatLabel_->setEnabled(on);
  heartbeat_->setEnabled(on);
  heartbeatUnit_->setEnabled(on);
}

bool CMultiGasCfgPage::IsConfidenceIntervalEnabled() const { return heartbeat_->isEnabled(); }

void CMultiGasCfgPage::ShowDatalogGroup(bool show) { datalogGroup_->setVisible(show); }
bool CMultiGasCfgPage::IsDatalogGroupShown() const { return !datalogGroup_->isHidden(); }

// The product id row takes the place of the model row in factory mode. The model's label has no
// member of its own, so both parts are found by id.
void CMultiGasCfgPage::ShowFactoryIdentity(bool factoryMode) {
  productIdLabel_->setVisible(factoryMode);
  productId_->setVisible(factoryMode);
  productId_->setEnabled(factoryMode);
  for (const int id : {1308, 1038}) {
    if (QWidget* control = findChild<QWidget*>(QString::number(id))) control->setVisible(!factoryMode);
  }
}

// The low byte is read as signed, so 255 appears as -1.
void CMultiGasCfgPage::SetConfidenceInterval(int value) { heartbeat_->setText(Number(static_cast<std::int8_t>(value & 0xFF))); }
void CMultiGasCfgPage::SetConfidenceIntervalText(const QString& text) { heartbeat_->setText(text); }
void CMultiGasCfgPage::SetDatalogInterval(std::uint16_t value) { datalog_->setText(Number(value)); }

// The pickers follow the box: a clock that the PC sets is not edited.
void CMultiGasCfgPage::SetSyncTimeMode(int mode) {
  syncTime_->setChecked(mode == 1);
  date_->setEnabled(mode != 1);
  time_->setEnabled(mode != 1);
}

// Turns any nonzero value into mode 1; passed straight to SetSyncTimeMode, a 5 would uncheck the
// box.
void CMultiGasCfgPage::SetSyncTime(int value) { SetSyncTimeMode(value != 0 ? 1 : 0); }

// The box only reports a state: it is never editable, and it shows only when the interface is
// present.
void CMultiGasCfgPage::SetIntegrationInterface(int value) {
  integration_->setChecked(value != 0);
  integration_->setEnabled(false);
  integration_->setVisible(value != 0);
}

void CMultiGasCfgPage::HideIntegrationInterface() {
  integration_->setChecked(false);
  integration_->setEnabled(false);
  integration_->hide();
}

// Every sensor page is told, with -1 for a mode that is not offered. When hiding, the check mark
// is left alone, as GetPolicyFlags skips a box that is not shown.
void CMultiGasCfgPage::ShowInertO2Mode(bool show, bool checked) {
  ShowInertO2ModeBox(show);
  if (show) inertO2_->setChecked(checked);
  for (SensorPage* page : sensorPages_) page->ApplyO2AlarmMode(show ? (checked ? 1 : 0) : -1);
}

void CMultiGasCfgPage::ShowInertO2ModeBox(bool show) {
  inertO2_->setEnabled(show);
  inertO2_->setVisible(show);
}

void CMultiGasCfgPage::SetInertO2Mode(int value) {
  // Guards instruments without the mode. A caller that wants the value to apply has to call
  // ShowInertO2ModeBox(true) beforehand.
  if (inertO2_->isHidden() || !inertO2_->isEnabled()) return;
  inertO2_->setChecked(value != 0);
  for (int i = 0; i < sensorCount_; ++i) {
    SensorPage* page = sensorPages_[static_cast<std::size_t>(i)];
    // Only O2 sensors have an alarm mode to switch; the pages of other gases keep their limits.
    if (InstrumentId::IsO2Sensor(page->GetSensorType())) page->ApplyO2AlarmMode(value != 0 ? 1 : 0);
  }
}

// Forgets the held channel along with the old list, and selects nothing, so the caller must choose
// an entry afterwards.
void CMultiGasCfgPage::RefillChannels(int type) {
  const bool shown = FillRadioChannels(channel_, type);
  heldChannel_ = 0;
  channelLabel_->setVisible(shown);
  channel_->setVisible(shown);
  channel_->setCurrentIndex(-1);
}

// Goes back to the state without a module first, so nothing of the previous type survives if the
// new one is kNoModule. A type missing from the module table leaves the module name blank but is
// still remembered in moduleType_.
void CMultiGasCfgPage::SetWirelessModule(std::uint8_t type) {
  wirelessNone_->setChecked(true);
  wirelessNone_->hide();
  moduleType_ = kNoModule;
  RefillChannels(kNoModule);
  if (type == kNoModule) return;
  moduleType_ = type;
  RefillChannels(type);
  const std::uint8_t row = GetRadioModuleTable().IndexOf(type);
  module_->setCurrentIndex(row == RadioModuleTable::kNoRow ? -1 : row);
}

void CMultiGasCfgPage::SetWireless(std::uint8_t type, std::uint8_t channel) {
  SetWirelessModule(type);
  if (type != kNoModule) SetWirelessChannel(channel);
}

void CMultiGasCfgPage::SetWirelessChannel(std::uint8_t channel) {
  // Refilling removes an entry held for an earlier channel; otherwise such entries would pile up
  // and the positions would no longer match.
  RefillChannels(moduleType_);
  // An invalid channel, or a module without a list, ends here with no selection.
  if (channel < 1 || channel > 16 || channel_->isHidden()) return;
  if (channel > channel_->count()) {
    // The single-channel modules' list offers channel 1 only, yet the instrument may hold
    // another: shown as it is, it is written back unchanged.
    channel_->addItem(QStringLiteral("CH%1").arg(channel));
    heldChannel_ = channel;
  }
  // Regular channels stand at their number less one: channel 7 in a list of 16 is index 6. A held
  // channel was just added at the end; as the refill set heldChannel_ to 0, it can match only in
  // that case.
  channel_->setCurrentIndex(channel == heldChannel_ ? channel_->count() - 1 : channel - 1);
}

void CMultiGasCfgPage::EnableGeneralControls(bool on) {
  for (const int id : traits_.generalControls) {
    if (QWidget* control = findChild<QWidget*>(QString::number(id))) control->setEnabled(on);
  }
}

void CMultiGasCfgPage::ShowFactoryExtras(bool show) {
  for (QWidget* extra : factoryExtras_) extra->setVisible(show);
}

void CMultiGasCfgPage::EnableManDownControls(bool on) {
  for (QAbstractButton* button : sensitivity_->buttons()) button->setEnabled(on);
  motionless_->setEnabled(on);
  warning_->setEnabled(on);
}

// The handler reacts to clicks only, so the dependent controls are switched here as well.
void CMultiGasCfgPage::SetManDownEnabled(int value) {
  manDown_->setChecked(value != 0);
  EnableManDownControls(value != 0);
}

// A value outside 0 to 2 empties the group, so GetManDownSensitivity then gives 255.
void CMultiGasCfgPage::SetManDownSensitivity(int value) { CheckOnly(sensitivity_, value >= 0 && value <= 2 ? value : -1); }
void CMultiGasCfgPage::SetMotionlessTimeText(const QString& text) { motionless_->setText(text); }
void CMultiGasCfgPage::SetWarningTimeText(const QString& text) { warning_->setText(text); }

void CMultiGasCfgPage::SetProductIdText(const QString& text) { productId_->setText(text); }

// Clears identity and password only; the other settings keep their values until they are set
// again. Sync mode 1 also disables the date and time pickers.
void CMultiGasCfgPage::ClearPage() {
  for (QLineEdit* edit : {deviceName_, deviceModel_, serialNumber_, firmware_, static_cast<QLineEdit*>(password_)}) {
    edit->clear();
  }
  SetSyncTimeMode(1);
}

// ---- template values ----

void CMultiGasCfgPage::ApplyBuzzerValue(int value) {
  if (value == 0 || value == 1) {
    buzzer_->setChecked(value == 1);
  } else {
    ShowMessage(UiText(349), Prompt::Icon::kWarning);
  }
}

void CMultiGasCfgPage::ApplyLedValue(int value) {
  if (value == 0 || value == 1) {
    led_->setChecked(value == 1);
  } else {
    ShowMessage(UiText(350), Prompt::Icon::kWarning);
  }
}

void CMultiGasCfgPage::ApplyVibratorValue(int value) {
  if (value == 0 || value == 1) {
    vibrator_->setChecked(value == 1);
  } else {
    ShowMessage(UiText(351), Prompt::Icon::kWarning);
  }
}

void CMultiGasCfgPage::ApplyAlarmModeValue(int value) {
  if (value == 0 || value == 1) {
    CheckOnly(alarmMode_, value);
  } else {
    ShowMessage(UiText(308), Prompt::Icon::kWarning);
  }
}

void CMultiGasCfgPage::ApplyLcdAutoFlipValue(int value) {
  if (value == 0 || value == 1) {
    autoFlip_->setChecked(value == 1);
  } else {
    ShowMessage(UiText(348), Prompt::Icon::kWarning);
  }
}

// A value without a button is ignored silently; passing it to CheckOnly would empty the group.
void CMultiGasCfgPage::ApplyBacklightValue(int value) {
  if (value >= 0 && value <= 2) CheckOnly(backlight_, value);
}

void CMultiGasCfgPage::ApplyPumpSpeedValue(int value) {
  // The range is tested before the cast, or 256 would be cut to 0 and taken as a valid speed.
  if (value >= 0 && value <= 3) SetPumpSpeed(static_cast<std::uint8_t>(value));
}

// A bad value is reported and then treated as off, unlike the other switches, which keep their
// state. The dependent controls are therefore disabled too.
void CMultiGasCfgPage::ApplyManDownValue(int value) {
  if (value != 0 && value != 1) {
    ShowMessage(UiText(309), Prompt::Icon::kWarning);
    value = 0;
  }
  SetManDownEnabled(value);
}

void CMultiGasCfgPage::ApplyManDownSensitivityValue(int value) {
  if (value >= 0 && value <= 2) CheckOnly(sensitivity_, value);
}

// ---- text getters ----

QString CMultiGasCfgPage::GetAlarmModeText() const { return Number(IsAlarmLatched() ? 1 : 0); }

QString CMultiGasCfgPage::GetBuzzerText() const { return Number(Checked(buzzer_) ? 1 : 0); }
QString CMultiGasCfgPage::GetLedText() const { return Number(Checked(led_) ? 1 : 0); }
QString CMultiGasCfgPage::GetVibratorText() const { return Number(Checked(vibrator_) ? 1 : 0); }
QString CMultiGasCfgPage::GetLcdAutoFlipText() const { return Number(Checked(autoFlip_) ? 1 : 0); }
QString CMultiGasCfgPage::GetLcdContrastText() const { return Number(contrast_->value()); }

// Without a selection the text is empty, so it cannot be confused with language 0.
QString CMultiGasCfgPage::GetLanguageText() const {
  std::uint8_t id = 0;
  return GetLanguage(id) ? Number(id) : QString();
}

QString CMultiGasCfgPage::GetPumpSpeedText() const { return Number(GetPumpSpeed()); }
QString CMultiGasCfgPage::GetWirelessModuleText() const { return Number(moduleType_); }
// The mask brings the number into one byte, the same width that SetConfidenceInterval reads.
QString CMultiGasCfgPage::GetConfidenceIntervalText() const { return Number(GetConfidenceInterval() & 0xFF); }

QString CMultiGasCfgPage::GetWirelessChannelText() const {
  // The channel shown, whatever the module type, so that a template puts back what it came from.
  std::uint8_t channel = 0;
  // No selection is written as 0, which SetWirelessChannel in turn takes as nothing to select. The
  // index test comes first because a type without a list would otherwise give 255.
  return channel_->currentIndex() >= 0 && GetWirelessChannel(channel) ? Number(channel) : Number(0);
}

QString CMultiGasCfgPage::GetProductIdText() const { return productId_->text(); }

QString CMultiGasCfgPage::GetSyncTimeText() const { return Number(Checked(syncTime_) ? 1 : 0); }
QString CMultiGasCfgPage::GetManDownText() const { return Number(Checked(manDown_) ? 1 : 0); }
QString CMultiGasCfgPage::GetManDownSensitivityText() const { return Number(GetManDownSensitivity()); }
// Hands out the text exactly as typed, so a faulty entry is not turned into the 255 of
// GetMotionlessTime; the same holds for the warning time.
QString CMultiGasCfgPage::GetMotionlessTimeText() const { return motionless_->text(); }
QString CMultiGasCfgPage::GetWarningTimeText() const { return warning_->text(); }
