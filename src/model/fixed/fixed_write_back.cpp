#include "model/fixed/fixed_write_back.h"

#include <glog/logging.h>

#include "model/fixed/fixed_settings_store.h"
#include "utils/tool/common_com.h"

FixedWriteBack::FixedWriteBack(FixedGas& model, FixedSettingsStore& store)
    : model_(model), store_(store), read_(model.SettingsRead()) {}

std::string FixedWriteBack::Link() const {
  const auto& entry = model_.GetDeviceEntry();
  return entry ? entry->path : std::string();
}

// Held settings are older than anything read since their run rewrote the flash: the detector's
// own settings were lost then. A detector that reported its serial number must have theirs; one
// in its boot loader, which reports none, the id they were read with.
const std::optional<FixedGas::Settings>& FixedWriteBack::Chosen() {
  if (chosenYet_) return chosen_;
  chosenYet_ = true;
  FixedSettingsStore::Detector detector{model_.GetInstrumentId(), std::nullopt};
  if (read_) detector = {read_->instrumentId, read_->SerialNumberText()};
  chosen_ = store_.For(Link(), detector);
  chosenHeld_ = chosen_.has_value();
  if (chosenHeld_) {
    LOG(INFO) << "writing back the settings held for the detector on " << Link();
  } else {
    chosen_ = read_;
  }
  return chosen_;
}

bool FixedWriteBack::Prepare() {
  if (!Chosen()) {
    LOG(WARNING) << "no settings read from the detector on " << Link() << " are known";
    return false;
  }
  if (!used_) model_.UseSettings(*chosen_);
  used_ = true;
  return true;
}

bool FixedWriteBack::WriteSettings() {
  settingsWritten_ = Prepare() && model_.WriteFactorySettings();
  return settingsWritten_;
}

bool FixedWriteBack::WriteIdentity() {
  identityWritten_ = Prepare() && model_.WriteFactoryIdentity();
  return identityWritten_;
}

void FixedWriteBack::EndRun(bool flashChanged) {
  if (settingsWritten_ && identityWritten_) {
    if (chosenHeld_) store_.Drop(Link());
    return;
  }
  if (flashChanged && Chosen()) store_.Hold(Link(), *chosen_);
}
