#include "line_pacer.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "pty_port.h"

bool LinePacer::Write(PtyPort& port, const std::uint8_t* bytes, std::size_t count) const {
  if (bitsPerSecond_ == 0) return port.WriteAll(bytes, count);
  using Clock = std::chrono::steady_clock;
  constexpr std::uint64_t kBitsPerByte = 10;
  // Chunks of about 5 ms of line time keep the schedule smooth without a write per byte.
  const std::size_t chunk = std::max<std::size_t>(1, bitsPerSecond_ / kBitsPerByte / 200);
  const auto start = Clock::now();
  std::size_t sent = 0;
  while (sent < count) {
    const std::size_t n = std::min(chunk, count - sent);
    if (!port.WriteAll(bytes + sent, n)) return false;
    sent += n;
    const auto due = start + std::chrono::microseconds(sent * kBitsPerByte * 1'000'000 /
                                                       bitsPerSecond_);
    std::this_thread::sleep_until(due);
  }
  return true;
}
