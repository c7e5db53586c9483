/*
 * Runs a serial port on non-blocking reads and writes, with poll doing the waiting. Open locks the
 * port, saves its settings and configures it; Close puts the settings back. Read hands the object
 * itself to the packet gatherer as its byte source, and the gatherer calls back into Receive and
 * Now until its limits or a packet end the read. Receive and Write share one wait, which also
 * watches the exit event, and both record a failed port in the hung-up flag. Listing ports is
 * separate and needs no open port.
 */
#include "communication/serialex.h"

#include <fcntl.h>
#include <glog/logging.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <set>
#include <system_error>

#include "platform/exit_event.h"
#include "platform/sleeper.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// B0 doubles as the answer for a rate that is not in the table; Configure refuses it before it
// reaches the port, where it would mean hanging up.
speed_t SpeedFor(std::uint32_t baudRate) {
  struct Rate {
    std::uint32_t bps;
    speed_t code;
  };
  static constexpr Rate kRates[] = {
      {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
      {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
      {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  for (const Rate& r : kRates) {
    if (r.bps == baudRate) return r.code;
  }
  return B0;
}

// Compares "ttyS2" < "ttyS10": runs of digits by value, the rest by character.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    if (da && db) {
      std::size_t ei = i;
      std::size_t ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string na = a.substr(i, ei - i);
      std::string nb = b.substr(j, ej - j);
      // Leading zeros go, so that length can be compared before digits. A run of zeros alone finds
      // no other character, and the minimum then erases the whole run instead of passing a
      // position past the end.
      na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
      nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
      // Without leading zeros the longer run is the larger number, so "2" sorts before "10" with
      // no conversion that a long run could overflow.
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // One text has run out; the one with less left sorts first, so "ttyS" comes before "ttyS0".
  // Names that differ only in leading zeros rank as equal.
  return a.size() - i < b.size() - j;
}

// Opens the port the way CSerialEx does, exclusively; -1 on failure.
int OpenExclusive(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a carrier and lets later writes return when the
  // queue is full. O_NOCTTY keeps the port from becoming the program's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // TIOCEXCL keeps other users out, but not root; the lock covers root as well.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  ::ioctl(fd, TIOCEXCL);
  return fd;
}

// The legacy 8250 driver keeps a tty for every possible UART; only those whose probe found
// hardware have a port type.
bool LegacyUartPresent(const std::string& devPath) {
  const int fd = ::open(devPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  serial_struct info{};
  const bool present = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
  ::close(fd);
  return present;
}

std::vector<std::string> SysfsPorts(const SerialPortSources& sources) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(sources.sysClassTty, ec)) {
    const fs::path device = entry.path() / "device";
    if (!fs::exists(device, ec)) continue;  // virtual consoles and the like
    const std::string name = entry.path().filename().string();
    // A device without a driver link sets the error code and is kept; only ports of the legacy
    // driver have to prove that their hardware exists.
    const fs::path driver = fs::read_symlink(device / "driver", ec);
    if (!ec && driver.filename() == "serial8250" &&
        !LegacyUartPresent((sources.devDir / name).string())) {
      continue;
    }
    ec.clear();
    names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back((sources.devDir / name).string());
  return paths;
}

std::vector<std::string> RegistryPorts(const SerialPortSources& sources) {
  std::vector<std::string> paths;
  const auto entries = AppRegistry(sources.registryFile).Entries("SERIALCOMM");
  // The limit counts the entries looked at, including those that are then left out.
  for (std::size_t i = 0; i < entries.size() && i < CSerialEx::kMaxPortsExamined; ++i) {
    const std::string& path = entries[i].second;
    struct stat st {};
    // stat follows links: a simulator link whose pseudo-terminal has gone is left out.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end(), NaturalLess);
  return paths;
}

}  // namespace

CSerialEx::CSerialEx(bool xonXoff, Sleeper* sleeper)
    : sleeper_(sleeper != nullptr ? *sleeper : SystemSleeper()), xonXoff_(xonXoff) {}

CSerialEx::~CSerialEx() { Close(); }

int CSerialEx::Open(const std::string& devicePath, std::uint32_t baudRate) {
  // Asking again for the port and rate already open changes nothing: no flush, and the time-outs
  // stay as set. Any other request closes the current port first.
  if (IsOpen() && devicePath == devicePath_ && baudRate == baudRate_) return 1;
  Close();
  devicePath_ = devicePath;
  baudRate_ = baudRate;
  hungUp_ = false;
  const auto start = sleeper_.Now();

  fd_ = OpenExclusive(devicePath);
  if (fd_ < 0) return 0;
  // The time is checked after the open has returned, so this does not cut a slow open short; it
  // turns it into a failure.
  if (sleeper_.Now() - start > milliseconds(kOpenTimeLimitMs)) {
    ::close(fd_);
    fd_ = -1;
    return 0;
  }
  // The settings must be saved before Configure, which starts from them, and Close later restores
  // them.
  if (::tcgetattr(fd_, &savedSettings_) != 0 || !Configure(baudRate)) {
    ::close(fd_);
    fd_ = -1;
    return 0;
  }
  return 1;
}

bool CSerialEx::Configure(std::uint32_t baudRate) {
  const speed_t speed = SpeedFor(baudRate);
  if (speed == B0) return false;
  termios tio = savedSettings_;
  ::cfmakeraw(&tio);
  // Clearing HUPCL keeps the last close from dropping the modem lines. CLOCAL, set below, makes
  // the port ignore the carrier line.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
  if (xonXoff_) {
    tio.c_iflag |= IXON | IXOFF;
    tio.c_cc[VSTART] = 0x11;
    tio.c_cc[VSTOP] = 0x13;
  }
  // With both at 0 a read returns at once with what is queued; all waiting is left to poll.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return false;
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return false;

  // Linux raises DTR and RTS on open; the instruments expect both low. Pseudo-terminals have
  // no modem lines, so a refusal here is not an error.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd_, TIOCMBIC, &lines);

  // Each newly opened port starts from these values, so a write time-out set before Open is
  // replaced here. The total time-out is not touched.
  readIntervalMs_ = 100;
  perByteMs_ = 100;
  readTotalConstantMs_ = 2000;
  writeTotalConstantMs_ = 2000;
  // Drops what was queued before the new settings took effect.
  return ::tcflush(fd_, TCIOFLUSH) == 0;
}

// Held bytes go even when no port is open. The settings are restored while the descriptor is still
// valid, and the flush drops unsent output so that closing does not wait for it to drain.
void CSerialEx::Close() {
  gatherer_.Discard();
  if (!IsOpen()) return;
  ::tcsetattr(fd_, TCSANOW, &savedSettings_);
  ::tcflush(fd_, TCIOFLUSH);
  ::close(fd_);  // also releases the lock and the exclusive mode
  fd_ = -1;
}

// Also replaces the total time-out, which caps writes and serves as the first-byte wait when no
// reply time-out is set.
void CSerialEx::SetReadTimeout(std::uint32_t ms) {
  readTotalConstantMs_ = ms;
  totalTimeoutMs_ = ms;
}

void CSerialEx::SetWriteTimeout(std::uint32_t ms) { writeTotalConstantMs_ = ms; }

// A value above the maximum falls back to the default, not to the maximum. Read and Write call
// this before they use the total time-out.
void CSerialEx::CheckTotalTimeout() {
  if (totalTimeoutMs_ > kMaxTotalTimeoutMs) {
    LOG(WARNING) << "m_nManualTotalTimeout reset from " << totalTimeoutMs_ << " to "
                 << kDefaultTotalTimeoutMs;
    totalTimeoutMs_ = kDefaultTotalTimeoutMs;
  }
}

bool CSerialEx::ExitSignalled() const { return exitEvent_ != nullptr && exitEvent_->IsSet(); }

// Waits for the port, the exit event or the limit. The time left is worked out anew on each pass,
// so interrupted polls do not lengthen the wait, and a limit of 0 still polls once.
CSerialEx::PortWait CSerialEx::WaitPort(short events, milliseconds limit) {
  const auto deadline = sleeper_.Now() + limit;
  for (;;) {
    const auto left =
        std::chrono::ceil<milliseconds>(deadline - sleeper_.Now()).count();
    // poll skips a negative descriptor, so -1 stands in when there is no exit event.
    pollfd fds[2] = {{fd_, events, 0}, {exitEvent_ != nullptr ? exitEvent_->Fd() : -1, POLLIN, 0}};
    const int r = ::poll(fds, 2, left > 0 ? static_cast<int>(left) : 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return PortWait::kFailed;
    // Exit comes before data. Data comes before a hang-up, so bytes that arrived ahead of the
    // hang-up can still be read.
    if (fds[1].revents != 0) return PortWait::kExit;
    if (fds[0].revents & events) return PortWait::kReady;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return PortWait::kFailed;
    if (left <= 0) return PortWait::kTimeout;
  }
}

ByteSource::Arrival CSerialEx::Receive(std::vector<std::uint8_t>& into, milliseconds limit) {
  switch (WaitPort(POLLIN, limit)) {
    case PortWait::kReady:
      break;
    case PortWait::kTimeout:
      return Arrival::kSilence;
    case PortWait::kExit:
      return Arrival::kExit;
    case PortWait::kFailed:
      hungUp_ = true;
      return Arrival::kFailed;
  }
  std::uint8_t chunk[kReceiveChunk];
  const ssize_t n = ::read(fd_, chunk, sizeof chunk);
  if (n > 0) {
    into.insert(into.end(), chunk, chunk + n);
    return Arrival::kBytes;
  }
  // Nothing was appended, yet this is no failure: the gatherer goes round again and checks its own
  // limits before the next wait.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Arrival::kBytes;  // look again
  // A read of zero bytes also ends here: poll had announced input, so an empty read counts as the
  // end of the link.
  hungUp_ = true;  // the far end hung up or the port failed
  return Arrival::kFailed;
}

ByteSource::Clock::time_point CSerialEx::Now() { return sleeper_.Now(); }

ReplyLimits CSerialEx::Limits() const {
  const std::uint32_t firstByte = replyTimeoutMs_ != 0 ? replyTimeoutMs_ : totalTimeoutMs_;
  ReplyLimits limits =
      SerialReplyLimits(milliseconds(firstByte), milliseconds(readIntervalMs_), baudRate_);
  // Replaces the pause that SerialReplyLimits took from the first-byte wait. With a reply time-out
  // of 300, no packet pause and a total of 2000, the first byte may take 300 ms but a begun packet
  // may pause for 2000.
  limits.pause = milliseconds(packetPauseMs_ != 0 ? packetPauseMs_ : totalTimeoutMs_);
  return limits;
}

std::uint32_t CSerialEx::Read(std::uint8_t* buffer, std::uint32_t length, bool directRead,
                              bool frameStop) {
  // A length above the maximum is refused here, whereas ReadQueued cuts it down. An exit event is
  // required for this read.
  if (!IsOpen() || length > kMaxReadLength || exitEvent_ == nullptr || ExitSignalled()) return 0;
  CheckTotalTimeout();
  PacketGatherer::Outcome outcome;
  if (directRead) {
    // Not a reply of its own: the link's wait, never the last command's reply time-out.
    outcome = gatherer_.ReadAvailable(*this, buffer, length, milliseconds(totalTimeoutMs_));
  } else if (frameStop) {
    outcome = gatherer_.ReadPacket(*this, buffer, length, Limits());
  } else {
    outcome = gatherer_.ReadUntilSilence(*this, buffer, length, Limits());
  }
  // Only the count is passed on, not why the read ended: bytes cut short by silence or a cap look
  // the same to the caller as a whole packet.
  return outcome.count;
}

std::uint32_t CSerialEx::ReadQueued(std::uint8_t* buffer, std::uint32_t length) {
  if (!IsOpen() || ExitSignalled()) return 0;
  return gatherer_.ReadAvailable(*this, buffer, std::min(length, kMaxReadLength), milliseconds(0))
      .count;
}

// Input waits in two places, the gatherer and the kernel's queue, and both must be emptied or old
// bytes would open the next reply. Output still being sent is left alone.
void CSerialEx::DiscardInput() {
  gatherer_.Discard();
  if (IsOpen()) ::tcflush(fd_, TCIFLUSH);
}

int CSerialEx::Write(const std::uint8_t* data, std::uint32_t length) {
  if (!IsOpen()) {
    LOG(INFO) << "invalid serial port to write (m_hComPort)";
    return 0;
  }
  if (exitEvent_ == nullptr) {
    LOG(INFO) << "invalid serial port to write (m_hExitEvent)";
    return 0;
  }
  CheckTotalTimeout();
  if (ExitSignalled()) return 0;
  // 20 bytes at 100 ms each plus 2000 give 4000 ms; a total time-out of 3000 then shortens that to
  // 3000. The product is taken in 64 bits so that a large length cannot wrap it.
  const auto portLimit =
      milliseconds(static_cast<std::uint64_t>(perByteMs_) * length + writeTotalConstantMs_);
  const auto deadline = sleeper_.Now() + std::min(portLimit, milliseconds(totalTimeoutMs_));
  std::uint32_t sent = 0;
  while (sent < length) {
    // The write is tried first and may take only part of the data; the wait below comes only when
    // the port took nothing.
    const ssize_t n = ::write(fd_, data + sent, length - sent);
    if (n > 0) {
      sent += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      hungUp_ = true;
      return 0;
    }
    auto left = std::chrono::ceil<milliseconds>(deadline - sleeper_.Now());
    const PortWait wait = left.count() > 0 ? WaitPort(POLLOUT, left) : PortWait::kTimeout;
    if (wait == PortWait::kFailed) hungUp_ = true;
    // Part of the data may already have gone out when this returns 0.
    if (wait != PortWait::kReady) return 0;
  }
  // Success means that the kernel has taken every byte, not that the line has sent them. An exit
  // set meanwhile still reports 0.
  return ExitSignalled() ? 0 : static_cast<int>(length);
}

std::vector<std::string> CSerialEx::EnumPorts(bool listAll, const SerialPortSources& sources) {
  std::vector<std::string> candidates = SysfsPorts(sources);
  for (std::string& path : RegistryPorts(sources)) candidates.push_back(std::move(path));

  std::vector<std::string> ports;
  std::set<std::string> seen;
  for (const std::string& path : candidates) {
    // Repeats are found by path text and the first one stays, so sysfs ports come before registry
    // ports, each group in its own order.
    if (!seen.insert(path).second) continue;
    if (!listAll) {
      // The test is a real exclusive open, so a port that this program itself holds through
      // CSerialEx is left out too.
      const int fd = OpenExclusive(path);
      if (fd < 0) continue;  // in use by another program, or gone
      ::close(fd);
    }
    ports.push_back(path);
  }
  return ports;
}
