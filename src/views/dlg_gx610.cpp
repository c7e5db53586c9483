/*
 * Shows a single-gas instrument's identity, clock, sensor limits and alarm events in one form, and
 * copies the edited fields back into the attached model. A refresh first sets the gas library,
 * decimals, value codec and gas id, because the fields and event rows filled after them are shown
 * in those terms. An apply drops pending commands, handles the clock, checks the fields the
 * sensor's parameter mask selects, and only then copies them. That mask also decides which alarm
 * rows hold a value. The templateLoaded_ flag links the two paths: a refresh clears it, and an
 * apply passes it on as force.
 */
#include "views/dlg_gx610.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <algorithm>
#include <vector>

#include "controls/color_edit.h"
#include "controls/list_ctrl.h"
#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "model/single_gas/single_gas.h"
#include "protocol/measurement_unit.h"
#include "protocol/value_codec.h"
#include "views/form_widgets.h"
#include "views/gx600_sensor_units.h"
#include "views/pages/page_factory.h"
#include "views/pages/single_gas_events_page.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kUnitSetToxic = 1;
constexpr int kUnitSetH2s = 5;
constexpr int kAlarmKind = 1;

bool IsPpmLike(std::uint32_t unit) { return unit == 1 || unit == 2 || unit == 6; }

// Built on the first call and kept until the program ends, so the tables outlive each parser made
// from them.
const DatalogTables& Tables() {
  static const DefaultDatalogTables tables;
  return tables;
}

}  // namespace

CDlgGX610::CDlgGX610(QWidget* parent) : CDlgSingleGasForm(parent) {
  setObjectName("CDlgGX610");
  auto* grid = new QGridLayout(this);

  auto* general = Named(new QGroupBox(UiText(397)), 1372);
  auto* generalGrid = new QGridLayout(general);
  BuildIdentityRows(generalGrid, 0);
  generalGrid->setRowStretch(6, 1);
  generalGrid->setColumnStretch(1, 1);
  grid->addWidget(general, 0, 0);

  auto* sensor = Named(new QGroupBox(UiText(425)), 1353);
  auto* sensorGrid = new QGridLayout(sensor);
  // The STEL and TWA labels have no id of their own.
  BuildSensorRows(sensorGrid, alarmLabels_, {1406, 1407, 0, 0, 1410});
  // The empty row below the five alarm rows takes the spare height, which keeps the rows together
  // at the top.
  sensorGrid->setRowStretch(kFirstAlarmGridRow + 5, 1);
  sensorGrid->setColumnStretch(1, 1);
  grid->addWidget(sensor, 0, 1);

  tabs_ = Named(new QTabWidget, 1138);
  alarms_ = CreateGX610AlarmsPage(tabs_);
  tabs_->addTab(alarms_, UiText(236));
  alarms_->UpdateColumnWidths(SingleGasEventsPage::kAlarmLayout);
  alarms_->AttachProduct(nullptr);
  PlaceTabsAndDatalogList(grid, 1, 2);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  SetTemplateMinimumSize();
  ConnectFormHandlers();
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { alarms_->RedrawList(); });

  syncTime_->setChecked(true);
  EnableDeviceTimeControls(1);
  // Set 0 is the starting state until a refresh finds the set of the real sensor.
  StoreUnitSet(0);
  std::vector<QWidget*> order = {productName_, productModel_, serialNumber_, firmware_, date_};
  order.insert(order.end(), {time_, syncTime_, sensorType_, unitCombo_, range_});
  order.insert(order.end(), alarmEdits_.begin(), alarmEdits_.end());
  order.push_back(tabs_);
  // Links neighbours front to back (name to model, then model to serial number), since setTabOrder
  // handles one pair at a time. A new field must be added to the list at its place.
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

CDlgGX610::~CDlgGX610() = default;

void CDlgGX610::AttachProduct(Product*, Product* device) {
  // The cast gives null for no device or one that is not a SingleGas, which is why refresh and
  // apply test product_ first. The station argument is not used.
  product_ = dynamic_cast<SingleGas*>(device);
  alarms_->SetHost(Host());
}

void CDlgGX610::ClearControls() {
  for (QLineEdit* edit : {productName_, productModel_, serialNumber_, firmware_, sensorType_}) edit->clear();
  syncTime_->setChecked(true);
  EnableDeviceTimeControls(1);
  for (CColorEdit* edit : alarmEdits_) edit->clear();
  ForgetShownTexts();
  alarms_->ClearEvents();
}

// ---- refresh ----

void CDlgGX610::RefreshFromProduct() {
  if (product_ == nullptr) return;
  alarms_->SetHost(Host());
  // The fields are about to show the instrument's own values, so the next apply must not be forced
  // as after a template.
  templateLoaded_ = false;
  alarms_->UpdateColumnWidths(SingleGasEventsPage::kAlarmLayout);
  // The library type has to be set before the gas id is looked up by name further down.
  gasLibrary_.SetType(product_->GetGasLibraryType());
  RefreshIdentityAndClock();

  const std::uint32_t unit = product_->GetMeasurementUnit();
  decimalPlaces_ = product_->GetDecimalPlaces();
  const std::string description = SensorDescription();
  sensorType_->setText(QString::fromStdString(description));
  const QString unitName = QString::fromUtf8(MeasurementUnit::GetName(unit));
  GetValueCodec().SetUnitType(unit);
  shownUnit_ = unit;
  gasId_ = gasLibrary_.GetIdByName(GetGasNameOfSensor(description));
  RefreshUnitCombo(unit, description);
  range_->setText(FormatRaw(static_cast<std::int32_t>(product_->GetSensorRange())));
  rangeUnit_->setText(unitName);
  RefreshAlarmFields(unitName);
  RefreshEvents(static_cast<std::uint8_t>(unit));
  alarms_->RedrawList();
  tabs_->setCurrentIndex(0);
}

// Mask bit n belongs to row n, in the order High, Low, STEL, TWA, Span. With mask 0x13, rows 0, 1
// and 4 show values, while STEL and TWA are cleared and disabled.
void CDlgGX610::RefreshAlarmFields(const QString& unitName) {
  const std::uint16_t mask = product_->GetSensorParameterMask();
  const std::array<std::uint32_t, 5> values = {product_->GetHighAlarm(), product_->GetLowAlarm(),
                                               product_->GetStelAlarm(), product_->GetTwaAlarm(),
                                               product_->GetSpanConcentration()};
  // The raw values are kept only for limits the sensor has; otherwise the members stay as they
  // were.
  if (mask & 0x04) stelAsRead_ = values[2];
  if (mask & 0x08) twaAsRead_ = values[3];
  for (std::size_t row = 0; row < alarmEdits_.size(); ++row) {
    const bool shown = (mask >> row & 1) != 0;
    if (shown) {
      ShowAlarmRowValue(static_cast<int>(row), values[row]);
    } else {
      alarmEdits_[row]->clear();
    }
    // STEL and TWA are disabled when the sensor has none; the others stay enabled and empty.
    if (row == 2 || row == 3) alarmEdits_[row]->setEnabled(shown);
    alarmUnits_[row]->setText(unitName);
  }
}

void CDlgGX610::RefreshEvents(std::uint8_t unit) {
  // The reported count is capped at the model's capacity, so the loop never asks for a record
  // beyond it.
  const std::uint16_t count = std::min<std::uint16_t>(product_->GetAlarmEventCount(),
                                                       static_cast<std::uint16_t>(SingleGas::kAlarmEventCapacity));
  datalogList_->hide();
  if (count == 0) return;
  alarms_->ClearEvents();
  alarms_->AttachProduct(product_);
  DatalogParser parser(Tables());
  for (std::uint16_t i = 0; i < count; ++i) {
    std::array<std::uint8_t, SingleGas::kAlarmEventSize> record{};
    product_->GetAlarmEvent(i, record.data());
    // A record that does not parse is skipped and the rest are still listed.
    if (parser.ParseRecord(record.data(), record.size(), 255) != 0) continue;
    // Unit, decimals and gas are handed over before the alarm record is taken from the parser for
    // its row.
    parser.SetSensorFormat(unit, decimalPlaces_, gasId_);
    alarms_->SetGasId(gasId_);
    if (parser.GetKind() == kAlarmKind) alarms_->AddAlarmRow(parser.GetAlarmRecord(), true);
  }
}

// ---- apply ----

bool CDlgGX610::ApplyToProduct(std::string& statusText) {
  if (product_ == nullptr) {
    statusText = NoProductText();
    return false;
  }
  // Each apply starts from an empty queue, so commands left by an earlier attempt are not sent
  // along with the new ones.
  product_->ClearPendingCommands();
  const bool force = templateLoaded_;
  // The clock comes before the field check, so a refused apply has already been through this step;
  // the next attempt clears the pending commands again.
  ApplyClock(force);
  const std::uint16_t mask = product_->GetSensorParameterMask();
  if (!ValidateAll(mask)) {
    statusText = UiText(172).toStdString();
    return false;
  }
  ApplySensorFields(mask, true, force);
  // Reset only after success: when validation fails the flag stays set, and the repeated apply is
  // still forced.
  templateLoaded_ = false;
  return true;
}

// Bits 0x01 to 0x10 select High, Low, STEL, TWA and Span. A mask of 0 checks nothing and returns
// true.
bool CDlgGX610::ValidateAll(std::uint16_t mask) {
  bool result = true;
  // Every selected check runs, whatever the ones before it found.
  if (mask & 0x01) result = ValidateHighAlarm(false) && result;
  if (mask & 0x02) result = ValidateLowAlarm(false) && result;
  if (mask & 0x04) result = ValidateStel(false) && result;
  if (mask & 0x08) result = ValidateTwa(false) && result;
  if (mask & 0x10) result = ValidateSpan(false) && result;
  return result;
}

// ---- units ----

int CDlgGX610::FindUnitSetOfSensor(std::string_view description) {
  const int unitSet = gx600_units::FindUnitSetOfSensor(description);
  // Set 5 is reported as set 1, so its sensors are offered the units of set 1; other sets pass
  // through unchanged.
  return unitSet == kUnitSetH2s ? kUnitSetToxic : unitSet;
}

std::string CDlgGX610::GetGasNameOfSensor(std::string_view description) {
  return std::string(gx600_units::GetGasNameOfSensor(description));
}

std::uint8_t CDlgGX610::UnitSetSize(int unitSet) {
  // This view knows no set 5: like any other unknown set it offers six units.
  return unitSet == kUnitSetH2s ? 6 : gx600_units::UnitSetSize(unitSet);
}

// Picks the decimals after a unit change, looking at the new unit first and at the old one only if
// that does not settle it. From unit 1 to 5 gives 4, from 4 to 5 gives 2, from 3 to 1 gives 4, and
// from 1 to 2 keeps decimalPlaces_.
std::uint16_t CDlgGX610::UnitChangeDecimals(std::uint32_t oldUnit, std::uint32_t newUnit) const {
  switch (newUnit) {
    case 3: return 5;
    case 4: return 2;
    case 5: return IsPpmLike(oldUnit) ? 4 : 2;
    case 7: return 0;
    case 8: return 2;
    default: break;
  }
  if (oldUnit == 3) return 4;
  if (oldUnit == 4 || oldUnit == 5 || oldUnit == 8) return 2;
  if (IsPpmLike(oldUnit)) return decimalPlaces_;
  return 3;  // from ppb
}

void CDlgGX610::ReloadEventPages(std::uint8_t unit, std::uint16_t gasId) {
  // The page flashes itself after the reload.
  alarms_->LoadEvents(unit, decimalPlaces_, gasId);
}

DatalogCsvFormat CDlgGX610::DatalogFormat() const {
  // Starts from the shared format and changes just the user column, so changes to the base format
  // carry over here.
  DatalogCsvFormat format = CDlgSingleGasForm::DatalogFormat();
  format.withoutUserColumn = true;
  return format;
}

// ---- template ----

int CDlgGX610::TemplateHeaderText(std::uint32_t headerId) const {
  constexpr std::uint32_t kFamily = 0x0014;
  constexpr int kNotForThisModelText = 715;
  // Only the upper 16 bits count: 0x00140003 gives family 0x0014 and returns 0 for accepted, while
  // 0x00010003 returns text 715. No attached product is needed.
  return (headerId >> 16) == kFamily ? 0 : kNotForThisModelText;
}
