#pragma once

#include <chrono>
#include <mutex>
#include <optional>

// How long the instrument on one link has kept the program waiting. Only time spent waiting
// for the instrument counts: the wait starts with the program's first request after it was
// idle or turned to the user (a question, a Pause), and only bytes from the link renew it.
// A station and the detector docked in it share their link and so their silence; the workers,
// the interface thread and the station's operations read it from their own threads.
//
// Times come from the caller's clock, which a test may simulate: `clock` names it, and a mark
// made on another clock starts the record afresh.
class LinkSilence {
 public:
  using Clock = std::chrono::steady_clock;

  // A request goes out: the wait begins unless one is already under way.
  void NoteRequest(const void* clock, Clock::time_point now);
  // Bytes came from the link.
  void NoteBytes(const void* clock, Clock::time_point now);
  // The program no longer waits on the instrument (it turned to the user, or opened the link
  // afresh outside an operation): the next request begins a new wait.
  void StopWaiting();

  // Operations on the link, nested over the products that share it. The first begun starts
  // with no wait under way; the ones within it keep the wait of the others.
  void BeginOperation();
  void EndOperation();

  // How long the instrument has kept the program waiting: since the later of the wait's start
  // and the last byte; 0 while the program is not waiting on it.
  std::chrono::milliseconds SilentFor(const void* clock, Clock::time_point now) const;
  // When the link's last byte came, if any came on this clock.
  std::optional<Clock::time_point> LastByte(const void* clock) const;

 private:
  // With mutex_ held.
  void UseClock(const void* clock);

  mutable std::mutex mutex_;
  const void* clock_ = nullptr;
  int operations_ = 0;
  bool waiting_ = false;
  Clock::time_point waitingSince_{};
  std::optional<Clock::time_point> lastByte_;
};
