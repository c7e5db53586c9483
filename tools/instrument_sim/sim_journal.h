#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

// One line per event (request, reply, fault, baud-reset frame, wake-up burst) appended to a
// file and flushed at once, so that a test can follow what the simulator saw. Secret bytes
// (access code, baud-reset code) are never written, only whether they matched.
class SimJournal {
 public:
  explicit SimJournal(const std::string& path);
  ~SimJournal();
  SimJournal(const SimJournal&) = delete;
  SimJournal& operator=(const SimJournal&) = delete;

  void Write(std::string_view line);

  // " t=" and the CLOCK_MONOTONIC time in microseconds: the clock a program's
  // std::chrono::steady_clock reads on Linux, so a test can compare the two.
  static std::string MonotonicStamp();
  // The same for a time read earlier from std::chrono::steady_clock, which is CLOCK_MONOTONIC.
  static std::string MonotonicStamp(std::chrono::steady_clock::time_point at);

 private:
  std::FILE* file_ = nullptr;
};
