#pragma once

#include <cstdint>
#include <vector>

#include "datalog/datalog_sample_columns.h"

// One channel of a datalog session: which sensor and how its values are shown.
struct DatalogSessionChannel {
  std::uint16_t sensorId = 0;
  std::uint16_t unitId = 0;
  std::uint16_t decimals = 0;
  std::uint16_t gasId = 0;

  bool operator==(const DatalogSessionChannel&) const = default;
};

// One logging session as the datalog views show it: samples in time order, one value column
// per channel.
struct DatalogSessionGroup {
  std::uint16_t interval = 0;  // seconds
  std::vector<DatalogSessionChannel> channels;
  DatalogSampleColumns samples;

  void Assign(const DatalogSessionGroup& other) { *this = other; }
  // Takes interval and channels only.
  void AssignVectors(const DatalogSessionGroup& other) {
    interval = other.interval;
    channels = other.channels;
  }

  bool operator==(const DatalogSessionGroup&) const = default;
};
