#pragma once

#include <cstdint>

// What a simulated multi-gas detector keeps of its logs beyond the shared datalog blocks and
// event store: how its log replies are cut and its datalog interval.
struct MultiGasLogState {
  std::uint16_t logPacketSize = 1024;  // datalog bytes per "get log data" packet
  std::uint16_t datalogInterval = 60;  // seconds
};
