#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The master side of a pseudo-terminal that the program opens as a serial port. The line
// settings the program makes on its side are read back from the master, so the simulator
// knows the baud rate the program chose.
class PtyPort {
 public:
  PtyPort() = default;
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  bool Open(std::string& error);
  void Close();
  bool IsOpen() const { return master_ >= 0; }
  const std::string& SlavePath() const { return slavePath_; }

  // Points path at the slave device, replacing an older link; the link is removed by Close.
  bool CreateLink(const std::string& path, std::string& error);

  // Waits up to timeout for bytes and appends them. While no program holds the slave open the
  // master reports a hang-up; that is waited out, not an error.
  void ReadSome(std::vector<std::uint8_t>& out, std::chrono::milliseconds timeout);

  // Writes every byte unless the program stops reading for longer than two seconds.
  bool WriteAll(const std::uint8_t* bytes, std::size_t count);

  // The bit rate the program set on its side; 0 when unknown.
  std::uint32_t CurrentBaudRate() const;

 private:
  int master_ = -1;
  std::string slavePath_;
  std::string linkPath_;
};
