#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A simulated instrument's datalog: sessions of one channel, each stored as 1024-byte session
// blocks (record kind 254, CRC-8, 1022-byte payload) that the program's datalog parser
// decodes. The samples are known values, so a test can check that a download brought every
// one of them back in order.
struct DatalogSessionPlan {
  std::array<std::uint8_t, 7> start{};  // big-endian year, month, day, hour, minute, second
  std::uint16_t interval = 0;           // seconds between samples
  std::uint32_t samples = 0;
  std::uint32_t firstValue = 0;         // sample k holds firstValue + k
};

struct GeneratedDatalog {
  std::vector<DatalogSessionPlan> sessions;           // oldest first
  std::vector<std::vector<std::uint8_t>> blocks;      // oldest first, one per datalog record
};

// Samples held by one block of a one-channel session.
inline constexpr std::uint32_t kSamplesPerDatalogBlock = 250;
inline constexpr std::size_t kDatalogBlockSize = 1024;

// `records` samples spread evenly over `sessions` sessions (never more sessions than
// samples), one calendar day apart so that no two sessions join.
GeneratedDatalog MakeDatalog(std::uint32_t records, std::uint32_t sessions, std::uint16_t sensorId,
                             std::uint16_t gasId);

// One journal line that names a session: "datalog-session <index> <yyyy-mm-dd hh:mm:ss>
// interval <s> samples <n> first <v>".
std::string DescribeSession(std::size_t index, const DatalogSessionPlan& session);
