#pragma once

#include <cstdint>

// The main window's count of a search's links (user-interface thread only). Every started link
// raises BusyCounter once here, before its worker starts, and every handled report lowers it
// once, so the window never sees 0 while a link is still out. Reports carry the generation of
// the search that started their worker; those of an earlier search still lower BusyCounter but
// count for nothing.
class SearchAccounting {
 public:
  enum class Report { kStale, kCounted, kLast };

  // Starts a search; its generation.
  std::uint32_t Begin(int linkCount);
  // A worker is about to start for one of the links.
  void LinkStarted();
  // A link could not get a worker: it counts as reported. True when it was the last.
  bool LinkNotStarted();
  // A handled report from a worker of the given generation.
  Report OnReport(std::uint32_t generation);

  std::uint32_t Generation() const { return generation_; }
  int LinkCount() const { return linkCount_; }
  int FinishedLinks() const { return finished_; }
  bool AllReported() const { return finished_ >= linkCount_; }

 private:
  bool CountOne();

  std::uint32_t generation_ = 0;
  int linkCount_ = 0;
  int finished_ = 0;
};
