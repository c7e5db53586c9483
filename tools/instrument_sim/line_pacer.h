#pragma once

#include <cstddef>
#include <cstdint>

class PtyPort;

// Writes bytes no faster than a serial line of the given rate would carry them (8N1: 10 bits a
// byte), so that a transfer over the pseudo-terminal takes the time it takes on a real line.
class LinePacer {
 public:
  explicit LinePacer(std::uint32_t bitsPerSecond) : bitsPerSecond_(bitsPerSecond) {}

  bool Write(PtyPort& port, const std::uint8_t* bytes, std::size_t count) const;

 private:
  std::uint32_t bitsPerSecond_;  // 0: no pacing
};
