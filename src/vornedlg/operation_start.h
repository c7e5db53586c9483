#pragma once

// Raises the process-wide busy count for its lifetime, so that every way out of a worker's
// operation lowers it again.
class BusyScope {
 public:
  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

