#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "communication/udisk_report_files.h"
#include "platform/local_time.h"
#include "views/disk_load_thread.h"

// Lists the report files of a USB disk on a thread of its own. The thread never touches a
// widget: what it finds reaches the owner through `post` (queued onto the user-interface thread),
// and its end is posted once, however it ends. Stop and the destructor end a running listing at
// the next entry and wait for the thread, so no listing outlives its owner or runs beside
// another.
class DiskReportLoader {
 public:
  // One tree line the listing found: the entry's position in the list and its label.
  struct Item {
    int index = 0;
    std::string label;
  };
  struct Events {
    // Runs a call on the user-interface thread later; any thread.
    std::function<void(std::function<void()>)> post;
    // The identity file could not be read (the reason); the disk counts as neither kind.
    std::function<void(const std::string& reason)> identityUnreadable;
    // A valid report exists: the listing begins (show the please-wait window).
    std::function<void()> listingStarted;
    // The entries, newest first, once the walk is done (before any item).
    std::function<void(ReportDiskKind kind, const std::vector<ReportFileEntry>& entries)> entriesFound;
    // Items that passed the filters, and the progress in percent; at most every 50 ms.
    std::function<void(std::vector<Item> items, int percent)> itemsListed;
    // The end; listed is true when a listing ran (also when it was stopped).
    std::function<void(bool listed)> finished;
    // On the listing thread before entry n is read, with the stop flag; none in the program.
    // Tests hold the listing here to act while it provably runs.
    std::function<void(std::size_t n, const std::atomic<bool>& stop)> entryGate;
  };
  static constexpr int kProgressPeriodMs = 50;

  DiskReportLoader() = default;
  DiskReportLoader(const DiskReportLoader&) = delete;
  DiskReportLoader& operator=(const DiskReportLoader&) = delete;

  // Ends any running listing first. days and filterId are the page's filters; localeName orders
  // the dates of the labels.
  void Start(std::filesystem::path diskRoot, int days, int filterId, std::string localeName, Events events,
             LocalTime now);
  // Ends a running listing at its next entry and waits for it; its end is still posted.
  void Stop() { thread_.Stop(); }
  bool Running() const { return thread_.Running(); }

  // The label of entry n (0-based) of a disk, or empty when it fails the filters.
  static std::string EntryLabel(const std::filesystem::path& diskRoot, ReportDiskKind kind, const ReportFileEntry& entry,
                                int n, int days, int filterId, const std::string& localeName, LocalTime now);

 private:
  static void Run(const std::filesystem::path& diskRoot, int days, int filterId, const std::string& localeName,
                  const Events& events, LocalTime now, const std::atomic<bool>& stop);

  DiskLoadThread thread_;
};
