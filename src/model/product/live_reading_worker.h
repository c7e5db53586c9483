#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "model/product/display_reading_record.h"

class LiveReadingSource;

// The live readings page's worker: one thread that takes a display reading every interval while
// running and hands each one by value to its receiver (which waits for the user interface).
// The running-mode exchanges of Start and Stop run on this thread too, in order with the
// readings, so the user interface never waits for the instrument. Start and Stop wake a waiting
// worker at once; Shutdown gives the instrument its mode back, ends the thread and joins it.
class LiveReadingWorker {
 public:
  static constexpr int kMinInterval = 1;
  static constexpr int kMaxInterval = 60;
  // False when the receiver is gone (the page closing): the worker pauses.
  using Receiver = std::function<bool(const DisplayReadingRecord& reading)>;

  // `second` is the length of one interval second (shorter in tests).
  LiveReadingWorker(LiveReadingSource& source, Receiver receiver,
                    std::chrono::milliseconds second = std::chrono::seconds(1));
  ~LiveReadingWorker();

  LiveReadingWorker(const LiveReadingWorker&) = delete;
  LiveReadingWorker& operator=(const LiveReadingWorker&) = delete;

  // Seconds between readings, held within 1 to 60.
  void SetInterval(int seconds);
  int GetInterval() const { return interval_.load(); }
  // Puts the instrument into the reading mode and starts (or resumes) the readings.
  void Start();
  // Pauses the readings and gives the instrument the mode it had at Start (8 when unknown).
  void Stop();
  // Stop when running, then ends the thread and joins it.
  void Shutdown();
  bool IsRunning() const;
  // The mode read at the last Start (0 until one ran).
  std::uint8_t GetModeAtStart() const;

 private:
  enum class Job { kEnterMode, kRestoreMode };

  void Run();
  void RunJob(Job job);

  LiveReadingSource& source_;
  Receiver receiver_;
  const std::chrono::milliseconds second_;
  std::atomic<int> interval_{2};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;        // guarded by mutex_
  bool running_ = false;        // guarded by mutex_
  bool quit_ = false;           // guarded by mutex_
  std::uint64_t generation_ = 0;  // guarded by mutex_; changes at every Start and Stop
  std::uint8_t modeAtStart_ = 0;  // guarded by mutex_
  std::thread thread_;
};
