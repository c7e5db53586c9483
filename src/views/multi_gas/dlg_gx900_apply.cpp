// The GX900 view's pages copied into the model object before a Write. Nothing is sent here: the
// model's setters store the values and queue their write steps.
#include <QComboBox>
#include <QLineEdit>

#include <glog/logging.h>

#include <cstring>
#include <span>

#include "model/multi_gas/multi_gas.h"
#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "protocol/instrument_id.h"
#include "protocol/value_codec.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_gx900_cfg.h"
#include "views/pages/live_readings_page.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kPasswordLengthText = 272;
constexpr int kPasswordDigitsText = 338;
constexpr int kPasswordBlankText = 274;
constexpr int kPasswordInvalidText = 273;
constexpr int kUserComboId = 1091;
// Mask of 0x300, bits 8 and 9 of the feature flags. ApplyFeaturesAndNames uses it to keep these
// two bits as the model has them while the rest come from the page.
constexpr std::uint32_t kInertO2Bits = 0x100 | 0x200;
// The password check's result for an empty text.
constexpr std::uint8_t kBlankPassword = 4;

std::string Text(int id) { return UiText(id).toStdString(); }

// Page text is converted before it is compared with or stored in the model, so lengths and
// comparisons count code page bytes, not QString characters.
std::string Legacy(const QString& text) { return LegacyCodePage::Configured().FromUtf8(text.toStdString()); }

bool PutPassword(MultiGas& gas, const std::string& bytes) {
  return gas.SetPassword(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

// Copies in a fixed order: user, then checks, then clock, general values, features and names, and
// the sensor records last. A false return does not roll anything back: when the sensor records are
// refused, the values set before them already stand in the model.
bool CDlgGX900::ApplyToProduct(std::string& statusText) {
  if (product_ == nullptr) {
    statusText = NoProductStatus(kErrorCode);
    return false;
  }
  // The user goes to the model before the checks, even in factory mode.
  ApplyUser();
  // Leaves before ValidateAll, so factory mode relies on the password check inside
  // ApplyFactoryIdentity and copies neither features nor sensor records.
  if (settings_.factoryMode) return ApplyFactoryIdentity(statusText);
  if (!cfg_->ValidateAll()) {
    statusText = CheckInputStatus();
    return false;
  }
  cfg_->CopyClockTo(*product_);
  ApplyGeneral();
  ApplyFeaturesAndNames();
  // A null result means the records were refused; statusText is handed in for the reason. The
  // count is fetched only after this succeeds and bounds the span given to the model below.
  const MultiGasSensorRecord* records = cfg_->CollectSensorRecords(statusText);
  if (records == nullptr) return false;
  const auto count = static_cast<std::size_t>(cfg_->GetSensorCount());
  if (cfg_->HasGasSelectionChanged() && LiveReadings() != nullptr) LiveReadings()->SetupColumns(records, cfg_->GetSensorCount());
  product_->CopyEnabledModuleRecords(std::span<const MultiGasSensorRecord>(records, count));
  product_->SetUsePcTime(cfg_->GetSyncTime());
  return true;
}

// Only a user the page shows is given to the instrument: without one (no user database) the
// instrument keeps its own.
void CDlgGX900::ApplyUser() {
  // Controls are found by object name, which is the control id in decimal. A combo with nothing
  // selected has index -1 and is treated like a missing one.
  const auto* users = cfg_->findChild<QComboBox*>(QString::number(kUserComboId));
  if (users == nullptr || users->currentIndex() < 0) return;
  if (product_->IsCurrentUserSupported()) {
    // An instrument with a current user gets both id and name; one that knows only a user name
    // gets the name alone, asked from the page with the other flag.
    product_->SetCurrentUserId(cfg_->GetDeviceUserId().c_str(), false);
    product_->SetUserName(cfg_->GetDeviceUserName(true).c_str(), false);
  } else if (product_->IsInstrumentUserNameSupported()) {
    product_->SetUserName(cfg_->GetDeviceUserName(false).c_str(), false);
  }
}

// Factory mode writes the identity only: product id, clock, password and serial numbers.
bool CDlgGX900::ApplyFactoryIdentity(std::string& statusText) {
  // The id is typed as hexadecimal text and compared as a number, so a different spelling of the
  // same value queues no write.
  const std::string productIdText = Legacy(cfg_->GetProductIdText());
  const auto productId = static_cast<std::uint32_t>(ValueCodec::HexTextToInt(productIdText));
  if (productId != product_->GetInstrumentId()) {
    product_->QueueSetProductId();
    product_->SetInstrumentId(productId);
  }
  product_->QueueSetRtc();
  product_->SetUsePcTime(true);

  const QString password = cfg_->GetPassword();
  // An empty text never reaches CheckFourDigits; it gets its own result so that the blank message
  // can be told from the wrong length one.
  const std::uint8_t check = password.isEmpty() ? kBlankPassword : CheckFourDigits(Legacy(password));
  // The message starts as the general invalid text, and the known results replace it. An unknown
  // result keeps it and is logged. By this point the product id and clock steps are already
  // queued.
  if (check != check_code::kValid) {
    int textId = kPasswordInvalidText;
    if (check == check_code::kLength) {
      textId = kPasswordLengthText;
    } else if (check == check_code::kNotDigit) {
      textId = kPasswordDigitsText;
    } else if (check == kBlankPassword) {
      textId = kPasswordBlankText;
    } else {
      LOG(INFO) << "the result of check_password_valid is " << int{check} << " out of range";
    }
    statusText = Text(textId);
    return false;
  }
  const std::string bytes = Legacy(password);
  // The lengths are compared first, so memcmp runs only over buffers of equal size. With 1234
  // stored, typing 1234 queues nothing, while 1235 queues a password write.
  const bool same = bytes.size() == product_->GetPasswordLength() &&
                    std::memcmp(bytes.data(), product_->GetPassword(), bytes.size()) == 0;
  if (!same) {
    product_->QueueSetPassword();
    PutPassword(*product_, bytes);
  }
  if (product_->IsTimeDisplayFormatRead()) product_->SetTimeDisplayFormatValue(cfg_->GetTimeFormat12Hours() ? 1 : 0);
  if (product_->IsPasswordAuthenticateModeRead()) product_->SetPasswordAuthenticateModeValue(cfg_->GetPasswordAuthMode());

  // Slots from an earlier run are dropped first, so after the comparisons below only serial
  // numbers that differ this time hold a slot.
  product_->ClearModuleSlots();
  const auto* serial = cfg_->findChild<QLineEdit*>("1012");
  const std::string serialText = serial != nullptr ? Legacy(serial->text()) : std::string();
  if (serialText != product_->GetProductSn()) {
    product_->AssignModuleSlot(MultiGas::kModuleSlotInstrument);
    product_->SetProductSerial(serialText.c_str());
  }
  // Limited to kMaxSensors, so j stays a valid index into the sensor records whatever module count
  // the instrument reports.
  const std::size_t modules = std::min<std::size_t>(product_->GetSensorModuleCount(), MultiGas::kMaxSensors);
  for (std::size_t j = 0; j < modules; ++j) {
    // Declared inside the loop, so a row that yields no text cannot pass on the serial number of
    // the sensor before it.
    QString text;
    cfg_->GetFactorySensorSnText(text, static_cast<int>(j));
    const std::string sensorSerial = Legacy(text);
    // The stored serial number is compared as a zero-terminated string, so bytes after its
    // terminator do not count as a difference.
    if (sensorSerial == product_->GetSensorRecords()[j].serialNumber.data()) continue;
    product_->AssignModuleSlot(static_cast<std::uint8_t>(j));
    product_->SetSensorSerialNumber(sensorSerial.c_str(), sensorSerial.size(), j);
  }
  return true;
}

// Runs only after ValidateAll has passed. Values are set without comparing them with the model's;
// fields guarded by an Is...Read query are skipped when that query says no.
void CDlgGX900::ApplyGeneral() {
  if (product_->IsTimeDisplayFormatRead()) product_->SetTimeDisplayFormatValue(cfg_->GetTimeFormat12Hours() ? 1 : 0);
  // Written even when it equals the instrument's.
  PutPassword(*product_, cfg_->GetPasswordBytes());
  if (product_->IsPasswordAuthenticateModeRead()) product_->SetPasswordAuthenticateModeValue(cfg_->GetPasswordAuthMode());
  if (!InstrumentId::IsFourGasPumpModel(product_->GetInstrumentId())) product_->SetPumpSpeed(cfg_->GetPumpSpeed());
  // None checked counts as Automatic.
  product_->SetBacklightMode(static_cast<std::uint8_t>(cfg_->GetBacklightText().toInt()));
  std::uint8_t language = 0;
  // The page reports by its return value whether it has a language to give; on false the model
  // keeps its own instead of taking the initial 0. The temperature unit below works the same way.
  if (cfg_->GetLanguage(language)) product_->SetLanguage(language);
  product_->SetLcdContrast(static_cast<std::uint8_t>(cfg_->GetLcdContrast()));
  product_->SetLcdAutoRotate(cfg_->GetLcdAutoFlip() ? 1 : 0);
  std::uint8_t temperature = 0;
  if (cfg_->GetTemperatureUnit(temperature)) product_->SetTemperatureUnit(temperature);
  product_->SetAlarmDeviceValue(cfg_->GetAlarmOutputs());
  product_->SetAlarmModel(cfg_->IsAlarmLatched() ? 1 : 0);
  product_->SetManDownAlarm(cfg_->GetManDownEnabled() ? 1 : 0);
  product_->SetSensitivityLevel(cfg_->GetManDownSensitivity());
  product_->SetManDownMotionlessTimeValue(cfg_->GetMotionlessTime());
  product_->SetManDownWarningTimeValue(cfg_->GetWarningTime());
  if (product_->IsConfidenceLedRead()) {
    // Only the low byte is kept: 10 stays 10, while 256 would become 0.
    product_->SetConfidenceLedIntervalValue(static_cast<std::uint8_t>(cfg_->GetConfidenceInterval() & 0xFF));
  }
  product_->SetDatalogIntervalValue(cfg_->GetDatalogInterval());
  product_->SetDiagnosticUiStateValue(cfg_->GetDiagnosticEnable() != 0 ? 1 : 0);
}

void CDlgGX900::ApplyFeaturesAndNames() {
  // Only an instrument that answered the status request gets the integration interface.
  if (settings_.rtdEnable && product_->IsRtdEnableSupported()) {
    product_->SetRealtimeDataEnableValue(cfg_->GetIntegrationInterface() ? 1 : 0);
  }
  if (product_->IsPolicySupported()) {
    bool mustBump = false, bumpLock = false, mustCal = false, calLock = false;
    cfg_->GetPolicyChecks(mustBump, bumpLock, mustCal, calLock);
    // The bit order is not the argument order of GetPolicyChecks: both must flags take bits 0 and
    // 1, both lock flags bits 2 and 3. Must bump with calibration lock gives 0x01 | 0x08 = 0x09.
    product_->SetPolicyValue(static_cast<std::uint8_t>((mustBump ? 0x01 : 0) | (mustCal ? 0x02 : 0) |
                                                       (bumpLock ? 0x04 : 0) | (calLock ? 0x08 : 0)));
  }
  if (product_->IsFeatureRead()) {
    // With the box hidden, page flags 0x105 and stored features 0x200 give 0x005 | 0x200 = 0x205:
    // bit 8 from the page is dropped and bit 9 from the model survives.
    std::uint32_t flags = cfg_->GetPolicyFlags();
    // The inert O2 bits come from the page only while its box is offered; else they stay.
    if (!cfg_->IsInertO2ModeShown()) flags = (flags & ~kInertO2Bits) | (product_->GetFeature() & kInertO2Bits);
    product_->SetFeatureBits(flags);
  }
  // Only a channel the page shows chosen is written; without one (no radio module, or a
  // channel the module's list does not hold) the instrument keeps its own.
  std::uint8_t channel = 0;
  if (cfg_->GetChosenWirelessChannel(channel)) product_->SetCommunicationChannelValue(channel);
  if (product_->IsDisplayNameSupported()) {
    for (const MultiGasDisplayName& entry : cfg_->GetSensorDisplayNames()) {
      // Entries marked unused carry no channel to write to and are passed over.
      if (entry.channel != MultiGasDisplayName::kUnused) product_->SetCustomSensorDisplayName(entry.channel, entry.name.data());
    }
  }
}
