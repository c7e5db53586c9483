#pragma once

#include <chrono>

// When a link's bytes last came, as its transport saw them come, on the transport's clock:
// `clock` names that clock, so that a caller on another one does not mix the two.
struct ByteArrival {
  const void* clock = nullptr;
  std::chrono::steady_clock::time_point at{};
};
