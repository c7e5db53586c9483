#pragma once

#include <chrono>

class ExitEvent;

// The clock and the sleeps of the links and of the instrument transactions. Production code
// uses SystemSleeper(); tests pass a fake whose time moves only when something sleeps, so a
// five-second time limit costs no real time.
class Sleeper {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~Sleeper() = default;
  virtual Clock::time_point Now() = 0;
  // Sleeps for the duration or until the exit event is set; false when the event ended it
  // (also when it was set on entry). A null or invalid event just sleeps.
  virtual bool SleepFor(std::chrono::milliseconds duration, const ExitEvent* exit) = 0;
};

// Real time: poll() on the event's descriptor, restarted after signals until the deadline.
Sleeper& SystemSleeper();
