// A formaldehyde detector's datalog downloaded block by block, newest first, as Download Log
// requests it, from dorod-instrument-sim pacing requests and replies at 115200, 38400 and
// 9600 bit/s (10 bits a byte). Reports the datalog bytes per second that arrive and that rate
// as a fraction of the line rate: what the requests, the turnarounds and the packet framing
// cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_sim.h"
#include "model/hcho/hcho_gas.h"
#include "utils/tool/common_com.h"

namespace {

constexpr double kBitsPerByte = 10.0;
constexpr char kAccessCode[] = "QWERTYUI";

// range(0): bit rate; range(1): datalog samples (250 a block); range(2): bytes of a record per
// reply packet.
void BM_DatalogDownload(benchmark::State& state) {
  const auto baudRate = static_cast<std::uint32_t>(state.range(0));
  const BenchSimulator sim("dorod-bench-dl", {"--family", "9", "--sn", "HCBENCH00001", "--access-code", kAccessCode,
                                              "--pace", std::to_string(baudRate), "--datalog-records",
                                              std::to_string(state.range(1)), "--datalog-sessions", "1",
                                              "--log-packet", std::to_string(state.range(2))});
  if (!sim.Started()) {
    state.SkipWithError("cannot start dorod-instrument-sim");
    return;
  }
  const std::string& link = sim.Link();
  {
    CommonCom com(std::make_shared<OnePortFactory>(link));
    com.EnumerateDevices();
    HchoGas gas;
    gas.SetDeviceManager(&com);
    gas.SetDeviceIndex(0);
    gas.BindDeviceEntry();
    gas.SetBaudRate(baudRate);
    gas.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
    (void)gas.OpenPort();
    gas.SetLogType(1);
    if (!gas.ReadLogRecordCount(nullptr) || gas.GetLogRecordCount() == 0) {
      state.SkipWithError("no datalog count");
    } else {
      const std::uint32_t blocks = gas.GetLogRecordCount();
      std::size_t bytes = 0;
      std::size_t failures = 0;
      std::chrono::duration<double> elapsed{0};
      for (auto _ : state) {
        gas.ClearLogBuffer();
        const auto start = std::chrono::steady_clock::now();
        for (std::uint32_t i = blocks; i-- > 0;) {
          if (!gas.ReadLogData(nullptr, i)) ++failures;
          bytes += gas.GetDataBlockLength(i);
        }
        elapsed += std::chrono::steady_clock::now() - start;
      }
      const double lineBytesPerSecond = baudRate / kBitsPerByte;
      const double rate = static_cast<double>(bytes) / elapsed.count();
      state.counters["blocks"] = blocks;
      state.counters["failures"] = static_cast<double>(failures);
      state.counters["datalog_bytes_per_s"] = rate;
      state.counters["fraction_of_line"] = rate / lineBytesPerSecond;
    }
    gas.ClosePort();
  }
}

}  // namespace

// 2500 samples are ten 1024-byte session blocks; whole records, records in three packets and
// in four.
BENCHMARK(BM_DatalogDownload)
    ->ArgsProduct({{115200, 38400, 9600}, {2500}, {1024, 400, 256}})
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
