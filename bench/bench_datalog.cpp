// Decoding a downloaded datalog: 10 thousand to 4 million one-channel samples at 1 s, 250 to a
// session block, parsed newest first and walked into sessions as a download does, side by side
// with a plain copy of the same bytes; and one million 32-byte event records.
//
// Per size: ns_per_sample; x_arrival, how many times faster than the blocks arrive at
// 115200 bit/s (10 bits a byte); bytes_per_sample, the peak resident memory the decode adds
// above the blocks already in memory, net of what decoding a single block takes (fixed_KiB),
// measured in a child process so that earlier runs and the allocator's cache hide nothing;
// heap_bytes_per_sample, the same net figure from the peak of live heap bytes, which page
// granularity and memory the allocator already holds cannot blur at the small sizes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "protocol/byte_reader.h"
#include "protocol/crc.h"

// Live and peak heap bytes of every allocation through operator new.
std::atomic<std::int64_t> g_liveHeap{0};
std::atomic<std::int64_t> g_peakHeap{0};

void* CountedAlloc(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::int64_t live = g_liveHeap += static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = g_peakHeap.load(std::memory_order_relaxed);
  while (live > peak && !g_peakHeap.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return p;
}

void CountedFree(void* p) noexcept {
  if (p == nullptr) return;
  g_liveHeap -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }

namespace {

constexpr int kSamplesPerBlock = 250;  // one channel fills a block with 250 samples
constexpr double kArrivalBytesPerSecond = 115200.0 / 10.0;

using Blocks = std::vector<std::vector<std::uint8_t>>;

std::vector<std::uint8_t> Frame(std::uint8_t kind, std::vector<std::uint8_t> payload) {
  std::vector<std::uint8_t> record(payload.size() + 2);
  record[0] = kind;
  record[1] = Crc8(payload.data(), static_cast<std::uint16_t>(payload.size()));
  std::copy(payload.begin(), payload.end(), record.begin() + 2);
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
Blocks SessionBlocks(std::int64_t samples) {
  const std::int64_t count = samples / kSamplesPerBlock;
  Blocks blocks;
  blocks.reserve(static_cast<std::size_t>(count));
  for (std::int64_t b = 0; b < count; ++b) {
    std::vector<std::uint8_t> p(1022, 0);
    p[0] = 1;
    WriteU16Be(&p[1], 0x01);
    WriteU16Be(&p[3], 1);  // interval
    PutTime(&p[5], b * kSamplesPerBlock);
    WriteU16Be(&p[13], 0xFFFF);  // as many as the block holds
    WriteU16Be(&p[16], 1);       // gas id
    for (int k = 0; k < kSamplesPerBlock; ++k) WriteU32Be(&p[18 + 4 * k], static_cast<std::uint32_t>(b + k));
    blocks.push_back(Frame(254, std::move(p)));
  }
  return blocks;
}

std::size_t TotalBytes(const Blocks& blocks) {
  std::size_t bytes = 0;
  for (const auto& block : blocks) bytes += block.size();
  return bytes;
}

// Every block newest first, as a download and its parse worker do; false when one is refused.
bool Decode(const Blocks& blocks, std::vector<DatalogSessionGroup>& groups) {
  static const DefaultDatalogTables tables;
  static const DatalogGasLib library;
  DatalogParser parser(tables);
  parser.SetGasLibrary(&library);
  for (std::size_t i = blocks.size(); i-- > 0;) {
    const auto& block = blocks[i];
    if (parser.ParseRecord(block.data(), block.size(), 5) != DatalogParser::kSessionBlockDecoded) return false;
    parser.GetSessionStore().WalkRecords(groups, i + 1 == blocks.size());
  }
  parser.GetSessionStore().AppendCurrentGroup(groups);
  return true;
}

// The plain copy of the same bytes: the floor that any decode is measured against.
std::vector<std::uint8_t> Copy(const Blocks& blocks) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(TotalBytes(blocks));
  for (const auto& block : blocks) bytes.insert(bytes.end(), block.begin(), block.end());
  return bytes;
}

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::stol(line.substr(length));
  }
  return -1;
}

// Peak resident bytes that work() adds, in a child process; -1 when it cannot be measured.
template <class Work>
double PeakBytesAdded(Work work) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    malloc_trim(0);  // freed memory of earlier runs would otherwise be reused unseen
    double added = -1;
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear != nullptr && std::fputs("5", clear) >= 0 && std::fclose(clear) == 0) {  // resets the peak
      const long before = StatusKiB("VmRSS:");
      work();
      added = static_cast<double>(StatusKiB("VmHWM:") - before) * 1024.0;
    }
    if (write(pipeEnds[1], &added, sizeof added) != sizeof added) _exit(1);
    _exit(0);
  }
  close(pipeEnds[1]);
  double added = -1;
  if (pid < 0 || read(pipeEnds[0], &added, sizeof added) != sizeof added) added = -1;
  close(pipeEnds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return added;
}

// Peak live heap bytes that work() adds above what was live before it.
template <class Work>
double PeakHeapAdded(Work work) {
  const std::int64_t before = g_liveHeap.load();
  g_peakHeap = before;
  work();
  return static_cast<double>(g_peakHeap.load() - before);
}

// fixed: the peak added by the smallest datalog, of fixedSamples samples.
void ReportPerSample(benchmark::State& state, std::int64_t samples, std::size_t bytes, double peakAdded,
                     double fixed, std::int64_t fixedSamples) {
  state.counters["ns_per_sample"] = benchmark::Counter(
      static_cast<double>(samples) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["x_arrival"] =
      benchmark::Counter(static_cast<double>(bytes) / kArrivalBytesPerSecond, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes_per_sample"] = (peakAdded - fixed) / static_cast<double>(samples - fixedSamples);
  state.counters["fixed_KiB"] = fixed / 1024.0;
}

// The sizes, each run five times: on a shared machine the fastest run is the one least disturbed.
void EachSize(benchmark::internal::Benchmark* b) {
  b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Arg(4'000'000)->Unit(benchmark::kMillisecond);
  b->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics("min", [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  });
}

void BM_DecodeSessionBlocks(benchmark::State& state) {
  const Blocks blocks = SessionBlocks(state.range(0));
  std::size_t sessions = 0;
  for (auto _ : state) {
    std::vector<DatalogSessionGroup> groups;
    if (!Decode(blocks, groups)) {
      state.SkipWithError("block refused");
      return;
    }
    sessions = groups.size();
    benchmark::DoNotOptimize(groups.data());
    // Freeing the sessions is not decoding (the allocator gives memory back page by page).
    state.PauseTiming();
    groups = {};
    state.ResumeTiming();
  }
  state.counters["sessions"] = static_cast<double>(sessions);
  const Blocks one(blocks.begin(), blocks.begin() + 1);
  const auto decodeOne = [&one] {
    std::vector<DatalogSessionGroup> groups;
    Decode(one, groups);
    benchmark::DoNotOptimize(groups.data());
  };
  const auto decodeAll = [&blocks] {
    std::vector<DatalogSessionGroup> groups;
    Decode(blocks, groups);
    benchmark::DoNotOptimize(groups.data());
  };
  ReportPerSample(state, state.range(0), TotalBytes(blocks), PeakBytesAdded(decodeAll), PeakBytesAdded(decodeOne),
                  kSamplesPerBlock);
  const double heapFixed = PeakHeapAdded(decodeOne);
  state.counters["heap_bytes_per_sample"] =
      (PeakHeapAdded(decodeAll) - heapFixed) / static_cast<double>(state.range(0) - kSamplesPerBlock);
}
BENCHMARK(BM_DecodeSessionBlocks)->Apply(EachSize);

void BM_CopyBlocks(benchmark::State& state) {
  const Blocks blocks = SessionBlocks(state.range(0));
  for (auto _ : state) {
    const auto bytes = Copy(blocks);
    benchmark::DoNotOptimize(bytes.data());
  }
  const double added = PeakBytesAdded([&blocks] {
    const auto bytes = Copy(blocks);
    benchmark::DoNotOptimize(bytes.data());
  });
  ReportPerSample(state, state.range(0), TotalBytes(blocks), added, 0, 0);
}
BENCHMARK(BM_CopyBlocks)->Apply(EachSize);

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
}
BENCHMARK(BM_DecodeEventRecords)->Unit(benchmark::kMillisecond);

}  // namespace
