#pragma once

#include <functional>
#include <mutex>

// The Stop of an operation on an instrument's link. Stop ends the link's waits at once (its
// interrupt sets the link's exit event), so that a transaction held by a silent or slow
// instrument does not run out its time-outs. It acts only while a worker has it armed: the
// worker disarms it before it sends anything more over the same link, and the link is then
// made usable again (rearm) if Stop had fired.
class LinkStop {
 public:
  void SetInterrupt(std::function<void()> interrupt, std::function<void()> rearm);
  // From any thread; the operation ends once its worker sees it.
  void Stop();
  bool IsStopped() const;
  // A Stop that came before the worker armed it interrupts the link at once all the same.
  void Arm();
  void Disarm();

 private:
  void Fire();  // under mutex_

  mutable std::mutex mutex_;
  std::function<void()> interrupt_;
  std::function<void()> rearm_;
  bool stopped_ = false;
  bool armed_ = false;
  bool interrupted_ = false;
};
