/*
 * Runs worker bodies on threads and ends them in order. Start counts a worker and launches it;
 * when its body returns, the thread releases its link claims, tells the ending hook and marks
 * itself finished, and a later call joins it and drops it from the list. Counts, finished flags
 * and the hook are guarded by the mutex of a block the workers co-own, so a detached worker can
 * still end after the pool is gone.
 */
#include "vornedlg/worker_pool.h"

#include <glog/logging.h>

#include <algorithm>
#include <vector>

#include "utils/tool/common_com.h"

namespace {

// A worker waiting for the caller's thread signals nothing, so StopRunning waits no longer than
// this before it pumps again.
constexpr auto kStopPoll = std::chrono::milliseconds(5);

}  // namespace

WorkerPool::~WorkerPool() {
  if (!joined_) StopAndJoin();
}

bool WorkerPool::Start(std::function<void(std::stop_token)> body, Kind kind) {
  std::lock_guard lock(shared_->mutex);
  if (stopping_) return false;
  ReapFinished();
  auto finished = std::make_shared<bool>(false);
  // Counted before the thread exists, so that a stop waits for it too; the held mutex also keeps a
  // very short body from ending before it is in the list.
  ++shared_->running;
  if (kind == Kind::kGivesWay) ++shared_->givingWay;
  workers_.push_back(Worker{
      std::jthread([shared = shared_, finished, kind, refused = refusalHook_,
                    body = std::move(body)](std::stop_token stop) {
        body(stop);
        if (CommonCom::TakeClaimRefused() && refused) refused();
        // The next worker of the operation may start on these links before this thread is over.
        CommonCom::ReleaseClaims();
        EndWorker(*shared, *finished, kind);
      }),
      finished});
  return true;
}

void WorkerPool::SetEndingHook(std::function<void(Ending)> hook) {
  std::lock_guard lock(shared_->mutex);
  shared_->endingHook = std::move(hook);
}

void WorkerPool::EndWorker(Shared& shared, bool& finished, Kind kind) {
  std::unique_lock lock(shared.mutex);
  // The hook runs unlocked because it may block. Meanwhile Start may add a worker: running goes
  // from 1 to 2, the decrement below leaves 1, and kAllEnded is not told.
  if (shared.running == 1 && shared.endingHook) {
    const std::function<void(Ending)> hook = shared.endingHook;
    lock.unlock();
    hook(Ending::kLastEnding);
    lock.lock();
  }
  finished = true;
  if (kind == Kind::kGivesWay) --shared.givingWay;
  // Under the lock, so that the hook is never told once StopAndJoin has let go of the pool.
  if (--shared.running == 0 && shared.endingHook) shared.endingHook(Ending::kAllEnded);
  shared.finishedChanged.notify_all();
}

void WorkerPool::ReapFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (*it->finished) {
      // The worker set its flag under the mutex held here and has let go of it since, so the join
      // does not wait for this lock.
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool WorkerPool::StopAndJoin(std::chrono::milliseconds timeout) {
  std::unique_lock lock(shared_->mutex);
  stopping_ = true;
  shared_->endingHook = nullptr;
  joined_ = true;
  for (auto& worker : workers_) worker.thread.request_stop();
  const bool allEnded =
      shared_->finishedChanged.wait_for(lock, timeout, [this] { return shared_->running == 0; });
  // A finished worker may still be returning from its thread function; join waits for that.
  ReapFinished();
  if (!allEnded) {
    LOG(WARNING) << shared_->running << " worker(s) did not stop within " << timeout.count()
                 << " ms; leaving them running";
    for (auto& worker : workers_) worker.thread.detach();
    workers_.clear();
  }
  return allEnded;
}

bool WorkerPool::StopRunning(const std::function<void()>& pump, std::chrono::milliseconds limit,
                             const std::function<bool(std::thread::id)>& parked) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(shared_->mutex);
  if (stopping_) return false;  // closing, or a stop under way further down this thread
  stopping_ = true;
  for (auto& worker : workers_) worker.thread.request_stop();
  bool ended = false;
  for (;;) {
    ReapFinished();
    std::vector<std::thread::id> running;
    for (const auto& worker : workers_) running.push_back(worker.thread.get_id());
    lock.unlock();
    // An empty list counts as ended. With one parked and one busy worker left this is false and
    // the loop goes on; once only parked ones remain it is true.
    ended = std::all_of(running.begin(), running.end(),
                        [&](std::thread::id id) { return parked && parked(id); });
    if (ended || std::chrono::steady_clock::now() >= deadline) break;
    if (pump) pump();
    lock.lock();
    shared_->finishedChanged.wait_for(lock, kStopPoll);
  }
  lock.lock();
  stopping_ = joined_;  // a close that came meanwhile keeps the pool closed
  if (!ended) LOG(WARNING) << shared_->running << " worker(s) still running";
  return ended;
}

void WorkerPool::RequestStop() {
  std::lock_guard lock(shared_->mutex);
  for (auto& worker : workers_) worker.thread.request_stop();
}

int WorkerPool::Running() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->running;
}

bool WorkerPool::OnlyGivingWay() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->running > 0 && shared_->running == shared_->givingWay;
}
