#pragma once

// What the benchmarks that hold the program against a floor share: the heap the process holds
// (every arena, mapped blocks included), its resident high-water mark, and the counters of a
// comparison. The machine may be loaded, so only a program and its floor measured in the same
// repetition are compared.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <fstream>
#include <string>

inline double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Bytes the allocator has handed out and not had back.
inline double HeapBytes() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// Resident set high-water mark, in KiB.
inline long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    long value = 0;
    if (key == "VmHWM:" && status >> value) return value;
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

// Lets the peak be measured from here on (Linux: resets VmHWM to the current RSS); what was
// freed before goes back to the system first, so that neither side counts the other's pages.
inline void ResetPeak() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The program's time, the floor's and their ratio (program / floor): at most the target.
inline void ReportTimes(benchmark::State& state, double programMs, double floorMs) {
  state.counters["program_ms"] = programMs;
  state.counters["floor_ms"] = floorMs;
  state.counters["time_ratio"] = floorMs > 0 ? programMs / floorMs : 0;
}
