// Request-reply transactions ("query busy status") against dorod-instrument-sim on a
// pseudo-terminal, through the real serial transport and CommonCom, the simulator pacing
// requests and replies at 115200, 38400 and 9600 bit/s. Reports the time per transaction,
// what it costs beyond the time its bytes take on the line, and the line time as a fraction
// of the transaction's time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_sim.h"
#include "model/product/product.h"
#include "utils/tool/common_com.h"

namespace {

constexpr double kBitsPerByte = 10.0;
constexpr std::size_t kRequestBytes = 8;  // AC 35 00 02 00 00 + CRC
constexpr std::size_t kReplyBytes = 9;    // AC 35 00 03 00 01 00 + CRC

// range(0): bit rate.
void BM_Transactions(benchmark::State& state) {
  const auto baudRate = static_cast<std::uint32_t>(state.range(0));
  const BenchSimulator sim("dorod-bench", {"--pace", std::to_string(baudRate)});
  if (!sim.Started()) {
    state.SkipWithError("cannot start dorod-instrument-sim");
    return;
  }
  const std::string& link = sim.Link();
  {
    CommonCom com(std::make_shared<OnePortFactory>(link));
    com.EnumerateDevices();
    Product product;
    product.SetDeviceManager(&com);
    product.SetDeviceIndex(0);
    product.BindDeviceEntry();
    product.SetBaudRate(baudRate);
    std::size_t failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
      if (product.ExecuteCommandById(0x10000000) != kProductOk) ++failures;
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    product.ClosePort();
    const double lineMs = (kRequestBytes + kReplyBytes) * kBitsPerByte * 1000.0 / baudRate;
    state.counters["line_ms"] = lineMs;
    state.counters["failures"] = static_cast<double>(failures);
    const double perTransactionMs = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["transaction_ms"] = perTransactionMs;
    state.counters["overhead_ms"] = perTransactionMs - lineMs;
    state.counters["fraction_of_line"] = lineMs / perTransactionMs;
  }
}

}  // namespace

BENCHMARK(BM_Transactions)
    ->Arg(115200)
    ->Arg(38400)
    ->Arg(9600)
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
