#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The alarm events a simulated instrument keeps, oldest first, each a 32-byte log record.
struct AlarmEventStore {
  using Record = std::array<std::uint8_t, 32>;
  std::vector<Record> events;
};

// count alarm records of kind 1 that decode and differ, so a test can tell them apart.
std::vector<AlarmEventStore::Record> MakeAlarmEvents(std::size_t count);
