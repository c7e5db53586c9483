// A thousand request-reply transactions ("query busy status") against dorod-instrument-sim on
// a pseudo-terminal, through the real serial transport and CommonCom, with the simulator's
// output pacing off. Reports the time per transaction and what it costs beyond the time the
// bytes themselves take on a 115200 bit/s line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "communication/serialex.h"
#include "model/product.h"
#include "utils/tool/common_com.h"
#include "utils/tool/device_link_factory.h"

extern char** environ;

namespace {

constexpr std::uint32_t kBaudRate = 115200;
constexpr double kBitsPerByte = 10.0;
constexpr std::size_t kRequestBytes = 8;  // AC 35 00 02 00 00 + CRC
constexpr std::size_t kReplyBytes = 9;    // AC 35 00 03 00 01 00 + CRC

class OnePortFactory final : public DeviceLinkFactory {
 public:
  explicit OnePortFactory(std::string port) : port_(std::move(port)) {}
  std::vector<std::string> EnumSerialPorts() override { return {port_}; }
  bool EnumHid(std::vector<HidDeviceInfo>&) override { return true; }
  int EnumRemovableDisks(std::vector<UDiskInfo>&) override { return 0; }
  std::unique_ptr<SerialTransport> CreateSerial() override {
    return std::make_unique<CSerialEx>(false);
  }
  std::unique_ptr<UsbTransport> CreateUsb(const std::string&) override { return nullptr; }

 private:
  std::string port_;
};

std::filesystem::path SimulatorPath() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" /
         "dorod-instrument-sim";
}

void BM_Transactions(benchmark::State& state) {
  const std::string link =
      (std::filesystem::temp_directory_path() / ("dorod-bench-" + std::to_string(::getpid())))
          .string();
  std::string simulator = SimulatorPath().string();
  std::string linkOption = "--link";
  std::string linkArg = link;
  char* argv[] = {simulator.data(), linkOption.data(), linkArg.data(), nullptr};
  pid_t pid = -1;
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) {
    state.SkipWithError("cannot start dorod-instrument-sim");
    return;
  }
  for (int i = 0; i < 100 && !std::filesystem::exists(link); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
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
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace

BENCHMARK(BM_Transactions)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
