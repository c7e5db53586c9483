#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "platform/exit_event.h"
#include "platform/sleeper.h"

// Time that moves only when code sleeps (or the test advances it). A set exit event ends a
// sleep at once without moving time, as the real one does.
class FakeSleeper final : public Sleeper {
 public:
  Clock::time_point Now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }

  bool SleepFor(std::chrono::milliseconds duration, const ExitEvent* exit) override {
    if (exit != nullptr && exit->IsSet()) return false;
    std::lock_guard lock(mutex_);
    now_ += duration;
    sleeps_.push_back(duration);
    return true;
  }

  void Advance(std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex_);
    now_ += duration;
  }

  std::chrono::milliseconds Elapsed() {
    std::lock_guard lock(mutex_);
    return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
  }

  std::vector<std::chrono::milliseconds> Sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  std::mutex mutex_;
  const Clock::time_point start_ = Clock::time_point() + std::chrono::hours(1);
  Clock::time_point now_ = start_;
  std::vector<std::chrono::milliseconds> sleeps_;
};
