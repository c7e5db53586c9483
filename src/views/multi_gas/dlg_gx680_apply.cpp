// The photo-ionisation view's pages copied into the model object before a Write. Nothing is
// sent here: the model's setters store the values the write list takes.
#include <QAbstractButton>
#include <QComboBox>

#include "model/multi_gas/multi_gas_record.h"
#include "model/pid/pid_gas.h"
#include "platform/legacy_code_page.h"
#include "utils/kivrel/padded_text.h"
#include "views/multi_gas/dlg_gx680.h"
#include "views/multi_gas/dlg_gx680_cfg.h"
#include "views/pages/live_readings_page.h"
#include "views/view_host.h"

namespace {

std::string Legacy(const QString& text) { return LegacyCodePage::Configured().FromUtf8(text.toStdString()); }

bool IsChecked(const QWidget* page, int id) {
  const auto* button = page->findChild<QAbstractButton*>(QString::number(id));
  return button != nullptr && button->isChecked();
}

std::uint8_t Flag(bool on) { return on ? 1 : 0; }

// The language a row of the combo stands for: with a language mask the row's set bit, else the
// row itself.
std::uint8_t LanguageOfRow(int row, std::uint32_t mask) {
  if (row < 0) return 0;
  if (mask == 0) return static_cast<std::uint8_t>(row);
  int seen = 0;
  for (unsigned bit = 0; bit < 32; ++bit) {
    if ((mask >> bit & 1U) == 0) continue;
    if (seen++ == row) return static_cast<std::uint8_t>(bit);
  }
  return static_cast<std::uint8_t>(row);
}

}  // namespace

bool CDlgGX680::ApplyToProduct(std::string& statusText) {
  if (Host() != nullptr) Host()->ClearStatusText();
  if (!ReadyToApply(product_ != nullptr, kErrorCode, [this] { return cfg_->ValidateAll(); }, statusText)) return false;
  ApplyClock();
  ApplySettings();
  ApplyAlarms();
  return ApplySensor(statusText);
}

void CDlgGX680::ApplyClock() {
  if (cfg_->IsSyncTime()) {
    product_->SetUsePcTime(true);
    cfg_->SetDeviceTimeToNow();
    return;
  }
  product_->SetUsePcTime(false);
  product_->SetRtcValue(cfg_->Clock().ToRecord());
}

void CDlgGX680::ApplySettings() {
  // Checked by ValidateAll: at most nine bytes, every one of them the code page's.
  const std::string password = Legacy(cfg_->GetPasswordText());
  product_->SetPassword(password.c_str(), password.size());
  product_->SetPumpSpeed(IsChecked(cfg_, 1152) ? 0 : 1);
  product_->SetFastStart(Flag(IsChecked(cfg_, 1063)));
  product_->SetRollingGraph(Flag(IsChecked(cfg_, 1032)));
  product_->SetComfortBeep(Flag(IsChecked(cfg_, 1068)));
  product_->SetThreePointCalibration(Flag(IsChecked(cfg_, 1024)));
  product_->SetFeature();
  product_->SetLcdContrast(static_cast<std::uint8_t>(cfg_->GetLcdContrast()));
  product_->SetLanguage(LanguageOfRow(cfg_->GetLanguageIndex(), product_->GetLanguageBitmap()));
  if (product_->IsTemperatureUnitChanged()) {
    product_->SetTemperatureUnit(static_cast<std::uint8_t>(cfg_->GetTemperatureUnit()));
  }
  if (product_->IsCurrentUserSupported()) {
    product_->SetUserNameText(padded_text::Restored(Legacy(cfg_->GetUserId()), product_->GetUserNameText()).c_str());
    product_->SetSiteIdText(Legacy(cfg_->GetSiteId()).c_str());
  }
  if (IsChecked(cfg_, 1160)) {
    product_->SetBacklight(0);
  } else if (IsChecked(cfg_, 1161)) {
    product_->SetBacklight(1);
  } else if (IsChecked(cfg_, 1162)) {
    product_->SetBacklight(2);
  }
  product_->SetDiagnosticEnable(static_cast<std::uint8_t>(cfg_->GetDiagnosticEnable()));
}

void CDlgGX680::ApplyAlarms() {
  product_->SetAlarmSetting(static_cast<std::uint8_t>(cfg_->GetAlarmSetting()));
  product_->SetAlarmModel(Flag(cfg_->IsAlarmLatched()));
  product_->SetManDownAlarm(Flag(cfg_->GetManDownAlarm()));
  product_->SetSensitivityLevel(static_cast<std::uint8_t>(cfg_->GetSensitivity()));
  product_->SetManDownMotionlessTime(cfg_->GetMotionlessTime());
  product_->SetManDownWarningTime(cfg_->GetWarningTime());
  std::int64_t interval = 0;
  const bool number = CCfgFieldPage::ReadWholeNumber(cfg_->GetDatalogIntervalText(), interval);
  product_->SetDatalogInterval(number ? static_cast<std::uint16_t>(interval) : 0xFFFF);
  const std::uint8_t module = cfg_->GetWirelessModule();
  // Without a row (a channel the module's list does not hold) the instrument keeps its channel.
  const int channel = cfg_->GetWirelessChannel();
  if (module != 0 && module != 5 && module != 7 && channel >= 1) {
    product_->SetCommunicationChannel(static_cast<std::uint8_t>(channel));
  }
}

// A combo without a selection (its stored gas is in neither list) keeps the instrument's gas:
// gas 0 is no gas at all.
std::uint32_t CDlgGX680::GasIdsToWrite() const {
  std::uint32_t ids = cfg_->GetGasIds();
  const auto* calibration = cfg_->findChild<QComboBox*>(QStringLiteral("1093"));
  const auto* measurement = cfg_->findChild<QComboBox*>(QStringLiteral("1097"));
  if (calibration == nullptr || calibration->currentIndex() < 0) {
    ids = (ids & 0xFFFF) | static_cast<std::uint32_t>(product_->GetCalibrationGasId()) << 16;
  }
  if (measurement == nullptr || measurement->currentIndex() < 0) {
    ids = (ids & 0xFFFF0000) | product_->GetMeasurementGasId();
  }
  return ids;
}

// Benzene and butadiene modes keep the instrument's unit and gases: their fixed gases are not
// written from the page.
bool CDlgGX680::ApplySensor(std::string& statusText) {
  QString message;
  const SensorParameterRecord* record = cfg_->GetSensorParameters(message);
  if (record == nullptr) {
    statusText = message.toStdString();
    return false;
  }
  const std::uint8_t mode = product_->GetGasOption();
  const bool gasesWritten = mode != 1 && mode != 2;
  const std::uint32_t ids = GasIdsToWrite();
  const std::uint32_t unit = record->values[SensorParameterRecord::kUnit];
  if (gasesWritten) {
    const auto measurement = static_cast<std::uint16_t>(ids & 0xFFFF);
    if (cfg_->IsConcentrationUnitChanged(product_->GetMeasurementUnit()) ||
        product_->GetMeasurementGasId() != measurement) {
      MultiGasSensorRecord column;
      column.enabled = 1;
      column.measurementGasId = measurement;
      if (LiveReadings() != nullptr) LiveReadings()->SetupColumns(&column, 1);
      product_->SetMeasurementUnit(unit);
    }
  }
  product_->ApplySensorRecord(record);
  if (product_->HasWideIntervals()) {
    product_->SetCalInterval(static_cast<std::uint16_t>(cfg_->GetCalibrationInterval()));
    product_->SetBumpInterval(static_cast<std::uint16_t>(cfg_->GetBumpInterval()));
  }
  product_->SetGasToWrite(static_cast<std::uint8_t>(CDlgGX680Cfg::GetGasWriteSelection()));
  if (gasesWritten) product_->SetMeasurementGas(ids);
  return true;
}
