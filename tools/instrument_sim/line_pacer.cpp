/*
 * Turns byte counts into line time and sleeps accordingly: received bytes push a deadline forward
 * that WaitForReceived sleeps until, and Write spreads its output over the time it would take. A
 * rate of 0 switches all of this off.
 */
#include "line_pacer.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "pty_port.h"

namespace {
constexpr std::uint64_t kBitsPerByte = 10;
}  // namespace

std::chrono::microseconds LinePacer::LineTime(std::size_t count) const {
  if (bitsPerSecond_ == 0) return std::chrono::microseconds(0);
  // Multiplying first keeps the precision: 96 bytes at 9600 bits per second take 100000
  // microseconds.
  return std::chrono::microseconds(count * kBitsPerByte * 1'000'000 / bitsPerSecond_);
}

void LinePacer::Received(std::size_t count, Clock::time_point at) {
  if (bitsPerSecond_ == 0) return;
  receivedUntil_ = std::max(receivedUntil_, at) + LineTime(count);
}

void LinePacer::WaitForReceived() const {
  if (bitsPerSecond_ != 0) std::this_thread::sleep_until(receivedUntil_);
}

bool LinePacer::Write(PtyPort& port, const std::uint8_t* bytes, std::size_t count) const {
  if (bitsPerSecond_ == 0) return port.WriteAll(bytes, count);
  // Chunks of about 5 ms of line time keep the schedule smooth without a write per byte.
  const std::size_t chunk = std::max<std::size_t>(1, bitsPerSecond_ / kBitsPerByte / 200);
  const auto start = Clock::now();
  std::size_t sent = 0;
  while (sent < count) {
    const std::size_t n = std::min(chunk, count - sent);
    if (!port.WriteAll(bytes + sent, n)) return false;
    sent += n;
    // Measured from the start over all bytes sent, so one late wake-up does not delay the later
    // chunks.
    const auto due = start + LineTime(sent);
    std::this_thread::sleep_until(due);
  }
  return true;
}
