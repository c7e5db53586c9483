#pragma once

#include <optional>
#include <string>

#include "model/fixed/fixed_gas.h"

class FixedHeldQuestion;
class FixedSettingsStore;

// One upgrade run's write-back of a fixed detector's settings after its flash was rewritten.
// It writes what the detector's configuration read gave before the run or, when an earlier
// run rewrote that detector's flash and could not write them back, the settings held from then:
// what the detector holds now are factory values. What this run does not write back after a
// changed flash is held for the run that finishes the detector.
class FixedWriteBack {
 public:
  // Takes the settings the model's last configuration read gave, before the run changes them.
  // question: who says which detector one that reported no serial number is; without it, such
  // a detector gets no held settings.
  FixedWriteBack(FixedGas& model, FixedSettingsStore& store, FixedHeldQuestion* question);

  // Before the run's first request that changes the detector: a detector that reported no
  // serial number is asked about, one serial number held for its id on the link after another,
  // until the user says it is that detector.
  void ChooseBeforeChange();
  // The restore lists, with the settings chosen; false when none are known for this detector.
  bool WriteSettings();
  bool WriteIdentity();
  // The run's end: the settings written back by both lists are no longer held, and those chosen
  // are held when a flash changed and they were not written back.
  void EndRun(bool flashChanged);

 private:
  // The settings chosen once for the run: those held for this detector, else those read.
  const std::optional<FixedGas::Settings>& Chosen();
  // The held settings the user says are this detector's.
  std::optional<FixedGas::Settings> Confirmed() const;
  // Puts them into the model once; false when there are none.
  bool Prepare();
  std::string Link() const;

  FixedGas& model_;
  FixedSettingsStore& store_;
  FixedHeldQuestion* question_;
  std::optional<FixedGas::Settings> read_;    // before the run
  std::optional<FixedGas::Settings> chosen_;  // what the lists write
  bool chosenYet_ = false;
  bool chosenHeld_ = false;
  bool used_ = false;
  bool settingsWritten_ = false;
  bool identityWritten_ = false;
};
