// The datalog page's multi-gas CSV export at the size users meet: a one-million-row session of
// six sensors (four with STEL and TWA columns), written through the code-page stream into a
// file replaced atomically. Times are in milliseconds; the file's size is a counter.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

void BM_MultiGasSessionExportMillionRows(benchmark::State& state) {
  ::setenv("TZ", "UTC", 1);
  static const DatalogSessionGroup session = Session(1000000);
  std::vector<DatalogSensorInfo> sensors;
  for (const std::uint16_t id : kSensors) sensors.push_back({0xFFFE0000u | id, 2, 1, 0, 0, 0});
  const DatalogSensorLookup lookup(std::move(sensors), {}, nullptr);
  const DatalogUiText text = [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); };
  const std::filesystem::path target = std::filesystem::temp_directory_path() / "bench_datalog_export.csv";
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    AtomicFileWriter writer(target);
    if (!writer.Open()) state.SkipWithError("cannot write");
    DatalogCsvStream out([&writer](std::string_view piece) { return writer.Write(piece); });
    WriteDatalogReportHeader(out, 177, "BENCH", false, MakeLocalTime(2024, 3, 5, 14, 7, 9), "en_US.UTF-8", text);
    WriteMultiGasSessionCsv(out, session, lookup, "en_US.UTF-8", text);
    if (!out.Finish() || !writer.Commit()) state.SkipWithError("export failed");
    bytes = std::filesystem::file_size(target);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
  std::filesystem::remove(target);
}
BENCHMARK(BM_MultiGasSessionExportMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
