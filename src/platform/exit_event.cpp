#include "platform/exit_event.h"

#include <glog/logging.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

ExitEvent::ExitEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) LOG(WARNING) << "exit event: eventfd failed: " << std::strerror(errno);
}

ExitEvent::~ExitEvent() {
  if (fd_ >= 0) ::close(fd_);
}

void ExitEvent::Set() {
  if (fd_ < 0) return;
  const std::uint64_t one = 1;
  // The counter only fails to grow when it is already near its limit, i.e. already set.
  [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
}

void ExitEvent::Reset() {
  if (fd_ < 0) return;
  std::uint64_t value = 0;
  // Non-blocking: one read drains the counter, EAGAIN means it was not set.
  [[maybe_unused]] ssize_t n = ::read(fd_, &value, sizeof value);
}

bool ExitEvent::IsSet() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}
