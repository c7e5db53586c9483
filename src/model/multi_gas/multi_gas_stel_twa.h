#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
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

  // Answers of WaitSessionComputed.
  static constexpr int kNoWorker = 0;
  static constexpr int kComputing = 2;
  static constexpr int kComputed = 3;

  StelTwaWorker() = default;
  // Ends the run and waits until every view waiting in WaitSessionComputed has left it.
  ~StelTwaWorker();
  StelTwaWorker(const StelTwaWorker&) = delete;
  StelTwaWorker& operator=(const StelTwaWorker&) = delete;

  // Ends any earlier run, then walks the sessions on a new thread.
  void Start(std::vector<DatalogSessionGroup>& sessions);
  // Ends a run (at the next sensor of the session being computed) and forgets every computed
  // session; views waiting for a session get 0.
  void Cleanup();

  // 0 without a run, for an index that is not one of the run's sessions, or when the run ends
  // first; 2 while exactly this session is being computed; 3 once it is computed. A session not
  // computed yet is computed next.
  int WaitSessionComputed(int session);
  // Asks for `session` without waiting: 0 and 3 as WaitSessionComputed; 2 when the session is
  // put next (or is being computed): `done` is then called once, on the worker's thread and
  // under the worker's state lock (so it must only post), with 3 once it is computed or 0 when
  // the run ends first. A later request, or DropRequest, replaces it without a call.
  int RequestSession(int session, std::function<void(int answer)> done);
  // Forgets a pending request; once this returns its `done` is never called.
  void DropRequest();
  bool AllSessionsComputed() const;
  bool IsSessionComputed(int session) const;
  // The session the worker is on, -1 between sessions.
  int GetComputingSession() const;
  // The session a view waits for and the worker has not taken yet, -1 when none.
  int GetRequestedSession() const;
  // The computed sessions in the order they were computed.
  std::vector<int> GetComputedSessions() const;
  // Computes one session of `sessions` under the object lock and records it as computed.
  void ComputeSession(std::vector<DatalogSessionGroup>& sessions, int session);

  // The object lock the worker holds for the whole of one session.
  void Lock() { objectLock_.lock(); }
  void Unlock() { objectLock_.unlock(); }

  // Writes STEL and TWA of every row of session `session` (index 0 is the newest), taking the
  // older sessions of the same local day as the history before it. Returns false when `stop`
  // was set before every sensor was done.
  static bool ComputeSessionStelTwa(std::vector<DatalogSessionGroup>& sessions, int session,
                                    const std::atomic<bool>* stop = nullptr);
  // The average over the `window` seconds up to each row of `own` (averages[q] for row q): the
  // readings of `own` and `history` times the seconds they cover inside the window, NaN and
  // negative readings as 0, divided by the whole window and truncated to uint32 (saturating).
  static void TimeWeightedAverages(std::span<const ExposureSeries> history, const ExposureSeries& own,
                                   std::uint32_t window, std::span<std::uint32_t> averages);

 private:
  void Run();
  // Computes `session` and records it unless a stop cut it short.
  void ComputeAndRecord(std::vector<DatalogSessionGroup>& sessions, int session);
  // The session to compute next, -1 when the walk is over (state lock held).
  int NextSession();
  bool Contains(int session) const;  // state lock held
  void Notify(int answer);           // state lock held
  void StopAndReset();               // control lock held

  std::thread thread_;
  std::mutex controlLock_;  // Start and Cleanup one at a time
  std::recursive_mutex objectLock_;
  std::atomic<bool> stop_{false};

  // Shared with the views' threads; guarded by stateLock_, never held while computing.
  mutable std::mutex stateLock_;
  std::condition_variable wake_;
  std::vector<DatalogSessionGroup>* sessions_ = nullptr;
  std::size_t count_ = 0;      // sessions the run took
  std::uint64_t run_ = 0;      // changes with every start and cleanup
  bool running_ = false;       // a run exists (until Cleanup)
  bool walkDone_ = false;      // the worker has ended its walk
  int computing_ = -1;
  bool sessionRequested_ = false;
  int requestedSession_ = -1;
  // The pending RequestSession: its session and whom to tell.
  int notifySession_ = -1;
  std::function<void(int)> notify_;
  std::size_t nextInOrder_ = 0;  // no session below it is left to compute
  int waiters_ = 0;              // views inside WaitSessionComputed
  std::vector<int> computed_;
};
