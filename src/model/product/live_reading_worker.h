#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

#include "model/product/display_reading_record.h"

class LiveReadingSource;

// One run of the live readings, from Start to Stop, on the thread that calls Run (a worker of
// the main window): it puts the instrument into the reading mode, takes a display reading every
// interval and hands each one by value to its receiver (which waits for the user interface),
// then gives the instrument its mode back. Stop and the worker's stop token end the wait at
// once; the page waits for Run's end before anything Run uses goes.
class LiveReadingWorker {
 public:
  static constexpr int kMinInterval = 1;
  static constexpr int kMaxInterval = 60;
  // False when the receiver is gone (the page closing): no reading follows.
  using Receiver = std::function<bool(const DisplayReadingRecord& reading)>;

  // `second` is the length of one interval second (shorter in tests).
  LiveReadingWorker(std::unique_ptr<LiveReadingSource> source, Receiver receiver,
                    std::chrono::milliseconds second = std::chrono::seconds(1));
  ~LiveReadingWorker();

  LiveReadingWorker(const LiveReadingWorker&) = delete;
  LiveReadingWorker& operator=(const LiveReadingWorker&) = delete;

  // Seconds between readings, held within 1 to 60.
  void SetInterval(int seconds);
  int GetInterval() const { return interval_.load(); }
  // The run itself, once, until Stop or stop; it gives the instrument the mode it had at its
  // start (8 when unknown). Stopped before it began, it asks the instrument nothing.
  void Run(std::stop_token stop);
  // Any thread.
  void Stop();
  // Waits until Run has returned: nothing of this run is used by it any more.
  void WaitUntilEnded();
  bool HasEnded() const;
  // The mode read at the start (0 until read).
  std::uint8_t GetModeAtStart() const;

 private:
  void End();

  std::unique_ptr<LiveReadingSource> source_;
  Receiver receiver_;
  const std::chrono::milliseconds second_;
  std::atomic<int> interval_{2};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;          // guarded by mutex_
  bool ended_ = false;            // guarded by mutex_
  std::uint8_t modeAtStart_ = 0;  // guarded by mutex_
};
