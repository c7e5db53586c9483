// The datalog page's multi-gas CSV export at the size users meet: a one-million-row session of
// six sensors (four with STEL and TWA columns), written through the code-page stream into a
// file replaced atomically. The floor, in the same repetition, writes the same bytes to another
// file of the same folder in the same pieces and syncs it, as `dd conv=fsync` would. Times are
// in milliseconds; disk_fraction is the export's rate over the floor's; the file's size and a
// fingerprint of its bytes are counters.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_floor.h"
#include "model/product/datalog_session_csv.h"
#include "platform/atomic_file.h"
#include "utils/kivrel/kvcommon.h"

namespace {

constexpr std::int64_t kStart = 1709604000;  // 2024-03-05 02:00:00 UTC
constexpr std::uint16_t kSensors[] = {0x01, 0x02, 0x03, 0x19, 0x04, 0x05};  // CO H2S O2 LEL SO2 NH3

DatalogSessionGroup Session(std::size_t rows) {
  DatalogSessionGroup session;
  session.interval = 1;
  for (const std::uint16_t id : kSensors) session.channels.push_back({id, 2, 1, 0});
  session.samples = DatalogSampleColumns(std::size(kSensors));
  std::vector<std::uint32_t> values(std::size(kSensors));
  for (std::size_t k = 0; k < rows; ++k) {
    for (std::size_t c = 0; c < values.size(); ++c) values[c] = static_cast<std::uint32_t>((k * 7919 + c * 104729) % 500000);
    session.samples.Append(kStart + static_cast<std::int64_t>(k), 0, values);
  }
  session.samples.AllocateExposure();
  for (std::size_t c = 0; c < std::size(kSensors); ++c) {
    for (std::size_t k = 0; k < rows; ++k) {
      session.samples.StelColumn(c)[k] = static_cast<std::uint32_t>(k % 90000);
      session.samples.TwaColumn(c)[k] = static_cast<std::uint32_t>(k % 30000);
    }
  }
  return session;
}

// FNV-1a of the file's bytes, so that runs of two builds show whether they wrote the same file.
std::uint32_t Fingerprint(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

// Writes bytes in 64 KiB pieces to a new file and syncs it; false on any failure.
bool WriteAndSync(const std::filesystem::path& file, const std::string& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t at = 0; ok && at < bytes.size(); at += 64 * 1024) {
    const std::size_t piece = std::min<std::size_t>(64 * 1024, bytes.size() - at);
    ok = ::write(fd, bytes.data() + at, piece) == static_cast<ssize_t>(piece);
  }
  ok = ::fsync(fd) == 0 && ok;
  return ::close(fd) == 0 && ok;
}

void BM_MultiGasSessionExportMillionRows(benchmark::State& state) {
  ::setenv("TZ", "UTC", 1);
  static const DatalogSessionGroup session = Session(1000000);
  std::vector<DatalogSensorInfo> sensors;
  for (const std::uint16_t id : kSensors) sensors.push_back({0xFFFE0000u | id, 2, 1, 0, 0, 0});
  const DatalogSensorLookup lookup(std::move(sensors), {}, nullptr);
  const DatalogUiText text = [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); };
  const std::filesystem::path target = std::filesystem::temp_directory_path() / "bench_datalog_export.csv";
  const std::filesystem::path copy = std::filesystem::temp_directory_path() / "bench_datalog_export_floor.csv";
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    AtomicFileWriter writer(target);
    if (!writer.Open()) state.SkipWithError("cannot write");
    DatalogCsvStream out([&writer](std::string_view piece) { return writer.Write(piece); });
    WriteDatalogReportHeader(out, 177, "BENCH", false, MakeLocalTime(2024, 3, 5, 14, 7, 9), "en_US.UTF-8", text);
    WriteMultiGasSessionCsv(out, session, lookup, "en_US.UTF-8", text);
    if (!out.Finish() || !writer.Commit()) state.SkipWithError("export failed");
    const double exportMs = MsSince(start);
    bytes = std::filesystem::file_size(target);
    std::ifstream in(target, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    start = std::chrono::steady_clock::now();
    if (!WriteAndSync(copy, written)) state.SkipWithError("cannot write the floor's copy");
    const double floor = MsSince(start);
    ReportTimes(state, exportMs, floor);
    state.counters["disk_fraction"] = exportMs > 0 ? floor / exportMs : 0;
    state.counters["export_MBps"] = static_cast<double>(bytes) / 1e3 / exportMs;
    state.counters["disk_MBps"] = static_cast<double>(bytes) / 1e3 / floor;
    state.counters["file_fnv1a"] = Fingerprint(written);
    std::filesystem::remove(copy);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  std::filesystem::remove(target);
}
BENCHMARK(BM_MultiGasSessionExportMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
