// Built without coverage: in a file with coverage the compiler's own references to these section
// bounds would clash with the ones below, and the fuzzer would see no counters at all.
#include "coverage_counters.h"

extern "C" __attribute__((weak, visibility("hidden"))) std::uint8_t __start___sancov_cntrs[];
extern "C" __attribute__((weak, visibility("hidden"))) std::uint8_t __stop___sancov_cntrs[];

std::span<std::uint8_t> CoverageCounters() {
  if (__start___sancov_cntrs == nullptr || __stop___sancov_cntrs == nullptr) return {};
  return {__start___sancov_cntrs, __stop___sancov_cntrs};
}
