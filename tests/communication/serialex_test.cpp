// The serial transport on a pseudo-terminal pair: the test plays the instrument on the master
// side. Covers opening and reopening, the line settings, when a reply read ends, the exit
// event, exclusive use and port enumeration. The table of line cases is in
// packet_gatherer_test.cpp.
#include "communication/serialex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/exit_event.h"
#include "protocol/packer.h"
#include "support/glog_capture.h"
#include "support/hang_guard.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PtyPair {
 public:
  PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slavePath_ = ::ptsname(master_);
    // Kept open so that the master never sees the far end vanish between our opens.
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~PtyPair() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool Ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& SlavePath() const { return slavePath_; }
  int Master() const { return master_; }
  int Slave() const { return slave_; }

  void Send(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::vector<std::uint8_t> Receive(std::size_t count, std::chrono::milliseconds limit = 1000ms) {
    std::vector<std::uint8_t> got;
    const auto deadline = Clock::now() + limit;
    while (got.size() < count && Clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      std::uint8_t buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    return got;
  }
  termios Settings() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return t;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t first = 0xAC) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(first + i);
  return v;
}

class SerialExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.Ok());
    port.SetExitEvent(&exitEvent);
  }
  std::uint32_t ReadInto(std::vector<std::uint8_t>& out, bool direct, bool frameStop,
                         std::chrono::milliseconds* took = nullptr) {
    out.assign(4096, 0);
    const auto start = Clock::now();
    const std::uint32_t n = port.Read(out.data(), 4096, direct, frameStop);
    if (took) *took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    out.resize(n);
    return n;
  }

  PtyPair pty;
  ExitEvent exitEvent;
  CSerialEx port{false};
};

TEST_F(SerialExTest, OpensRawAtTheRateAndKeepsAnOpenPortForTheSameSettings) {
  ASSERT_EQ(port.Open(pty.SlavePath(), 9600), 1);
  const termios t = pty.Settings();
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B9600));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);

  // Same port and rate: not reopened, so bytes already queued survive (a reopen purges).
  pty.Send(Bytes(10));
  ASSERT_EQ(port.Open(pty.SlavePath(), 9600), 1);
  std::vector<std::uint8_t> got;
  EXPECT_EQ(ReadInto(got, false, true), 10u);

  // Another rate: closed and reopened, queued bytes purged.
  pty.Send(Bytes(10));
  std::this_thread::sleep_for(20ms);
  ASSERT_EQ(port.Open(pty.SlavePath(), 115200), 1);
  const termios t2 = pty.Settings();
  EXPECT_EQ(::cfgetospeed(&t2), static_cast<speed_t>(B115200));
  port.SetTotalTimeout(100);
  EXPECT_EQ(ReadInto(got, false, true), 0u);
}

TEST_F(SerialExTest, XonXoffFlagSetsSoftwareFlowControl) {
  CSerialEx flow(true);
  ASSERT_EQ(flow.Open(pty.SlavePath(), 19200), 1);
  const termios t = pty.Settings();
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  EXPECT_EQ(t.c_cc[VSTART], 0x11);
  EXPECT_EQ(t.c_cc[VSTOP], 0x13);
}

TEST_F(SerialExTest, CloseRestoresTheSettingsFoundAtOpen) {
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.Slave(), &before), 0);
  before.c_lflag |= ICANON | ECHO;
  before.c_cflag |= HUPCL;
  ::cfsetispeed(&before, B38400);
  ::cfsetospeed(&before, B38400);
  ASSERT_EQ(::tcsetattr(pty.Slave(), TCSANOW, &before), 0);

  ASSERT_EQ(port.Open(pty.SlavePath(), 4800), 1);
  port.Close();
  port.Close();  // harmless when closed
  const termios after = pty.Settings();
  EXPECT_EQ(::cfgetospeed(&after), static_cast<speed_t>(B38400));
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  EXPECT_NE(after.c_cflag & HUPCL, 0u);
}

TEST_F(SerialExTest, SecondOpenOfTheSamePortIsRefused) {
  ASSERT_EQ(port.Open(pty.SlavePath(), 115200), 1);
  CSerialEx other(false);
  EXPECT_EQ(other.Open(pty.SlavePath(), 115200), 0);
  EXPECT_FALSE(other.IsOpen());
  port.Close();
  EXPECT_EQ(other.Open(pty.SlavePath(), 115200), 1);
}

TEST_F(SerialExTest, OpenFailsForAMissingPortOrAnUnknownRate) {
  EXPECT_EQ(port.Open("/nonexistent/ttyUSB9", 115200), 0);
  EXPECT_EQ(port.Open(pty.SlavePath(), 12345), 0);
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialExTest, WriteSendsEveryByte) {
  ASSERT_EQ(port.Open(pty.SlavePath(), 115200), 1);
  const auto packet = Bytes(300);
  EXPECT_EQ(port.Write(packet.data(), 300), 300);
  EXPECT_EQ(pty.Receive(300), packet);
}

TEST_F(SerialExTest, WriteRefusesWithoutPortOrExitEvent) {
  GlogCapture log;
  const auto packet = Bytes(8);
  EXPECT_EQ(port.Write(packet.data(), 8), 0);
  EXPECT_TRUE(log.Contains("invalid serial port to write (m_hComPort)"));
  CSerialEx noEvent(false);
  ASSERT_EQ(noEvent.Open(pty.SlavePath(), 115200), 1);
  EXPECT_EQ(noEvent.Write(packet.data(), 8), 0);
  EXPECT_TRUE(log.Contains("invalid serial port to write (m_hExitEvent)"));
}

// A whole 12-byte reply packet; empty if it could not be packed.
std::vector<std::uint8_t> ReplyPacket() {
  Packer packer;
  const std::uint8_t payload[] = {0x00, 0x16, 0, 4, 0, 1};
  if (packer.Pack(payload, sizeof payload) != Packer::kOk) return {};
  return {packer.GetPacket(), packer.GetPacket() + packer.GetPacketLength()};
}

// A line that keeps sending one byte every 10 ms until stopped, with the longest gap it left.
class Babbler {
 public:
  Babbler(PtyPair& pty, Clock::time_point giveUp) : started_(Clock::now()) {
    thread_ = std::thread([this, &pty, giveUp] {
      auto last = started_;
      while (!stop_ && Clock::now() < giveUp) {
        pty.Send({0x11});
        const auto now = Clock::now();
        longestGap_ = std::max(longestGap_, now - last);
        last = now;
        std::this_thread::sleep_for(10ms);
      }
    });
  }
  ~Babbler() { Stop(); }
  // The longest the line was silent.
  Clock::duration Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return longestGap_;
  }

 private:
  Clock::time_point started_;
  std::atomic<bool> stop_{false};
  Clock::duration longestGap_{};
  std::thread thread_;
};

// Half the read interval: a line silent that long may have ended a read by right.
constexpr auto kSilentTooLong = 50ms;

// A reply read ends as soon as its packet is complete, although the line goes on: a read that
// waited for the line to fall silent would end only at the cap, seconds later. A loaded machine
// may hold the line silent for a read interval, which ends the read by right: such a run says
// nothing and is repeated.
TEST_F(SerialExTest, ReplyEndsWithItsPacketWhileTheLineGoesOn) {
  ASSERT_EQ(port.Open(pty.SlavePath(), 115200), 1);
  port.SetTotalTimeout(5000);
  const std::vector<std::uint8_t> packet = ReplyPacket();
  ASSERT_FALSE(packet.empty());
  const auto giveUp = Clock::now() + kHangGuard;
  for (int run = 1;; ++run) {
    port.DiscardInput();
    pty.Send(packet);
    Babbler line(pty, giveUp);
    std::vector<std::uint8_t> got;
    std::chrono::milliseconds took{};
    ReadInto(got, false, true, &took);
    if (line.Stop() >= kSilentTooLong && Clock::now() < giveUp) continue;
    SCOPED_TRACE("run " + std::to_string(run));
    EXPECT_EQ(got, packet);
    EXPECT_LT(took, port.Limits().overall / 2) << "the read waited for the line to fall silent";
    break;
  }
}

// Bytes that hold no packet, and reads without the packet rule, end one read interval (100 ms)
// after the last byte, long before the cap of the total time-out.
TEST_F(SerialExTest, ReplyWithoutAPacketEndsAfterTheReadInterval) {
  ASSERT_EQ(port.Open(pty.SlavePath(), 115200), 1);
  port.SetTotalTimeout(5000);
  const std::vector<std::uint8_t> packet = ReplyPacket();
  ASSERT_FALSE(packet.empty());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> reply;
    bool frameStop;
  };
  const Case cases[] = {
      {"5 bytes without a header", Bytes(5, 0x11), true},
      {"12-byte packet without the packet rule", packet, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pty.Send(c.reply);
    std::vector<std::uint8_t> got;
    std::chrono::milliseconds took{};
    EXPECT_EQ(ReadInto(got, false, c.frameStop, &took), c.reply.size());
    EXPECT_EQ(got, c.reply);
    EXPECT_GE(took, 95ms);
    EXPECT_LT(took, 5000ms) << "the read waited for the total time-out";
  }
}

TEST_F(SerialExTest, SilentPortReturnsNothingAtTheTotalLimit) {
  ASSERT_EQ(port.Open(pty.SlavePath(), 115200), 1);
  port.SetTotalTimeout(200);
  std::vector<std::uint8_t> got;
  std::chrono::milliseconds took{};
  EXPECT_EQ(ReadInto(got, false, true, &took), 0u);
  EXPECT_GE(took, 190ms);
  EXPECT_LT(took, 2000ms) << "the read waited for the port's own limit";
  // A direct read waits the same limit for a first byte.
  EXPECT_EQ(ReadInto(got, true, true, &took), 0u);
  EXPECT_GE(took, 190ms);
}

// A port that never stops sending holds a read no longer than the cap: the total time-out,
// one read interval and twice the line time of the largest packet (about 0.7 s at 115200).
// The line babbles until the read returns, so a read without a cap would not return before the
// hang guard. A loaded machine may hold the sender longer than the read interval, which ends
// the read early by right: such a run says nothing of the cap and is repeated.
TEST_F(SerialExTest, BabblingPortEndsAtTheCap) {
  ASSERT_EQ(port.Open(pty.SlavePath(), 115200), 1);
  port.SetTotalTimeout(300);
  const auto cap = port.Limits().overall;
  EXPECT_EQ(cap, 300ms + 100ms + 706ms);
  const auto giveUp = Clock::now() + kHangGuard;
  for (int run = 1;; ++run) {
    Babbler line(pty, giveUp);
    std::vector<std::uint8_t> got;
    std::chrono::milliseconds took{};
    const std::uint32_t n = ReadInto(got, false, true, &took);
    const Clock::duration longestGap = line.Stop();
    if (longestGap >= kSilentTooLong && Clock::now() < giveUp) continue;
    SCOPED_TRACE("run " + std::to_string(run));
    EXPECT_LT(longestGap, kSilentTooLong) << "the sender never kept the line busy";
    EXPECT_GT(n, 10u);
    EXPECT_GE(took, cap - 5ms);
    EXPECT_LT(took, kHangGuard) << "the read waited for the line to fall silent";
    break;
  }
}

// Taking only what is queued never waits: a quiet line answers at once, queued bytes come
// whole, and a set exit event leaves them in the port.
TEST_F(SerialExTest, QueuedReadReturnsAtOnceWithWhatIsQueued) {
  ASSERT_EQ(port.Open(pty.SlavePath(), 115200), 1);
  port.SetTotalTimeout(10000);
  std::vector<std::uint8_t> got(4096);
  auto start = Clock::now();
  EXPECT_EQ(port.ReadQueued(got.data(), 4096), 0u);
  EXPECT_LT(Clock::now() - start, 5000ms) << "a quiet line held the read for the total time-out";

  const auto reply = Bytes(12);
  pty.Send(reply);
  pollfd p{pty.Slave(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1);  // the pty has moved the bytes to the port's queue
  std::uint32_t n = 0;
  for (int i = 0; i < 100 && n < reply.size(); ++i) {
    n += port.ReadQueued(got.data() + n, 4096 - n);
    if (n < reply.size()) std::this_thread::sleep_for(1ms);
  }
  got.resize(n);
  EXPECT_EQ(got, reply);

  pty.Send(Bytes(6));
  std::this_thread::sleep_for(20ms);
  exitEvent.Set();
  got.assign(4096, 0);
  EXPECT_EQ(port.ReadQueued(got.data(), 4096), 0u);
  exitEvent.Reset();
  EXPECT_EQ(port.ReadQueued(got.data(), 3), 3u);  // at most the length asked for
  EXPECT_EQ(port.ReadQueued(got.data(), 4096), 3u);
}

TEST_F(SerialExTest, RequestAboveTheLimitOrMissingEventReturnsNothing) {
  ASSERT_EQ(port.Open(pty.SlavePath(), 115200), 1);
  pty.Send(Bytes(20));
  std::vector<std::uint8_t> big(CSerialEx::kMaxReadLength + 1);
  EXPECT_EQ(port.Read(big.data(), CSerialEx::kMaxReadLength + 1, true, false), 0u);
  CSerialEx noEvent(false);
  EXPECT_EQ(noEvent.Read(big.data(), 10, true, false), 0u);
  // The bytes were left in the port.
  std::vector<std::uint8_t> got;
  EXPECT_EQ(ReadInto(got, false, true), 20u);
}

TEST_F(SerialExTest, ExitEventEndsAWaitBeforeTheTotalTimeout) {
  ASSERT_EQ(port.Open(pty.SlavePath(), 115200), 1);
  port.SetTotalTimeout(20000);
  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct read" : "queue watch");
    exitEvent.Reset();
    std::thread setter([&] {
      std::this_thread::sleep_for(50ms);
      exitEvent.Set();
    });
    std::vector<std::uint8_t> got;
    std::chrono::milliseconds took{};
    EXPECT_EQ(ReadInto(got, direct, true, &took), 0u);
    setter.join();
    EXPECT_LT(took, 10000ms) << "the read waited for the total time-out";
  }
  // Still set: reads and writes end at once.
  const auto packet = Bytes(8);
  EXPECT_EQ(port.Write(packet.data(), 8), 0);
  std::vector<std::uint8_t> got;
  std::chrono::milliseconds took{};
  EXPECT_EQ(ReadInto(got, false, true, &took), 0u);
  EXPECT_LT(took, 10000ms) << "the read waited for the total time-out";
}

TEST_F(SerialExTest, OverlongTotalLimitIsPutBackTo500) {
  ASSERT_EQ(port.Open(pty.SlavePath(), 115200), 1);
  GlogCapture log;
  port.SetTotalTimeout(40000);
  std::vector<std::uint8_t> got;
  std::chrono::milliseconds took{};
  EXPECT_EQ(ReadInto(got, false, true, &took), 0u);
  EXPECT_LT(took, 20000ms) << "the read waited for the overlong limit";
  EXPECT_EQ(port.TotalTimeout(), 500u);
  EXPECT_TRUE(log.Contains("m_nManualTotalTimeout reset from 40000 to 500"));
}

// Enumeration over a fake sysfs tree and the registry file, with a real pseudo-terminal
// registered the way the simulator registers itself.
TEST(SerialExEnumPorts, ListsPresentPortsThenRegisteredOnes) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  TempDir dir;
  const fs::path tty = dir.path() / "sys/class/tty";
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0"}) {
    fs::create_directories(tty / name / "device");
  }
  fs::create_directories(tty / "tty1");  // a console: no device
  fs::create_directories(dir.path() / "drivers/serial8250");
  fs::create_symlink(dir.path() / "drivers/serial8250", tty / "ttyS0/device/driver");

  SerialPortSources sources;
  sources.sysClassTty = tty;
  sources.devDir = dir.path() / "dev";
  sources.registryFile = dir.path() / "KivrelDorod.ini";
  AppRegistry registry(sources.registryFile);
  ASSERT_TRUE(registry.Set("SERIALCOMM", "gone", "/tmp/dorod-no-such-port"));
  ASSERT_TRUE(registry.Set("SERIALCOMM", "sim", pty.SlavePath()));
  ASSERT_TRUE(registry.Set("SERIALCOMM", "again", pty.SlavePath()));

  const std::string dev = sources.devDir.string();
  // The legacy UART has no hardware behind it (its node does not even exist here).
  const std::vector<std::string> all = {dev + "/ttyACM0", dev + "/ttyUSB2", dev + "/ttyUSB10",
                                        pty.SlavePath()};
  EXPECT_EQ(CSerialEx::EnumPorts(true, sources), all);
  // Only ports that open exclusively: the fake nodes do not exist; the pty does until taken.
  EXPECT_EQ(CSerialEx::EnumPorts(false, sources), std::vector<std::string>{pty.SlavePath()});
  CSerialEx holder(false);
  ASSERT_EQ(holder.Open(pty.SlavePath(), 9600), 1);
  EXPECT_TRUE(CSerialEx::EnumPorts(false, sources).empty());
  EXPECT_EQ(CSerialEx::EnumPorts(true, sources), all);
}

}  // namespace
