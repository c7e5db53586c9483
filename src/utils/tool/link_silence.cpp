#include "utils/tool/link_silence.h"

#include <algorithm>

void LinkSilence::UseClock(const void* clock) {
  if (clock == clock_) return;
  clock_ = clock;
  waiting_ = false;
  lastByte_.reset();
}

void LinkSilence::NoteRequest(const void* clock, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  UseClock(clock);
  if (waiting_) return;
  waiting_ = true;
  waitingSince_ = now;
}

void LinkSilence::NoteBytes(const void* clock, Clock::time_point at, bool replyWhole) {
  std::lock_guard lock(mutex_);
  UseClock(clock);
  // Bytes held back by a read may be handed over after later ones were noted.
  if (!lastByte_ || at > *lastByte_) lastByte_ = at;
  // Part of a packet keeps a wait running but begins none: only a request of the program's
  // own is waited on.
  if (replyWhole) waiting_ = false;
}

void LinkSilence::GiveUpRequests() {
  std::lock_guard lock(mutex_);
  waiting_ = false;
}

void LinkSilence::BeginOperation() {
  std::lock_guard lock(mutex_);
  if (operations_++ == 0) waiting_ = false;
}

void LinkSilence::EndOperation() {
  std::lock_guard lock(mutex_);
  if (operations_ > 0) --operations_;
}

std::chrono::milliseconds LinkSilence::SilentFor(const void* clock, Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  if (clock != clock_ || !waiting_) return std::chrono::milliseconds(0);
  const Clock::time_point since = lastByte_ ? std::max(waitingSince_, *lastByte_) : waitingSince_;
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - since);
}

std::optional<LinkSilence::Clock::time_point> LinkSilence::LastByte(const void* clock) const {
  std::lock_guard lock(mutex_);
  if (clock != clock_) return std::nullopt;
  return lastByte_;
}
