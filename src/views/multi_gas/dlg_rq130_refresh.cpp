// The RQ130 view's pages filled from what the last Read left in the model object.
#include <algorithm>
#include <cstring>
#include <vector>

#include "model/multi_gas/multi_gas.h"
#include "views/multi_gas/dlg_rq130.h"
#include "views/multi_gas/dlg_rq130_cfg.h"
#include "views/pages/live_readings_page.h"
#include "views/pages/user_gas_page.h"

namespace {

// English, Simplified and Traditional Chinese, whatever the instrument reports.
const std::vector<std::uint8_t> kLanguages = {0, 1, 2};
constexpr std::uint32_t kNoDatalogIntervalBit = 0x100;


}  // namespace

// The Refresh helpers use product_ without testing it, so they rely on the check here. The gas
// library is chosen and the user gases are listed before the sensor pages are filled. InsertTabs
// has to come before UpdateTabs because it starts by clearing the tabs.
void CDlgRQ130::RefreshFromProduct() {
  if (product_ == nullptr) return;
  ConnectPagesToHost();
  cfg_->SetGasLibrary(SelectGasLibrary(product_->IsGasLibraryVersionRead(), product_->GetGasLibraryVersion()));
  RefreshIdentity();
  RefreshGeneral();
  RefreshDisplayAndAlarm();
  RefreshUserGases();
  RefreshSensors();
  InsertTabs();
  UpdateTabs();
  ShowPage(kConfigPage);
}

// Identity, clock, time format and password.
void CDlgRQ130::RefreshIdentity() {
  const std::uint32_t id = product_->GetInstrumentId();
  cfg_->SetIdentity(Latin1Text(product_->GetProductName()), Latin1Text(product_->GetProductModel()),
                    Latin1Text(product_->GetProductSn()), Latin1Text(product_->GetVersionNumber()));
  // Pads to eight hex digits: 0x130001 is shown as 00130001.
  cfg_->SetProductIdText(QString::asprintf("%08x", id));
  // The layout variant is the low half of the id, so 0x130002 gives 2. Bits 12 to 15 stay in,
  // unlike in IsUserGasInstrument.
  cfg_->SetSensorLayoutVariant(static_cast<std::uint16_t>(id & 0xFFFF));
  cfg_->ShowFactoryIdentity(settings_.factoryMode);
  cfg_->Clock().SetDeviceTimeFromRecord(product_->GetRtcValue());
  // Set to 1 on each refresh, whatever was chosen on the page before.
  cfg_->SetSyncTimeMode(1);
  cfg_->SetTimeFormat12Hours(product_->GetTimeDisplayFormat());
  const std::uint8_t* password = product_->GetPassword();
  // A password that fills the whole field has no terminating zero, so the search for its end stops
  // at kPasswordSize.
  const std::size_t length = strnlen(reinterpret_cast<const char*>(password), MultiGas::kPasswordSize);
  cfg_->SetPasswordText(QString::fromLatin1(reinterpret_cast<const char*>(password), static_cast<int>(length)));
  cfg_->SetPasswordAuthMode(product_->GetPasswordAuthenticateMode());
}

// Temperature, pump, startup features and the heartbeat light.
void CDlgRQ130::RefreshGeneral() {
  cfg_->SetTemperatureUnit(product_->GetTemperatureUnit());
  // The stored speed is put on the page only when the call reports true for this instrument id.
  if (cfg_->SetPumpControlsForInstrument(product_->GetInstrumentId())) cfg_->SetPumpSpeed(product_->GetPumpSpeed());
  cfg_->SetPumpedFeatures(product_->IsFeatureRead(), product_->GetFeature(), product_->GetCapabilityFlag2() != 0);
  cfg_->ShowConfidenceInterval(product_->IsConfidenceLedRead(), product_->GetConfidenceLedInterval());
}

// Display, languages, alarm, wireless, datalog and what the user may edit.
void CDlgRQ130::RefreshDisplayAndAlarm() {
  cfg_->SetBacklight(product_->GetBacklightMode());
  cfg_->SetLcdContrast(product_->GetLcdContrast());
  const std::uint8_t language = product_->GetLanguage();
  // A language code outside the list, such as 5, would have no entry to select, so the first one,
  // 0, is selected instead.
  const bool offered = std::find(kLanguages.begin(), kLanguages.end(), language) != kLanguages.end();
  cfg_->SetLanguages(offered ? language : kLanguages.front(), kLanguages);
  cfg_->SetAlarmLatched(product_->GetAlarmModel());
  cfg_->SetAlarmOutputs(product_->GetAlarmDevice());
  cfg_->SetDiagnosticEnable(product_->GetDiagnosticUiState());
  cfg_->SetWireless(product_->GetWirelessChannelEntry(0), product_->GetCommunicationChannel());
  // Instruments with bit 0x100 in their id keep no datalog interval.
  const bool datalog = (product_->GetInstrumentId() & kNoDatalogIntervalBit) == 0;
  // An id such as 0x130101 has the bit set, so its group is hidden and the interval is not filled.
  // ApplyGeneral checks the same group before it writes an interval.
  cfg_->ShowDatalogGroup(datalog);
  if (datalog) cfg_->SetDatalogInterval(product_->GetDatalogInterval());
  cfg_->EnableGeneralControls(!settings_.factoryMode);
  // What the Read did not bring cannot be edited. ApplyGeneral repeats this test before it stores
  // the authentication mode.
  cfg_->EnablePasswordAuthMode(product_->IsPasswordAuthenticateModeRead());
  cfg_->EnableTimeFormat(product_->IsTimeDisplayFormatRead());
}

// The configuration page lists the user gases numbered 1 to n, as the sensor pages offer them.
void CDlgRQ130::RefreshUserGases() {
  // An instrument that fails the user-gas test gets a count of 0, even if the model reports custom
  // gases.
  const std::uint8_t count = HasUserGasTest() ? product_->GetCustomGasCount() : 0;
  RefreshUserGasLists(*cfg_, UserGasesOf(*product_, count), [this](UserGasPage& page) { page.AttachMultiGas(product_); });
}

void CDlgRQ130::RefreshSensors() {
  const MultiGasSensorRecord* records = product_->GetSensorRecords();
  // The count is limited to kMaxSensors before it is narrowed to 16 bits, and the same limited
  // count goes to the sensor pages and the live-readings columns.
  const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(product_->GetSensorCount(), MultiGas::kMaxSensors));
  // Change notices are off while the pages are filled from the model, so that filling is not taken
  // for a choice by the user. They must come back on afterwards; loading a template brackets its
  // changes in the same way.
  cfg_->SetSensorChangeNotify(false);
  cfg_->SetSensors(records, nullptr, count, false, 0);
  cfg_->SetSensorChangeNotify(true);
  if (LiveReadings() != nullptr) LiveReadings()->SetupColumns(records, count);
}
