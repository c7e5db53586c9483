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
