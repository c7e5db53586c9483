#pragma once

#include <chrono>
#include <filesystem>

// An exclusive lock shared by every process of the user on one settings file: a
// read-modify-write cycle holds it on "<file>.lock" beside the file, so that one process's change
// is never lost to another's. Writers hold it for milliseconds, so the wait is short and
// bounded; Held() tells whether it was taken. Closing the descriptor releases it.
class CrossProcessLock {
 public:
  explicit CrossProcessLock(const std::filesystem::path& file,
                            std::chrono::milliseconds wait = std::chrono::seconds(2));
  ~CrossProcessLock();
  CrossProcessLock(const CrossProcessLock&) = delete;
  CrossProcessLock& operator=(const CrossProcessLock&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
