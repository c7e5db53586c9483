#pragma once

#include <chrono>
#include <filesystem>

// An exclusive lock shared by every process of the user on one settings file: a
// read-modify-write cycle holds it on "<file>.lock" beside the file, so that one process's change
// is never lost to another's. Writers hold it for milliseconds, but several writing at once on
// a busy machine can keep one waiting for seconds (a waiter looks again every few milliseconds
// and may miss the lock several times), so the wait is long, though bounded; Held() tells
// whether it was taken. Closing the descriptor releases it, also when its process dies.
class CrossProcessLock {
 public:
  explicit CrossProcessLock(const std::filesystem::path& file,
                            std::chrono::milliseconds wait = std::chrono::seconds(30));
  ~CrossProcessLock();
  CrossProcessLock(const CrossProcessLock&) = delete;
  CrossProcessLock& operator=(const CrossProcessLock&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
