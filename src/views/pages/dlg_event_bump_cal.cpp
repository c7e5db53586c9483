/*
 * Sorts the events of an instrument's log, or of an event file, onto three pages for alarms, bump
 * tests and calibrations, shown one at a time under a tab bar. For a log, an Attach call sets the
 * product, then FillEvents reads its raw records, a DatalogParser decodes them, and TakeRecord
 * routes them by kind in the product's unit and decimals. For a file, LoadEventFile decodes the
 * image and files the records, and SetTabCaption then fills and shows the alarm page. The flag
 * eventFiles_ tells SetTabCaption which of the two sources the pages hold. The gas library has to
 * be set before either run, because the parser receives it once at the start.
 */
#include "views/pages/dlg_event_bump_cal.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "controls/edit_grid_list_ctrl.h"
#include "datalog/datalog_parser.h"
#include "datalog/datalog_tables.h"
#include "datalog/event_file_image.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_gx9xx_device_events.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kAlarmText = 653;
constexpr int kBumpTestText = 389;
constexpr int kCalibrationText = 286;

// A product of this family has alarms and calibrations only, so its tab 1 stands for the
// calibration page and tab index and page number differ.
constexpr int kTwoTabFamily = 22;
constexpr int kDiffusionFamily = 14;
constexpr int kMultiGasFamily = 11;
constexpr int kParseMode = 255;

using datalog_unit::kPercent;
using datalog_unit::kPercentLel;
using datalog_unit::kPpm;

// Record kinds of the event log.
enum Kind : std::uint8_t {
  // These are the values compared with the parser's GetKind(). The two readers accept different
  // sets: kind 9 is taken only from files, while 7, 8, 11, 12, 16 and 17 are taken only from an
  // instrument's log.
  kAlarm1 = 1,
  kBump7 = 7,
  kCalibration8 = 8,
  kAlarm9 = 9,
  kAlarm10 = 10,
  kBump11 = 11,
  kCalibration12 = 12,
  kBump13 = 13,
  kCalibration14 = 14,
  kAlarm16 = 16,
  kCalibration17 = 17,
};

}  // namespace

CDlgEventBumpCal::CDlgEventBumpCal(QWidget* parent) : BumpCalPage(parent), tabs_(new QTabBar(this)) {
  tabs_->setObjectName(QString::number(kTabId));
  tabs_->setExpanding(false);
  tabs_->setDocumentMode(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tabs_);
  for (auto& page : pages_) {
    page = new CDlgGX9xxDeviceEvents(this);
    page->setVisible(false);
    // Stretch 1 against the 0 of the last item gives a shown page all the height left below the
    // tab bar.
    layout->addWidget(page, 1);
  }
  // Hidden pages take no room: with every page hidden the tab bar stays at the top.
  layout->addStretch(0);
  InitTabs();
  connect(tabs_, &QTabBar::currentChanged, this, &CDlgEventBumpCal::OnTabChanged);
  setTabOrder(tabs_, pages_[0]->List());
}

CDlgEventBumpCal::~CDlgEventBumpCal() = default;

void CDlgEventBumpCal::SetHost(ViewHost* host) {
  for (CDlgGX9xxDeviceEvents* page : pages_) page->SetHost(host);
}

// Brings back all three tabs, whatever AttachGX920 or AddBumpCalTabs removed. The blocker matters
// because removing and adding tabs moves the current index; unblocked, OnTabChanged would switch
// pages and store a tab the user never chose.
void CDlgEventBumpCal::InitTabs() {
  const QSignalBlocker quiet(tabs_);
  while (tabs_->count() > 0) tabs_->removeTab(0);
  tabs_->addTab(UiText(kAlarmText));
  tabs_->addTab(UiText(kBumpTestText));
  tabs_->addTab(UiText(kCalibrationText));
}

bool CDlgEventBumpCal::IsTwoTab() const { return diffusion_ != nullptr && diffusionFamily_ == kTwoTabFamily; }

// Sets pid_ alone and leaves multi_ and diffusion_ as they are. FillEvents asks pid_ first, then
// multi_, then diffusion_, so the order of those tests decides which product is read.
void CDlgEventBumpCal::AttachGX680(PidGas* product) {
  pid_ = product;
  eventFiles_ = false;
  for (auto* page : pages_) page->AttachPidGas(product);
}

void CDlgEventBumpCal::AttachGX900(MultiGas* product) {
  multi_ = product;
  eventFiles_ = false;
  for (auto* page : pages_) page->AttachMultiGas(product);
}

void CDlgEventBumpCal::AttachGX920(Product* product) {
  // A null product or one of another class gives a null diffusion_ and family 0, and the method
  // ends without touching tabs or pages.
  diffusion_ = dynamic_cast<MulDiffuGas*>(product);
  eventFiles_ = false;
  diffusionFamily_ = diffusion_ != nullptr ? InstrumentIdToFamily(diffusion_->GetInstrumentId()) : 0;
  if (diffusion_ == nullptr) return;
  if (diffusionFamily_ == kDiffusionFamily) {
    for (auto* page : pages_) page->AttachMulDiffuGas(diffusion_);
  } else if (diffusionFamily_ == kTwoTabFamily) {
    // The count check lets the same kind of product be attached again: once two tabs are left, a
    // second removal at this position would take the calibration tab.
    if (tabs_->count() > 2) {
      const QSignalBlocker quiet(tabs_);
      tabs_->removeTab(kBumpPage);
    }
    pages_[kAlarmPage]->AttachMulDiffuGas(diffusion_);
    pages_[kCalibrationPage]->AttachMulDiffuGas(diffusion_);
  }
}

void CDlgEventBumpCal::ResetPages() {
  for (auto* page : pages_) page->DetachProduct();
}

// The untyped buffer must point to a GasLib, as the cast cannot check it. Null keeps the library
// already in use.
void CDlgEventBumpCal::SetConfigBuffer(const void* buffer) {
  if (buffer == nullptr) return;
  gasLibrary_ = DatalogGasLib(*static_cast<const GasLib*>(buffer));
  hasGasLibrary_ = true;
}

// Returns the address of a member in both cases, so it is never null but is valid only as long as
// this widget.
const DatalogGasLibrary* CDlgEventBumpCal::GasLibrary() const {
  return hasGasLibrary_ ? &gasLibrary_ : &tables_.DefaultGasLibrary();
}

void CDlgEventBumpCal::SetSensorSettings(std::vector<int> unitCodes) {
  std::vector<std::uint8_t> units;
  units.reserve(unitCodes.size());
  // Unit codes are limited to one byte before the cast: 300 becomes 255, where the cast alone
  // would wrap it to 44, and -1 becomes 0.
  for (int code : unitCodes) units.push_back(static_cast<std::uint8_t>(std::clamp(code, 0, 255)));
  for (auto* page : pages_) page->SetSensorUnits(units);
}

void CDlgEventBumpCal::SetSensorSetting(int sensorIndex, int unitCode) {
  if (sensorIndex < 0) return;
  const auto position = static_cast<unsigned>(sensorIndex);
  const auto unit = static_cast<std::uint8_t>(std::clamp(unitCode, 0, 255));
  // With a PID product attached, only the calibration page takes the unit.
  if (pid_ != nullptr) {
    pages_[kCalibrationPage]->SetSensorUnit(position, unit);
    return;
  }
  for (auto* page : pages_) page->SetSensorUnit(position, unit);
}

// The pages' lists follow the host's layout; the pixel size changes nothing.
void CDlgEventBumpCal::SetUnitsAll(int height, int width) {
  for (auto* page : pages_) page->ResizeList(height, width);
}

void CDlgEventBumpCal::SetUnitsAndFlag(int height, int width, int family) {
  SetUnitsAll(height, width);
  SetupPages(family);
}

// The family passed in decides here, not the attached product. Outside the two-tab family, the
// page number doubles as the column set, so the page order and the column set numbers have to stay
// in step.
void CDlgEventBumpCal::SetupPages(int family) {
  if (family == kTwoTabFamily) {
    pages_[kAlarmPage]->SetupColumns(CDlgGX9xxDeviceEvents::kAlarms, family);
    pages_[kCalibrationPage]->SetupColumns(CDlgGX9xxDeviceEvents::kCalibrations, family);
    return;
  }
  for (int n = 0; n < 3; ++n) pages_[static_cast<std::size_t>(n)]->SetupColumns(n, family);
}

CDlgEventBumpCal::Format CDlgEventBumpCal::DetermineSensorFormat(std::uint16_t sensorId) const {
  if (pid_ != nullptr) {
    return {static_cast<std::uint8_t>(pid_->GetMeasurementUnit()), pid_->GetDecimalPlaces()};
  }
  // The model is asked only for a sensor it knows; an unknown one falls through to the next test.
  if (multi_ != nullptr && multi_->FindModuleIndexBySensorId(sensorId) >= 0) {
    return {static_cast<std::uint8_t>(multi_->GetSensorUnit(sensorId)), multi_->GetSensorDecimals(sensorId)};
  }
  if (diffusion_ != nullptr && diffusion_->FindModuleIndexBySensorId(sensorId) >= 0) {
    return {static_cast<std::uint8_t>(diffusion_->GetModuleWordBySensorId(sensorId)),
            diffusion_->GetSensorDecimalsById(sensorId)};
  }
  // Last resort for a sensor no attached model knows, as when an event file is opened without a
  // product. The base bits turn the bare sensor number into the id form the InstrumentId tests
  // take, and the sensor type then picks the unit, with one decimal throughout.
  const std::uint32_t id = InstrumentId::kBareSensorBase | sensorId;
  if (InstrumentId::IsCombustibleSensor(id) || InstrumentId::IsLelSensor(id)) return {kPercentLel, 1};
  if (InstrumentId::IsO2Sensor(id)) return {kPercent, 1};
  return {kPpm, 1};
}

// The fallback is returned only when neither a multi-gas nor a diffusion product is attached, as
// with a PID product.
std::uint16_t CDlgEventBumpCal::InstrumentGasId(std::uint16_t sensorId, std::uint16_t fallback) const {
  if (multi_ != nullptr) return multi_->GetSensorGasId(sensorId);
  if (diffusion_ != nullptr) return diffusion_->GetMeasurementGasIdBySensorId(sensorId);
  return fallback;
}

void CDlgEventBumpCal::AddBumpToPage(const DatalogParser& parser, const std::string& fileSerial) {
  CDlgGX9xxDeviceEvents* page = pages_[kBumpPage];
  page->SetCertificateEnabled(multi_ != nullptr || diffusion_ != nullptr);
  // Works on a copy, so the serial is set on the page's record and not on the one inside the
  // parser.
  DatalogBumpRecord record = parser.GetBumpRecord();
  record.SetSerialText(fileSerial);
  page->AddBumpEvent(std::move(record));
}

void CDlgEventBumpCal::AddCalibrationToPage(const DatalogParser& parser, const std::string& fileSerial) {
  CDlgGX9xxDeviceEvents* page = pages_[kCalibrationPage];
  // For a multi-gas product its capability flag alone decides; the other products are considered
  // only when none is attached.
  page->SetCertificateEnabled(multi_ != nullptr ? multi_->GetCapabilityFlagB() != 0
                                                : diffusion_ != nullptr || pid_ != nullptr);
  DatalogCalibrationRecord record = parser.GetCalibrationRecord();
  record.SetSerialText(fileSerial);
  page->AddCalibrationEvent(std::move(record));
}

// One decoded record of the instrument's log to the page of its kind, in the instrument's
// display format.
void CDlgEventBumpCal::TakeRecord(DatalogParser& parser, const std::string& serial) {
  const std::uint16_t sensor = parser.GetSensorId();
  const Format format = DetermineSensorFormat(sensor);
  const bool modelled = multi_ != nullptr || diffusion_ != nullptr;
  const auto toAlarms = [&] {
    // The format goes to the parser before the alarm record is fetched, since the parser is reused
    // and would otherwise still carry the format set for an earlier record.
    parser.SetSensorFormat(format.unit, format.decimals, InstrumentGasId(sensor, 0));
    pages_[kAlarmPage]->AddAlarmEvent(parser.GetAlarmRecord(), serial);
  };
  switch (parser.GetKind()) {
    // Each alarm kind is accepted from certain products only: 1 from the two-tab family, 10 from a
    // diffusion product without a multi-gas one, 16 from a multi-gas product. In other
    // combinations the record is dropped.
    case kAlarm1:
      if (IsTwoTab()) toAlarms();
      break;
    case kAlarm10:
      if (diffusion_ != nullptr && multi_ == nullptr) toAlarms();
      break;
    case kAlarm16:
      if (multi_ != nullptr) toAlarms();
      break;
    case kBump7:
    case kBump11:
      // Without a multi-gas or diffusion model to name the gas, the gas id already in the bump
      // record is kept.
      parser.SetSensorFormat(format.unit, format.decimals, InstrumentGasId(sensor, parser.GetBumpRecord().GetGasId()));
      AddBumpToPage(parser);
      break;
    case kBump13:
      parser.SetBumpCalFormat(format.unit, format.decimals);
      AddBumpToPage(parser);
      break;
    case kCalibration8:
    case kCalibration12:
      // Kinds 8, 12 and 14 need a multi-gas or diffusion product; with a PID product alone they
      // are skipped.
      if (!modelled) break;
      parser.SetSensorFormat(format.unit, format.decimals, InstrumentGasId(sensor, 0));
      AddCalibrationToPage(parser);
      break;
    case kCalibration14:
      if (!modelled) break;
      parser.SetBumpCalFormat(format.unit, format.decimals);
      AddCalibrationToPage(parser);
      break;
    case kCalibration17:
      // This kind supplies its own gas id, so it is taken without asking a model.
      parser.SetSensorFormat(format.unit, format.decimals, parser.GetCalibrationGasId());
      AddCalibrationToPage(parser);
      break;
    default:
      break;
  }
}

void CDlgEventBumpCal::FillEvents() {
  std::uint32_t count = 0;
  std::string serial;
  if (pid_ != nullptr) {
    count = pid_->GetLogEventCount();
    serial = pid_->GetProductSn();
  } else if (multi_ != nullptr) {
    count = multi_->GetFlashBlockAddress1();
    serial = multi_->GetProductSn();
  } else if (diffusion_ != nullptr) {
    // The model addresses its records with 16 bits.
    count = std::min<std::uint32_t>(diffusion_->GetFlashBlockAddress1(), 0x10000);
    serial = diffusion_->GetProductSn();
  }
  DatalogParser parser(tables_);
  if (count != 0) {
    parser.SetGasLibrary(GasLibrary());
    if (IsTwoTab()) {
      pages_[kAlarmPage]->ClearAll();
      pages_[kCalibrationPage]->ClearAll();
    } else {
      for (auto* page : pages_) page->ClearAll();
    }
  }
  // Runs from the highest index down to 0: a count of 3 reads 2, 1, 0. The test compares before it
  // decrements, so the body never sees the unsigned index wrapped.
  for (std::uint32_t index = count; index-- > 0;) {
    // A new zeroed buffer for each record keeps bytes of the previous one out of a read that fills
    // only part of it.
    std::array<std::uint8_t, kEventRecordSize> record{};
    if (pid_ != nullptr) {
      if (!pid_->GetLogEvent(index, record.data())) continue;
    } else if (multi_ != nullptr) {
      multi_->GetEventRecord(index, record.data());
    } else {
      diffusion_->GetEventRecord(static_cast<std::uint16_t>(index), record.data());
    }
    if (parser.ParseRecord(record.data(), record.size(), kParseMode) != DatalogParser::kEventDecoded) continue;
    TakeRecord(parser, serial);
  }
  // The remembered value is a tab index. With two tabs, 1 has to be translated to the calibration
  // page; otherwise it serves as the page number too. SelectTab blocks the signal, so restoring a
  // choice does not store it again.
  const int chosen = RememberedTab();
  if (IsTwoTab()) {
    ShowOnly(chosen != 0 ? kCalibrationPage : kAlarmPage);
    SelectTab(chosen != 0 ? 1 : 0);
  } else {
    ShowOnly(chosen);
    SelectTab(chosen);
  }
}

// The tab the user chose last for this kind of instrument; 0 without one or for a stored value
// that names no tab.
int CDlgEventBumpCal::RememberedTab() const {
  int tab = -1;
  if (pid_ != nullptr) {
    // No choice is stored for a PID product, so it asks for the calibration page.
    tab = kCalibrationPage;
  } else if (multi_ != nullptr) {
    tab = GetSettingsStore().GetGx900EventTabId();
  } else if (diffusion_ != nullptr && diffusionFamily_ == kDiffusionFamily) {
    tab = GetSettingsStore().GetGx920EventTabId();
  } else if (IsTwoTab()) {
    tab = GetSettingsStore().GetGx620EventTabId();
  }
  // Checked against the tabs present now: a stored 2 with only two tabs left gives 0.
  return tab >= 0 && tab < tabs_->count() ? tab : 0;
}

// A number outside 0 to 2, such as the -1 from ClearView, hides all three pages.
void CDlgEventBumpCal::ShowOnly(int page) {
  for (int n = 0; n < 3; ++n) pages_[static_cast<std::size_t>(n)]->setVisible(n == page);
}

void CDlgEventBumpCal::SelectTab(int index) {
  const QSignalBlocker quiet(tabs_);
  tabs_->setCurrentIndex(index);
}

int CDlgEventBumpCal::ShownPage() const {
  for (int n = 0; n < 3; ++n) {
    // isHidden() reports the page's own state, so the answer holds even while the window around it
    // is not on screen; isVisible() would be false then.
    if (!pages_[static_cast<std::size_t>(n)]->isHidden()) return n;
  }
  return -1;
}

void CDlgEventBumpCal::OnTabChanged(int index) {
  // QTabBar sends -1 when no tab is left, which names no page and must not be stored.
  if (index < 0) return;
  if (IsTwoTab()) {
    ShowOnly(index == 0 ? kAlarmPage : kCalibrationPage);
    (void)GetSettingsStore().SetGx620EventTabId(index);
    return;
  }
  ShowOnly(std::min(index, kCalibrationPage));
  if (multi_ != nullptr) {
    (void)GetSettingsStore().SetGx900EventTabId(index);
  } else if (diffusion_ != nullptr && diffusionFamily_ == kDiffusionFamily) {
    (void)GetSettingsStore().SetGx920EventTabId(index);
  }
}

// The two-tab layout keeps its current page showing, now empty; otherwise all pages stay hidden
// until the next fill.
void CDlgEventBumpCal::ClearView() {
  if (IsTwoTab()) {
    pages_[kAlarmPage]->ClearAll();
    pages_[kCalibrationPage]->ClearAll();
    return;
  }
  for (auto* page : pages_) page->ClearAll();
  ShowOnly(-1);
}

// Event files show their alarms on page 0. An instrument's pages are rebuilt from their records
// in the units just chosen, and the tab shown stays.
void CDlgEventBumpCal::SetTabCaption() {
  if (eventFiles_ || (pid_ == nullptr && multi_ == nullptr && diffusion_ == nullptr)) {
    pages_[kAlarmPage]->FillGeneralEvents();
    ShowOnly(kAlarmPage);
    SelectTab(0);
    return;
  }
  pages_[kAlarmPage]->FillBumpCalEvents(CDlgGX9xxDeviceEvents::kAlarmsWithUser);
  // The two-tab family has no bump page to refill: SetupPages gave it no columns.
  if (!IsTwoTab()) pages_[kBumpPage]->FillBumpCalEvents(CDlgGX9xxDeviceEvents::kBumps);
  pages_[kCalibrationPage]->FillBumpCalEvents(CDlgGX9xxDeviceEvents::kCalibrations);
}

// Acts only on one tab or three, so a bar already in the wanted state, or one with two tabs, is
// left alone. Tab 2 is removed before tab 1, because removing 1 first would move the other down to
// its place.
void CDlgEventBumpCal::AddBumpCalTabs(bool withBumpCal) {
  const QSignalBlocker quiet(tabs_);
  if (withBumpCal && tabs_->count() == 1) {
    tabs_->insertTab(1, UiText(kBumpTestText));
    tabs_->insertTab(2, UiText(kCalibrationText));
  } else if (!withBumpCal && tabs_->count() == 3) {
    tabs_->removeTab(2);
    tabs_->removeTab(1);
  }
}

// Returns false for an image that cannot be read, before any state changes. On success it neither
// clears pages nor switches the one shown; that is left to the caller.
bool CDlgEventBumpCal::LoadEventFile(std::span<const std::uint8_t> image) {
  const std::optional<EventFileImage> file = ReadEventFileImage(image);
  if (!file) return false;
  eventFiles_ = true;
  // The family comes from the file itself, not from an attached product. Only the multi-gas and
  // diffusion families get bump and calibration tabs; for other files kinds 13 and 14 are skipped
  // below.
  const int family = InstrumentIdToFamily(file->instrumentId);
  const bool bumpCal = family == kMultiGasFamily || family == kDiffusionFamily;
  AddBumpCalTabs(bumpCal);
  DatalogParser parser(tables_);
  parser.SetGasLibrary(GasLibrary());
  // The count is an upper bound, as it includes bump tests, calibrations and records that will not
  // decode.
  pages_[kAlarmPage]->ReserveGeneralEvents(file->Count());
  for (std::size_t i = 0; i < file->Count(); ++i) {
    const std::span<const std::uint8_t> record = file->Record(i);
    if (parser.ParseRecord(record.data(), record.size(), kParseMode) != DatalogParser::kEventDecoded) continue;
    // Only bump tests and calibrations take the instrument's format here; alarms get theirs
    // when the page fills.
    const auto format = [&] {
      const Format sensor = DetermineSensorFormat(parser.GetSensorId());
      parser.SetBumpCalFormat(sensor.unit, sensor.decimals);
    };
    switch (parser.GetKind()) {
      // Unlike TakeRecord, this accepts its alarm kinds whatever product is attached.
      case kAlarm1:
      case kAlarm9:
      case kAlarm10:
        pages_[kAlarmPage]->AddGeneralEvent(parser.GetAlarmRecord(), file->serial);
        break;
      case kBump13:
        if (!bumpCal) break;
        format();
        AddBumpToPage(parser, file->serial);
        break;
      case kCalibration14:
        if (!bumpCal) break;
        format();
        AddCalibrationToPage(parser, file->serial);
        break;
      default:
        break;
    }
  }
  return true;
}

void CDlgEventBumpCal::ClearEvents() {
  // The page number is passed as the record set to clear, with the same numbering as in
  // SetupPages.
  for (int n = 0; n < 3; ++n) pages_[static_cast<std::size_t>(n)]->ClearRecords(n);
}
