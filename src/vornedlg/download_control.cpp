/*
 * Workers wait on one condition variable for a pause to end or for Stop, while the setters change
 * the state under mutex_ and notify after releasing it, so a woken worker does not block on the
 * lock straight away.
 */
#include "vornedlg/download_control.h"

#include <utility>

void DownloadControl::SetState(int state) {
  {
    std::lock_guard lock(mutex_);
    state_ = state;
    // Remembered until the next boundary, so a pause that begins and ends during one block request
    // still makes afterPause run there.
    if (state == kPaused) pausedSinceBoundary_ = true;
  }
  changed_.notify_all();
}

int DownloadControl::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void DownloadControl::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  link_.Stop();
  changed_.notify_all();
}

bool DownloadControl::IsCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

// A pause lasts as long as the user wants; Resume, Stop and the exit of the program end it.
bool DownloadControl::PassBlockBoundary(std::stop_token stop, const std::function<void()>& afterPause) {
  bool paused = false;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, stop, [this] { return cancelled_ || state_ != kPaused; });
    if (cancelled_ || stop.stop_requested()) return false;
    paused = std::exchange(pausedSinceBoundary_, false);
  }
  if (paused && afterPause) afterPause();
  return true;
}

bool DownloadControl::WaitForCancel(std::chrono::milliseconds timeout, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, stop, timeout, [this] { return cancelled_; });
  return cancelled_ || stop.stop_requested();
}
