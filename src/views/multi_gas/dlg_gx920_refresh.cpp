// The diffusion multi-gas view's pages filled from what the last Read left in the model object.
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "model/diffusion/mul_diffu_gas.h"
#include "protocol/check_valid.h"
#include "views/multi_gas/dlg_gx920.h"
#include "views/multi_gas/dlg_gx920_cfg.h"
#include "views/pages/user_gas_page.h"

namespace {

// Both numbers also stand in the page's traits, as userKindWithIds and userProductModel; keep the
// two places in step.
constexpr std::int16_t kDeviceKind = 8;
constexpr std::int16_t kProductModel = 14;

// Copies at most N - 1 characters into a zeroed field, so the text always ends in a zero: a field
// of 9 keeps the first 8 characters of a longer name.
template <std::size_t N>
void PutText(std::array<char, N>& field, const std::string& text) {
  field.fill(0);
  std::copy_n(text.begin(), std::min(text.size(), N - 1), field.begin());
}


}  // namespace

void CDlgGX920::RefreshFromProduct() {
  if (product_ == nullptr) return;
  ConnectPagesToHost();
  cfg_->SetGasLibrary(SelectGasLibrary(product_->GetGasLibraryVersionFlag(), product_->GetGasLibraryVersion()));
  // The id comes before the groups below, because alarm mode, start-up options, policy and the
  // summary tab are shown or hidden by the id and family stored here.
  cfg_->SetProductId(product_->GetInstrumentId());
  // Component by component: 0.0.10.0 is past 0.0.7.0.
  cfg_->SetLelAsMethane(CompareDottedVersions(kLelAsMethaneVersion, product_->GetVersionNumber()));
  RefreshUser();
  RefreshIdentity();
  RefreshGeneral();
  RefreshDisplayAndAlarm();
  RefreshUserGases();
  RefreshSensors();
  // Tabs are rebuilt on each refresh, since a Read can bring user gases or a different instrument
  // id.
  InsertTabs();
  ShowPage(kConfigPage);
}

// Family() is 0 without an instrument, so the second operand is not reached with a null product_.
// ApplyUser uses the same test, so a hidden user row is never written back.
bool CDlgGX920::UsersShown() const { return Family() == CDlgGX920Cfg::kFamily14 && product_->IsCurrentUserRead(); }

void CDlgGX920::RefreshUser() {
  const bool users = UsersShown();
  cfg_->ShowUserRow(users);
  cfg_->SetDeviceUsersEnabled(users);
  if (!users) return;
  UserRecord record{};
  PutText(record.instrumentSn, product_->GetProductSn());
  record.deviceKind = kDeviceKind;
  PutText(record.userName, product_->GetCurrentUserName());
  // The decimal text, as the write compares it; the record's digits carry leading zeros.
  (void)product_->GetNumericId();
  PutText(record.userId, product_->GetUserIdText());
  record.productModel = kProductModel;
  cfg_->SetInstrumentUser(record);
}

void CDlgGX920::RefreshIdentity() {
  const bool factoryMode = settings_.factoryMode;
  cfg_->SetIdentity(Latin1Text(product_->GetProductName()), Latin1Text(product_->GetProductModel()),
                    Latin1Text(product_->GetProductSn()), QString::fromStdString(product_->GetVersionNumber()));
  cfg_->SetProductIdText(QString::asprintf("%08x", product_->GetInstrumentId()));
  cfg_->ShowFactoryIdentity(factoryMode);
  if (auto* serial = cfg_->findChild<QLineEdit*>("1012")) serial->setEnabled(factoryMode);
  // ApplyClock compares the pickers with this same RTC value; unchanged pickers are how it knows
  // to leave the clock alone.
  cfg_->Clock().SetDeviceTimeFromRecord(product_->GetRtcValue());
  cfg_->SetSyncTimeMode(1);
  cfg_->SetTimeFormat12Hours(product_->GetTimeDisplayFormat());
  // The password is converted by length as Latin-1, one character for each byte, so bytes above
  // 0x7F and embedded zeros survive.
  const auto password = product_->GetPassword();
  cfg_->SetPasswordText(
      QString::fromLatin1(reinterpret_cast<const char*>(password.data()), static_cast<qsizetype>(password.size())));
  const std::vector<std::uint8_t> languages = product_->GetSupportedLanguages();
  // ApplyGeneral has the same limit of two languages, so a row hidden here does not change the
  // instrument's language.
  cfg_->SetLanguages(languages.size() < 2 ? CDlgGX920Cfg::kNoLanguage : product_->GetLanguage(), languages);
  cfg_->SetTemperatureUnit(product_->GetTemperatureUnit());
}

void CDlgGX920::RefreshGeneral() {
  if (product_->IsPolicyRead()) {
    cfg_->ShowPolicyGroup(true);
    // The order is 1, 4, 2, 8 rather than numeric: bump and its lock, then calibration and its
    // lock, as GetPolicyChecks returns them. With the first two checked, a write gives 0x01 | 0x04
    // = 0x05.
    cfg_->SetPolicyChecks(product_->IsPolicyBit1Set(), product_->IsPolicyBit4Set(), product_->IsPolicyBit2Set(),
                          product_->IsPolicyBit8Set());
  } else {
    cfg_->ShowPolicyGroup(false);
  }
  cfg_->UpdatePolicyGroupVisibility();
  const bool features = product_->IsFeatureRead();
  cfg_->ResetZeroCalOnStartup(features);
  if (features) {
    // A word of 0x12 shows fast start-up off and zero calibration on; its 0x10 bit has no part
    // here, and FeatureWord keeps it on a write.
    cfg_->SetFastStartup((product_->GetFeature() & 0x01) != 0);
    cfg_->SetZeroCalOnStartup((product_->GetFeature() & 0x02) != 0);
  }
  cfg_->UpdateStartupOptionsVisibility();
}

void CDlgGX920::RefreshDisplayAndAlarm() {
  cfg_->ShowConfidenceInterval(product_->IsConfidenceLedIntervalRead(), product_->GetConfidenceLedInterval());
  cfg_->SetBacklight(product_->GetBacklightMode());
  cfg_->SetLcdContrast(product_->GetLcdContrast());
  cfg_->SetAlarmLatched(product_->GetAlarmModel());
  cfg_->SetAlarmOutputs(product_->GetAlarmDevice());
  // Family 22 has the datalog interval without the unit and time formats, while in family 14 both
  // groups follow the intra mode. ApplyIntervalAndFormats splits the same way, so a change here
  // needs its counterpart there.
  if (Family() == CDlgGX920Cfg::kFamily22) {
    cfg_->ShowDatalogGroup(true);
    cfg_->ShowUnitAndTimeFormatGroup(false);
  } else {
    cfg_->ShowIntraModeGroups(settings_.gx920IntraMode);
  }
  cfg_->SetDatalogInterval(product_->GetDatalogInterval());
  cfg_->SetDiagnosticEnable(product_->GetDiagnosticUiState());
  // Factory mode works in opposite directions: it opens the serial number field in RefreshIdentity
  // and locks the general controls here.
  cfg_->EnableGeneralControls(!settings_.factoryMode);
}

// First pass: the configuration page gets the gases numbered 1 to n, as the sensor pages list
// them; the second pass gives each gas its own id again.
void CDlgGX920::RefreshUserGases() {
  const bool sensor = HasUserGasSensor();
  // Without a PID or LEL sensor the count passed is 0, so gases the instrument may still hold are
  // not listed.
  const std::vector<CustomGasRecord> gases = UserGasesOf(*product_, sensor ? product_->GetCustomGasCount() : 0);
  // The owner stays: a docked instrument's gases are saved through its station.
  RefreshUserGasLists(*cfg_, gases, [this](UserGasPage& page) { page.AttachMulDiffuGas(owner_, product_); });
  if (!product_->IsCustomGasRead() || !sensor) return;
  for (const CustomGasRecord& gas : gases) cfg_->AddUserGas(gas);
  if (UserGas() != nullptr) {
    // The selections follow once the gases have been added to the configuration page; the sensor
    // count is held to the number of slots, so a larger reported count cannot run past the
    // records.
    UserGas()->SetSensorGasSelections(product_->GetSensorRecords().data(),
                                      std::min<int>(product_->GetSensorCount(), MulDiffuGas::kSensorSlots));
  }
}

void CDlgGX920::RefreshSensors() {
  const MultiGasSensorRecord* records = product_->GetSensorRecords().data();
  const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(product_->GetSensorCount(), MulDiffuGas::kSensorSlots));
  // Asks the same question of the same id as SetSensors does, so the summary is filled exactly
  // when its tab is present.
  if (CDlgGX920Cfg::HasSummaryTab(product_->GetInstrumentId())) {
    cfg_->FillSensorSummary(records, product_->GetDisplayNameSlots().data(), count);
  }
  // Notices are off while the sensors are loaded, so that filling the page does not count as a
  // change; a return added between the two calls would leave them off.
  cfg_->SetSensorChangeNotify(false);
  cfg_->SetSensors(records, count);
  cfg_->SetSensorChangeNotify(true);
}
