/*
 * Gives the simulator a serial line by holding the master side of a pseudo-terminal while the
 * program opens the slave side. Open has to succeed first, as it supplies the descriptor and the
 * slave path that CreateLink points to. Reads and writes go through a non-blocking descriptor and
 * wait with poll. Close removes the link and the descriptor, and the destructor calls it too.
 */
#include "pty_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

struct SpeedRow {
  speed_t speed;
  std::uint32_t bitsPerSecond;
};

constexpr SpeedRow kSpeeds[] = {
    {B1200, 1200},     {B2400, 2400},     {B4800, 4800},     {B9600, 9600},
    {B19200, 19200},   {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
    {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

// Sleep while the slave side is closed, so that a hang-up does not spin the loop.
constexpr auto kHangupPause = std::chrono::milliseconds(10);

}  // namespace

PtyPort::~PtyPort() { Close(); }

bool PtyPort::Open(std::string& error) {
  // Non-blocking mode is what lets WriteAll notice a full line and limit its wait.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    // The message is built before Close, whose own system calls could overwrite errno.
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    Close();
    return false;
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    error = std::string("ptsname: ") + std::strerror(errno);
    Close();
    return false;
  }
  slavePath_ = name;
  // Raw until the program sets its own line: an echoing slave would send replies back to us.
  termios settings{};
  // On Linux the master reads and sets the line settings of the slave side. A failure here does
  // not fail Open.
  if (::tcgetattr(master_, &settings) == 0) {
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B9600);
    ::cfsetospeed(&settings, B9600);
    ::tcsetattr(master_, TCSANOW, &settings);
  }
  return true;
}

void PtyPort::Close() {
  // linkPath_ is set only once CreateLink has succeeded, so a path this port did not link is not
  // removed. Clearing both members makes a repeated call do nothing.
  if (!linkPath_.empty()) {
    std::error_code ec;
    std::filesystem::remove(linkPath_, ec);
    linkPath_.clear();
  }
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
}

bool PtyPort::CreateLink(const std::string& path, std::string& error) {
  std::error_code ec;
  // Removes a link even when its target is gone, but leaves an ordinary file alone; creating the
  // link then fails and reports it.
  if (std::filesystem::is_symlink(path, ec)) std::filesystem::remove(path, ec);
  std::filesystem::create_symlink(slavePath_, path, ec);
  if (ec) {
    error = "cannot create link " + path + ": " + ec.message();
    return false;
  }
  linkPath_ = path;
  return true;
}

void PtyPort::ReadSome(std::vector<std::uint8_t>& out, std::chrono::milliseconds timeout) {
  if (master_ < 0) return;
  pollfd fd{master_, POLLIN, 0};
  const int ready = ::poll(&fd, 1, static_cast<int>(timeout.count()));
  if (ready <= 0) return;
  // A hang-up makes poll return at once, hence the pause. Bytes still waiting set POLLIN as well
  // and are read first.
  if (!(fd.revents & POLLIN)) {
    std::this_thread::sleep_for(kHangupPause);
    return;
  }
  std::uint8_t buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n > 0) {
    out.insert(out.end(), buffer, buffer + n);
  } else if (n < 0 && errno == EIO) {
    std::this_thread::sleep_for(kHangupPause);
  }
}

bool PtyPort::WriteAll(const std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count && master_ >= 0) {
    const ssize_t n = ::write(master_, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // A full line or an interrupted call is retried after waiting for room. The two seconds start
    // anew with each wait, so a slow reader that keeps reading does not end the write.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd fd{master_, POLLOUT, 0};
    if (::poll(&fd, 1, 2000) <= 0) return false;
  }
  return done == count;
}

std::uint32_t PtyPort::CurrentBaudRate() const {
  termios settings{};
  if (master_ < 0 || ::tcgetattr(master_, &settings) != 0) return 0;
  const speed_t speed = ::cfgetospeed(&settings);
  // The speed constants are codes, not bit rates, on Linux, so they need this table; a speed
  // without a row gives 0.
  for (const auto& row : kSpeeds) {
    if (row.speed == speed) return row.bitsPerSecond;
  }
  return 0;
}
