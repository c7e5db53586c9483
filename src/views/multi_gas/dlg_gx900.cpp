/*
 * Builds the tabbed view of a multi-gas instrument, hands the instrument to its pages, takes it
 * away again and decides which tabs appear. The constructor creates the pages with no instrument;
 * AttachProduct later passes one on, and DetachProduct makes the pages let go of it. The shared
 * state is product_, which is null before attaching, after detaching and for a device that is no
 * MultiGas, so the tab methods test it first. GetTabCount and InsertTabs apply the same
 * conditions, except that the live-readings tab is counted but left to UpdateTabs; a condition
 * changed in one must change in the other.
 */
#include "views/multi_gas/dlg_gx900.h"

#include "model/multi_gas/multi_gas.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/settings_store.h"
#include "views/multi_gas/dlg_gx900_cfg.h"
#include "views/multi_gas/dlg_gx900_h.h"
#include "views/pages/bump_cal_page.h"
#include "views/pages/datalog_page.h"
#include "views/pages/live_readings_page.h"
#include "views/pages/user_gas_page.h"

namespace {

constexpr int kConfigurationsText = 288;
constexpr int kUserGasText = 289;
constexpr int kDatalogText = 290;
constexpr int kEventsText = 291;
constexpr int kUsersText = 293;
// The bump and calibration page lays its event pages out for the multi-gas detectors.
constexpr int kBumpCalKind = 11;

}  // namespace

// The values are copied when this is called, so a later change in the store does not reach a view
// that already exists.
CDlgGX900::Settings CDlgGX900::Settings::FromStore() {
  const SettingsStore& store = GetSettingsStore();
  Settings settings;
  settings.readEventFlag = store.GetReadEventFlag();
  settings.rtdEnable = store.GetRtdEnable();
  settings.factoryMode = store.GetFactoryMode();
  return settings;
}

CDlgGX900::CDlgGX900(QWidget* parent) : CDlgGX900(parent, Settings::FromStore()) {}

CDlgGX900::CDlgGX900(QWidget* parent, Settings settings) : CMultiGasViewHost(parent), settings_(settings) {
  setObjectName("CDlgGX900");
  cfg_ = new CDlgGX900Cfg(this, settings_.factoryMode);
  AddPage(kConfigPage, cfg_, true);
  users_ = new CDlgGX900H(this);
  AddPage(kUsersPage, users_);
  // The data pages must exist before BumpCal() is asked for below; the accessors may return null,
  // hence the checks throughout.
  CreateDataPages(false);
  if (BumpCal() != nullptr) BumpCal()->SetUnitsAndFlag(height(), width(), kBumpCalKind);
  ShowPage(kConfigPage);
}

CDlgGX900::~CDlgGX900() = default;

// ---- the model ----

void CDlgGX900::ConnectPagesToHost() {
  // The configuration page gets two links: the main host and this view itself. It and the users
  // page need no null check because the constructor creates both.
  cfg_->SetViewHost(Host());
  cfg_->SetHost(this);
  users_->SetViewHost(Host());
  if (UserGas() != nullptr) UserGas()->SetViewHost(Host());
  if (LiveReadings() != nullptr) LiveReadings()->SetHost(Host());
  if (Datalog() != nullptr) Datalog()->SetHost(Host());
  if (BumpCal() != nullptr) BumpCal()->SetHost(Host());
}

void CDlgGX900::AttachProduct(Product* owner, Product* device) {
  SetDevice(device);
  // A null device or one of another type gives null here, and that null is what the pages below
  // are attached to.
  product_ = dynamic_cast<MultiGas*>(device);
  owner_ = owner;
  ConnectPagesToHost();
  if (UserGas() != nullptr) UserGas()->AttachMultiGasWithLink(owner, product_);
  if (Datalog() != nullptr) {
    Datalog()->AttachGX900(product_);
    Datalog()->SetGasLibrary(GetGasLibrary());
  }
  if (BumpCal() != nullptr) BumpCal()->AttachGX900(product_);
  if (LiveReadings() != nullptr) {
    LiveReadings()->AttachMultiGas(owner, product_);
    LiveReadings()->SetGasLibrary(GetGasLibrary());
  }
  users_->AttachProduct(product_);
}

// The pages keep what they show; ClearView empties them.
void CDlgGX900::DetachProduct() {
  // The pages release the instrument while it is still set. The three pointers are cleared in any
  // case, because a device of another type leaves product_ null although the device and its owner
  // were stored.
  if (product_ != nullptr) {
    if (UserGas() != nullptr) UserGas()->DetachProduct();
    if (Datalog() != nullptr) Datalog()->ResetProducts();
    if (BumpCal() != nullptr) BumpCal()->ResetPages();
    if (LiveReadings() != nullptr) LiveReadings()->ResetProducts();
    users_->DetachProduct();
  }
  product_ = nullptr;
  SetDevice(nullptr);
  owner_ = nullptr;
}

bool CDlgGX900::GetWirelessState() const { return product_ == nullptr || product_->GetWirelessState() != 0; }

// ---- clearing ----

void CDlgGX900::ClearConfigPages() {
  cfg_->ClearPage();
  // The tab check needs an attached instrument, so the list is emptied here only if this runs
  // before DetachProduct.
  if (HasUserGasTab() && UserGas() != nullptr) UserGas()->ClearList();
}

// ---- data pages ----

void CDlgGX900::RefreshDatalogPage() {
  ShowPage(kDatalogPage);
  if (Datalog() == nullptr) return;
  // An empty session list goes in first, so sessions shown earlier do not stay beside those of
  // this instrument.
  Datalog()->SetSessions({});
  Datalog()->FillTreeFromProduct();
}

void CDlgGX900::RefreshBumpCalPage() {
  if (!settings_.readEventFlag || BumpCal() == nullptr) return;
  // The gas library and the sensor units go in before FillEvents, which takes no arguments and
  // works with what the page was given.
  BumpCal()->SetConfigBuffer(GetGasLibrary());
  BumpCal()->SetSensorSettings(cfg_->GetSensorDisplayUnits());
  BumpCal()->FillEvents();
}

// The user-gas page saved the gases: the configuration page and its sensor pages take them.
void CDlgGX900::OnUserGasListChanged() {
  if (product_ != nullptr) RelistUserGases(*cfg_, UserGasesOf(*product_, product_->GetCustomGasCount()));
}

void CDlgGX900::OnDeviceAccess(bool begin) { users_->SetDeviceBusy(begin); }

// ---- tabs ----

bool CDlgGX900::IsTandrelUserModel() const { return product_ != nullptr && product_->IsFourGasModel(); }

bool CDlgGX900::HasUserGasSensor(const MultiGasSensorRecord* records, int count) {
  if (records == nullptr) return false;
  // The second bound keeps the index inside the sensor limit even if the reported count is larger.
  // A count of 0 or less skips the loop and gives false.
  for (int i = 0; i < count && i < static_cast<int>(MultiGas::kMaxSensors); ++i) {
    if (records[i].enabled != 0 && InstrumentId::IsPidOrLelSensor(records[i].sensorId)) return true;
  }
  return false;
}

bool CDlgGX900::HasUserGases(const MultiGas& product) {
  return product.IsCustomGasRead() && HasUserGasSensor(product.GetSensorRecords(), product.GetSensorModuleCount());
}

bool CDlgGX900::HasUserGasTab() const { return product_ != nullptr && HasUserGases(*product_); }

bool CDlgGX900::HasLiveReadingsTab() const { return product_ != nullptr && product_->GetCapabilityFlag0() != 0; }

int CDlgGX900::GetTabCount() const {
  // Configuration and datalog make 2, events a third. With events read, the capability flag set, a
  // four-gas model and no user gases, the result is 3 + 1 + 1 = 5.
  int count = settings_.readEventFlag ? 3 : 2;
  if (product_ == nullptr) return count;
  if (product_->GetCapabilityFlag0() != 0) ++count;
  if (IsTandrelUserModel()) ++count;
  if (HasUserGasTab()) ++count;
  return count;
}

void CDlgGX900::InsertTabs() {
  // Tabs are rebuilt from nothing, so a repeated call adds no duplicates, and the order of the
  // appends is the order of the tabs.
  ClearTabs();
  AppendTab(kConfigurationsText, kConfigPage);
  if (product_ == nullptr) {
    AppendTab(kDatalogText, kDatalogPage);
    if (settings_.readEventFlag) AppendTab(kEventsText, kBumpCalPage);
    return;
  }
  const bool users = IsTandrelUserModel();
  const bool userGas = HasUserGasTab();
  if (users) AppendTab(kUsersText, kUsersPage);
  if (userGas) AppendTab(kUserGasText, kUserGasPage);
  AppendTab(kDatalogText, kDatalogPage);
  if (settings_.readEventFlag) AppendTab(kEventsText, kBumpCalPage);
}

// An instrument that switched its live data off has no live-readings tab; one that does not
// say has it. Never two.
void CDlgGX900::UpdateTabs() {
  if (product_ == nullptr) return;
  // The enable value is looked at only if the instrument supports it; otherwise false is passed
  // whatever the value is.
  UpdateLiveReadingsTab(GetTabCount(), product_->IsRtdEnableSupported() && product_->GetRealtimeDataEnable() == 1);
}
