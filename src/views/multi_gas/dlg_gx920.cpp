/*
 * Builds the view's pages, binds them to the attached instrument and decides which tabs that
 * instrument gets. The constructor creates the pages with no instrument; AttachProduct stores the
 * model object and hands it to them, and DetachProduct makes them let go of it. In between, the
 * refresh, clear and tab methods work from product_, which is null when nothing fitting is
 * attached, so code here tests it before reading the instrument. UserGas(), Datalog() and
 * BumpCal() are tested for null as well, while cfg_ is used directly because the constructor
 * creates it.
 */
#include "views/multi_gas/dlg_gx920.h"

#include <algorithm>

#include "model/diffusion/mul_diffu_gas.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/settings_store.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_gx920_cfg.h"
#include "views/pages/bump_cal_page.h"
#include "views/pages/datalog_page.h"
#include "views/pages/user_gas_page.h"

namespace {

constexpr int kConfigurationsText = 288;
constexpr int kUserGasText = 289;
constexpr int kDatalogText = 290;
constexpr int kEventsText = 291;

}  // namespace

// The flags are copied once, at construction; a later change in the store reaches an existing view
// only through SetSettings.
CDlgGX920::Settings CDlgGX920::Settings::FromStore() {
  const SettingsStore& store = GetSettingsStore();
  Settings settings;
  settings.gx920IntraMode = store.GetGx920IntraMode();
  settings.factoryMode = store.GetFactoryMode();
  return settings;
}

CDlgGX920::CDlgGX920(QWidget* parent, const char* name) : CDlgGX920(parent, name, Settings::FromStore()) {}

CDlgGX920::CDlgGX920(QWidget* parent, const char* name, Settings settings)
    : CMultiGasViewHost(parent), settings_(settings) {
  setObjectName(name);
  cfg_ = new CDlgGX920Cfg(this);
  cfg_->SetProductFlagHandler([this](bool on) { SetProductFlag(on); });
  AddPage(kConfigPage, cfg_, true);
  CreateDataPages(false);
  // No instrument is attached yet and Family() would give 0, so the page starts with family 14;
  // RefreshBumpCalPage passes the real family later.
  if (BumpCal() != nullptr) BumpCal()->SetUnitsAndFlag(height(), width(), CDlgGX920Cfg::kFamily14);
  ShowPage(kConfigPage);
}

CDlgGX920::~CDlgGX920() = default;

// ---- the model ----

void CDlgGX920::ConnectPagesToHost() {
  cfg_->SetViewHost(Host());
  cfg_->SetHost(this);
  if (UserGas() != nullptr) UserGas()->SetViewHost(Host());
  if (Datalog() != nullptr) Datalog()->SetHost(Host());
  if (BumpCal() != nullptr) BumpCal()->SetHost(Host());
}

// The cast gives null for a device of another type, and the pages are then attached to null while
// SetDevice still holds the device. Hosts are connected before the pages get their product.
void CDlgGX920::AttachProduct(Product* owner, Product* device) {
  SetDevice(device);
  product_ = dynamic_cast<MulDiffuGas*>(device);
  owner_ = owner;
  ConnectPagesToHost();
  if (UserGas() != nullptr) UserGas()->AttachMulDiffuGas(owner, product_);
  if (Datalog() != nullptr) {
    Datalog()->AttachGX920(product_);
    Datalog()->SetGasLibrary(GetGasLibrary());
  }
  if (BumpCal() != nullptr) BumpCal()->AttachGX920(product_);
}

// The pages keep what they show; ClearView empties them.
void CDlgGX920::DetachProduct() {
  // The pages let go while product_ is still set, so this block has to stay ahead of the
  // assignments below; a second call skips it.
  if (product_ != nullptr) {
    if (Datalog() != nullptr) Datalog()->ResetProducts();
    if (UserGas() != nullptr) UserGas()->DetachProduct();
    if (BumpCal() != nullptr) BumpCal()->ResetPages();
  }
  product_ = nullptr;
  SetDevice(nullptr);
  owner_ = nullptr;
}

// Without an instrument the result is 0, which equals neither kFamily14 nor kFamily22, so family
// tests simply fail.
int CDlgGX920::Family() const { return product_ != nullptr ? InstrumentIdToFamily(product_->GetInstrumentId()) : 0; }

// ---- clearing ----

void CDlgGX920::ClearView() {
  ClearConfigPages();
  ClearLogPages();
}

void CDlgGX920::ClearConfigPages() {
  cfg_->ClearPage();
  if (product_ == nullptr) return;
  if (HasUserGasTab() && UserGas() != nullptr) UserGas()->ClearList();
  if (BumpCal() != nullptr) BumpCal()->ClearView();
}

// ---- data pages ----

void CDlgGX920::RefreshDatalogPage() {
  ShowPage(kDatalogPage);
  if (Datalog() != nullptr) Datalog()->FillTreeFromProduct();
}

// Events are read with every download of this family, so the page is always filled.
void CDlgGX920::RefreshBumpCalPage() {
  if (BumpCal() == nullptr) return;
  // The units come from the configuration page, so that page must already be filled for this
  // instrument. Library, units and family are set before FillEvents so that they are in place when
  // the events are listed.
  BumpCal()->SetConfigBuffer(GetGasLibrary());
  BumpCal()->SetSensorSettings(GetSensorDisplayUnits());
  BumpCal()->SetModelFamily(Family());
  BumpCal()->FillEvents();
}

std::vector<int> CDlgGX920::GetSensorDisplayUnits() const { return cfg_->GetSensorDisplayUnits(); }

void CDlgGX920::BeginDeviceAccess() {
  if (product_ != nullptr && product_->IsCustomGasRead() && UserGas() != nullptr) UserGas()->DisableButtons();
}

bool CDlgGX920::EndDeviceAccess() {
  // The condition is evaluated afresh: if the access itself read the custom gases, the buttons are
  // enabled here although BeginDeviceAccess disabled nothing.
  if (product_ != nullptr && product_->IsCustomGasRead() && UserGas() != nullptr) UserGas()->EnableButtons();
  return true;
}

// The user-gas page saved the gases: the configuration page and its sensor pages take them.
void CDlgGX920::OnUserGasListChanged() {
  if (product_ != nullptr) RelistUserGases(*cfg_, UserGasesOf(*product_, product_->GetCustomGasCount()));
}

void CDlgGX920::SetProductFlag(bool on) {
  if (product_ != nullptr) product_->SetFeatureBit(on);
}

// ---- tabs ----

namespace {

bool HasUserGasSensorIn(const MulDiffuGas& product) {
  const auto records = product.GetSensorRecords();
  // The reported sensor count may exceed the records held, so the smaller number bounds the scan:
  // 6 reported with 4 records checks 4.
  const int count = std::min<int>(product.GetSensorCount(), static_cast<int>(records.size()));
  return CDlgGX900::HasUserGasSensor(records.data(), count);
}

}  // namespace

bool CDlgGX920::HasUserGasSensor() const { return product_ != nullptr && HasUserGasSensorIn(*product_); }

bool CDlgGX920::HasUserGases(const MulDiffuGas& product) {
  return product.IsCustomGasRead() && HasUserGasSensorIn(product);
}

bool CDlgGX920::HasUserGasTab() const { return product_ != nullptr && HasUserGases(*product_); }

// Rebuilds the tabs from nothing, in display order. Family 22 with custom gases read and a PID
// sensor gets configuration, user gases, datalog and events; family 14 without user gases or intra
// mode gets configuration and events.
void CDlgGX920::InsertTabs() {
  ClearTabs();
  AppendTab(kConfigurationsText, kConfigPage);
  if (product_ == nullptr) return;
  if (HasUserGasTab()) AppendTab(kUserGasText, kUserGasPage);
  const int family = Family();
  if (family == CDlgGX920Cfg::kFamily22 || (family == CDlgGX920Cfg::kFamily14 && settings_.gx920IntraMode)) {
    AppendTab(kDatalogText, kDatalogPage);
  }
  AppendTab(kEventsText, kBumpCalPage);
}
