/*
 * Hosts the configuration, user-gas, datalog, events and live-readings pages for one multi-gas
 * instrument and decides which tabs it gets. AttachProduct stores the device and hands it to the
 * pages, and DetachProduct unhooks the pages before it drops the pointer. Nearly everything
 * depends on that pointer, which is null while no multi-gas instrument is attached, so the tab
 * tests and page callbacks check it first. InsertTabs builds the fixed tabs and UpdateTabs then
 * settles the live-readings tab.
 */
#include "views/multi_gas/dlg_rq130.h"

#include "model/multi_gas/multi_gas.h"
#include "utils/kivrel/settings_store.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_rq130_cfg.h"
#include "views/pages/datalog_page.h"
#include "views/pages/events_page.h"
#include "views/pages/live_readings_page.h"
#include "views/pages/user_gas_page.h"

namespace {

constexpr int kConfigurationsText = 288;
constexpr int kUserGasText = 289;
constexpr int kDatalogText = 290;
constexpr std::uint32_t kUserGasIds[] = {0x130001, 0x130002};
// Masks bits 12 to 15 out of an id before it is compared: 0x135002 becomes 0x130002 and matches.
constexpr std::uint32_t kIgnoredIdBits = 0xF000;

}  // namespace

CDlgRQ130::Settings CDlgRQ130::Settings::FromStore() {
  const SettingsStore& store = GetSettingsStore();
  Settings settings;
  settings.readEventFlag = store.GetReadEventFlag();
  settings.factoryMode = store.GetFactoryMode();
  return settings;
}

CDlgRQ130::CDlgRQ130(QWidget* parent) : CDlgRQ130(parent, Settings::FromStore()) {}

// The settings are copied once here, so a later change in the store does not reach an open view.
// The configuration page is created unconditionally, which is why cfg_ is used without a null
// check while the data pages are tested.
CDlgRQ130::CDlgRQ130(QWidget* parent, Settings settings) : CMultiGasViewHost(parent), settings_(settings) {
  setObjectName("CDlgRQ130");
  cfg_ = new CDlgRQ130Cfg(this);
  AddPage(kConfigPage, cfg_, true);
  // The events page has no tab; the main window shows it only through ShowPage.
  CreateDataPages(true, false);
  ShowPage(kConfigPage);
}

CDlgRQ130::~CDlgRQ130() = default;

// ---- the model ----

void CDlgRQ130::ConnectPagesToHost() {
  cfg_->SetViewHost(Host());
  cfg_->SetHost(this);
  if (UserGas() != nullptr) UserGas()->SetViewHost(Host());
  if (LiveReadings() != nullptr) LiveReadings()->SetHost(Host());
  if (Datalog() != nullptr) Datalog()->SetHost(Host());
  if (Events() != nullptr) Events()->SetHost(Host());
}

// Unlike HasUserGasTest, this asks whether the custom gases were read and does not look at the
// instrument id.
bool CDlgRQ130::UsesUserGasPage() const {
  return product_ != nullptr && product_->IsCustomGasRead() &&
         CDlgGX900::HasUserGasSensor(product_->GetSensorRecords(), product_->GetSensorCount());
}

void CDlgRQ130::AttachProduct(Product* owner, Product* device) {
  SetDevice(device);
  // A device of another class gives null here, and the pages below then receive that null too.
  product_ = dynamic_cast<MultiGas*>(device);
  ConnectPagesToHost();
  if (UsesUserGasPage() && UserGas() != nullptr) UserGas()->AttachMultiGasWithLink(owner, product_);
  if (Datalog() != nullptr) {
    Datalog()->AttachRQ130(product_);
    Datalog()->SetGasLibrary(GetGasLibrary());
  }
  if (Events() != nullptr) Events()->AttachRQ130(product_);
  if (LiveReadings() != nullptr) {
    LiveReadings()->AttachMultiGas(owner, product_);
    LiveReadings()->SetGasLibrary(GetGasLibrary());
  }
}

// The pages keep what they show; ClearView empties them.
void CDlgRQ130::DetachProduct() {
  if (product_ != nullptr) {
    // UsesUserGasPage reads product_, so the pages must be released before the pointer is cleared
    // below.
    if (UsesUserGasPage() && UserGas() != nullptr) UserGas()->DetachProduct();
    if (Datalog() != nullptr) Datalog()->ResetProducts();
    if (Events() != nullptr) Events()->ResetProducts();
    if (LiveReadings() != nullptr) LiveReadings()->ResetProducts();
  }
  product_ = nullptr;
  SetDevice(nullptr);
}

// ---- clearing ----

void CDlgRQ130::ClearConfigPages() {
  cfg_->ClearPage();
  if (UsesUserGasPage() && UserGas() != nullptr) UserGas()->ClearList();
}

// ---- data pages and what the pages tell the view ----

void CDlgRQ130::RefreshDatalogPage() {
  ShowPage(kDatalogPage);
  if (Datalog() != nullptr) Datalog()->FillTreeFromProduct();
}

void CDlgRQ130::OnUserGasListChanged() {
  if (product_ != nullptr) RelistUserGases(*cfg_, UserGasesOf(*product_, product_->GetCustomGasCount()));
}

// Any non-zero flag sets the bit, so 2 acts like 1.
void CDlgRQ130::OnSetProductFlag(int flag) {
  if (product_ != nullptr) product_->SetFeatureBit(flag != 0);
}

// ---- tabs ----

bool CDlgRQ130::IsFourGasProduct() const { return product_ != nullptr && product_->IsFourGasModel(); }

bool CDlgRQ130::IsUserGasInstrument(std::uint32_t instrumentId) {
  const std::uint32_t id = instrumentId & ~kIgnoredIdBits;
  return id == kUserGasIds[0] || id == kUserGasIds[1];
}

bool CDlgRQ130::HasUserGasTest() const {
  return product_ != nullptr && CDlgGX900::HasUserGasSensor(product_->GetSensorRecords(), product_->GetSensorCount()) &&
         IsUserGasInstrument(product_->GetInstrumentId());
}

bool CDlgRQ130::HasLiveReadingsTab() const { return product_ != nullptr && product_->GetCapabilityFlag0() != 0; }

// Starts from 2, or 3 with the event flag, and adds one for each optional feature. With the event
// flag, live readings and a four-gas model but no user gases it gives 3 + 1 + 1 = 5.
int CDlgRQ130::GetTabCount() const {
  int count = settings_.readEventFlag ? 3 : 2;
  if (product_ == nullptr) return count;
  if (product_->GetCapabilityFlag0() != 0) ++count;
  if (IsFourGasProduct()) ++count;
  if (product_->IsCustomGasRead() &&
      CDlgGX900::HasUserGasSensor(product_->GetSensorRecords(), product_->GetSensorModuleCount())) {
    ++count;
  }
  return count;
}

// No events tab, whatever the settings ask: the count above still counts it, which puts the
// live readings after the datalog.
void CDlgRQ130::InsertTabs() {
  ClearTabs();
  AppendTab(kConfigurationsText, kConfigPage);
  if (product_ != nullptr && HasUserGasTest()) AppendTab(kUserGasText, kUserGasPage);
  AppendTab(kDatalogText, kDatalogPage);
}

// Runs after InsertTabs, which clears the tabs. The flag passed on needs both support for
// real-time data and a setting of exactly 1.
void CDlgRQ130::UpdateTabs() {
  if (product_ == nullptr) return;
  UpdateLiveReadingsTab(GetTabCount(), product_->IsRtdEnableSupported() && product_->GetRealtimeDataEnable() == 1);
}
