#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

#include "vornedlg/link_stop.h"

// What a download reads, for the texts that name it: a detector's datalog sessions, a station's
// test records, or a family-16 station's log files.
enum class DownloadReads { kSessions, kTestRecords, kLogFiles };

// One datalog download as the download worker, the parse worker that takes it over and the
// main window share it: the view's operation state (2 holds the workers between two blocks),
// the Stop request, and which of them ends the operation.
class DownloadControl {
 public:
  explicit DownloadControl(std::uint32_t viewCode, DownloadReads reads = DownloadReads::kSessions)
      : viewCode_(viewCode), reads_(reads) {}

  DownloadControl(const DownloadControl&) = delete;
  DownloadControl& operator=(const DownloadControl&) = delete;

  std::uint32_t ViewCode() const { return viewCode_; }
  DownloadReads Reads() const { return reads_; }

  // Mirrors the view operation state that the main window sets; workers never read widgets.
  void SetState(int state);
  int State() const;

  // Stop: a held or waiting worker wakes and ends at its next block boundary without sending
  // an end message, because Stop has already ended the operation.
  void Cancel();
  bool IsCancelled() const;
  // Stop, or the worker asked to stop at exit: a step cut short then failed for that only.
  bool StopAsked(const std::stop_token& stop) const { return IsCancelled() || stop.stop_requested(); }

  // What Stop does to the link besides (it sets the link's exit event), so that a transaction
  // waiting on a silent instrument ends at once instead of after its time-outs; `rearm` makes
  // the link usable again. It acts only while a worker has it armed: a worker disarms it before
  // it restores the instrument over the same link, and `rearm` then runs if Stop had fired.
  void SetLinkInterrupt(std::function<void()> interrupt, std::function<void()> rearm) {
    link_.SetInterrupt(std::move(interrupt), std::move(rearm));
  }
  void ArmInterrupt() { link_.Arm(); }
  void DisarmInterrupt() { link_.Disarm(); }
  // At a block boundary, never inside a transaction: holds while the state is 2, however long.
  // False when the download is to end here (Stop, or the worker asked to stop at exit). When a
  // pause came since the last boundary, afterPause runs before the worker goes on: the worker
  // puts back what the pause may have changed on the link (a docked instrument's relay) itself.
  // A boundary lies between a whole reply and the next request, so the pause, however it ends,
  // is never the instrument's silence.
  bool PassBlockBoundary(std::stop_token stop, const std::function<void()>& afterPause = {});
  // Waits up to timeout for Stop; true when cancelled or asked to stop at exit.
  bool WaitForCancel(std::chrono::milliseconds timeout, std::stop_token stop);

  // True for exactly one caller: the one that ends the operation with 0x7F2 or 0x7F7. The
  // other ends stay silent, so the busy counter falls once per download.
  bool ClaimEnd() { return !ended_.exchange(true); }
  bool IsEnded() const { return ended_.load(); }

 private:
  static constexpr int kPaused = 2;

  const std::uint32_t viewCode_;
  const DownloadReads reads_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  int state_ = 1;
  bool pausedSinceBoundary_ = false;
  bool cancelled_ = false;
  LinkStop link_;
  std::atomic<bool> ended_{false};
};
