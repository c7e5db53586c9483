/*
 * Counts presses in progress and releases the hold only when none remain and the callback reports
 * nothing still running.
 */
#include "vornedlg/operation_hold.h"

OperationHold::OperationHold(std::function<bool(int finishing)> running, std::function<void(bool held)> changed)
    : running_(std::move(running)), changed_(std::move(changed)) {}

OperationHold::Scope::Scope(OperationHold& hold) : hold_(hold) {
  ++hold_.pressing_;
  if (hold_.held_) return;
  hold_.held_ = true;
  hold_.changed_(true);
}

OperationHold::Scope::~Scope() {
  --hold_.pressing_;
  hold_.Settle();
}

void OperationHold::Settle(int finishing) {
  if (!held_ || pressing_ > 0 || running_(finishing)) return;
  // Cleared before the callback, so code it runs already finds Held() false.
  held_ = false;
  changed_(false);
}
