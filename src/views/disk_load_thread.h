#pragma once

#include <atomic>
#include <functional>
#include <thread>

// One load from a disk on a thread of its own. The body never touches a widget and returns soon
// after its stop flag is set (which wakes a wait on the flag); Stop and the destructor set it and wait for the thread, so no load
// outlives its owner or runs beside another.
class DiskLoadThread {
 public:
  using Body = std::function<void(const std::atomic<bool>& stop)>;

  DiskLoadThread() = default;
  ~DiskLoadThread() { Stop(); }
  DiskLoadThread(const DiskLoadThread&) = delete;
  DiskLoadThread& operator=(const DiskLoadThread&) = delete;

  // Ends any running load first.
  void Start(Body body);
  // Asks a running load to end and waits for it.
  void Stop();
  bool Running() const { return running_.load(); }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
};
