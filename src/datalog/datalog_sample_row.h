#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "datalog/datalog_sample_columns.h"

// One sensor's values of a sample row: the reading (a float holding the instrument's raw
// integer), and the raw 8-hour and 15-minute averages.
struct DatalogValueTriple {
  float reading = 0;
  std::uint32_t twa = 0;
  std::uint32_t stel = 0;
};

// One sample row of a session as the datalog grid takes it: the triples are viewed, not owned,
// so that feeding a session row by row allocates nothing.
struct DatalogSampleRow {
  std::int64_t time = 0;  // seconds since 1970 UTC
  std::uint32_t flags = 0;
  std::span<const DatalogValueTriple> values;
};

// Row k of the samples, its triples written into buffer (resized to the channel count).
// Without exposure columns STEL and TWA are 0.
DatalogSampleRow SampleRowAt(const DatalogSampleColumns& samples, std::size_t k,
                             std::vector<DatalogValueTriple>& buffer);
