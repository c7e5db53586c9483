/*
 * Passes a worker's call to the user-interface thread and blocks the worker until the call has run
 * or been dropped. A shared Pending record goes from queued to running to done, or from queued to
 * dropped. Where both locks are held, mutex_ is taken before the record's mutex; keep that order
 * to avoid a deadlock. The call itself runs with neither held, so it may use the bridge.
 */
#include "vornedlg/ui_bridge.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>

#include "views/queued_call.h"

struct UiBridge::Pending {
  enum class State { kQueued, kRunning, kDone, kDropped };
  std::mutex mutex;
  std::condition_variable changed;
  State state = State::kQueued;
  // Set when Call creates the record, so it names the waiting worker, not the user-interface
  // thread.
  const std::thread::id caller = std::this_thread::get_id();
};

UiBridge::UiBridge() = default;

UiBridge::~UiBridge() { Close(); }

bool UiBridge::OnUiThread() const { return QThread::currentThread() == context_.thread(); }

bool UiBridge::IsClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool UiBridge::IsRunningCallOf(std::thread::id caller) const {
  std::lock_guard lock(mutex_);
  return std::any_of(pending_.begin(), pending_.end(), [caller](const std::shared_ptr<Pending>& pending) {
    std::lock_guard pendingLock(pending->mutex);
    return pending->caller == caller && pending->state == Pending::State::kRunning;
  });
}

bool UiBridge::Call(const std::function<void()>& call) {
  // Queueing here would make the thread wait for itself.
  if (OnUiThread()) {
    if (IsClosed()) return false;
    call();
    return true;
  }
  auto pending = std::make_shared<Pending>();
  {
    // Checking, registering and posting under one lock means Close either refuses this call or
    // finds its record.
    std::lock_guard queued(mutex_);
    if (closed_) return false;
    pending_.push_back(pending);
    // The call is borrowed from this waiting thread; it runs only after the state moved from
    // queued to running, which Close can no longer undo, so the reference stays valid.
    PostQueuedCall(&context_, [pending, &call] {
      {
        std::lock_guard lock(pending->mutex);
        // A dropped call's event can still arrive after Call has returned, when the borrowed
        // reference is dead; it must stop here.
        if (pending->state != Pending::State::kQueued) return;
        pending->state = Pending::State::kRunning;
      }
      call();
      {
        std::lock_guard lock(pending->mutex);
        pending->state = Pending::State::kDone;
      }
      pending->changed.notify_all();
    });
  }

  bool ran;
  {
    std::unique_lock lock(pending->mutex);
    pending->changed.wait(lock, [&] {
      return pending->state == Pending::State::kDone || pending->state == Pending::State::kDropped;
    });
    ran = pending->state == Pending::State::kDone;
  }
  std::lock_guard lock(mutex_);
  pending_.erase(std::remove(pending_.begin(), pending_.end(), pending), pending_.end());
  return ran;
}

void UiBridge::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (const auto& pending : pending_) {
    {
      std::lock_guard pendingLock(pending->mutex);
      // A running call is left alone, and its worker waits on until it is done.
      if (pending->state == Pending::State::kQueued) pending->state = Pending::State::kDropped;
    }
    pending->changed.notify_all();
  }
}
