#pragma once

#include <cstdint>
#include <span>

// The executable's coverage counters, the bytes the fuzzer reads after each input: a target that
// runs its input in a child process copies the child's back into these.
std::span<std::uint8_t> CoverageCounters();
