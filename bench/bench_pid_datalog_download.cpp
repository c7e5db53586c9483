// A photo-ionisation detector's whole datalog downloaded from dorod-instrument-sim, which paces
// its output at 115200 bit/s, through the real serial transport, CommonCom and the PidGas
// record reads, newest record first as the main window's download asks for them. Reports the
// datalog bytes per second and that rate as a fraction of the line rate (10 bits a byte).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_sim.h"
#include "model/pid/pid_gas.h"
#include "utils/tool/common_com.h"

namespace {

constexpr std::uint32_t kBaudRate = 115200;
constexpr double kBitsPerByte = 10.0;
constexpr std::uint32_t kPidId = 0x000A0001;

// range(0): datalog samples (250 to a 1024-byte record); range(1): bytes of a record per reply.
void BM_PidDatalogDownload(benchmark::State& state) {
  const BenchSimulator sim("dorod-bench-pid", {"--family", "10", "--pace", std::to_string(kBaudRate),
                                               "--datalog-records", std::to_string(state.range(0)),
                                               "--log-packet", std::to_string(state.range(1))});
  if (!sim.Started()) {
    state.SkipWithError("cannot start dorod-instrument-sim");
    return;
  }
  CommonCom com(std::make_shared<OnePortFactory>(sim.Link()));
  com.EnumerateDevices();
  PidGas pid;
  pid.SetDeviceManager(&com);
  pid.SetDeviceIndex(0);
  pid.BindDeviceEntry();
  pid.SetBaudRate(kBaudRate);
  pid.SetInstrumentId(kPidId);
  if (!pid.OpenPort()) {
    state.SkipWithError("cannot open the simulator's port");
    return;
  }
  std::size_t bytes = 0;
  std::size_t failures = 0;
  std::uint32_t records = 0;
  double seconds = 0;
  for (auto _ : state) {
    pid.SetLogType(11);
    if (!pid.ReadLogRecordCount(nullptr)) {
      state.SkipWithError("record count not read");
      break;
    }
    records = pid.GetLogRecordCount();
    pid.ClearLogBuffer(nullptr);
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t i = records; i-- > 0;) {
      if (pid.ReadLogData(nullptr, i)) {
        bytes += pid.GetDataBlockLength(i);
      } else {
        ++failures;
      }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  pid.ClosePort();
  const double bytesPerSecond = seconds > 0 ? static_cast<double>(bytes) / seconds : 0;
  state.counters["records"] = records;
  state.counters["failures"] = static_cast<double>(failures);
  state.counters["datalog_bytes_per_s"] = bytesPerSecond;
  state.counters["line_fraction"] = bytesPerSecond * kBitsPerByte / kBaudRate;
}

}  // namespace

// 120 records of 1024 bytes: about 11 s of line time a run.
BENCHMARK(BM_PidDatalogDownload)
    ->Args({25000, 1024})
    ->Args({25000, 256})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
