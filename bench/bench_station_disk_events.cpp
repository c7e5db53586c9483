// A station's USB disk at its fullest: 40 event files of 65 535 alarm records each (kinds 1, 9
// and 10 in a shuffled time order) scanned, read, decoded, sorted newest first and listed by
// the alarm page. Each phase is a counter in milliseconds; peak_rss_mb is the process's peak
// resident memory at the end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_app.h"
#include "bench_event_file.h"
#include "views/station/alarm_event_list_model.h"
#include "views/station/dlg_gx800_u_event.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 40;
constexpr std::size_t kRecords = 65535;

// LOGS\<first 4>\<last 8>\2024MM.EVT, one file per serial.
fs::path MakeDisk() {
  const fs::path disk = BenchHome() / "disk";
  for (int f = 0; f < kFiles; ++f) {
    char serial[13];
    std::snprintf(serial, sizeof serial, "BNCH%08d", f);
    const fs::path folder = disk / "LOGS" / std::string(serial, 4) / std::string(serial + 4, 8);
    fs::create_directories(folder);
    const std::vector<std::uint8_t> image = ShuffledAlarmFile(0x00010001, serial, kRecords, static_cast<std::size_t>(f) * 104729);
    std::ofstream(folder / "202401.EVT", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  return disk;
}

double PeakRssMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ScanReadSortAndListFullStationDisk(benchmark::State& state) {
  BenchApp();
  static const fs::path disk = MakeDisk();
  for (auto _ : state) {
    CDlgGX800UEvent page;
    page.resize(1000, 500);
    page.SetDiskFolder(disk);
    auto start = std::chrono::steady_clock::now();
    if (!page.ScanEventFiles()) state.SkipWithError("no event files found");
    state.counters["scan_ms"] = MsSince(start);
    start = std::chrono::steady_clock::now();
    page.ReadEventFiles();
    state.counters["read_sort_list_ms"] = MsSince(start);
    if (page.ListModel().rowCount() != static_cast<int>(kFiles * kRecords)) {
      state.SkipWithError("not every record became a row");
    }
    start = std::chrono::steady_clock::now();
    for (int row = 0; row < 40; ++row) {
      for (int column = 0; column < AlarmEventListModel::kColumnCount; ++column) {
        benchmark::DoNotOptimize(page.ListModel().CellText(row, column));
      }
    }
    state.counters["first_screen_ms"] = MsSince(start);
  }
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_ScanReadSortAndListFullStationDisk)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

}  // namespace
