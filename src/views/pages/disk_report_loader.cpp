/*
 * Labels the reports of a disk on a worker thread and hands them to the owner in batches. Start
 * moves its arguments into a closure, so the thread reads nothing of its caller's; Run finds the
 * kind of disk, lists the entries, labels each through EntryLabel and posts the results. An entry
 * with an empty label is left out but still uses up its number, so the labels shown can have gaps.
 * The stop flag is checked between entries, and the end is posted whether or not anything was
 * listed.
 */
#include "views/pages/disk_report_loader.h"

#include <chrono>

void DiskReportLoader::Start(std::filesystem::path diskRoot, int days, int filterId, std::string localeName,
                             Events events, LocalTime now) {
  thread_.Start([root = std::move(diskRoot), days, filterId, locale = std::move(localeName), events = std::move(events),
                 now](const std::atomic<bool>& stop) { Run(root, days, filterId, locale, events, now, stop); });
}

std::string DiskReportLoader::EntryLabel(const std::filesystem::path& diskRoot, ReportDiskKind kind,
                                         const ReportFileEntry& entry, int n, int days, int filterId,
                                         const std::string& localeName, LocalTime now) {
  std::string label = std::to_string(n + 1) + " ";
  if (kind == ReportDiskKind::kStation) {
    std::string text;
    // A report that cannot be read passes no filter.
    if (!ReadReportFile(ReportFilePath(diskRoot, kind, entry), text)) return {};
    if (!TextReportPassesFilter(text, days, filterId, now)) return {};
    return label + ReportLabel(text, localeName);
  }
  if (kind == ReportDiskKind::kReports) {
    if (!CsvReportPassesFilter(diskRoot, entry, days, filterId, now)) return {};
    // The third field is cut after two characters, so "24031512" ends the label as "24_031512". It
    // needs at least two characters, since substr throws when its start lies past the end.
    const std::string& time = entry.fields[2];
    return label + "M020" + entry.fields[0] + "_" + entry.fields[1] + time.substr(0, 2) + "_" + time.substr(2, 6);
  }
  return {};
}

void DiskReportLoader::Run(const std::filesystem::path& diskRoot, int days, int filterId, const std::string& localeName,
                           const Events& events, LocalTime now, const std::atomic<bool>& stop) {
  std::string reason;
  const ReportDiskKind kind = ReadReportDiskKind(diskRoot, &reason);
  if (kind == ReportDiskKind::kNone && !reason.empty() && events.identityUnreadable) {
    events.post([events, reason] { events.identityUnreadable(reason); });
  }
  bool listed = false;
  if (kind != ReportDiskKind::kNone && HasValidReportFile(diskRoot, kind)) {
    listed = true;
    events.post(events.listingStarted);
    const std::vector<ReportFileEntry> entries = ListReportFiles(diskRoot, kind, &stop);
    events.post([events, kind, entries] { events.entriesFound(kind, entries); });
    std::vector<Item> batch;
    auto last = std::chrono::steady_clock::now();
    const auto total = static_cast<float>(entries.size());
    for (std::size_t n = 0; n < entries.size() && !stop.load(); ++n) {
      if (events.entryGate) {
        events.entryGate(n, stop);
        if (stop.load()) break;
      }
      std::string label =
          EntryLabel(diskRoot, kind, entries[n], static_cast<int>(n), days, filterId, localeName, now);
      if (!label.empty()) batch.push_back({static_cast<int>(n), std::move(label)});
      const auto at = std::chrono::steady_clock::now();
      // A batch goes out even when it is empty, because it also carries the progress: after entry
      // 49 of 200 (0-based) the percentage is 50 / 200, or 25. The last entry forces a post
      // whatever the time.
      if (at - last >= std::chrono::milliseconds(kProgressPeriodMs) || n + 1 == entries.size()) {
        last = at;
        const int percent = static_cast<int>(static_cast<float>(n + 1) / total * 100.0f);
        events.post([events, items = std::move(batch), percent]() mutable { events.itemsListed(std::move(items), percent); });
        batch.clear();
      }
    }
    // Labels are left over here only when the loop was stopped early, as the last entry flushes
    // the batch.
    if (!batch.empty()) {
      events.post([events, items = std::move(batch)]() mutable { events.itemsListed(std::move(items), 100); });
    }
  }
  events.post([events, listed] { events.finished(listed); });
}
