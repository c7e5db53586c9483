// STEL and TWA over a large multi-gas datalog: 200 sessions of four sensors (one without
// exposure values), ten a day, 1800 rows each at a 4 s interval, computed newest first as
// the worker walks them. Reports sensor samples per second of the computation alone, and the
// wall time of the worker's whole walk from its start until every session is computed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "model/multi_gas/multi_gas_stel_twa.h"

namespace {

constexpr int kSessions = 200;
constexpr int kSessionsPerDay = 10;
constexpr int kRows = 1800;
constexpr std::uint16_t kInterval = 4;
constexpr std::int64_t kNewestDay = 1709598600;  // 2024-03-05 00:30 UTC
constexpr std::int64_t kSessionSpacing = 7800;   // two hours of rows, ten minutes apart

std::vector<DatalogSessionGroup> MakeSessions() {
  const std::uint16_t sensors[] = {0x01, 0x02, 0x03, 0x1F};  // CO, H2S, O2, CO2
  std::vector<DatalogSessionGroup> sessions(kSessions);
  for (int s = 0; s < kSessions; ++s) {
    DatalogSessionGroup& session = sessions[static_cast<std::size_t>(s)];
    session.interval = kInterval;
    for (const std::uint16_t id : sensors) session.channels.push_back({id, 1, 0, id});
    // Newest first: the first of each ten is the day's last session.
    const std::int64_t start =
        kNewestDay - (s / kSessionsPerDay) * 86400 + (kSessionsPerDay - 1 - s % kSessionsPerDay) * kSessionSpacing;
    session.samples = DatalogSampleColumns(std::size(sensors));
    for (int q = 0; q < kRows; ++q) {
      const std::uint32_t values[] = {std::uint32_t(q % 50), std::uint32_t(q % 7), 209000, std::uint32_t(4000 + q % 300)};
      session.samples.Append(start + std::int64_t{kInterval} * q, 0, values);
    }
  }
  return sessions;
}

void BM_StelTwaWholeDatalog(benchmark::State& state) {
  std::vector<DatalogSessionGroup> sessions = MakeSessions();
  for (auto _ : state) {
    for (int s = 0; s < kSessions; ++s) StelTwaWorker::ComputeSessionStelTwa(sessions, s);
    benchmark::DoNotOptimize(sessions.front().samples.Twa(kRows - 1, 0));
  }
  const double samples = double(kSessions) * kRows * 4;
  state.counters["samples_per_s"] = benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StelTwaWholeDatalog)->Unit(benchmark::kMillisecond);

void BM_StelTwaWorkerWalk(benchmark::State& state) {
  std::vector<DatalogSessionGroup> sessions = MakeSessions();
  for (auto _ : state) {
    StelTwaWorker worker;
    worker.Start(sessions);
    while (!worker.AllSessionsComputed()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
BENCHMARK(BM_StelTwaWorkerWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
