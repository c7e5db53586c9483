/*
 * Takes an exclusive flock on a file beside the guarded one, trying until a deadline, and holds it
 * as an open descriptor.
 */
#include "platform/cross_process_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include "platform/app_folders.h"

CrossProcessLock::CrossProcessLock(const std::filesystem::path& file,
                                   std::chrono::milliseconds wait) {
  AppFolders::EnsureFolder(file.parent_path());
  const std::string path = file.string() + ".lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The lock is tried before the deadline is looked at, so a wait of zero still makes one attempt.
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

CrossProcessLock::~CrossProcessLock() {
  if (fd_ >= 0) ::close(fd_);
}
