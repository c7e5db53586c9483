/*
 * Runs the reading loop on the caller's thread and lets other threads stop it or wait for it. The
 * flags stopped_ and ended_ share one mutex and one condition variable: Stop sets the first to
 * wake the loop, End sets the second to wake WaitUntilEnded. The mutex is let go around instrument
 * exchanges and the receiver, so Stop does not have to wait for them.
 */
#include "model/product/live_reading_worker.h"

#include <glog/logging.h>

#include <algorithm>

#include "model/product/live_reading_source.h"

LiveReadingWorker::LiveReadingWorker(std::unique_ptr<LiveReadingSource> source, Receiver receiver,
                                     std::chrono::milliseconds second)
    : source_(std::move(source)), receiver_(std::move(receiver)), second_(second) {}

LiveReadingWorker::~LiveReadingWorker() = default;

void LiveReadingWorker::SetInterval(int seconds) {
  interval_.store(std::clamp(seconds, kMinInterval, kMaxInterval));
}

void LiveReadingWorker::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

void LiveReadingWorker::Run(std::stop_token stop) {
  LOG(INFO) << "Start Get Real-time data thread";
  // Must come before the lock: if a stop was already requested, the callback runs right here and
  // Stop takes the same mutex.
  const std::stop_callback stopAsked(stop, [this] { Stop(); });
  std::unique_lock lock(mutex_);
  if (stopped_) {
    lock.unlock();
    End();
    return;
  }
  lock.unlock();
  const std::uint8_t mode = source_->EnterReadingMode();
  lock.lock();
  modeAtStart_ = mode;
  for (;;) {
    // The interval passes first; Stop ends the wait at once.
    const auto due = std::chrono::steady_clock::now() + second_ * interval_.load();
    // The due time is fixed before the wait, so a new interval counts from the next round. A Stop
    // made during a read is seen here without waiting.
    if (changed_.wait_until(lock, due, [this] { return stopped_; })) break;
    lock.unlock();
    const std::optional<DisplayReadingRecord> reading = source_->Read();
    // A failed exchange skips the receiver and the loop goes on; only a receiver answering false
    // ends it.
    const bool received = !reading || receiver_(*reading);
    lock.lock();
    if (!received) break;
  }
  lock.unlock();
  source_->SetMode(ModeAfterReadings(mode));
  End();
}

// The waiting page may free this run as soon as it sees the end: nothing of it is touched after.
void LiveReadingWorker::End() {
  LOG(INFO) << "Get real-time data thread -- finish";
  const std::lock_guard lock(mutex_);
  ended_ = true;
  // Notified under the lock, so a waiter cannot return, and free the object, before this call is
  // done.
  changed_.notify_all();
}

void LiveReadingWorker::WaitUntilEnded() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return ended_; });
}

bool LiveReadingWorker::HasEnded() const {
  const std::lock_guard lock(mutex_);
  return ended_;
}

std::uint8_t LiveReadingWorker::GetModeAtStart() const {
  const std::lock_guard lock(mutex_);
  return modeAtStart_;
}
