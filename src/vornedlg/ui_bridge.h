#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Runs calls from worker threads on the user-interface thread and waits until they have run.
// Once closed it refuses new calls and releases every worker still waiting, so that a window
// that joins its workers while closing never waits for a worker that waits for it.
class UiBridge {
 public:
  // Construct on the user-interface thread.
  UiBridge();
  ~UiBridge();

  UiBridge(const UiBridge&) = delete;
  UiBridge& operator=(const UiBridge&) = delete;

  // True when the call ran (directly when already on the user-interface thread); false, with
  // the call not run, when the bridge is or becomes closed first.
  bool Call(const std::function<void()>& call);

  // User-interface thread only. Calls already running finish; queued ones are dropped.
  void Close();
  bool IsClosed() const;
  bool OnUiThread() const;
  // The call of that thread is running now: it waits for the user-interface thread's present
  // work, which cannot wait for it in turn.
  bool IsRunningCallOf(std::thread::id caller) const;

 private:
  struct Pending;

  QObject context_;  // receiver of the queued calls, lives on the user-interface thread
  mutable std::mutex mutex_;
  bool closed_ = false;
  std::vector<std::shared_ptr<Pending>> pending_;
};
