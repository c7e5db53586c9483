#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "communication/packet_gatherer.h"
#include "communication/serial_transport.h"
#include "platform/app_registry.h"

class Sleeper;

// Where the serial ports are looked for; tests point these at a fake tree.
struct SerialPortSources {
  std::filesystem::path sysClassTty = "/sys/class/tty";
  std::filesystem::path devDir = "/dev";
  // Its SERIALCOMM group lists extra ports by device path (virtual ports, the simulator).
  std::filesystem::path registryFile = AppRegistry::DefaultPath();
};

// One serial port in raw 8N1 with optional XON/XOFF, owned exclusively while open. Every wait
// is a poll() on the port and on the exit event, so another thread ends it at once. A reply
// read ends as soon as its packet is complete; what came behind it waits for the next read.
class CSerialEx final : public SerialTransport, private ByteSource {
 public:
  static constexpr std::uint32_t kMaxReadLength = 8192;
  static constexpr std::uint32_t kMinFrameSize = 8;  // no instrument frame is shorter
  static constexpr std::uint32_t kMaxTotalTimeoutMs = 30000;
  static constexpr std::uint32_t kDefaultTotalTimeoutMs = 500;
  static constexpr std::uint32_t kDefaultIdlePollMs = 50;  // kept for the entry; reads no longer sleep
  static constexpr std::uint32_t kOpenTimeLimitMs = 4000;
  static constexpr std::uint32_t kMaxPortsExamined = 256;

  // sleeper: null for real time.
  explicit CSerialEx(bool xonXoff, Sleeper* sleeper = nullptr);
  ~CSerialEx() override;
  CSerialEx(const CSerialEx&) = delete;
  CSerialEx& operator=(const CSerialEx&) = delete;

  int Open(const std::string& devicePath, std::uint32_t baudRate) override;
  void Close() override;
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t length, bool directRead,
                     bool frameStop) override;
  std::uint32_t ReadQueued(std::uint8_t* buffer, std::uint32_t length) override;
  int Write(const std::uint8_t* data, std::uint32_t length) override;
  // Drops held and queued input: what came before a request is not its reply.
  void DiscardInput() override;
  bool HungUp() const override { return hungUp_; }
  std::optional<ByteArrival> LastArrival() const override { return gatherer_.LastArrival(&sleeper_); }

  void SetExitEvent(ExitEvent* exitEvent) override { exitEvent_ = exitEvent; }
  void SetIdlePoll(std::uint32_t ms) override { idlePollMs_ = ms; }
  void SetTotalTimeout(std::uint32_t ms) override { totalTimeoutMs_ = ms; }
  void SetReplyTimeout(std::uint32_t ms) override { replyTimeoutMs_ = ms; }
  void SetPacketPause(std::uint32_t ms) override { packetPauseMs_ = ms; }
  // The read limit of the port and the limit of every wait.
  void SetReadTimeout(std::uint32_t ms) override;
  // The port's own limit of a write: 100 ms per byte plus this.
  void SetWriteTimeout(std::uint32_t ms) override;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& DevicePath() const { return devicePath_; }
  std::uint32_t BaudRate() const { return baudRate_; }
  std::uint32_t TotalTimeout() const { return totalTimeoutMs_; }
  // The limits of the next reply read: the first byte within the command's reply time-out (else
  // the total time-out), then gaps of at most the read interval, inside a begun packet pauses
  // of at most the packet pause (else the total time-out); the cap follows the bit rate.
  ReplyLimits Limits() const;

  // Device paths of the serial ports: those under /sys/class/tty with a present device, in
  // natural name order, then the SERIALCOMM ports that exist, in name order; each once.
  // Without listAll only ports that open exclusively now are kept.
  static std::vector<std::string> EnumPorts(bool listAll, const SerialPortSources& sources = {});

 private:
  enum class PortWait { kReady, kTimeout, kExit, kFailed };
  static constexpr std::size_t kReceiveChunk = 4096;

  bool Configure(std::uint32_t baudRate);
  void CheckTotalTimeout();
  // Waits for the port to be readable (or writable) or the exit event, at most limit.
  PortWait WaitPort(short events, std::chrono::milliseconds limit);
  bool ExitSignalled() const;
  // The port as the gatherer's byte source.
  Arrival Receive(std::vector<std::uint8_t>& into, std::chrono::milliseconds limit) override;
  ByteSource::Clock::time_point Now() override;

  Sleeper& sleeper_;
  int fd_ = -1;
  bool hungUp_ = false;  // a wait or a transfer failed since the port was opened
  ExitEvent* exitEvent_ = nullptr;
  std::string devicePath_;
  std::uint32_t baudRate_ = 115200;
  bool xonXoff_;
  std::uint32_t idlePollMs_ = kDefaultIdlePollMs;
  std::uint32_t totalTimeoutMs_ = kDefaultTotalTimeoutMs;
  std::uint32_t replyTimeoutMs_ = 0;  // the current command's own reply time-out; 0: none
  std::uint32_t packetPauseMs_ = 0;   // the longest pause inside a begun packet; 0: none of its own
  PacketGatherer gatherer_;
  // The port's own limits on a started transfer, as a serial driver keeps them.
  std::uint32_t readIntervalMs_ = 100;
  std::uint32_t readTotalConstantMs_ = 2000;
  std::uint32_t perByteMs_ = 100;
  std::uint32_t writeTotalConstantMs_ = 2000;
  termios savedSettings_{};
};
