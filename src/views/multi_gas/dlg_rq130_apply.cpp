// The RQ130 view's pages copied into the model object before a Write. Nothing is sent here: the
// model's setters store the values for the write.

#include <span>

#include "model/multi_gas/multi_gas.h"
#include "views/multi_gas/dlg_rq130.h"
#include "views/multi_gas/dlg_rq130_cfg.h"
#include "views/pages/live_readings_page.h"

bool CDlgRQ130::ApplyToProduct(std::string& statusText) {
  if (!ReadyToApply(product_ != nullptr, kErrorCode, [this] { return cfg_->ValidateAll(); }, statusText)) return false;
  cfg_->CopyClockTo(*product_);
  ApplyGeneral();
  const MultiGasSensorRecord* records = cfg_->CollectSensorRecords(statusText);
  if (records == nullptr) return false;
  const auto count = static_cast<std::size_t>(cfg_->GetSensorCount());
  if (cfg_->HasGasSelectionChanged() && LiveReadings() != nullptr) LiveReadings()->SetupColumns(records, cfg_->GetSensorCount());
  // A fourth or later installed sensor has no page and keeps its record.
  product_->CopyEnabledSensorRecords(std::span<const MultiGasSensorRecord>(records, count));
  product_->SetUsePcTime(cfg_->GetSyncTime());
  return true;
}

void CDlgRQ130::ApplyGeneral() {
  product_->SetTimeDisplayFormatValue(cfg_->GetTimeFormat12Hours() ? 1 : 0);
  const std::string password = cfg_->GetPasswordBytes();
  product_->SetPassword(reinterpret_cast<const std::uint8_t*>(password.data()), password.size());
  if (product_->IsPasswordAuthenticateModeRead()) product_->SetPasswordAuthenticateModeValue(cfg_->GetPasswordAuthMode());
  product_->SetPumpSpeed(cfg_->GetPumpSpeed());
  if (product_->IsConfidenceLedRead()) {
    product_->SetConfidenceLedIntervalValue(static_cast<std::uint8_t>(cfg_->GetConfidenceInterval() & 0xFF));
  }
  // None checked counts as Automatic.
  product_->SetBacklightMode(static_cast<std::uint8_t>(cfg_->GetBacklightText().toInt()));
  std::uint8_t language = 0;
  if (cfg_->GetLanguage(language)) product_->SetLanguage(language);
  product_->SetLcdContrast(static_cast<std::uint8_t>(cfg_->GetLcdContrast()));
  std::uint8_t temperature = 0;
  if (cfg_->GetTemperatureUnit(temperature)) product_->SetTemperatureUnit(temperature);
  product_->SetAlarmDeviceValue(cfg_->GetAlarmOutputs());
  product_->SetAlarmModel(cfg_->IsAlarmLatched() ? 1 : 0);
  // A hidden datalog group was never filled: the instrument keeps its own interval.
  if (cfg_->IsDatalogGroupShown()) product_->SetDatalogIntervalValue(cfg_->GetDatalogInterval());
  product_->SetDiagnosticUiStateValue(cfg_->GetDiagnosticEnable() != 0 ? 1 : 0);
  if (product_->IsFeatureRead()) {
    // The page edits three bits; 3-point calibration and the inert O2 bits stay as read.
    const std::uint32_t page = (cfg_->GetFastStartup() ? 0x01u : 0) | (cfg_->GetZeroCalOnStartup() ? 0x02u : 0) |
                               (cfg_->GetPumpTestOnStartup() ? 0x80u : 0);
    product_->SetFeatureBits((product_->GetFeature() & ~kPageFeatureBits) | page);
  }
  // Only a channel the page shows chosen is written: a channel the module's list does not hold
  // (a single-channel module on channel 11) stays as the instrument has it.
  std::uint8_t channel = 0;
  if (cfg_->GetChosenWirelessChannel(channel)) product_->SetCommunicationChannelValue(channel);
}
