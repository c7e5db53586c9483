// A thousand request-reply transactions ("query busy status") against dorod-instrument-sim on
// a pseudo-terminal, through the real serial transport and CommonCom, with the simulator's
// output pacing off. Reports the time per transaction and what it costs beyond the time the
// bytes themselves take on a 115200 bit/s line.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_sim.h"
#include "model/product/product.h"
#include "utils/tool/common_com.h"

namespace {

constexpr std::uint32_t kBaudRate = 115200;
constexpr double kBitsPerByte = 10.0;
constexpr std::size_t kRequestBytes = 8;  // AC 35 00 02 00 00 + CRC
constexpr std::size_t kReplyBytes = 9;    // AC 35 00 03 00 01 00 + CRC

void BM_Transactions(benchmark::State& state) {
  const BenchSimulator sim("dorod-bench", {});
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
    product.SetBaudRate(kBaudRate);
    std::size_t failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
      if (product.ExecuteCommandById(0x10000000) != kProductOk) ++failures;
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    product.ClosePort();
    const double lineMs = (kRequestBytes + kReplyBytes) * kBitsPerByte * 1000.0 / kBaudRate;
    state.counters["line_ms"] = lineMs;
    state.counters["failures"] = static_cast<double>(failures);
    const double perTransactionMs = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["transaction_ms"] = perTransactionMs;
    state.counters["overhead_ms"] = perTransactionMs - lineMs;
  }
}

}  // namespace

BENCHMARK(BM_Transactions)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
