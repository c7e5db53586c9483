/*
 * Counts a search's links until the last has reported. Begin changes the generation, which turns
 * reports from earlier workers stale.
 */
#include "vornedlg/search_accounting.h"

#include "utils/kivrel/busy_counter.h"

std::uint32_t SearchAccounting::Begin(int linkCount) {
  ++generation_;
  linkCount_ = linkCount;
  finished_ = 0;
  return generation_;
}

void SearchAccounting::LinkStarted() { BusyCounter().fetch_add(1); }

bool SearchAccounting::LinkNotStarted() {
  // Takes back LinkStarted's raise, since no worker will report for this link.
  BusyCounter().fetch_sub(1);
  return CountOne();
}

SearchAccounting::Report SearchAccounting::OnReport(std::uint32_t generation) {
  BusyCounter().fetch_sub(1);
  // With 3 links the third report gives kLast and a fourth is stale, so the end is signalled once.
  if (generation != generation_ || finished_ >= linkCount_) return Report::kStale;
  return CountOne() ? Report::kLast : Report::kCounted;
}

bool SearchAccounting::CountOne() {
  ++finished_;
  return finished_ == linkCount_;
}
