// A station's USB disk at its fullest: 40 event files of 65 535 alarm records each (kinds 1, 9
// and 10 in a shuffled time order) scanned, read, decoded, sorted newest first and listed by
// the alarm page. The floor, in the same repetition, reads the same files and decodes them with
// the same parser into fixed-size records sorted newest first by index. Times are counters in
// milliseconds, time_ratio the page's over the floor's; bytes_per_alarm is the heap each side
// holds per alarm once its list stands, peak_rss_mb the process's peak resident memory.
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
#include "bench_floor.h"
#include "communication/udisk_event_file.h"
#include "datalog/default_datalog_tables.h"
#include "views/station/alarm_event_list_model.h"
#include "views/station/dlg_gx800_u_event.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 40;
constexpr std::size_t kRecords = 65535;
constexpr double kAlarms = static_cast<double>(kFiles * kRecords);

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

// Every file of the disk read and decoded, then sorted; the heap the list holds, in bytes.
double Floor(const fs::path& disk, const DatalogTables& tables) {
  const double heap = HeapBytes();
  std::vector<CompactAlarm> alarms;
  alarms.reserve(kFiles * kRecords);
  std::uint16_t serial = 0;
  for (const fs::directory_entry& first : fs::directory_iterator(disk / "LOGS")) {
    for (const fs::directory_entry& second : fs::directory_iterator(first.path())) {
      const std::optional<DiskEventFile> read = ReadDiskEventFile(second.path() / "202401.EVT");
      if (read) DecodeCompactAlarms(read->image, tables, serial++, alarms);
    }
  }
  const std::vector<std::uint32_t> order = NewestFirstOrder(alarms);
  if (alarms.size() != kFiles * kRecords) return 0;
  return HeapBytes() - heap;
}

void BM_ScanReadSortAndListFullStationDisk(benchmark::State& state) {
  BenchApp();
  static const fs::path disk = MakeDisk();
  const DefaultDatalogTables tables;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const double floorBytes = Floor(disk, tables);
    const double floor = MsSince(start);
    if (floorBytes == 0) state.SkipWithError("the floor missed records");

    const double heap = HeapBytes();
    CDlgGX800UEvent page;
    page.resize(1000, 500);
    page.SetDiskFolder(disk);
    start = std::chrono::steady_clock::now();
    if (!page.ScanEventFiles()) state.SkipWithError("no event files found");
    page.ReadEventFiles();
    for (int row = 0; row < 40; ++row) {
      for (int column = 0; column < AlarmEventListModel::kColumnCount; ++column) {
        benchmark::DoNotOptimize(page.ListModel().CellText(row, column));
      }
    }
    ReportTimes(state, MsSince(start), floor);
    state.counters["bytes_per_alarm"] = (HeapBytes() - heap) / kAlarms;
    state.counters["floor_bytes_per_alarm"] = floorBytes / kAlarms;
    if (page.ListModel().rowCount() != static_cast<int>(kFiles * kRecords)) {
      state.SkipWithError("not every record became a row");
    }
  }
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_ScanReadSortAndListFullStationDisk)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
