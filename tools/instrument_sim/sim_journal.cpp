/*
 * Appends lines to a journal file that the object owns from constructor to destructor. With an
 * empty path file_ stays null and Write returns at once, so callers can write without asking.
 */
#include "sim_journal.h"

SimJournal::SimJournal(const std::string& path) {
  if (!path.empty()) file_ = std::fopen(path.c_str(), "a");
}

SimJournal::~SimJournal() {
  if (file_) std::fclose(file_);
}

void SimJournal::Write(std::string_view line) {
  if (!file_) return;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

std::string SimJournal::MonotonicStamp() { return MonotonicStamp(std::chrono::steady_clock::now()); }

std::string SimJournal::MonotonicStamp(std::chrono::steady_clock::time_point at) {
  return " t=" + std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count());
}
