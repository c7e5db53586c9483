/*
 * Holds one atomic counter, built on the first call and shared by all callers.
 */
#include "utils/kivrel/busy_counter.h"

std::atomic<int>& BusyCounter() {
  static std::atomic<int> counter{0};
  return counter;
}
