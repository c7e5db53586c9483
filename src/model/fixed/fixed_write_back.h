#pragma once

#include <optional>
#include <string>

#include "model/fixed/fixed_gas.h"

class FixedSettingsStore;

// One upgrade run's write-back of a fixed detector's settings after its flash was rewritten.
// It writes what the detector's configuration read gave before the run or, when an earlier
// run on the same link rewrote its flash and could not write them back, the settings held
// from then: what the detector holds now are factory values. What this run does not write
// back after a changed flash is held for the run that finishes the detector.
class FixedWriteBack {
 public:
  // Takes the settings the model's last configuration read gave, before the run changes them.
  FixedWriteBack(FixedGas& model, FixedSettingsStore& store);

  // The restore lists, with the settings chosen; false when none are known for this detector.
  bool WriteSettings();
  bool WriteIdentity();
  // The run's end: the settings are dropped once both lists wrote them back, and held when a
  // flash changed and they were not.
  void EndRun(bool flashChanged);

 private:
  // The settings chosen once for the run: those held for this detector, else those read.
  const std::optional<FixedGas::Settings>& Chosen();
  // Puts them into the model once; false when there are none.
  bool Prepare();
  std::string Link() const;

  FixedGas& model_;
  FixedSettingsStore& store_;
  std::optional<FixedGas::Settings> read_;    // before the run
  std::optional<FixedGas::Settings> chosen_;  // what the lists write
  bool chosenYet_ = false;
  bool chosenHeld_ = false;
  bool used_ = false;
  bool settingsWritten_ = false;
  bool identityWritten_ = false;
};
