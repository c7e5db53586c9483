// The diffusion multi-gas view's pages copied into the model object before a Write. Nothing is
// sent here: the model's setters store the values and queue their set commands.
#include <QComboBox>

#include <span>

#include "model/diffusion/mul_diffu_gas.h"
#include "views/multi_gas/dlg_gx920.h"
#include "views/multi_gas/dlg_gx920_cfg.h"

bool CDlgGX920::ApplyToProduct(std::string& statusText) {
  if (!ReadyToApply(product_ != nullptr, kErrorCode, [this] { return cfg_->ValidateAll(); }, statusText)) return false;
  product_->ClearPendingList();
  ApplyUser();
  ApplyClock();
  ApplyGeneral();
  ApplyIntervalAndFormats();
  const MultiGasSensorRecord* records = cfg_->CollectSensorRecords(statusText);
  if (records == nullptr) return false;
  product_->SetEditedSensorRecords(std::span<const MultiGasSensorRecord>(records, static_cast<std::size_t>(cfg_->GetSensorCount())));
  product_->SetFeatureBits(FeatureWord());
  return true;
}

// Only a user the page shows is given to the instrument: without one (no user database) the
// instrument keeps its own rather than an empty name.
void CDlgGX920::ApplyUser() {
  if (!UsersShown()) return;
  const auto* users = cfg_->findChild<QComboBox*>("1091");
  if (users == nullptr || users->currentIndex() < 0) return;
  product_->SetCurrentUserPending(false);
  const std::string id = cfg_->GetDeviceUserId();
  product_->SetUserIdText(id.c_str(), false);
  product_->SetInstrumentUserName(cfg_->GetDeviceUserName().c_str(), false);
}

// Pickers left as read do not set the clock: the read time would put it back.
void CDlgGX920::ApplyClock() {
  if (!cfg_->GetSyncTime() && cfg_->Clock().ToRecord() == product_->GetRtcValue()) {
    product_->SetUsePcTime(false);
    return;
  }
  cfg_->CopyClockTo(*product_);
}

void CDlgGX920::ApplyGeneral() {
  const std::string password = cfg_->GetPasswordBytes();
  product_->SetPassword(reinterpret_cast<const std::uint8_t*>(password.data()), static_cast<std::uint8_t>(password.size()));
  if (product_->IsConfidenceLedIntervalRead()) {
    product_->SetConfidenceLedIntervalValue(static_cast<std::uint8_t>(cfg_->GetConfidenceInterval() & 0xFF));
  }
  // None checked counts as Automatic.
  product_->SetBacklightMode(static_cast<std::uint8_t>(cfg_->GetBacklightText().toInt()));
  std::uint8_t language = 0;
  if (product_->GetSupportedLanguages().size() >= 2 && cfg_->GetLanguage(language)) product_->SetLanguage(language);
  product_->SetLcdContrast(static_cast<std::uint8_t>(cfg_->GetLcdContrast() & 0xFF));
  // Family 22 shows no alarm mode: the instrument keeps its own.
  if (Family() != CDlgGX920Cfg::kFamily22) product_->SetAlarmModel(cfg_->IsAlarmLatched() ? 1 : 0);
  product_->SetAlarmDeviceValue(cfg_->GetAlarmOutputs());
}

void CDlgGX920::ApplyIntervalAndFormats() {
  if (Family() == CDlgGX920Cfg::kFamily22) {
    product_->SetDatalogIntervalValue(cfg_->GetDatalogInterval());
  } else if (settings_.gx920IntraMode) {
    product_->SetDatalogIntervalValue(cfg_->GetDatalogInterval());
    std::uint8_t unit = 0;
    if (cfg_->GetTemperatureUnit(unit)) product_->SetTemperatureUnit(unit);
    product_->SetTimeDisplayFormatValue(cfg_->GetTimeFormat12Hours() ? 1 : 0);
  }
  if (product_->IsPolicyRead()) {
    bool mustBump = false, bumpLock = false, mustCal = false, calLock = false;
    cfg_->GetPolicyChecks(mustBump, bumpLock, mustCal, calLock);
    product_->SetPolicyValue(static_cast<std::uint8_t>((mustBump ? 0x01 : 0) | (mustCal ? 0x02 : 0) |
                                                       (bumpLock ? 0x04 : 0) | (calLock ? 0x08 : 0)));
  }
  product_->SetDiagnosticUiStateValue(static_cast<std::uint8_t>(cfg_->GetDiagnosticEnable() & 0xFF));
}

// The instrument's word with only the start-up bits the page shows taken from it; every other
// bit (0x10 among them) stays as the instrument has it.
std::uint32_t CDlgGX920::FeatureWord() const {
  std::uint32_t word = product_->GetFeature();
  if (Family() == CDlgGX920Cfg::kFamily22 || !product_->IsFeatureRead()) return word;
  word &= ~kFeatureStartupBits;
  if (cfg_->GetFastStartup()) word |= 0x01;
  if (cfg_->GetZeroCalOnStartup()) word |= 0x02;
  return word;
}
