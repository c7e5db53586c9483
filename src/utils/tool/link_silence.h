#pragma once

#include <chrono>
#include <mutex>
#include <optional>

// How long the instrument on one link has kept the program waiting. The program waits on it
// only while a request of its own is unanswered: the wait begins when a request goes out and
// none is unanswered, every byte from the link renews it, and a reply that came whole ends it.
// A request left unanswered keeps it running through the retries and the next requests, so a
// silent instrument is lost at the limit of the first request it did not answer; the program's
// own time between a whole reply and its next request (its steps, a question, a Pause) is never
// the instrument's silence.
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
  // Bytes came from the link at `at`: a whole reply ends the wait; part of one keeps it running
  // (the last byte renews it) and begins none while no request is unanswered.
  void NoteBytes(const void* clock, Clock::time_point at, bool replyWhole);
  // The requests left unanswered before are given up (the link was opened afresh outside an
  // operation): the next request begins a new wait.
  void GiveUpRequests();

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
