// The exit event and the real sleeper: set from another thread, a sleep ends at once.
#include "platform/exit_event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/sleeper.h"
#include "support/hang_guard.h"

namespace {

using namespace std::chrono_literals;

TEST(ExitEvent, StaysSetUntilReset) {
  ExitEvent event;
  ASSERT_TRUE(event.Valid());
  EXPECT_FALSE(event.IsSet());
  event.Set();
  event.Set();
  EXPECT_TRUE(event.IsSet());
  EXPECT_TRUE(event.IsSet());
  event.Reset();
  EXPECT_FALSE(event.IsSet());
  event.Reset();
  EXPECT_FALSE(event.IsSet());
}

TEST(SystemSleeper, SleepsTheDurationOrEndsWhenTheEventIsSet) {
  ExitEvent event;
  Sleeper& sleeper = SystemSleeper();
  auto start = sleeper.Now();
  EXPECT_TRUE(sleeper.SleepFor(30ms, &event));
  EXPECT_GE(sleeper.Now() - start, 30ms);

  // Sleeps as long as the hang guard: only the event can end them sooner.
  std::thread setter([&] {
    std::this_thread::sleep_for(30ms);
    event.Set();
  });
  start = sleeper.Now();
  EXPECT_FALSE(sleeper.SleepFor(kHangGuard, &event));
  setter.join();
  EXPECT_LT(sleeper.Now() - start, kHangGuard);

  start = sleeper.Now();
  EXPECT_FALSE(sleeper.SleepFor(kHangGuard, &event));  // already set
  EXPECT_LT(sleeper.Now() - start, kHangGuard);
  EXPECT_TRUE(sleeper.SleepFor(1ms, nullptr));
}

}  // namespace
