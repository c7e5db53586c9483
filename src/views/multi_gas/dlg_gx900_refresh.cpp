// The GX900 view's pages filled from what the last Read left in the model object.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/multi_gas/multi_gas.h"
#include "protocol/check_valid.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_gx900_cfg.h"
#include "views/pages/live_readings_page.h"
#include "views/pages/user_gas_page.h"

namespace {

// RefreshUser stamps these into the UserRecord: one kind for users that carry an id, one for users
// with a name alone, and a product model that is the same for both.
constexpr std::int16_t kKindWithIds = 6;
constexpr std::int16_t kKindWithoutIds = 7;
constexpr std::int16_t kProductModel = 11;

template <std::size_t N>
void PutText(std::array<char, N>& field, const char* text) {
  // The whole field is cleared first, so a shorter text leaves no old bytes behind it and a null
  // text gives an empty field.
  field.fill(0);
  // At most N - 1 characters, so that the field ends with a 0.
  if (text != nullptr) std::memcpy(field.data(), text, ::strnlen(text, N - 1));
}


}  // namespace

// Highest first, because LanguagesFor tries them by position and stops at the first one the
// version reaches; a version past the first entry is past the other two as well.
const std::array<const char*, 3> CDlgGX900::kLanguageVersions = {"10.0.0.0", "0.1.0.0", "0.0.8.1"};

std::vector<std::uint8_t> CDlgGX900::LanguagesFor(const std::vector<std::uint8_t>& reported,
                                                  const std::string& version) {
  // A list of none or one counts as no usable answer, and the set is derived from the version
  // instead.
  if (reported.size() >= 2) return reported;
  // At least the threshold, component by component.
  const auto atLeast = [&](const char* threshold) { return CompareDottedVersions(threshold, version); };
  if (atLeast(kLanguageVersions[0])) return {0, 1, 2, 3, 8};
  if (atLeast(kLanguageVersions[1])) return {0, 1, 2, 3, 8, 10};
  if (atLeast(kLanguageVersions[2])) return {0, 1, 2, 8};
  return {0, 1, 2};
}

void CDlgGX900::RefreshFromProduct() {
  // The Refresh helpers below use product_ without a test of their own, so they must run behind
  // this one.
  if (product_ == nullptr) return;
  const bool factoryMode = settings_.factoryMode;
  ConnectPagesToHost();
  RefreshUser();
  cfg_->SetGasLibrary(SelectGasLibrary(product_->IsGasLibraryVersionRead(), product_->GetGasLibraryVersion()));
  RefreshIdentity(factoryMode);
  RefreshGeneral();
  RefreshDisplayAndAlarm();
  // Has to come before RefreshSensors: this pass lists the gases numbered from 1, and the sensor
  // pass then adds them under their own ids. The tabs are inserted and updated once the pages have
  // their values.
  RefreshUserGases();
  RefreshSensors(factoryMode);
  InsertTabs();
  UpdateTabs();
  ShowPage(kConfigPage);
}

void CDlgGX900::RefreshUser() {
  UserRecord record{};
  PutText(record.instrumentSn, product_->GetProductSn());
  record.productModel = kProductModel;
  // Users with ids take precedence when an instrument supports both functions. The kind in the
  // record and the cfg_ setter must match the branch. In the branch without ids, userId keeps the
  // zeros from record{}; with neither function no record is handed over and the row is hidden.
  if (product_->IsCurrentUserSupported()) {
    cfg_->SetUsersWithIds(true);
    record.deviceKind = kKindWithIds;
    PutText(record.userName, product_->GetCurrentUserName());
    PutText(record.userId, product_->GetCurrentUserId());
    cfg_->SetInstrumentUserWithId(record);
  } else if (product_->IsInstrumentUserNameSupported()) {
    cfg_->SetUsersWithoutIds(true);
    record.deviceKind = kKindWithoutIds;
    PutText(record.userName, product_->GetCurrentUserName());
    cfg_->SetInstrumentUserWithoutId(record);
  }
  cfg_->ShowUserRow(product_->IsCurrentUserSupported() || product_->IsInstrumentUserNameSupported());
}

// Identity, clock, password and the settings of the general and hardware groups.
void CDlgGX900::RefreshIdentity(bool factoryMode) {
  const std::string version = product_->GetVersionNumber();
  // Component by component: 0.0.10.0 is past 0.0.7.0.
  cfg_->SetLelAsMethane(CompareDottedVersions(kLelAsMethaneVersion, version));
  cfg_->SetFirmwareVersion(version);
  cfg_->SetIdentity(Latin1Text(product_->GetProductName()), Latin1Text(product_->GetProductModel()),
                    Latin1Text(product_->GetProductSn()), Latin1Text(version.c_str()));
  // Eight digits, padded with zeros: an id of 0x2F shows as 0000002F.
  cfg_->SetProductIdText(QString::asprintf("%08x", product_->GetInstrumentId()).toUpper());
  cfg_->ShowFactoryIdentity(factoryMode);
  cfg_->Clock().SetDeviceTimeFromRecord(product_->GetRtcValue());
  cfg_->SetSyncTimeMode(1);
  // Set only if the Read brought a value; otherwise RefreshDisplayAndAlarm passes false to
  // EnableTimeFormat. The password mode below is handled the same way.
  if (product_->IsTimeDisplayFormatRead()) cfg_->SetTimeFormat12Hours(product_->GetTimeDisplayFormat());
  const std::uint8_t* password = product_->GetPassword();
  // A password may fill all kPasswordSize bytes and leave no room for a terminator, so the length
  // is bounded by the field and the text is built from pointer and length.
  const std::size_t length = strnlen(reinterpret_cast<const char*>(password), MultiGas::kPasswordSize);
  cfg_->SetPasswordText(QString::fromLatin1(reinterpret_cast<const char*>(password), static_cast<int>(length)));
  if (product_->IsPasswordAuthenticateModeRead()) cfg_->SetPasswordAuthMode(product_->GetPasswordAuthenticateMode());
}

void CDlgGX900::RefreshGeneral() {
  cfg_->SetTemperatureUnit(product_->GetTemperatureUnit());
  // The return value decides whether a pump speed is filled in at all.
  if (cfg_->SetPumpControlsForInstrument(product_->GetInstrumentId())) cfg_->SetPumpSpeed(product_->GetPumpSpeed());
  if (product_->IsRtdEnableSupported()) {
    cfg_->SetIntegrationInterface(product_->GetRealtimeDataEnable());
  } else {
    cfg_->HideIntegrationInterface();
  }
  if (product_->IsPolicySupported()) {
    cfg_->ShowPolicyGroup(true);
    // The bits go in as 1, 4, 2, 8, not in numeric order; sorting them would swap the second and
    // third check.
    cfg_->SetPolicyChecks(product_->IsPolicyBit1Set(), product_->IsPolicyBit4Set(), product_->IsPolicyBit2Set(),
                          product_->IsPolicyBit8Set());
  } else {
    cfg_->ShowPolicyGroup(false);
  }
  cfg_->SetPumpedFeatures(product_->IsFeatureRead(), product_->GetFeature(), product_->GetCapabilityFlag2() != 0);
  // Without a feature word from the Read its bits say nothing, so the Inert O2 mode is left alone.
  // SetPumpedFeatures is still called and learns of this from its first argument.
  if (!product_->IsFeatureRead()) return;
  cfg_->ShowInertO2Mode(product_->IsFeatureBit200Set(), product_->IsFeatureBit100Set());
}

void CDlgGX900::RefreshDisplayAndAlarm() {
  cfg_->SetBacklight(product_->GetBacklightMode());
  cfg_->SetLcdAutoFlip(product_->GetLcdRotateState());
  cfg_->SetLcdContrast(product_->GetLcdContrast());
  cfg_->SetLanguages(product_->GetLanguage(), LanguagesFor(product_->GetLanguageList(), product_->GetVersionNumber()));
  cfg_->SetAlarmLatched(product_->GetAlarmModel());
  cfg_->SetAlarmOutputs(product_->GetAlarmDevice());
  cfg_->SetManDownEnabled(product_->GetManDownAlarm());
  cfg_->SetManDownSensitivity(product_->GetSensitivityLevel());
  cfg_->SetMotionlessTimeText(QString::number(product_->GetManDownMotionlessTime()));
  cfg_->SetWarningTimeText(QString::number(product_->GetManDownWarningTime()));
  cfg_->ShowConfidenceInterval(product_->IsConfidenceLedRead(), product_->GetConfidenceLedInterval());
  cfg_->SetDiagnosticEnable(product_->GetDiagnosticUiState());
  cfg_->SetWireless(product_->GetWirelessChannelEntry(0), product_->GetCommunicationChannel());
  cfg_->SetDatalogInterval(product_->GetDatalogInterval());
  cfg_->EnableGeneralControls(!settings_.factoryMode);
  // These two follow what the Read brought: a value that RefreshIdentity skipped must not be
  // offered for editing.
  cfg_->EnablePasswordAuthMode(product_->IsPasswordAuthenticateModeRead());
  cfg_->EnableTimeFormat(product_->IsTimeDisplayFormatRead());
}

// First pass: the configuration page gets the gases numbered 1 to n, as the sensor pages list
// them; the second pass (RefreshSensors) gives each gas its own id again.
void CDlgGX900::RefreshUserGases() {
  // Without a sensor for user gases the count is forced to 0, so the lists are still refreshed,
  // but with no gases, even if product_ counts some.
  const bool sensor = HasUserGasSensor(product_->GetSensorRecords(), product_->GetSensorModuleCount());
  const std::uint8_t count = sensor ? product_->GetCustomGasCount() : 0;
  // The owner stays: a docked instrument's gases are saved through its station.
  RefreshUserGasLists(*cfg_, UserGasesOf(*product_, count),
                      [this](UserGasPage& page) { page.AttachMultiGasWithLink(owner_, product_); });
}

void CDlgGX900::RefreshSensors(bool factoryMode) {
  const MultiGasSensorRecord* records = product_->GetSensorRecords();
  // Bounds every index below: a larger reported count is cut so that j stays under kMaxSensors.
  const int count = std::min<int>(product_->GetSensorModuleCount(), MultiGas::kMaxSensors);
  if (factoryMode) {
    for (int j = 0; j < count; ++j) {
      cfg_->SetFactoryCalibrationPoints(product_->GetCalibrationPoints(static_cast<std::size_t>(j)),
                                        records[j].sensorId, j);
    }
  }
  cfg_->SetFactoryTabPresent(factoryMode);
  std::vector<std::string> versions;
  for (int j = 0; j < count; ++j) {
    const char* version = product_->GetSensorModuleVersion(static_cast<std::size_t>(j));
    // A missing version still takes its place as an empty text, so that position j in the list
    // stays sensor j.
    versions.emplace_back(version != nullptr ? version : "");
  }
  cfg_->SetSensorModuleVersions(std::move(versions));
  // Needs both a completed custom-gas read and a sensor that uses such gases. The gases are on the
  // page before SetSensors fills the sensors below.
  if (product_->IsCustomGasRead() && HasUserGasSensor(records, count)) {
    for (const CustomGasRecord& gas : UserGasesOf(*product_, product_->GetCustomGasCount())) cfg_->AddUserGas(gas);
    if (UserGas() != nullptr) UserGas()->SetSensorGasSelections(records, count);
  }
  // Keeps the fill from being reported as sensor changes. The matching call with true has to be
  // reached on every path, or later changes go unreported.
  cfg_->SetSensorChangeNotify(false);
  // Null stands for no display-name table; given null, the summary page shows type names and lets
  // no name be edited.
  const MultiGasDisplayName* names = product_->GetCapabilityFlagC() != 0 ? product_->GetDisplayNames() : nullptr;
  const auto sensors = static_cast<std::uint16_t>(count);
  cfg_->FillSensorSummary(records, names, sensors);
  cfg_->SetSensors(records, names, sensors, product_->IsFeatureBit200Set(), product_->IsFeatureBit100Set() ? 1 : 0);
  cfg_->SetSensorChangeNotify(true);
  if (LiveReadings() != nullptr) LiveReadings()->SetupColumns(records, count);
}
