// The record of how long an instrument has kept the program waiting: only a request left
// unanswered is waited on, from the first such request, and every byte renews the wait.
#include "utils/tool/link_silence.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;
using Clock = LinkSilence::Clock;

const int kClock = 0;
const Clock::time_point kStart = Clock::time_point() + 1h;

TEST(LinkSilenceTest, TheWaitRunsOnlyWhileARequestIsUnanswered) {
  struct Case {
    const char* name;
    std::function<void(LinkSilence&)> events;  // from kStart on
    std::chrono::milliseconds silentAt10s;
  };
  const auto request = [](LinkSilence& s, std::chrono::milliseconds at) { s.NoteRequest(&kClock, kStart + at); };
  const auto bytes = [](LinkSilence& s, std::chrono::milliseconds at, bool whole) {
    s.NoteBytes(&kClock, kStart + at, whole);
  };
  const Case cases[] = {
      {"nothing asked", [](LinkSilence&) {}, 0ms},
      {"a request answered whole, then the user's time", [&](LinkSilence& s) { request(s, 0ms), bytes(s, 100ms, true); },
       0ms},
      {"a request never answered", [&](LinkSilence& s) { request(s, 2s); }, 8s},
      {"asked again: the first unanswered request counts",
       [&](LinkSilence& s) {
         request(s, 1s);
         request(s, 4s);
       },
       9s},
      {"part of a reply, then nothing: from its last byte",
       [&](LinkSilence& s) {
         request(s, 1s);
         bytes(s, 3s, false);
       },
       7s},
      {"part of a packet before any request starts no wait", [&](LinkSilence& s) { bytes(s, 6s, false); }, 0ms},
      {"part of a packet after a whole reply starts no wait",
       [&](LinkSilence& s) {
         request(s, 0ms);
         bytes(s, 1s, true);
         bytes(s, 2s, false);
       },
       0ms},
      {"a request after stray bytes waits from the request",
       [&](LinkSilence& s) {
         bytes(s, 1s, false);
         request(s, 3s);
       },
       7s},
      {"a whole reply, then a request left unanswered",
       [&](LinkSilence& s) {
         request(s, 0ms);
         bytes(s, 1s, true);
         request(s, 7s);
       },
       3s},
      {"bytes handed over late do not move the last byte back",
       [&](LinkSilence& s) {
         request(s, 0ms);
         bytes(s, 5s, false);
         bytes(s, 2s, false);
       },
       5s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkSilence silence;
    silence.BeginOperation();
    c.events(silence);
    EXPECT_EQ(silence.SilentFor(&kClock, kStart + 10s), c.silentAt10s);
  }
}

// A station and its docked detector nest their operations on the one link: only the outermost
// starts without a wait, and a clock of its own starts the record afresh.
TEST(LinkSilenceTest, NestedOperationsKeepTheWaitAndAnotherClockStartsAfresh) {
  LinkSilence silence;
  silence.BeginOperation();
  silence.NoteRequest(&kClock, kStart);
  silence.BeginOperation();
  EXPECT_EQ(silence.SilentFor(&kClock, kStart + 3s), 3s);
  silence.EndOperation();
  silence.EndOperation();
  silence.BeginOperation();
  EXPECT_EQ(silence.SilentFor(&kClock, kStart + 3s), 0s);
  silence.NoteRequest(&kClock, kStart + 3s);
  const int otherClock = 0;
  EXPECT_EQ(silence.SilentFor(&otherClock, kStart + 4s), 0s);
  silence.NoteBytes(&otherClock, kStart, false);
  EXPECT_EQ(silence.LastByte(&kClock), std::nullopt);
  EXPECT_EQ(silence.SilentFor(&otherClock, kStart + 1s), 0s) << "the request on the other clock is not carried over";
  silence.NoteRequest(&otherClock, kStart + 1s);
  EXPECT_EQ(silence.SilentFor(&otherClock, kStart + 2s), 1s);
}

}  // namespace
