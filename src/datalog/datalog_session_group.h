#pragma once

#include <cstdint>
#include <vector>

// One channel of a datalog session: which sensor and how its values are shown.
struct DatalogSessionChannel {
  std::uint16_t sensorId = 0;
  std::uint16_t unitId = 0;
  std::uint16_t decimals = 0;
  std::uint16_t gasId = 0;

  bool operator==(const DatalogSessionChannel&) const = default;
};

// One reading of every channel at one moment.
struct DatalogSessionSample {
  std::int64_t time = 0;  // seconds since 1970 UTC
  std::uint8_t flag = 0;  // the block's sample flag
  std::vector<double> values;  // raw instrument integers, one per channel
  // Exposure averages per channel, filled after a multi-gas download (empty until then).
  std::vector<std::uint32_t> twa;
  std::vector<std::uint32_t> stel;

  void Assign(const DatalogSessionSample& other) { *this = other; }
};

// One logging session as the datalog views show it: samples in time order.
struct DatalogSessionGroup {
  std::uint16_t interval = 0;  // seconds
  std::vector<DatalogSessionChannel> channels;
  std::vector<DatalogSessionSample> samples;

  void Assign(const DatalogSessionGroup& other) { *this = other; }
  // Takes interval and channels only.
  void AssignVectors(const DatalogSessionGroup& other) {
    interval = other.interval;
    channels = other.channels;
  }
};
