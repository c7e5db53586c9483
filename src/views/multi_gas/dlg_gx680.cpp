/*
 * Wires the detector view together: the constructor builds the pages, AttachProduct gives them the
 * host and the model object, the refresh methods fill the data pages, and InsertTabs chooses the
 * tabs from what the model reports. The shared state is product_, which is null while no suitable
 * device is attached. The configuration page always exists, while the other pages are checked for
 * null before use. Detaching does not empty the pages, and ClearConfigPages reaches the user-gas
 * list only while product_ is set, so it has to run before DetachProduct to clear that list.
 */
#include "views/multi_gas/dlg_gx680.h"

#include "model/pid/pid_gas.h"
#include "utils/kivrel/gas_predicates.h"
#include "utils/kivrel/settings_store.h"
#include "views/multi_gas/dlg_gx680_cfg.h"
#include "views/pages/bump_cal_page.h"
#include "views/pages/datalog_page.h"
#include "views/pages/events_page.h"
#include "views/pages/live_readings_page.h"
#include "views/pages/user_gas_page.h"

namespace {

constexpr int kConfigurationsText = 288;
constexpr int kUserGasText = 289;
constexpr int kDatalogText = 290;
constexpr int kEventsText = 291;
constexpr int kSamplingText = 292;
constexpr int kLiveReadingsText = 251;
// The bump and calibration page lays its event pages out for the photo-ionisation detectors.
constexpr int kBumpCalKind = 10;
// The event page shows the sampling records.
constexpr int kSamplingLayout = 1;
constexpr std::uint32_t kVariantBits = 0xF000;

}  // namespace

CDlgGX680::Settings CDlgGX680::Settings::FromStore() {
  Settings settings;
  settings.readEventFlag = GetSettingsStore().GetReadEventFlag();
  return settings;
}

// The setting is read once here; a later change in the store reaches only views built afterwards.
CDlgGX680::CDlgGX680(QWidget* parent) : CDlgGX680(parent, Settings::FromStore()) {}

CDlgGX680::CDlgGX680(QWidget* parent, Settings settings) : CMultiGasViewHost(parent), settings_(settings) {
  setObjectName("CDlgGX680");
  cfg_ = new CDlgGX680Cfg(this);
  cfg_->SetGasChangeReceiver([this](std::uint32_t gas, std::uint32_t id) { OnGasChosen(gas, id); });
  AddPage(kConfigPage, cfg_, true);
  CreateDataPages(true);
  if (BumpCal() != nullptr) BumpCal()->SetUnitsAndFlag(height(), width(), kBumpCalKind);
  ShowPage(kConfigPage);
}

CDlgGX680::~CDlgGX680() = default;

int CDlgGX680::LampOf(std::uint32_t instrumentId) { return GasPredicates::IsPidVocInstrument(instrumentId) ? 1 : 2; }

// Modes 1 and 2 count only together with an instrument that passes the predicate; any other
// instrument is never in fixed-gas mode, whatever its option says.
bool CDlgGX680::IsFixedGasMode() const {
  if (product_ == nullptr || !GasPredicates::IsPidVocInstrument(product_->GetInstrumentId())) return false;
  const std::uint8_t mode = product_->GetGasOption();
  return mode == 1 || mode == 2;
}

// ---- the model ----

void CDlgGX680::ConnectPagesToHost() {
  cfg_->SetViewHost(Host());
  if (UserGas() != nullptr) UserGas()->SetViewHost(Host());
  if (LiveReadings() != nullptr) LiveReadings()->SetHost(Host());
  if (Datalog() != nullptr) Datalog()->SetHost(Host());
  if (BumpCal() != nullptr) BumpCal()->SetHost(Host());
  if (Events() != nullptr) Events()->SetHost(Host());
}

void CDlgGX680::AttachProduct(Product* /*owner*/, Product* device) {
  SetDevice(device);
  // Null for a device of another class as well as for no device; the pages then have their host
  // but get no new model object.
  product_ = dynamic_cast<PidGas*>(device);
  ConnectPagesToHost();
  if (product_ == nullptr) return;
  if (product_->IsCustomGasRead() && UserGas() != nullptr) UserGas()->AttachPidGas(product_);
  if (Datalog() != nullptr) {
    Datalog()->AttachGX680(product_);
    Datalog()->SetGasLibrary(GetGasLibrary());
  }
  if (Events() != nullptr) Events()->AttachGX680(product_, kSamplingLayout);
  if (BumpCal() != nullptr) BumpCal()->AttachGX680(product_);
  if (LiveReadings() != nullptr) {
    LiveReadings()->AttachPidGas(product_);
    LiveReadings()->SetGasLibrary(GetGasLibrary());
  }
}

// The pages keep what they show; ClearView empties them.
void CDlgGX680::DetachProduct() {
  if (product_ != nullptr) {
    if (product_->IsCustomGasRead() && UserGas() != nullptr) UserGas()->DetachProduct();
    if (Datalog() != nullptr) Datalog()->ResetProducts();
    if (Events() != nullptr) Events()->ResetProducts();
    if (BumpCal() != nullptr) BumpCal()->ResetPages();
    if (LiveReadings() != nullptr) LiveReadings()->ResetProducts();
  }
  // Cleared only after the pages have let go, because the custom-gas test above still asks the
  // object; the product must therefore be alive when this is called.
  product_ = nullptr;
  SetDevice(nullptr);
}

// ---- clearing ----

void CDlgGX680::ClearConfigPages() {
  cfg_->ClearControls();
  if (product_ != nullptr && product_->IsCustomGasRead() && UserGas() != nullptr) UserGas()->ClearList();
}

void CDlgGX680::ClearLogPages() {
  if (Datalog() != nullptr) Datalog()->ClearView();
  // The datalog page is cleared regardless of the flag; the two event pages are left alone without
  // it.
  if (!settings_.readEventFlag) return;
  if (Events() != nullptr) Events()->ClearView();
  if (BumpCal() != nullptr) BumpCal()->ClearView();
}

void CDlgGX680::ClearUserGasLists(int /*sensorPages*/) { cfg_->ClearUserGases(); }

// ---- data pages ----

void CDlgGX680::RefreshDatalogPage() {
  if (Datalog() != nullptr) Datalog()->FillTreeFromProduct();
}

void CDlgGX680::RefreshEventsPage() {
  // The unit is the one the configuration page shows at this moment, so that page has to be filled
  // before the events are loaded.
  if (Events() != nullptr) Events()->LoadEvents(static_cast<int>(cfg_->GetConcentrationUnit()));
}

void CDlgGX680::RefreshBumpCalPage() {
  if (!settings_.readEventFlag || BumpCal() == nullptr) return;
  BumpCal()->SetConfigBuffer(GetGasLibrary());
  std::vector<int> units;
  for (const std::uint32_t unit : cfg_->GetConcentrationUnitList()) units.push_back(static_cast<int>(unit));
  BumpCal()->SetSensorSettings(units);
  BumpCal()->FillEvents();
}

// ---- what the pages tell each other ----

// The configuration page's one sensor chose a calibration or measurement gas.
void CDlgGX680::OnGasChosen(std::uint32_t gas, std::uint32_t instrumentId) {
  const bool measurement = (gas & CDlgGX680Cfg::kMeasurementGasFlag) != 0;
  // The view has a single sensor, index 0. The gas id is the low 16 bits, and the flag has to be
  // masked off before the value is passed on.
  OnSensorGasChosen(0, measurement, static_cast<std::uint16_t>(gas & 0xFFFF), instrumentId);
}

// Needs an attached product. Of three custom gases where only the first and third have a factor
// for the lamp, two are added and 2 is returned, so positions among the added gases need not match
// the product's indexes.
int CDlgGX680::AddLampUserGases() {
  const int lamp = LampOf(product_->GetInstrumentId());
  int added = 0;
  for (std::size_t i = 0; i < product_->GetCustomGasCount(); ++i) {
    const CustomGasRecord gas = product_->GetCustomGas(i);
    if (!GasPredicates::GasHasLampFactor(gas, lamp)) continue;
    cfg_->AddUserGas(gas);
    ++added;
  }
  // Runs once after the loop, even when no gas passed the lamp test.
  cfg_->AppendUserGasNames();
  return added;
}

void CDlgGX680::OnUserGasListChanged() {
  if (product_ == nullptr) return;
  cfg_->ClearUserGases();
  cfg_->ClearGasCombos();
  AddLampUserGases();
  // Comes last, since the combos were emptied above and must hold their gases again before one can
  // be selected.
  cfg_->SelectGasesFromIds(product_->GetInstrumentId());
}

// ---- tabs ----

bool CDlgGX680::HasUserGasTab() const {
  if (product_ == nullptr || !product_->IsCustomGasRead()) return false;
  return !IsFixedGasMode();
}

bool CDlgGX680::HasLiveReadingsTab() const { return product_ != nullptr && product_->IsLiveReadingAvailable(); }

void CDlgGX680::InsertTabs() {
  // Emptying first lets this run again for another product without doubling tabs; the order of the
  // appends is the order of the tabs.
  ClearTabs();
  AppendTab(kConfigurationsText, kConfigPage);
  if (product_ == nullptr) return;
  if (HasUserGasTab()) AppendTab(kUserGasText, kUserGasPage);
  AppendTab(kDatalogText, kDatalogPage);
  // Bits 12 to 15 are dropped before the comparison, so 0xA1005 counts as 0xA0005 and gets no
  // sampling tab. The events page carries the sampling text here, while the events text below
  // belongs to the bump and calibration page.
  if ((product_->GetInstrumentId() & ~kVariantBits) != kNoSamplingModel) AppendTab(kSamplingText, kEventsPage);
  AppendTab(kEventsText, kBumpCalPage);
  if (HasLiveReadingsTab()) AppendTab(kLiveReadingsText, kLiveReadingsPage);
}
