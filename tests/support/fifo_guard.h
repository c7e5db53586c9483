#pragma once

// Runs a reader over a FIFO named like the file it expects and tells whether the reader came
// back by itself. A reader that blocks on the FIFO is released after a generous guard by a
// writer that opens and closes the other end, so that the test fails instead of hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

inline bool MakeFifo(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  return ::mkfifo(path.c_str(), 0600) == 0;
}

inline bool ReturnsWithoutWriter(const std::filesystem::path& fifo, const std::function<void()>& read) {
  std::future<void> done = std::async(std::launch::async, read);
  if (done.wait_for(std::chrono::minutes(2)) == std::future_status::ready) return true;
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  done.wait();
  return false;
}
