// Decoding a downloaded datalog: one million samples in 4000 session blocks, parsed newest
// first and walked into sessions as a download does; and one million 32-byte event records.
// Reports records and samples per second and the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <vector>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "protocol/byte_reader.h"
#include "protocol/crc.h"

namespace {

constexpr int kBlocks = 4000;
constexpr int kSamplesPerBlock = 250;  // one channel fills a block with 250 samples

std::vector<std::uint8_t> Frame(std::uint8_t kind, std::vector<std::uint8_t> payload) {
  std::vector<std::uint8_t> record{kind, Crc8(payload.data(), static_cast<std::uint16_t>(payload.size()))};
  record.insert(record.end(), payload.begin(), payload.end());
  return record;
}

void PutTime(std::uint8_t* at, std::int64_t secondsOfYear) {
  // 2024-01-01 onwards, days of 86400 s; months of 28 days keep the arithmetic simple.
  const std::int64_t day = secondsOfYear / 86400;
  WriteU16Be(at, 2024);
  at[2] = static_cast<std::uint8_t>(1 + day / 28);
  at[3] = static_cast<std::uint8_t>(1 + day % 28);
  at[4] = static_cast<std::uint8_t>(secondsOfYear % 86400 / 3600);
  at[5] = static_cast<std::uint8_t>(secondsOfYear % 3600 / 60);
  at[6] = static_cast<std::uint8_t>(secondsOfYear % 60);
}

// Blocks oldest first: a one-second log, so a session (one day) holds 86400 samples.
std::vector<std::vector<std::uint8_t>> SessionBlocks() {
  std::vector<std::vector<std::uint8_t>> blocks;
  for (int b = 0; b < kBlocks; ++b) {
    std::vector<std::uint8_t> p(1022, 0);
    p[0] = 1;
    WriteU16Be(&p[1], 0x01);
    WriteU16Be(&p[3], 1);  // interval
    PutTime(&p[5], static_cast<std::int64_t>(b) * kSamplesPerBlock);
    WriteU16Be(&p[13], 0xFFFF);  // as many as the block holds
    WriteU16Be(&p[16], 1);       // gas id
    for (int k = 0; k < kSamplesPerBlock; ++k) WriteU32Be(&p[18 + 4 * k], static_cast<std::uint32_t>(k));
    blocks.push_back(Frame(254, std::move(p)));
  }
  return blocks;
}

void ReportPeakMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_DecodeSessionBlocks(benchmark::State& state) {
  const auto blocks = SessionBlocks();
  DefaultDatalogTables tables;
  DatalogGasLib library;
  std::size_t sessions = 0;
  for (auto _ : state) {
    DatalogParser parser(tables);
    parser.SetGasLibrary(&library);
    std::vector<DatalogSessionGroup> groups;
    for (int i = kBlocks - 1; i >= 0; --i) {
      const auto& block = blocks[static_cast<std::size_t>(i)];
      if (parser.ParseRecord(block.data(), block.size(), 5) != DatalogParser::kSessionBlockDecoded) {
        state.SkipWithError("block refused");
        return;
      }
      parser.GetSessionStore().WalkRecords(groups, i == kBlocks - 1);
    }
    parser.GetSessionStore().AppendCurrentGroup(groups);
    sessions = groups.size();
    benchmark::DoNotOptimize(groups.data());
  }
  state.counters["sessions"] = static_cast<double>(sessions);
  state.counters["records_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlocks, benchmark::Counter::kIsRate);
  state.counters["samples_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlocks * kSamplesPerBlock, benchmark::Counter::kIsRate);
  ReportPeakMemory(state);
}
BENCHMARK(BM_DecodeSessionBlocks)->Unit(benchmark::kMillisecond);

void BM_DecodeEventRecords(benchmark::State& state) {
  constexpr int kRecords = 1'000'000;
  std::vector<std::uint8_t> p(30, 0);
  PutTime(&p[0], 1000);
  p[7] = 1;
  WriteU16Be(&p[8], 0x01);
  p[10] = 1;
  WriteU32Be(&p[15], 50000);
  const auto record = Frame(11, p);
  DefaultDatalogTables tables;
  DatalogGasLib library;
  DatalogParser parser(tables);
  parser.SetGasLibrary(&library);
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      benchmark::DoNotOptimize(parser.ParseRecord(record.data(), record.size(), 5));
    }
  }
  state.counters["records_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
  ReportPeakMemory(state);
}
BENCHMARK(BM_DecodeEventRecords)->Unit(benchmark::kMillisecond);

}  // namespace
