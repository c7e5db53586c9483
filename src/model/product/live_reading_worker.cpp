#include "model/product/live_reading_worker.h"

#include <glog/logging.h>

#include <algorithm>

#include "model/product/live_reading_source.h"

LiveReadingWorker::LiveReadingWorker(LiveReadingSource& source, Receiver receiver,
                                     std::chrono::milliseconds second)
    : source_(source), receiver_(std::move(receiver)), second_(second) {
  LOG(INFO) << "Start Get Real-time data thread";
  thread_ = std::thread([this] { Run(); });
  LOG(INFO) << "Start get real-time data thread -- finish";
}

LiveReadingWorker::~LiveReadingWorker() { Shutdown(); }

void LiveReadingWorker::SetInterval(int seconds) {
  interval_.store(std::clamp(seconds, kMinInterval, kMaxInterval));
}

void LiveReadingWorker::Start() {
  {
    const std::lock_guard lock(mutex_);
    if (quit_) return;
    jobs_.push_back(Job::kEnterMode);
    running_ = true;
    ++generation_;
  }
  wake_.notify_all();
}

void LiveReadingWorker::Stop() {
  {
    const std::lock_guard lock(mutex_);
    if (quit_ || !running_) return;
    running_ = false;
    jobs_.push_back(Job::kRestoreMode);
    ++generation_;
  }
  wake_.notify_all();
}

void LiveReadingWorker::Shutdown() {
  Stop();
  {
    const std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool LiveReadingWorker::IsRunning() const {
  const std::lock_guard lock(mutex_);
  return running_;
}

std::uint8_t LiveReadingWorker::GetModeAtStart() const {
  const std::lock_guard lock(mutex_);
  return modeAtStart_;
}

void LiveReadingWorker::RunJob(Job job) {
  if (job == Job::kEnterMode) {
    const std::uint8_t mode = source_.EnterReadingMode();
    const std::lock_guard lock(mutex_);
    modeAtStart_ = mode;
    return;
  }
  std::uint8_t mode = 0;
  {
    const std::lock_guard lock(mutex_);
    mode = modeAtStart_;
  }
  source_.SetMode(ModeAfterReadings(mode));
}

void LiveReadingWorker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Mode exchanges first, in the order Start and Stop asked for them; they also run when
    // the page is closing, so that the instrument gets its mode back.
    if (!jobs_.empty()) {
      const Job job = jobs_.front();
      jobs_.pop_front();
      lock.unlock();
      RunJob(job);
      lock.lock();
      continue;
    }
    if (quit_) break;
    if (!running_) {
      wake_.wait(lock, [this] { return quit_ || running_ || !jobs_.empty(); });
      continue;
    }
    // The interval passes first; Start, Stop and Shutdown end the wait at once.
    const std::uint64_t generation = generation_;
    const auto due = std::chrono::steady_clock::now() + second_ * interval_.load();
    if (wake_.wait_until(lock, due, [&] { return quit_ || !jobs_.empty() || generation_ != generation; })) {
      continue;
    }
    lock.unlock();
    const std::optional<DisplayReadingRecord> reading = source_.Read();
    if (reading) (void)receiver_(*reading);  // a closing page refuses it; Shutdown follows
    lock.lock();
  }
}
