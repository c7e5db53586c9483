/*
 * Fires the interrupt at most once per armed stretch, whether Stop comes before or after Arm.
 */
#include "vornedlg/link_stop.h"

void LinkStop::SetInterrupt(std::function<void()> interrupt, std::function<void()> rearm) {
  std::lock_guard lock(mutex_);
  interrupt_ = std::move(interrupt);
  rearm_ = std::move(rearm);
}

void LinkStop::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  Fire();
}

bool LinkStop::IsStopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

void LinkStop::Arm() {
  std::lock_guard lock(mutex_);
  armed_ = true;
  if (stopped_) Fire();
}

void LinkStop::Disarm() {
  std::lock_guard lock(mutex_);
  if (interrupted_ && rearm_) rearm_();
  // stopped_ stays set, so the next Arm fires again.
  armed_ = false;
  interrupted_ = false;
}

void LinkStop::Fire() {
  if (!armed_ || interrupted_ || !interrupt_) return;
  interrupted_ = true;
  // Runs under mutex_, so the callback must not call this object.
  interrupt_();
}
