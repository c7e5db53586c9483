/*
 * Builds the instrument-configuration page of a docking disk and moves values between its controls
 * and the model. LoadConfigFile reads a file into the model, sets the check boxes from the enable
 * mask, fills the sensor pages and shows the event area when the LOGS folder holds event files. On
 * the way back, ValidateControls and ValuesToModel walk the same two command ids through tables of
 * member pointers. Checks return true for a pass, copy routines return true for a refusal, so
 * ValuesToModel inverts their answer. The sensor tab bar and page stack are separate widgets that
 * SelectSensorTab keeps on one index.
 */
#include "views/udisk/dlg_gx920_ucfg.h"

#include <glog/logging.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <system_error>

#include "model/udisk/config_doxa.h"
#include "model/udisk/doxa_block_file.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/alarm_defaults.h"
#include "utils/kivrel/sensor_gas_table.h"
#include "utils/kivrel/settings_store.h"
#include "views/dialog_keys.h"
#include "views/form_widgets.h"
#include "views/pages/dlg_event_bump_cal.h"
#include "views/pages/dlg_usb_sensor.h"
#include "vornedlg/ui_text.h"

namespace {

// Upper half of a full sensor type. Alarm-default keys and the pages' sensor ids are combined with
// it before a sensor table is asked, so 0x0004 becomes 0xFFFE0004.
constexpr std::uint32_t kSensorBase = 0xFFFE0000;
constexpr QSize kMinimumSize(720, 520);
const QColor kBackground(240, 240, 240);

// Editions of the "Product Model" combo, by item.
struct Edition {
  int textId;
  const char* suffix;
  std::uint32_t productId;
};
// The order is part of the logic: items 0 to 2 are matched by product id and item 3 is the
// fallback for any other id. Items 0 and 2 share text 799 and differ on screen by the suffix
// alone.
constexpr std::array<Edition, 4> kEditions{{{799, "", 0x00120001},
                                            {800, "", 0x00120002},
                                            {799, " Corvat", 0x00120003},
                                            {801, "", 0x00120EFC}}};

// Enable Function check boxes by mask bit, with their texts.
struct FunctionBox {
  int id;
  int textId;
};
// The position in this array is the bit in the enable mask: the box with id 1290 is at index 2 and
// so stands for 0x04. Reordering the rows would change the meaning of the mask that is stored.
constexpr std::array<FunctionBox, CDlgGX920UCfg::kEnableFunctionBits> kFunctionBoxes{
    {{1232, 507}, {1239, 506}, {1290, 346}, {1207, 345}, {1293, 429}, {1296, 430}}};

// Walked in this order by both the checks and the copy into the model.
constexpr std::array<int, 2> kCommandOrder{1300, 1500};

// The palette colour alone is not enough: a child widget paints its Window colour itself once
// autoFillBackground is on.
void PaintBackground(QWidget* widget) {
  widget->setAutoFillBackground(true);
  QPalette look = widget->palette();
  look.setColor(QPalette::Window, kBackground);
  widget->setPalette(look);
}

}  // namespace

CDlgGX920UCfg::CDlgGX920UCfg(QWidget* parent) : DoxaDiskPage<CCfgDoxa>(parent) {
  setObjectName(QStringLiteral("188"));
  setMinimumSize(kMinimumSize);
  PaintBackground(this);
  gasLib_.SetType(kEventFamily);
  // Both tables are keyed by the ids in kCommandOrder. A new group needs an entry in that order
  // and in each table.
  toModel_ = {{1300, &CDlgGX920UCfg::CheckBoxesToModel}, {1500, &CDlgGX920UCfg::SensorPagesToModel}};
  checks_ = {{1300, &CDlgGX920UCfg::AlwaysValid}, {1500, &CDlgGX920UCfg::ValidateSensorPages}};

  auto* modelLabel = Named(new QLabel(UiText(395)), 1515);
  edition_ = Named(new QComboBox, 1516);
  for (const Edition& edition : kEditions) edition_->addItem(UiText(edition.textId) + QString::fromLatin1(edition.suffix));
  edition_->setCurrentIndex(kDefaultEdition);
  // The user cannot change the edition; SelectEdition sets it from the product id of the file that
  // was read.
  edition_->setEnabled(false);
  modelLabel->setBuddy(edition_);
  auto* modelRow = new QHBoxLayout;
  modelRow->addWidget(modelLabel);
  modelRow->addWidget(edition_);
  modelRow->addStretch(1);

  auto* top = new QVBoxLayout;
  top->addLayout(modelRow);
  top->addWidget(BuildFileGroup(6733, true));
  top->addWidget(BuildFunctionGroup());
  top->addWidget(BuildSensorArea(), 1);

  auto* page = new QHBoxLayout(this);
  page->addLayout(top, 3);
  page->addWidget(BuildEventArea(), 4);
  // Hidden until LoadConfigFile finds event files. This has to follow BuildEventArea, which
  // creates the widgets it hides.
  ShowEventArea(false);

  setTabOrder(controls_.configPath, controls_.firmwarePath);
  // Both path edits send their keys through eventFilter, which gives Tab and Enter a special
  // meaning there.
  controls_.configPath->installEventFilter(this);
  controls_.firmwarePath->installEventFilter(this);
}

CDlgGX920UCfg::~CDlgGX920UCfg() = default;

// Reacts to clicked rather than toggled: setChecked does not emit clicked, so filling the boxes
// from a file does not send edit changes to the sensor pages one by one.
QWidget* CDlgGX920UCfg::BuildFunctionGroup() {
  auto* group = Named(new QGroupBox(UiText(812)), 1300);
  auto* grid = new QGridLayout(group);
  for (int bit = 0; bit < kEnableFunctionBits; ++bit) {
    const FunctionBox& box = kFunctionBoxes[static_cast<std::size_t>(bit)];
    auto* check = Named(new QCheckBox(UiText(box.textId)), box.id);
    check->setChecked(true);
    functions_[static_cast<std::size_t>(bit)] = check;
    // Three boxes to a row: bit 4 lands in row 1, column 1.
    grid->addWidget(check, bit / 3, bit % 3);
    // The box's new state decides, whether a click or the space bar toggled it.
    connect(check, &QCheckBox::clicked, this, [this, bit](bool checked) {
      // One bit set means enable that edit, one bit clear means disable it. For bit 2 a checked
      // box sends 0x04 and an unchecked one sends 0xFB.
      const auto mask = static_cast<std::uint8_t>(1U << bit);
      EnableSensorEdit(checked ? mask : static_cast<std::uint8_t>(~mask));
    });
  }
  return group;
}

// The pages are created once here and refilled on each load. The stack index, the tab index and
// the sensor's index in the model are the same number.
QWidget* CDlgGX920UCfg::BuildSensorArea() {
  auto* area = Named(new QWidget, 1500);
  sensorTabs_ = new QTabBar;
  sensorTabs_->setObjectName(QStringLiteral("SensorTabs"));
  sensorTabs_->setExpanding(false);
  sensorTabs_->setUsesScrollButtons(true);
  sensorStack_ = new QStackedWidget;
  for (int i = 0; i < kSensorPages; ++i) {
    auto* sensor = new CDlgUsbSensor;
    sensor->setObjectName(QStringLiteral("189_%1").arg(i));
    sensors_[static_cast<std::size_t>(i)] = sensor;
    sensorStack_->addWidget(sensor);
  }
  InsertSensorTabs();
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(sensorTabs_);
  layout->addWidget(sensorStack_, 1);
  // A user's choice, by mouse or keys; the page's own selections block the signal.
  connect(sensorTabs_, &QTabBar::currentChanged, this, [this](int index) { OnSensorTabChanged(index); });
  return area;
}

// The event page gets its family and the address of gasLib_ here, before any event file can be
// loaded into it. The constructor has set the type of gasLib_ by then.
QWidget* CDlgGX920UCfg::BuildEventArea() {
  eventArea_ = Named(new QWidget, 1525);
  serialTabs_ = new QTabBar;
  serialTabs_->setObjectName(QStringLiteral("SerialTabs"));
  serialTabs_->setExpanding(false);
  eventPage_ = new CDlgEventBumpCal;
  eventPage_->SetUnitsAndFlag(0, 0, kEventFamily);
  eventPage_->SetConfigBuffer(&gasLib_);
  auto* layout = new QVBoxLayout(eventArea_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(serialTabs_);
  layout->addWidget(eventPage_, 1);
  connect(serialTabs_, &QTabBar::currentChanged, this, [this](int index) { ShowSerialEvents(index); });
  return eventArea_;
}

// The captions follow the rows of the alarm-default table, not the sensor ids of a loaded file.
// Removing and adding tabs can emit currentChanged, so the signal is blocked to keep
// OnSensorTabChanged from storing a tab nobody chose.
void CDlgGX920UCfg::InsertSensorTabs() {
  const QSignalBlocker quiet(sensorTabs_);
  while (sensorTabs_->count() > 0) sensorTabs_->removeTab(0);
  for (std::size_t row = 0; row < static_cast<std::size_t>(kSensorPages); ++row) {
    const std::string_view name = SensorGasTable::SensorTypeName(kSensorBase + AlarmDefaults::AlarmDefaultsKeyAt(row));
    // The length is passed because a string_view need not end in a NUL.
    sensorTabs_->addTab(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
}

void CDlgGX920UCfg::PromptChanged() {
  for (CDlgUsbSensor* sensor : sensors_) sensor->SetPrompt(&GetPrompt());
}

// Gives null for an index outside 0 to 7.
CDlgUsbSensor* CDlgGX920UCfg::SensorPage(int index) const {
  return index >= 0 && index < kSensorPages ? sensors_[static_cast<std::size_t>(index)] : nullptr;
}

// ---- the configuration -------------------------------------------------------------------

bool CDlgGX920UCfg::LoadConfigFile(const QString& path) {
  const DoxaDiskFiles<CCfgDoxa>::ReadResult read = LoadInstrumentConfig(path);
  // Without fill, as after a wrong product or a failed open, the check boxes, sensors and event
  // area keep what they showed.
  if (!read.fill) return false;
  // setChecked emits no clicked signal, so the mask is also handed to ShowSensors, which sets the
  // edit state of the pages.
  const std::uint8_t mask = model_->GetEnableFunction();
  for (int bit = 0; bit < kEnableFunctionBits; ++bit) functions_[static_cast<std::size_t>(bit)]->setChecked((mask >> bit) & 1U);
  ShowSensors(mask);
  // The event files come from the disk's LOGS folder even when the configuration was read from a
  // path the user picked.
  if (HasDoxaEventFiles()) {
    LoadEventFiles();
  } else {
    ShowEventArea(false);
  }
  return read.result;
}

DoxaDiskFiles<CCfgDoxa>::ReadResult CDlgGX920UCfg::LoadInstrumentConfig(const QString& path) {
  const DoxaDiskFiles<CCfgDoxa>::ReadResult read = Files().ReadConfig(EnsureModel(), path);
  // Has to be tested before fill, because ReadConfig sets both flags when there is no file, and
  // then there is no product id to select by.
  if (read.missing) {
    edition_->setCurrentIndex(kDefaultEdition);
  } else if (read.fill) {
    SelectEdition(read.productId);
  }
  return read;
}

void CDlgGX920UCfg::ShowSensors(std::uint8_t mask) {
  // The limit keeps the index inside sensors_ if the model reports more than eight sensors.
  const std::size_t count = std::min<std::size_t>(model_->GetSensorNumber(), kSensorPages);
  for (std::size_t i = 0; i < count; ++i) {
    UsbSensorSettings settings;
    settings.sensorId = model_->GetSensorId(i);
    settings.unit = model_->GetMeasurementUnit(i);
    settings.calibrationInterval = model_->GetCalibrationInterval(i);
    settings.bumpInterval = model_->GetBumpInterval(i);
    // The model's limits are signed and the page's are unsigned. SensorPagesToModel casts them
    // back, so -1 travels as 0xFFFFFFFF and returns as -1.
    settings.high = static_cast<std::uint32_t>(model_->GetHighAlarm(i));
    settings.low = static_cast<std::uint32_t>(model_->GetLowAlarm(i));
    settings.stel = static_cast<std::uint32_t>(model_->GetStelAlarm(i));
    settings.twa = static_cast<std::uint32_t>(model_->GetTwaAlarm(i));
    sensors_[i]->SetSensor(settings);
    sensors_[i]->SetEditMask(mask);
  }
  SelectSensorTab(0);
}

// Moves the bar and the stack together with the signal blocked, so a selection made by code is not
// written to the settings as the user's choice.
void CDlgGX920UCfg::SelectSensorTab(int index) {
  if (index < 0 || index >= kSensorPages) return;
  const QSignalBlocker quiet(sensorTabs_);
  sensorTabs_->setCurrentIndex(index);
  sensorStack_->setCurrentIndex(index);
}

int CDlgGX920UCfg::SelectedSensorTab() const { return sensorStack_->currentIndex(); }

// The bar has already moved when this runs; SelectSensorTab brings the stack after it. The range
// check also drops the -1 that a tab bar reports when it has no current tab.
void CDlgGX920UCfg::OnSensorTabChanged(int index) {
  if (index < 0 || index >= kSensorPages) return;
  SelectSensorTab(index);
  GetSettingsStore().SetGx920UCfgTabId(index);
}

// Empties the data but leaves the widgets alone. Serial tabs still on screen do nothing when
// clicked, since ShowSerialEvents rejects an index beyond the empty serials_.
void CDlgGX920UCfg::ClearPage() {
  if (model_) model_->Clear();
  eventFiles_.clear();
  serials_.clear();
}

// A combo without a selection has index -1 and also gives the last edition's id.
std::uint32_t CDlgGX920UCfg::GetEditionProductId() const {
  const int item = edition_->currentIndex();
  return item >= 0 && item <= 2 ? kEditions[static_cast<std::size_t>(item)].productId : kEditions[3].productId;
}

// 0x00120003 selects item 2. An id that is not listed selects item 3 and is afterwards read back
// by GetEditionProductId as 0x00120EFC.
void CDlgGX920UCfg::SelectEdition(std::uint32_t productId) {
  int item = 3;
  for (int i = 0; i <= 2; ++i) {
    if (kEditions[static_cast<std::size_t>(i)].productId == productId) item = i;
  }
  edition_->setCurrentIndex(item);
}

int CDlgGX920UCfg::EditionIndex() const { return edition_->currentIndex(); }

// Boxes 0 and 3 checked give 0x01 | 0x08 = 0x09. LoadConfigFile unpacks the mask with the same bit
// order.
std::uint8_t CDlgGX920UCfg::CheckedMask() const {
  std::uint8_t mask = 0;
  for (int bit = 0; bit < kEnableFunctionBits; ++bit) {
    if (functions_[static_cast<std::size_t>(bit)]->isChecked()) mask |= static_cast<std::uint8_t>(1U << bit);
  }
  return mask;
}

void CDlgGX920UCfg::EnableSensorEdit(std::uint8_t mask) {
  for (CDlgUsbSensor* sensor : sensors_) sensor->EnableSingleEdit(mask);
}

// ---- checks and the copy into the model ----------------------------------------------------

bool CDlgGX920UCfg::ValidateControls() {
  return WalkCommandTable(kCommandOrder, checks_, "_mChkTable", [this](auto check) { return (this->*check)(); });
}

// A null model gives false before a copy routine can dereference it, and the file operation then
// writes nothing.
bool CDlgGX920UCfg::ValuesToModel() {
  // The routines follow the model's setters: true means the value was refused.
  return model_ != nullptr &&
         WalkCommandTable(kCommandOrder, toModel_, "_mTable", [this](auto copy) { return !(this->*copy)(); });
}

// Stops at the first page that fails, so the pages after it are not checked in that pass.
bool CDlgGX920UCfg::ValidateSensorPages() {
  for (CDlgUsbSensor* sensor : sensors_) {
    if (!sensor->ValidateAll()) return false;
  }
  return true;
}

// Passes on the setter's own answer, where true means refused.
bool CDlgGX920UCfg::CheckBoxesToModel() { return model_->SetEnableFunction(CheckedMask()); }

// Returns true at the first sensor with a refused value. Sensors before it, and the accepted
// values of that sensor, stay changed in the model.
bool CDlgGX920UCfg::SensorPagesToModel() {
  for (std::size_t i = 0; i < static_cast<std::size_t>(kSensorPages); ++i) {
    const UsbSensorSettings settings = sensors_[i]->GetSettings();
    bool failed = model_->SetSensorId(i, settings.sensorId);
    // The setter stands left of the || so that it runs even after an earlier refusal; swapped
    // round, one refused value would skip the setters behind it.
    failed = model_->SetMeasurementUnit(i, settings.unit) || failed;
    failed = model_->SetCalibrationInterval(i, settings.calibrationInterval) || failed;
    failed = model_->SetBumpInterval(i, settings.bumpInterval) || failed;
    failed = model_->SetHighAlarm(i, static_cast<std::int32_t>(settings.high)) || failed;
    failed = model_->SetLowAlarm(i, static_cast<std::int32_t>(settings.low)) || failed;
    // O2 and LEL sensors have no STEL and TWA: the page hides them, the file keeps what it held.
    const std::uint32_t type = kSensorBase | settings.sensorId;
    if (!InstrumentId::IsLelSensor(type) && !InstrumentId::IsO2Sensor(type)) {
      failed = model_->SetStelAlarm(i, static_cast<std::int32_t>(settings.stel)) || failed;
      failed = model_->SetTwaAlarm(i, static_cast<std::int32_t>(settings.twa)) || failed;
    }
    if (failed) {
      LOG(WARNING) << "sensor " << i << " of the instrument configuration could not be stored";
      return true;
    }
  }
  return false;
}

// ---- the disk's paths -----------------------------------------------------------------------

std::filesystem::path CDlgGX920UCfg::GetLogsFolder() const {
  // The folder is created by asking for it, so even the search for event files can add LOGS to the
  // disk.
  return MakeDiskFolder(DiskFolder(), kLogsFolder, nullptr);
}

// ---- keys -------------------------------------------------------------------------------------

bool CDlgGX920UCfg::eventFilter(QObject* watched, QEvent* event) {
  QLineEdit* configPath = controls_.configPath;
  QLineEdit* firmwarePath = controls_.firmwarePath;
  if (event->type() == QEvent::KeyPress && (watched == configPath || watched == firmwarePath)) {
    // The cast is valid because the event type has just been found to be KeyPress. Shift+Tab
    // arrives as Key_Backtab, matches neither test below and takes the normal route.
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Tab swaps between the two paths; Shift+Tab leaves them for the rest of the page.
    if (key == Qt::Key_Tab) {
      (watched == configPath ? firmwarePath : configPath)->setFocus(Qt::TabFocusReason);
      // Returning true consumes the key; otherwise the normal focus chain would move the focus a
      // second time.
      return true;
    }
    // Enter in the configuration path acts as the write button, in the firmware path as the browse
    // button.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      (watched == configPath ? controls_.write : controls_.browse)->click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CDlgGX920UCfg::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape stop at the page, so that they never close the window around it.
  if (!SwallowDialogEndKey(event)) QWidget::keyPressEvent(event);
}
