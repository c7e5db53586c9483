#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "datalog/datalog_session_group.h"

// One sensor's readings in time: row r is logged at firstTime + interval x r and its reading
// covers the `interval` seconds up to that time.
struct ExposureSeries {
  std::int64_t firstTime = 0;  // seconds since 1970 UTC
  std::int32_t interval = 0;   // seconds
  std::span<const float> readings;
};

// Computes the short-term exposure (STEL, 900 s) and time-weighted average (TWA, 8 h) of every
// sample of a multi-gas datalog on a thread of its own, newest session first, and lets views
// wait for the one session they want to show. The sessions must not change while a run is on;
// Cleanup ends a run before anyone empties or refills them.
class StelTwaWorker {
 public:
  static constexpr std::uint32_t kStelWindow = 900;
  static constexpr std::uint32_t kTwaWindow = 28800;
  static constexpr std::chrono::milliseconds kDefaultPause{100};

  // Answers of WaitSessionComputed.
  static constexpr int kNoWorker = 0;
  static constexpr int kComputing = 2;
  static constexpr int kComputed = 3;

  StelTwaWorker() = default;
  ~StelTwaWorker();
  StelTwaWorker(const StelTwaWorker&) = delete;
  StelTwaWorker& operator=(const StelTwaWorker&) = delete;

  // The pause before each session and between two looks of a waiting view.
  void SetPause(std::chrono::milliseconds pause) { pause_ = pause; }

  // Ends any earlier run, then walks the sessions on a new thread.
  void Start(std::vector<DatalogSessionGroup>& sessions);
  // Ends a run (at the next session boundary) and forgets every computed session.
  void Cleanup();

  // 0 without a run or for an index that is not a session; 2 while exactly this session is
  // being computed; 3 once it is computed (waiting for the walk to reach it).
  int WaitSessionComputed(int session);
  bool AllSessionsComputed() const;
  bool IsSessionComputed(int session) const;
  // The session the worker is on, -1 between sessions.
  int GetComputingSession() const;
  // Computes one session of `sessions` under the object lock and records it as computed.
  void ComputeSession(std::vector<DatalogSessionGroup>& sessions, int session);

  // The object lock the worker holds for the whole of one session.
  void Lock() { objectLock_.lock(); }
  void Unlock() { objectLock_.unlock(); }

  // Writes STEL and TWA of every row of session `session` (index 0 is the newest), taking the
  // older sessions of the same local day as the history before it.
  static void ComputeSessionStelTwa(std::vector<DatalogSessionGroup>& sessions, int session);
  // The average over the `window` seconds up to each row of `own` (averages[q] for row q): the
  // readings of `own` and `history` times the seconds they cover inside the window, NaN and
  // negative readings as 0, divided by the whole window and truncated to uint32 (saturating).
  static void TimeWeightedAverages(std::span<const ExposureSeries> history, const ExposureSeries& own,
                                   std::uint32_t window, std::span<std::uint32_t> averages);

 private:
  void Run(std::size_t count);
  bool Contains(int session) const;  // state lock held

  std::chrono::milliseconds pause_ = kDefaultPause;
  std::vector<DatalogSessionGroup>* sessions_ = nullptr;
  std::thread thread_;
  std::recursive_mutex objectLock_;

  // Shared with the views' threads; guarded by stateLock_, never held while computing.
  mutable std::mutex stateLock_;
  std::condition_variable wake_;
  bool running_ = false;       // a run exists (until Cleanup)
  bool walkDone_ = false;      // the worker has passed every session it took
  bool stop_ = false;
  int computing_ = -1;
  bool sessionRequested_ = false;
  int requestedSession_ = -1;
  std::vector<int> computed_;
};
