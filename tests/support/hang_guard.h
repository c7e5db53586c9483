#pragma once

#include <chrono>

// How long a test waits for an event before it calls it a hang. A loaded machine (parallel
// tests, sanitizers, other builds beside them) can be tens of times slower than a quiet one, and
// a wait ends as soon as its event comes, so a long guard costs nothing when all is well. It
// stays below CTest's limit for one test (scripts/test.sh), so that a hang fails at its line.
inline constexpr std::chrono::milliseconds kHangGuard{std::chrono::minutes(3)};
inline constexpr int kHangGuardMs = static_cast<int>(kHangGuard.count());
