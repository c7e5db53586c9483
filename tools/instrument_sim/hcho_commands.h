#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CommandDispatcher;

// The formaldehyde detector's personality (model family 9), over the single-gas one: display
// and language settings, diagnostic screen switch, wireless module, and its logs (datalog
// records served in packets, sampling records, clear).
void RegisterHchoCommands(CommandDispatcher& dispatcher);

// Sampling records the simulated detector starts with: each a recognisable byte pattern.
std::vector<std::vector<std::uint8_t>> MakeSamplingRecords(std::size_t count);
