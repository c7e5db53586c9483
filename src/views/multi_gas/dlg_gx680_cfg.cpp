// Construction, row layouts and handlers of the photo-ionisation detector's configuration page.
// Its checks are in dlg_gx680_cfg_checks.cpp, the gas lists and unit conversion in
// dlg_gx680_cfg_gases.cpp, what its host calls in dlg_gx680_cfg_host.cpp.
#include "views/multi_gas/dlg_gx680_cfg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/color_edit.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/radio_module_table.h"
#include "views/form_widgets.h"
#include "vornedlg/ui_text.h"

namespace {

// The page's design size, handed to SetTemplateSize at the end of the layout work in the
// constructor.
constexpr int kTemplateWidthDlu = 538;
constexpr int kTemplateHeightDlu = 289;
// The constructor offers the names of ids 0 to 2 in the language list. Row and id are the same
// number there, so a change of order would change what a row means.
constexpr unsigned kStartLanguages = 3;
constexpr int kSecondsText = 460;
constexpr int kDaysText = 362;

// Letters typed into the field appear in upper case; text set by the page stays as it is.
class UpperCaseInput : public QValidator {
 public:
  using QValidator::QValidator;
  // Rewrites the input in place and refuses nothing. Length and content are left to ValidateUserId
  // and ValidateSiteId, which run on each text change and can mark a field without blocking the
  // typing.
  State validate(QString& input, int& /*position*/) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// The pattern also accepts an empty text, so a field can be cleared while typing. Blank or
// out-of-range values are a matter for the field's Validate method. The validator belongs to
// owner, because setValidator does not take ownership.
CColorEdit* DigitsOnlyEdit(int id, QObject* owner) {
  auto* edit = Named(new CColorEdit, id);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), owner));
  return edit;
}

// A text id of 0 gives an empty label, used for captions whose text depends on a later choice,
// such as a correction factor or a concentration unit.
QLabel* Caption(int id, int textId) { return Named(new QLabel(textId > 0 ? UiText(textId) : QString()), id); }

// The stretch at the end takes up the spare width, so the widgets stay together at the left. The
// layout is returned without a parent, and the addLayout call that receives it becomes its owner.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  for (QWidget* widget : widgets) row->addWidget(widget);
  row->addStretch(1);
  return row;
}

}  // namespace

// {control, reference, shown, enabled} per row; layout 0 3-point on, 1 off, 2 and 3 the same
// without the interval rows.
const std::array<std::array<CDlgGX680Cfg::LayoutRow, CDlgGX680Cfg::kLayoutRows>, CDlgGX680Cfg::kLayoutCount>
    CDlgGX680Cfg::kLayouts{{
        {{{1217, 1217, true, false},
          {1085, 1085, true, true},
          {1099, 1099, true, false},
          {1474, 1474, true, true},
          {1045, 1045, true, true},
          {1346, 1346, true, true},
          {1475, 1475, true, true},
          {1218, 1218, true, true},
          {1345, 1345, true, true}}},
        {{{1217, 1217, false, false},
          {1085, 1085, false, false},
          {1099, 1099, false, false},
          {1474, 1217, true, true},
          {1045, 1085, true, true},
          {1346, 1099, true, true},
          {1475, 1474, true, true},
          {1218, 1045, true, true},
          {1345, 1346, true, true}}},
        {{{1217, 1217, true, false},
          {1085, 1085, true, true},
          {1099, 1099, true, false},
          {1474, 1474, false, false},
          {1045, 1045, false, true},
          {1346, 1346, false, false},
          {1475, 1475, false, false},
          {1218, 1218, false, false},
          {1345, 1345, false, false}}},
        {{{1217, 1217, false, false},
          {1085, 1085, false, true},
          {1099, 1099, false, false},
          {1474, 1474, false, true},
          {1045, 1045, false, true},
          {1346, 1346, false, true},
          {1475, 1475, false, true},
          {1218, 1218, false, false},
          {1345, 1345, false, true}}},
    }};

// Builds the controls first, then hands the shared ones to the base class, fills the fixed lists,
// and connects the handlers last. The Build methods store pointers in members and in fields, which
// the later steps read, so none of those steps can move ahead of them.
CDlgGX680Cfg::CDlgGX680Cfg(QWidget* parent) : CCfgFieldPage(parent) {
  setObjectName(QStringLiteral("CDlgGX680Cfg"));
  Fields fields;
  auto* columns = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(BuildGeneralGroup(fields));
  left->addWidget(BuildHardwareGroup(fields));
  left->addStretch(1);
  auto* middle = new QVBoxLayout;
  middle->addWidget(BuildAlarmGroup());
  middle->addWidget(BuildWirelessGroup());
  middle->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(BuildMeasurementGroup());
  right->addWidget(BuildSensorGroup(fields));
  right->addStretch(1);
  // Only here do the group boxes become descendants of the page: a nested layout has no parent
  // widget until it joins one that has. The findChild lookups below, first that of 1062, need this
  // to have happened.
  columns->addLayout(left, 1);
  columns->addLayout(middle, 1);
  columns->addLayout(right, 1);
  fields.backlight = backlight_;
  fields.datalogInterval = findChild<CColorEdit*>(QStringLiteral("1062"));
  // Has to follow every builder that fills fields. SetTabOrder reads the same set back through
  // GetFields.
  SetFields(fields);
  SetTemplateSize(kTemplateWidthDlu, kTemplateHeightDlu);

  for (int i = 0; i < kAlarmSettingCount; ++i) alarmSetting_->addItem(GetAlarmSettingName(i));
  for (unsigned id = 0; id < kStartLanguages; ++id) language_->addItem(LanguageName(id));
  const RadioModuleTable& modules = GetRadioModuleTable();
  for (std::uint8_t row = 0; row < RadioModuleTable::kRowCount; ++row) {
    module_->addItem(QString::fromStdString(modules.NameAt(row)));
  }
  // A combo box selects its first row as soon as an item is added. Clearing that keeps the display
  // in step with moduleType_, which starts as kNoModule.
  module_->setCurrentIndex(-1);
  EnableManDownControls(false);
  // Records the cells as built, so it must come before the first ApplyIntervalLayout, which moves
  // controls between them. The layout applied next is 1, the initial value of layout_: 3-point
  // calibration off, interval rows shown.
  StoreLayoutRects();
  ApplyIntervalLayout(layout_);
  SetTabOrder();
  ConnectHandlers();
}

CDlgGX680Cfg::~CDlgGX680Cfg() = default;

// ---- layout ----

QWidget* CDlgGX680Cfg::BuildGeneralGroup(Fields& fields) {
  auto* group = Named(new QGroupBox(UiText(397)), 1372);
  auto* grid = new QGridLayout(group);
  // AddIdentityRows returns the first free grid row. The two check boxes below go into that row
  // and the next.
  const int row = AddIdentityRows(grid, fields);
  syncTime_ = fields.syncTime;
  // The pickers start disabled although the box starts unchecked. A call of SetSyncTimeMode with a
  // mode other than 1 enables them.
  fields.date->setEnabled(false);
  fields.time->setEnabled(false);
  auto* autoZero = Named(new QCheckBox(UiText(442)), 1017);
  autoZero->hide();
  grid->addWidget(autoZero, row, 1);
  fields.diagnostic = Named(new QCheckBox(UiText(443)), 1285);
  grid->addWidget(fields.diagnostic, row + 1, 1);
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* CDlgGX680Cfg::BuildHardwareGroup(Fields& fields) {
  auto* group = Named(new QGroupBox(UiText(404)), 1382);
  auto* grid = new QGridLayout(group);
  pumpSpeed_ = new QButtonGroup(this);
  pumpSpeed_->setExclusive(false);
  auto* low = GroupRadio(pumpSpeed_, 1152, 444, 0);
  auto* high = GroupRadio(pumpSpeed_, 1154, 445, 1);
  pumpSpeed_->setExclusive(true);
  grid->addWidget(Label(1384, 405, low), 0, 0);
  grid->addLayout(Row({low, high}), 0, 1);
  backlight_ = new QButtonGroup(this);
  auto* automatic = GroupRadio(backlight_, 1160, 447, 0);
  grid->addWidget(Label(1385, 407, automatic), 1, 0);
  grid->addLayout(Row({automatic, GroupRadio(backlight_, 1161, 448, 1), GroupRadio(backlight_, 1162, 449, 2)}), 1, 1);
  fastStartup_ = Named(new QCheckBox(UiText(450)), 1063);
  rollingGraph_ = Named(new QCheckBox(UiText(451)), 1032);
  comfortBeep_ = Named(new QCheckBox(UiText(452)), 1068);
  grid->addLayout(Row({fastStartup_, rollingGraph_, comfortBeep_}), 2, 0, 1, 2);

  // The display rows begin at grid row 3 and the user ID has the fixed row 6, so they have rows 3
  // to 5 to themselves. One more display row would mean moving the rows below.
  const DisplayRows display = AddDisplayRows(grid, 3, fields);
  contrast_ = display.contrast;
  language_ = display.language;
  temperature_ = fields.temperature;
  temperatureLabel_ = display.temperatureLabel;
  userId_ = Named(new CColorEdit, 1509);
  userId_->setValidator(new UpperCaseInput(this));
  // These two captions have no text of the table: they keep the dialog's own.
  QLabel* userLabel = Label(1401, 0, userId_);
  userLabel->setText(QStringLiteral("User ID"));
  AddFieldRow(grid, 6, userLabel, userId_);
  siteId_ = Named(new CColorEdit, 1511);
  siteId_->setValidator(new UpperCaseInput(this));
  QLabel* siteLabel = Label(1531, 0, siteId_);
  siteLabel->setText(QStringLiteral("Site ID"));
  AddFieldRow(grid, 7, siteLabel, siteId_);
  auto* unused = Named(new QLineEdit, 1510);
  unused->hide();
  grid->addWidget(unused, 8, 1);
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* CDlgGX680Cfg::BuildAlarmGroup() {
  auto* group = Named(new QGroupBox(UiText(411)), 1391);
  auto* grid = new QGridLayout(group);
  alarmSetting_ = Named(new QComboBox, 1119);
  AddFieldRow(grid, 0, Label(1394, 412, alarmSetting_), alarmSetting_);
  alarmMode_ = new QButtonGroup(this);
  auto* autoReset = GroupRadio(alarmMode_, 1203, 453, 0);
  grid->addWidget(Label(1396, 413, autoReset), 1, 0);
  grid->addLayout(Row({autoReset, GroupRadio(alarmMode_, 1209, 454, 1)}), 1, 1);
  manDown_ = Named(new QCheckBox(UiText(461)), 1143);
  // Spans three columns because the rows of seconds below use a third one for their unit.
  grid->addWidget(manDown_, 2, 0, 1, 3);
  sensitivity_ = new QButtonGroup(this);
  auto* lowSensitivity = GroupRadio(sensitivity_, 1211, 455, 0);
  grid->addWidget(Label(1397, 414, lowSensitivity), 3, 0);
  grid->addLayout(Row({lowSensitivity, GroupRadio(sensitivity_, 1212, 456, 1), GroupRadio(sensitivity_, 1214, 458, 2)}),
                  3, 1, 1, 2);
  // Builds one row of caption, digits-only field and unit. The fields are not kept in members:
  // other methods reach them by id, 1360 for the motionless time, 1361 for the warning time and
  // 1062 for the datalog interval.
  const auto addSeconds = [&](int row, int labelId, int textId, int editId, int unitId) {
    CColorEdit* edit = DigitsOnlyEdit(editId, this);
    AddFieldRow(grid, row, Label(labelId, textId, edit), edit);
    grid->addWidget(Caption(unitId, kSecondsText), row, 2);
    return edit;
  };
  addSeconds(4, 1398, 415, 1360, 1416);
  addSeconds(5, 1399, 416, 1361, 1417);
  addSeconds(6, 1400, 417, 1062, 1418);
  grid->setColumnStretch(1, 1);
  return group;
}

QWidget* CDlgGX680Cfg::BuildWirelessGroup() {
  auto* group = Named(new QGroupBox(UiText(459)), 1402);
  auto* grid = new QGridLayout(group);
  module_ = Named(new QComboBox, 1219);
  module_->setEnabled(false);
  AddFieldRow(grid, 0, Label(1281, 418, module_), module_);
  channel_ = Named(new QComboBox, 1221);
  channelLabel_ = Label(1283, 419, channel_);
  AddFieldRow(grid, 1, channelLabel_, channel_);
  grid->setColumnStretch(1, 1);
  // An explicit hide survives the showing of the page, so the channel row stays away until
  // FillWirelessChannels finds that the chosen module type has channels to offer.
  channelLabel_->hide();
  channel_->hide();
  return group;
}

QWidget* CDlgGX680Cfg::BuildMeasurementGroup() {
  auto* group = Named(new QGroupBox(UiText(420)), 1351);
  auto* grid = new QGridLayout(group);
  unit_ = Named(new QComboBox, 1216);
  AddFieldRow(grid, 0, Label(1403, 421, unit_), unit_);
  calibrationGas_ = Named(new QComboBox, 1093);
  AddFieldRow(grid, 1, Label(1169, 422, calibrationGas_), calibrationGas_);
  calibrationFactor_ = Caption(1358, 0);
  AddFieldRow(grid, 2, Caption(1414, 424), calibrationFactor_);
  measurementGas_ = Named(new QComboBox, 1097);
  AddFieldRow(grid, 3, Label(1404, 423, measurementGas_), measurementGas_);
  measurementFactor_ = Caption(1359, 0);
  AddFieldRow(grid, 4, Caption(1415, 424), measurementFactor_);
  // Sizes both combos for 16 characters instead of their longest gas name, which would otherwise
  // set the width of the whole column.
  for (QComboBox* combo : {calibrationGas_, measurementGas_}) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
  }
  grid->setColumnStretch(1, 1);
  return group;
}

// Puts caption, field and unit into columns 0, 1 and 2 as separate grid items. ApplyIntervalLayout
// depends on that for row 7, whose three controls it places, shows and enables one by one.
CColorEdit* CDlgGX680Cfg::AddSensorRow(QGridLayout* grid, int row, int labelId, int textId, int editId, int unitId) {
  auto* edit = Named(new CColorEdit, editId);
  grid->addWidget(Label(labelId, textId, edit), row, 0);
  grid->addWidget(edit, row, 1);
  grid->addWidget(Caption(unitId, 0), row, 2);
  return edit;
}

QWidget* CDlgGX680Cfg::BuildSensorGroup(Fields& fields) {
  sensorGroup_ = Named(new QGroupBox(UiText(425)), 1353);
  sensorGrid_ = new QGridLayout(sensorGroup_);
  QGridLayout* grid = sensorGrid_;
  fields.range = ReadOnlyEdit(1074);
  fields.range->setEnabled(false);
  grid->addWidget(Label(1405, 426, fields.range), 0, 0);
  grid->addWidget(fields.range, 0, 1);
  auto* rangeUnit = Caption(1102, 0);
  // The unit caption starts empty. Reserving the width of this text keeps the column from shifting
  // when a unit up to that width appears.
  rangeUnit->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("μmol/mol")));
  grid->addWidget(rangeUnit, 0, 2);
  AddSensorRow(grid, 1, 1406, 427, 1040, 1053);
  AddSensorRow(grid, 2, 1407, 428, 1041, 1058);
  AddSensorRow(grid, 3, 1408, 429, 1163, 1054);
  AddSensorRow(grid, 4, 1409, 430, 1047, 1060);
  AddSensorRow(grid, 5, 1410, 431, 1048, 1056);
  threePointBox_ = Named(new QCheckBox(UiText(432)), 1024);
  grid->addWidget(threePointBox_, 6, 0, 1, 3);
  AddSensorRow(grid, 7, 1217, 433, 1085, 1099);
  // Builds an interval row. The word for days sits in a read-only edit made to look like a
  // caption, with its own id, so it can be moved and hidden together with its field.
  const auto addDays = [&](int row, int labelId, int textId, int editId, int daysId) {
    auto* edit = Named(new CColorEdit, editId);
    grid->addWidget(Label(labelId, textId, edit), row, 0);
    grid->addWidget(edit, row, 1);
    QLineEdit* days = ReadOnlyEdit(daysId);
    days->setText(UiText(kDaysText));
    days->setFrame(false);
    // A unit, not a field: it takes the page's background.
    QPalette palette = days->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    days->setPalette(palette);
    // Twice the text's width plus 8 pixels: a text 30 pixels wide allows 68.
    days->setMaximumWidth(fontMetrics().horizontalAdvance(UiText(kDaysText)) * 2 + 8);
    grid->addWidget(days, row, 2);
  };
  // 1045 is the calibration interval and 1218 the bump interval. Rows 8 and 9 are their places
  // with 3-point calibration on; with it off they move up to rows 7 and 8.
  addDays(8, 1474, 358, 1045, 1346);
  addDays(9, 1475, 357, 1218, 1345);
  // The sensor's serial number and calibration history are not shown on this page.
  for (const int id : {1411, 1412, 1173, 1413, 1186}) Named(new QLabel(sensorGroup_), id)->hide();
  // These are children of the group but not items of the grid, so they take up no cell and can
  // still be found by id.
  for (const int id : {1107, 1112, 1135, 1137, 1142}) Named(new QLineEdit(sensorGroup_), id)->hide();
  for (const int id : {1148, 1149, 1150, 1151}) Named(new QRadioButton(sensorGroup_), id)->hide();
  grid->setColumnStretch(1, 1);
  return sensorGroup_;
}

// Remembers the grid cell of each of the nine movable controls: 1217, 1085 and 1099 in row 7,
// 1474, 1045 and 1346 in row 8, 1475, 1218 and 1345 in row 9. It reads current positions, so it
// gives the built arrangement only while that, or a layout that keeps it, is in place; after
// layout 1 it would record the shifted rows.
void CDlgGX680Cfg::StoreLayoutRects() {
  for (const LayoutRow& row : kLayouts[0]) {
    QWidget* widget = findChild<QWidget*>(QString::number(row.id));
    int gridRow = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    const int index = sensorGrid_->indexOf(widget);
    if (index < 0) continue;
    sensorGrid_->getItemPosition(index, &gridRow, &column, &rowSpan, &columnSpan);
    // The spans are dropped, and ApplyIntervalLayout adds each control back with a span of one. A
    // control that covers several cells cannot join the table without storing them too.
    layoutCells_[row.id] = {gridRow, column};
  }
}

// Moves, shows and enables the nine controls as one row set of kLayouts says. In layout 1, 1474
// refers to 1217 and so goes from cell (8, 0) to (7, 0), while 1475 refers to 1474 and goes from
// (9, 0) to (8, 0), which closes the gap left by the hidden second span. A layout number outside
// the table changes nothing, not even layout_.
void CDlgGX680Cfg::ApplyIntervalLayout(int layout) {
  if (layout < 0 || layout >= kLayoutCount) return;
  layout_ = layout;
  for (const LayoutRow& row : kLayouts[static_cast<std::size_t>(layout)]) {
    QWidget* widget = findChild<QWidget*>(QString::number(row.id));
    // Looks up the stored cell of the reference, not its present position. The result therefore
    // depends neither on the order of the rows nor on the layout in force before.
    const auto cell = layoutCells_.find(row.reference);
    if (widget == nullptr || cell == layoutCells_.end()) continue;
    sensorGrid_->removeWidget(widget);
    sensorGrid_->addWidget(widget, cell->second.first, cell->second.second);
    widget->setVisible(row.shown);
    widget->setEnabled(row.enabled);
    // Comes after setEnabled so that the field's look follows its new state. Captions and the
    // read-only days texts that are not CColorEdit are passed over.
    if (auto* edit = qobject_cast<CColorEdit*>(widget)) edit->RefreshDisabledLook();
  }
}

// Collects the controls in reading order and links each to the next with Qt's setTabOrder, which
// differs from this method's name only in its first letter. Qt skips hidden and disabled controls
// on Tab, so one chain serves all four interval layouts.
void CDlgGX680Cfg::SetTabOrder() {
  const Fields& f = GetFields();
  std::vector<QWidget*> order = {f.deviceName, f.deviceModel, f.serialNumber, f.firmware, f.date, f.time, syncTime_,
                                 f.password, findChild<QToolButton*>(QStringLiteral("1210-reveal")), f.diagnostic};
  for (QButtonGroup* group : {pumpSpeed_, backlight_}) {
    for (QAbstractButton* button : group->buttons()) order.push_back(button);
  }
  order.insert(order.end(), {fastStartup_, rollingGraph_, comfortBeep_, contrast_, language_, temperature_, userId_,
                             siteId_, alarmSetting_});
  for (QAbstractButton* button : alarmMode_->buttons()) order.push_back(button);
  order.push_back(manDown_);
  for (QAbstractButton* button : sensitivity_->buttons()) order.push_back(button);
  for (const int id : {1360, 1361, 1062}) order.push_back(Edit(id));
  order.insert(order.end(), {module_, channel_, unit_, calibrationGas_, measurementGas_, f.range});
  for (const int id : {1040, 1041, 1163, 1047, 1048}) order.push_back(Edit(id));
  order.push_back(threePointBox_);
  for (const int id : {1085, 1045, 1218}) order.push_back(Edit(id));
  for (std::size_t i = 1; i < order.size(); ++i) {
    // A null entry, such as a reveal button that was not found, drops the links on both sides of
    // it rather than joining its neighbours.
    if (order[i - 1] != nullptr && order[i] != nullptr) setTabOrder(order[i - 1], order[i]);
  }
}

// The boxes and combos use clicked and activated, which setChecked and setCurrentIndex do not
// emit, so the page's own setters never run these handlers. The edits use textChanged, which also
// fires when code sets a text, so values filled in by the host are checked as well.
void CDlgGX680Cfg::ConnectHandlers() {
  connect(syncTime_, &QCheckBox::clicked, this, [this] { OnBnClickedSyncTime(); });
  connect(threePointBox_, &QCheckBox::clicked, this, [this] { OnBnClickedEnable3PointCalibration(); });
  connect(manDown_, &QCheckBox::clicked, this, [this] { OnBnClickedEnableManDownAlarm(); });
  // Both gas combos share one handler. The flag, 0 or kMeasurementGasFlag, tells the receiver
  // which of the two gases was chosen.
  connect(calibrationGas_, &QComboBox::activated, this,
          [this] { OnGasSelected(calibrationGas_, calibrationFactor_, 0); });
  connect(measurementGas_, &QComboBox::activated, this,
          [this] { OnGasSelected(measurementGas_, measurementFactor_, kMeasurementGasFlag); });
  connect(unit_, &QComboBox::activated, this, [this] { OnCbnSelchangeMeasurementUnit(); });
  connect(module_, &QComboBox::activated, this, [this] { OnCbnSelchangeWirelessModule(); });
  const std::vector<std::pair<int, bool (CDlgGX680Cfg::*)(bool)>> checks = {
      {1040, &CDlgGX680Cfg::ValidateHighAlarm},        {1041, &CDlgGX680Cfg::ValidateLowAlarm},
      {1163, &CDlgGX680Cfg::ValidateStelAlarm},        {1047, &CDlgGX680Cfg::ValidateTwaAlarm},
      {1048, &CDlgGX680Cfg::ValidateSpan},             {1085, &CDlgGX680Cfg::ValidateSpan2},
      {1218, &CDlgGX680Cfg::ValidateBumpInterval},     {1045, &CDlgGX680Cfg::ValidateCalibrationInterval},
      {1360, &CDlgGX680Cfg::ValidateMotionlessTime},   {1361, &CDlgGX680Cfg::ValidateWarningTime},
      {1062, &CDlgGX680Cfg::ValidateDatalogInterval},  {1509, &CDlgGX680Cfg::ValidateUserId},
      {1511, &CDlgGX680Cfg::ValidateSiteId}};
  for (const auto& [id, check] : checks) {
    // Passes quiet as true because the text may be half typed. The capture is spelled out since a
    // structured binding could not be captured by name alone before C++20.
    connect(Edit(id), &QLineEdit::textChanged, this, [this, check = check] { (this->*check)(true); });
  }
}

// ---- handlers ----

void CDlgGX680Cfg::OnBnClickedSyncTime() { SetSyncTimeMode(syncTime_->isChecked() ? 1 : 0); }

// Works from threePoint_ and not from the box, which Qt has already flipped when this runs.
// SetThreePointCalibration then sets both, which keeps them equal between clicks.
void CDlgGX680Cfg::OnBnClickedEnable3PointCalibration() { SetThreePointCalibration(!threePoint_); }

void CDlgGX680Cfg::OnBnClickedEnableManDownAlarm() { EnableManDownControls(manDown_->isChecked()); }

// Any mode but 1 counts as off: the box is cleared and the pickers are enabled.
void CDlgGX680Cfg::SetSyncTimeMode(int mode) {
  syncTime_->setChecked(mode == 1);
  Clock().EnableTimePickers(mode != 1);
}

bool CDlgGX680Cfg::IsSyncTime() const { return syncTime_->isChecked(); }

// Switches the sensitivity buttons and the motionless and warning times. The check box itself is
// left as it is, and so is the datalog interval, which shares the group but not the man-down
// function.
void CDlgGX680Cfg::EnableManDownControls(bool enabled) {
  for (QAbstractButton* button : sensitivity_->buttons()) button->setEnabled(enabled);
  for (const int id : {1360, 1361}) Edit(id)->setEnabled(enabled);
}

void CDlgGX680Cfg::SetThreePointCalibration(bool on) {
  // Must be read before the new layout is applied, because that sets the enabled state again. 1218
  // can tell the layouts apart as it is enabled in 0 and 1 and disabled in 2 and 3; 1045 could
  // not, being enabled in all but none of the hidden cases. A disabled parent also makes isEnabled
  // false, so the group has to be enabled here.
  const bool intervalsOff = !Edit(1218)->isEnabled();
  threePointBox_->setChecked(on);
  threePoint_ = on;
  // Gives 0 for on and 1 for off with the interval rows, 2 and 3 without them. Turning 3-point off
  // while the intervals are hidden yields 2 + 1 = 3, so they stay hidden.
  ApplyIntervalLayout((intervalsOff ? 2 : 0) + (on ? 0 : 1));
  RefreshSpanMark();
}

// Acts as a click would, but only when the box differs from the wanted state; 1 means on, any
// other value off. The early return matters because the handler toggles: with threePoint_ already
// true, state 1 would otherwise switch it off.
void CDlgGX680Cfg::SetThreePointCalibrationState(int state) {
  if (threePointBox_->isChecked() == (state == 1)) return;
  threePointBox_->setChecked(state == 1);
  OnBnClickedEnable3PointCalibration();
}

void CDlgGX680Cfg::SetSensorMode(int mode) {
  sensorMode_ = mode;
  // Mode 1 takes text 298, mode 2 text 299, and every other mode text 300.
  sensorGroup_->setTitle(UiText(mode == 1 ? 298 : mode == 2 ? 299 : 300));
}

void CDlgGX680Cfg::OnCbnSelchangeWirelessModule() {
  // With no row selected the index is -1, which the mask turns into 255 before the table lookup.
  const std::uint8_t type = GetRadioModuleTable().IdAt(static_cast<std::uint8_t>(module_->currentIndex() & 0xFF));
  // activated also fires when the same row is picked again. Returning here keeps the channel the
  // user had selected.
  if (type == moduleType_) return;
  FillWirelessChannels(type);
  moduleType_ = type;
  // Channels count from 1 and rows from 0, so default channel 1 selects row 0. A default of 0
  // gives -1, which means no selection, and so does a row past the end of the list, including any
  // row of an empty one.
  const int row = SelectDefaultRadioChannel(type) - 1;
  channel_->setCurrentIndex(row < channel_->count() ? row : -1);
}

// Shows or hides the caption and the list together, according to what FillRadioChannels returns.
// It does not touch moduleType_ or choose a channel; OnCbnSelchangeWirelessModule does both after
// the call.
void CDlgGX680Cfg::FillWirelessChannels(std::uint8_t type) {
  const bool shown = FillRadioChannels(channel_, type);
  channelLabel_->setVisible(shown);
  channel_->setVisible(shown);
}
