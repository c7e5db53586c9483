#include "views/disk_load_thread.h"

void DiskLoadThread::Start(Body body) {
  Stop();
  running_ = true;
  thread_ = std::thread([this, body = std::move(body)] {
    body(stop_);
    running_ = false;
  });
}

void DiskLoadThread::Stop() {
  stop_ = true;
  stop_.notify_all();  // a body may wait on the flag
  if (thread_.joinable()) thread_.join();
  stop_ = false;
}
