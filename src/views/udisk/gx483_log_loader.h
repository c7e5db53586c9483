#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "communication/udisk_log_file.h"
#include "controls/event_grid_rows.h"
#include "views/disk_load_thread.h"

// Reads a disk's "GX483.LOG" into event-grid rows on a thread of its own. What it has to say
// reaches the owner through `post` (queued onto the user-interface thread); its end is posted
// once, however it ends.
class Gx483LogLoader {
 public:
  struct Events {
    // Runs a call on the user-interface thread later; any thread.
    std::function<void(std::function<void()>)> post;
    // The part of the log read so far, in percent; at most every kProgressPeriodMs.
    std::function<void(int percent)> progress;
    // The end: the rows read (those before a failed read; none when stopped), the reason a read
    // failed (empty when none did) and whether the load was stopped.
    std::function<void(EventGridRows rows, const std::string& error, bool stopped)> finished;
  };
  static constexpr int kProgressPeriodMs = 50;
  static constexpr int kRecordsPerRead = 4096;

  // Ends any running load first. count is the log's number of records.
  void Start(UDiskLogFile log, int count, Events events);
  // Ends a running load at its next block of records and waits for it; its end is still posted.
  void Stop() { thread_.Stop(); }
  bool Running() const { return thread_.Running(); }

  // Decodes the log's count records into rows, each distinct text converted from the code page
  // once; progress (when given) hears the records done so far after each block. False, with
  // the reason in error, when a read failed; false, no reason, when stop was set.
  static bool ReadRows(const UDiskLogFile& log, int count, EventGridRows& rows, std::string& error,
                       const std::atomic<bool>& stop, const std::function<void(int done)>& progress = {});

 private:
  DiskLoadThread thread_;
};
