#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

class PtyPort;

// Paces both directions as a serial line of the given rate would carry them (8N1: 10 bits a
// byte), so that an exchange over the pseudo-terminal takes the time it takes on a real line:
// replies are written no faster than that, and a request counts as arrived only once its
// bytes could have come down the line.
class LinePacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LinePacer(std::uint32_t bitsPerSecond) : bitsPerSecond_(bitsPerSecond) {}

  bool Write(PtyPort& port, const std::uint8_t* bytes, std::size_t count) const;

  // Bytes the program wrote were read at `at`: on a line they end no sooner than the line
  // time of these bytes after the earlier ones (or after `at`, if the line was idle).
  void Received(std::size_t count, Clock::time_point at);
  // Waits until the bytes received so far have come down the line.
  void WaitForReceived() const;

 private:
  std::chrono::microseconds LineTime(std::size_t count) const;

  std::uint32_t bitsPerSecond_;  // 0: no pacing
  Clock::time_point receivedUntil_{};
};
