#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/product/event_list_csv.h"

class DatalogTables;
class DatalogSampleStore;

using LogSample = std::array<std::uint8_t, 1024>;

// What a sampling export writes: the monitor title (UI text id, 0 writes nothing at all), the
// product's serial number and the product's sampling records.
struct SamplingCsvSource {
  int titleTextId = 0;
  std::string serialNumber;  // UTF-8
  std::vector<LogSample> samples;
  std::uint32_t unitId = 0;
};

// The row of the sampling list (UTF-8 texts, in column order, as many as the block gives).
std::vector<std::string> SamplingRowTexts(const DatalogSampleStore& store, std::uint32_t unitId,
                                          std::uint32_t instrumentId);

// The sampling export in the legacy code page: title and serial, the export line with the
// moment (kind 5 "all"), an empty line, the column line, then one line per complete sample
// block; samples that do not decode write nothing.
std::string WriteSamplingCsv(const SamplingCsvSource& source, int kind, LocalTime now,
                             const DatalogTables& tables, const EventUiText& text);
