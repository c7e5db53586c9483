// A station's test log downloaded from dorod-instrument-sim writing at 115200 bit/s: the
// effective rate of the download (request and reply packets on the line) as a fraction of the
// line rate, and the time per record.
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
#include <vector>

#include "communication/serialex.h"
#include "model/cal_station.h"
#include "utils/tool/common_com.h"
#include "utils/tool/device_link_factory.h"

extern char** environ;

namespace {

constexpr std::uint32_t kBaudRate = 115200;
constexpr double kBitsPerByte = 10.0;
constexpr std::size_t kPacketOverhead = 6;         // AC 35, uint16 length, CRC-16
constexpr std::size_t kLogDataRequestPayload = 10; // FF F3 01, type, uint32 index, 1, 0
constexpr std::size_t kLogDataReplyHead = 6;       // FF F4 01, count, two unused bytes
constexpr int kRecords = 300;

class OnePortFactory final : public DeviceLinkFactory {
 public:
  explicit OnePortFactory(std::string port) : port_(std::move(port)) {}
  std::vector<std::string> EnumSerialPorts() override { return {port_}; }
  bool EnumHid(std::vector<HidDeviceInfo>&) override { return true; }
  int EnumRemovableDisks(std::vector<UDiskInfo>&) override { return 0; }
  std::unique_ptr<SerialTransport> CreateSerial() override { return std::make_unique<CSerialEx>(false); }
  std::unique_ptr<UsbTransport> CreateUsb(const std::string&) override { return nullptr; }

 private:
  std::string port_;
};

std::filesystem::path SimulatorPath() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" /
         "dorod-instrument-sim";
}

void BM_StationLogDownload(benchmark::State& state) {
  const std::string link =
      (std::filesystem::temp_directory_path() / ("dorod-bench-station-" + std::to_string(::getpid()))).string();
  std::vector<std::string> args = {SimulatorPath().string(), "--link", link, "--family", "5",
                                   "--station-records", std::to_string(kRecords), "--pace", std::to_string(kBaudRate)};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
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
    CalStation station;
    station.SetDeviceManager(&com);
    station.SetDeviceIndex(0);
    station.BindDeviceEntry();
    station.SetBaudRate(kBaudRate);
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
    const double lineSeconds = lineBytes * kBitsPerByte / kBaudRate;
    state.counters["line_fraction"] = lineSeconds / elapsed.count();
    state.counters["record_ms"] = elapsed.count() * 1000.0 / (static_cast<double>(state.iterations()) * kRecords);
    state.counters["failures"] = static_cast<double>(failures);
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

BENCHMARK(BM_StationLogDownload)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
