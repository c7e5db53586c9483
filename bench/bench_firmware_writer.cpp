// A 512 KiB firmware image written by the image writer through a multi-gas detector's boot
// loader on dorod-instrument-sim, which paces requests and replies at 115200 bit/s (10 bits a
// byte) and asks for no flash waits. Reports the image bytes per second and that rate as a
// fraction of the line rate: what the block requests, their replies, the erases and the
// turnarounds cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "../tests/support/intel_hex_text.h"
#include "bench_sim.h"
#include "model/firmware/firmware_image_writer.h"
#include "model/firmware/multi_gas_upgrade_target.h"
#include "platform/sleeper.h"
#include "utils/tool/common_com.h"

namespace {

constexpr double kBitsPerByte = 10.0;
constexpr std::uint32_t kBaudRate = 115200;
constexpr char kAccessCode[] = "QWERTYUI";
constexpr std::size_t kImageBytes = 512 * 1024;

std::string ImageHex() {
  std::vector<std::uint8_t> bytes(kImageBytes);
  std::uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245 + 12345;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return IntelHexText({{0x08000000, bytes}});
}

// range(0): sector size, which is also the block size the boot loader offers.
void BM_WriteFirmwareImage(benchmark::State& state) {
  const auto sector = static_cast<std::uint32_t>(state.range(0));
  char layout[64];
  std::snprintf(layout, sizeof layout, "8000000-807FFFF/%X", sector);
  const BenchSimulator sim("dorod-bench-fw",
                           {"--family", "8", "--access-code", kAccessCode, "--pace",
                            std::to_string(kBaudRate), "--flash-layout", layout, "--erase-wait",
                            "0", "--write-wait", "0", "--bootloader"});
  if (!sim.Started()) {
    state.SkipWithError("cannot start dorod-instrument-sim");
    return;
  }
  CommonCom com(std::make_shared<OnePortFactory>(sim.Link()));
  com.EnumerateDevices();
  MultiGas gas;
  gas.SetDeviceManager(&com);
  gas.SetDeviceIndex(0);
  gas.BindDeviceEntry();
  gas.SetBaudRate(kBaudRate);
  gas.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
  (void)gas.OpenPort();
  gas.SetInstrumentId(0x00130001);
  MultiGasUpgradeTarget target(gas);
  FirmwareImageWriter writer(target, SystemSleeper(), nullptr);
  writer.SetCompareVersions(false);
  FirmwarePackageRecord entry;
  entry.firmwareVersion = "2.0.0";
  entry.supportedIds = {"0x00130001"};
  entry.content = ImageHex();

  std::size_t failures = 0;
  std::chrono::duration<double> elapsed{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (writer.WriteFirmwareImage(entry, false) != 0) ++failures;
    elapsed += std::chrono::steady_clock::now() - start;
    gas.ClosePort();  // run app left the boot loader: enter it again next time
    (void)gas.OpenPort();
  }
  const double lineBytesPerSecond = kBaudRate / kBitsPerByte;
  const double rate = static_cast<double>(kImageBytes) * static_cast<double>(state.iterations()) /
                      elapsed.count();
  state.counters["failures"] = static_cast<double>(failures);
  state.counters["image_bytes_per_s"] = rate;
  state.counters["fraction_of_line"] = rate / lineBytesPerSecond;
  state.counters["line_time_s"] = kImageBytes / lineBytesPerSecond;
  gas.ClosePort();
}

}  // namespace

BENCHMARK(BM_WriteFirmwareImage)
    ->Arg(0x800)
    ->Arg(0x400)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
