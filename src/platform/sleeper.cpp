/*
 * Sleeps in real time, with an early end when an ExitEvent is set: SleepFor polls the event's
 * descriptor up to a deadline and returns false if it becomes readable, true when the time has run
 * out. SystemSleeper gives all callers one shared instance.
 */
#include "platform/sleeper.h"

#include <poll.h>

#include <cerrno>
#include <thread>

#include "platform/exit_event.h"

namespace {

class RealSleeper final : public Sleeper {
 public:
  Clock::time_point Now() override { return Clock::now(); }

  bool SleepFor(std::chrono::milliseconds duration, const ExitEvent* exit) override {
    if (exit == nullptr || !exit->Valid()) {
      if (duration.count() > 0) std::this_thread::sleep_for(duration);
      return true;
    }
    const auto deadline = Clock::now() + duration;
    for (;;) {
      // Rounded up, so that a remaining 0.3 ms waits 1 ms instead of spinning on zero timeouts.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd p{exit->Fd(), POLLIN, 0};
      const int r = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
      if (r > 0) return false;
      if (r == 0 && left <= 0) return true;
      if (r == 0) continue;  // woke a little early: the deadline decides
      if (errno != EINTR) return true;
    }
  }
};

}  // namespace

Sleeper& SystemSleeper() {
  static RealSleeper sleeper;
  return sleeper;
}
