#pragma once

#include <chrono>
#include <thread>

#include "model/multi_gas/multi_gas_stel_twa.h"
#include "support/hang_guard.h"

// WaitSessionComputed for a session the worker may be on at the moment of the call: that call
// answers 2 at once, so it is asked again until the session is done or the run is over. The
// answer is what a view gets once the worker has left the session (3 or 0), or 2 after a hang.
template <typename Worker>
int WaitUntilSessionComputed(Worker& worker, int session) {
  const auto end = std::chrono::steady_clock::now() + kHangGuard;
  int answer = worker.WaitSessionComputed(session);
  while (answer == StelTwaWorker::kComputing && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    answer = worker.WaitSessionComputed(session);
  }
  return answer;
}
