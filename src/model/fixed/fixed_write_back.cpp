/*
 * Picks the settings one upgrade run writes back and tracks whether both lists succeeded. The
 * constructor copies what the model last read. ChooseBeforeChange has to come before the detector
 * is changed, as only it asks the user; Chosen then gives the same answer for the rest of the run.
 * WriteSettings and WriteIdentity load that choice through Prepare, and EndRun comes last, because
 * it drops or holds the settings by their results.
 */
#include "model/fixed/fixed_write_back.h"

#include <glog/logging.h>

#include "model/fixed/fixed_held_question.h"
#include "model/fixed/fixed_settings_store.h"
#include "utils/tool/common_com.h"

FixedWriteBack::FixedWriteBack(FixedGas& model, FixedSettingsStore& store, FixedHeldQuestion* question)
    : model_(model), store_(store), question_(question), read_(model.SettingsRead()) {}

std::string FixedWriteBack::Link() const {
  const auto& entry = model_.GetDeviceEntry();
  return entry ? entry->path : std::string();
}

void FixedWriteBack::ChooseBeforeChange() {
  if (chosenYet_) return;
  if (read_) {
    Chosen();
    return;
  }
  // Set even when nothing is confirmed, so that Chosen later returns the empty choice instead of
  // choosing again.
  chosenYet_ = true;
  chosen_ = Confirmed();
  chosenHeld_ = chosen_.has_value();
  if (chosenHeld_) LOG(INFO) << "the user says the detector on " << Link() << " is " << chosen_->SerialNumberText();
}

std::optional<FixedGas::Settings> FixedWriteBack::Confirmed() const {
  if (question_ == nullptr) return std::nullopt;
  for (const FixedGas::Settings& held : store_.HeldFor(Link(), model_.GetInstrumentId())) {
    if (question_->IsTheDetector(held.SerialNumberText())) return held;
  }
  return std::nullopt;
}

// Held settings are older than anything read since their run rewrote the flash: the detector's
// own settings were lost then. A detector that reported its serial number gets only its own; one
// that reported none only those the user chose before the run changed it.
const std::optional<FixedGas::Settings>& FixedWriteBack::Chosen() {
  if (chosenYet_) return chosen_;
  chosenYet_ = true;
  if (read_) chosen_ = store_.For(Link(), {read_->instrumentId, read_->SerialNumberText()});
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
  // Without known settings Prepare fails and no list is run. A repeated call replaces the earlier
  // result, so EndRun sees the last one.
  settingsWritten_ = Prepare() && model_.WriteFactorySettings();
  return settingsWritten_;
}

bool FixedWriteBack::WriteIdentity() {
  identityWritten_ = Prepare() && model_.WriteFactoryIdentity();
  return identityWritten_;
}

void FixedWriteBack::EndRun(bool flashChanged) {
  if (settingsWritten_ && identityWritten_) {
    // Settings read in this run did not come from the store, so only held ones are dropped.
    if (chosenHeld_) store_.Drop(Link(), *chosen_);
    return;
  }
  if (flashChanged && Chosen()) store_.Hold(Link(), *chosen_);
}
