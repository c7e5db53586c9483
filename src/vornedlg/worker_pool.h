#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

// The main window's worker threads. At exit every worker is asked to stop and waited for, for
// a bounded time, before the objects they use are destroyed. A worker lets go of its links as
// its body returns.
class WorkerPool {
 public:
  WorkerPool() = default;
  // Stops and joins with the default wait.
  ~WorkerPool();

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  static constexpr std::chrono::milliseconds kDefaultJoinWait{5000};

  // How workers end, told on the ending worker's thread: kLastEnding as the last running worker
  // is about to end (it still counts as running, and waits for the hook), kAllEnded once none
  // runs (the hook must not block). Set before the first Start; no longer told once StopAndJoin
  // has begun.
  enum class Ending { kLastEnding, kAllEnded };
  void SetEndingHook(std::function<void(Ending)> hook);
  // Told on a worker's thread as its body returns when one of its link operations was refused
  // because another thread held the link. Set before the first Start.
  void SetRefusalHook(std::function<void()> hook) { refusalHook_ = std::move(hook); }

  // Whether the operation a worker belongs to holds off a new selection, Search and close, or
  // gives way to them: they end it (its stop token) and wait for it (live readings).
  enum class Kind { kHolds, kGivesWay };

  // Starts a worker; the body should return soon after its stop token is triggered. Refused
  // (false) once StopAndJoin has begun.
  bool Start(std::function<void(std::stop_token)> body, Kind kind = Kind::kHolds);

  // Triggers every worker's stop token and waits up to timeout for all to end. True when all
  // ended and were joined; workers still running are detached and false is returned, so the
  // caller must keep alive what they may still touch (the pool itself may go).
  bool StopAndJoin(std::chrono::milliseconds timeout = kDefaultJoinWait);

  // Triggers every worker's stop token and waits up to limit for them to end, calling pump
  // between looks so that workers waiting for the caller's thread get through. A worker for
  // which parked holds waits for the caller itself and is not waited for. Starts are refused
  // meanwhile and accepted again after. True when no other worker is left running.
  bool StopRunning(const std::function<void()>& pump, std::chrono::milliseconds limit,
                   const std::function<bool(std::thread::id)>& parked);

  // Triggers every running worker's stop token, without waiting.
  void RequestStop();

  int Running() const;
  // Workers run, and every one of them gives way; a worker about to end still counts as it did.
  bool OnlyGivingWay() const;

 private:
  // Shared with the workers, so that a detached one can still end cleanly.
  struct Shared {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    int running = 0;
    int givingWay = 0;  // of the running ones
    std::function<void(Ending)> endingHook;
  };
  struct Worker {
    std::jthread thread;
    std::shared_ptr<bool> finished;  // guarded by Shared::mutex
  };

  void ReapFinished();  // with Shared::mutex held
  static void EndWorker(Shared& shared, bool& finished, Kind kind);

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::list<Worker> workers_;  // guarded by Shared::mutex
  std::function<void()> refusalHook_;
  bool stopping_ = false;
  bool joined_ = false;
};
