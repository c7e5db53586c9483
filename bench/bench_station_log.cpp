// A station's test log downloaded from dorod-instrument-sim pacing requests and replies at
// 115200, 38400 and 9600 bit/s: the effective rate of the download (request and reply packets
// on the line) as a fraction of the line rate, and the time per record.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_sim.h"
#include "model/station/cal_station.h"
#include "utils/tool/common_com.h"

namespace {

constexpr double kBitsPerByte = 10.0;
constexpr std::size_t kPacketOverhead = 6;         // AC 35, uint16 length, CRC-16
constexpr std::size_t kLogDataRequestPayload = 10; // FF F3 01, type, uint32 index, 1, 0
constexpr std::size_t kLogDataReplyHead = 6;       // FF F4 01, count, two unused bytes
constexpr int kRecords = 300;

// range(0): bit rate.
void BM_StationLogDownload(benchmark::State& state) {
  const auto baudRate = static_cast<std::uint32_t>(state.range(0));
  BenchSimulator sim("dorod-bench-station", {"--family", "5", "--station-records", std::to_string(kRecords),
                                             "--pace", std::to_string(baudRate)});
  if (!sim.Started()) {
    state.SkipWithError("cannot start dorod-instrument-sim");
    return;
  }
  {
    CommonCom com(std::make_shared<OnePortFactory>(sim.Link()));
    com.EnumerateDevices();
    CalStation station;
    station.SetDeviceManager(&com);
    station.SetDeviceIndex(0);
    station.BindDeviceEntry();
    station.SetBaudRate(baudRate);
    std::size_t failures = 0;
    double lineBytes = 0;
    std::chrono::duration<double> elapsed{0};
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      if (!station.ReadDatalog() || station.GetTestRecordCount() != kRecords) ++failures;
      elapsed += std::chrono::steady_clock::now() - start;
      for (std::size_t i = 0; i < station.GetTestRecordCount(); ++i) {
        const std::size_t recordBytes = station.GetTestRecord(i)->data.size() - 1;  // without our terminator
        lineBytes += kPacketOverhead + kLogDataRequestPayload + kPacketOverhead + kLogDataReplyHead + recordBytes;
      }
    }
    const double lineSeconds = lineBytes * kBitsPerByte / baudRate;
    state.counters["line_fraction"] = lineSeconds / elapsed.count();
    state.counters["record_ms"] = elapsed.count() * 1000.0 / (static_cast<double>(state.iterations()) * kRecords);
    state.counters["failures"] = static_cast<double>(failures);
  }
}

BENCHMARK(BM_StationLogDownload)
    ->Arg(115200)
    ->Arg(38400)
    ->Arg(9600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
