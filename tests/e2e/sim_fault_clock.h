#pragma once

// Follows a simulator's journal while an operation runs, for the time from its first fault
// (a dropped link, a reply withheld for good) to the end of the operation.

#include <chrono>
#include <fstream>
#include <string>

class SimFaultClock {
 public:
  explicit SimFaultClock(std::string journalPath) : path_(std::move(journalPath)) {}

  // Reads the lines written since the last call; the clock starts at the first fault line.
  void Poll() {
    if (faulted_) return;
    std::ifstream in(path_);
    in.seekg(offset_);
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) break;  // a line still being written
      offset_ += static_cast<std::streamoff>(line.size() + 1);
      if (line.rfind("fault ", 0) == 0) {
        faulted_ = true;
        since_ = std::chrono::steady_clock::now();
        return;
      }
    }
  }
  // Milliseconds since the fault; -1 before it.
  long long SinceFaultMs() const {
    if (!faulted_) return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since_).count();
  }

 private:
  std::string path_;
  std::streamoff offset_ = 0;
  bool faulted_ = false;
  std::chrono::steady_clock::time_point since_;
};
