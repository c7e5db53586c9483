#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CommandDispatcher;

// The formaldehyde detector's personality (model family 9), over the single-gas one: display
// and language settings, diagnostic screen switch, wireless module, and its logs (datalog
// records served in packets, sampling records, clear).
void RegisterHchoCommands(CommandDispatcher& dispatcher);

// What sampling record n of the simulated detector holds: taken by user "SIMUSER<n+1>" at site
// "SITE<n+1>" on 2024-03-05 at the hour given, its rows counting up from first.
struct SamplingRecordPlan {
  std::string user;
  std::string site;
  int hour = 0;
  std::uint16_t rows = 0;
  std::uint16_t first = 0;
};
SamplingRecordPlan PlanSamplingRecord(std::size_t index);
// The journal line of a sampling record:
// "sampling-record <n> user <u> site <s> time <yyyy-mm-dd hh:mm:ss> rows <r> first <v>".
std::string DescribeSamplingRecord(std::size_t index);

// Sampling records the simulated detector starts with: sample blocks of one channel, as the
// instrument frames them, with the channel's gas name (at most 24 characters).
std::vector<std::vector<std::uint8_t>> MakeSamplingRecords(std::size_t count, std::uint16_t sensorId,
                                                           std::uint16_t gasId, std::string_view gasName = "HCHO");
