// The photo-ionisation view's pages filled from what the last Read left in the model object.
#include <QCheckBox>

#include "model/multi_gas/multi_gas_record.h"
#include "model/pid/pid_gas.h"
#include "platform/legacy_code_page.h"
#include "protocol/value_codec.h"
#include "utils/kivrel/gas_predicates.h"
#include "utils/kivrel/padded_text.h"
#include "views/multi_gas/dlg_gx680.h"
#include "views/multi_gas/dlg_gx680_cfg.h"
#include "views/pages/live_readings_page.h"
#include "views/pages/user_gas_page.h"

namespace {

// Instrument texts are 8-bit texts in the configured code page.
QString Widen(const char* text) {
  // A null pointer is replaced by an empty text before the conversion, so a missing text shows as
  // blank.
  return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(text != nullptr ? text : ""));
}

// Converts like Widen but stops at UTF-8, for the page setters that take a std::string instead of
// a QString.
std::string WidenToUtf8(const char* text) { return LegacyCodePage::Configured().ToUtf8(text != nullptr ? text : ""); }

// The live readings show one column, named after the measurement gas.
void BuildLiveColumns(LiveReadingsPage* page, std::uint16_t measurementGasId) {
  if (page == nullptr) return;
  // One enabled record stands for the instrument's single sensor, and the count passed with its
  // address must stay 1 to match it.
  MultiGasSensorRecord column;
  column.enabled = 1;
  column.measurementGasId = measurementGasId;
  page->SetupColumns(&column, 1);
}

}  // namespace

// Without an instrument nothing on the pages changes. The order of the groups matters:
// RefreshSettings fills the user-gas page from the model before RefreshGases merges the sensor's
// gas selection into it, and RefreshIntervals asks the configuration page for a state instead of
// the model.
void CDlgGX680::RefreshFromProduct() {
  if (product_ == nullptr) return;
  ConnectPagesToHost();
  cfg_->SetGasLibrary(SelectGasLibrary(product_->HasGasLibraryVersion(), product_->GetGasLibraryVersion()));
  cfg_->SetInstrumentId(product_->GetInstrumentId());
  RefreshIdentity();
  RefreshSettings();
  RefreshGases();
  cfg_->SetWireless(product_->GetWirelessModuleEntry(0), product_->GetCommunicationChannel());
  RefreshSensor();
  cfg_->SetDatalogIntervalText(QString::number(product_->GetDatalogInterval()));
  RefreshIntervals();
  InsertTabs();
  ShowPage(kConfigPage);
}

void CDlgGX680::RefreshIdentity() {
  cfg_->SetIdentity(Widen(product_->GetProductName()), Widen(product_->GetProductModel()),
                    Widen(product_->GetProductSn()), Widen(product_->GetVersionNumber()));
  // A clock the instrument reports wrongly (month 13) leaves the pickers as they were.
  cfg_->SetDeviceTime(product_->GetRtcValue());
  cfg_->SetSyncTimeMode(1);
  cfg_->SetPasswordText(QString::fromStdString(LegacyCodePage::Configured().ToUtf8(product_->GetPasswordText())));
}

void CDlgGX680::RefreshSettings() {
  const bool unitRead = product_->IsTemperatureUnitRead();
  // The changed flag counts only together with a unit that was read: when unitRead is false the
  // page gets false for both, whatever the model holds as changed.
  cfg_->ShowTemperatureUnit(product_->GetTemperatureUnit(), unitRead, unitRead && product_->IsTemperatureUnitChanged());
  cfg_->SetPumpSpeed(product_->GetPumpSpeed());
  cfg_->SetOptionFlags(product_->GetFeature());
  // The user and site ids show exactly when the write sends them.
  const bool ids = product_->IsCurrentUserSupported();
  cfg_->ShowUserAndSiteIds(ids);
  if (ids) {
    // The instrument pads the name with spaces; the page shows and checks it without them.
    const std::string user = WidenToUtf8(padded_text::Unpadded(product_->GetUserNameText()).c_str());
    // The same unpadded text goes to both user fields, while the site id below is converted
    // without the unpadding step.
    cfg_->SetInstrumentUserId(user);
    cfg_->SetUserId(user);
    cfg_->SetSiteId(WidenToUtf8(product_->GetSiteIdText()));
  }
  cfg_->SetBacklight(product_->GetBacklight());
  cfg_->SetLcdContrast(product_->GetLcdContrast());
  const std::uint32_t mask = product_->GetLanguageBitmap();
  // A bitmap of 0 names no language to offer, so the stored value is then used directly as the
  // index into the list the page already has.
  if (mask != 0) {
    cfg_->SetLanguages(product_->GetLanguage(), mask);
  } else {
    cfg_->SetLanguageIndex(product_->GetLanguage());
  }
  cfg_->SetDiagnosticEnable(product_->GetDiagnosticEnable());
  cfg_->SetAlarmSettingIndex(static_cast<std::int8_t>(PidGas::GetAlarmSettingIndex(product_->GetAlarmDevice())));
  cfg_->SetAlarmLatched(product_->GetAlarmModel() != 0);
  cfg_->SetManDownAlarm(product_->GetManDownAlarm() != 0);
  cfg_->SetSensitivity(product_->GetSensitivityLevel());
  cfg_->SetMotionlessTimeText(QString::number(product_->GetManDownMotionlessTime()));
  cfg_->SetWarningTimeText(QString::number(product_->GetManDownWarningTime()));
  // The attach has to come first, because FillFromProduct takes no argument and reads from the
  // instrument the page holds.
  if (product_->GetCustomGasCount() > 0 && UserGas() != nullptr) {
    UserGas()->AttachPidGas(product_);
    UserGas()->FillFromProduct();
  }
  const std::uint32_t unit = product_->GetMeasurementUnit();
  // The codec takes the raw unit value and the page takes the index derived from it. Setting the
  // codec here puts the unit in place before RefreshSensor hands over the sensor limits.
  GetValueCodec().SetUnitType(unit);
  cfg_->SetConcentrationUnitIndex(PidGas::GetMeasurementUnitIndex(unit));
}

// The combos are emptied before either branch fills them, so entries of the previous Read do not
// remain beside the new ones.
void CDlgGX680::RefreshGases() {
  cfg_->ClearGasCombos();
  const int mode = product_->GetGasOption();
  if (IsFixedGasMode()) {
    RefreshFixedGases(mode);
  } else {
    RefreshSelectableGases(mode);
  }
}

// Benzene and butadiene modes measure their own gas: one entry per combo, factor 1.
void CDlgGX680::RefreshFixedGases(int mode) {
  cfg_->SetSensorMode(mode);
  cfg_->EnableGasSelectionForMode(mode);
  SetUserGasEnabled(false);
  const SensorInfoRecord* info = product_->FillSensorInfoRecord();
  cfg_->ShowFixedGases(info->calibrationGasId, info->measurementGasId);
}

// Prepares the user gases, then the stored ids, and only then selects. The gas selection starts in
// mode 0 and gets the instrument's real mode at the end, and only on a PID VOC instrument.
void CDlgGX680::RefreshSelectableGases(int mode) {
  const std::uint32_t id = product_->GetInstrumentId();
  cfg_->SetSensorMode(mode);
  cfg_->EnableGasSelectionForMode(0);
  const std::uint16_t calibration = product_->GetCalibrationGasId();
  const std::uint16_t measurement = product_->GetMeasurementGasId();
  cfg_->ClearUserGases();
  const bool custom = product_->GetCustomGasCount() > 0;
  if (custom) {
    if (UserGas() != nullptr) {
      SensorGasSelection selection;
      // The selection holds signed 16-bit ids, so the bits are kept but an id above 32767 turns
      // negative: 40000 becomes -25536.
      selection.calibrationGas = static_cast<std::int16_t>(calibration);
      selection.measurementGas = static_cast<std::int16_t>(measurement);
      selection.sensorId = id;
      UserGas()->MergeSensorGasSelection(selection);
    }
    // Runs even when there is no user-gas page, since the combos need the custom gases either way.
    AddLampUserGases();
  }
  SetUserGasEnabled(custom);
  // Both ids must be on the page before SelectGasesFromIds, which is given only the instrument id.
  cfg_->SetCalibrationGasId(calibration);
  cfg_->SetMeasurementGasId(measurement);
  // User gases first, then the lamp's library gases, both stored gases selected with factors.
  cfg_->SelectGasesFromIds(id);
  if (GasPredicates::IsPidVocInstrument(id)) {
    cfg_->SetSensorMode(product_->GetGasOption());
    cfg_->EnableGasSelectionForMode(product_->GetGasOption());
  } else {
    cfg_->EnableGasSelectionForMode(0);
  }
}

void CDlgGX680::RefreshSensor() {
  const SensorInfoRecord* info = product_->FillSensorInfoRecord();
  SensorParameterRecord record;
  // The slots below are filled whatever the mask holds, so the mask is what carries which
  // parameters were answered.
  record.mask = info->answeredMask;
  record.values[SensorParameterRecord::kRange] = info->range;
  record.values[SensorParameterRecord::kHigh] = info->high;
  record.values[SensorParameterRecord::kLow] = info->low;
  record.values[SensorParameterRecord::kStel] = info->stel;
  record.values[SensorParameterRecord::kTwa] = info->twa;
  record.values[SensorParameterRecord::kSpan] = info->span;
  record.values[SensorParameterRecord::kParameter6] = info->parameter6;
  // Two values share one slot: parameter7First in the upper 16 bits and decimalPlaces in the
  // lower. With 2 and 1 the slot holds 2 * 65536 + 1 = 131073. The cast comes before the shift, so
  // the shift is done on an unsigned 32-bit value.
  record.values[SensorParameterRecord::kParameter7] =
      static_cast<std::uint32_t>(info->parameter7First) << 16 | info->decimalPlaces;
  record.values[SensorParameterRecord::kUnit] = info->unitId;
  record.values[SensorParameterRecord::kParameter9] = info->parameter9;
  // Packed the same way, calibration gas above measurement gas: ids 5 and 7 give 5 * 65536 + 7 =
  // 327687. Swapping the halves would swap the two gases.
  record.values[SensorParameterRecord::kGasIds] =
      static_cast<std::uint32_t>(info->calibrationGasId) << 16 | info->measurementGasId;
  cfg_->SetSensorParameters(record);
  BuildLiveColumns(LiveReadings(), info->measurementGasId);
}

// 16-bit intervals show their rows; an instrument with 8-bit ones keeps the texts and hides them.
void CDlgGX680::RefreshIntervals() {
  // Asked of the configuration page, not of the model, so this runs after the other groups have
  // filled it.
  const bool threePoint = cfg_->IsThreePointCalibration();
  if (product_->HasWideIntervals()) {
    cfg_->SetCalibrationInterval(product_->GetCalInterval());
    cfg_->SetBumpInterval(product_->GetBumpInterval());
    // The layout number combines two choices: 0 and 1 are the wide intervals with and without
    // three-point calibration, 2 and 3 the same pair for the 8-bit ones.
    cfg_->ApplyIntervalLayout(threePoint ? 0 : 1);
  } else {
    cfg_->ApplyIntervalLayout(threePoint ? 2 : 3);
  }
}
