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

#include "protocol/byte_reader.h"
#include "protocol/crc.h"
#include "views/station/alarm_event_list_model.h"
#include "views/station/dlg_gx800_u_event.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 40;
constexpr std::size_t kRecords = 65535;

const fs::path& Home() {
  static const fs::path home = [] {
    std::string pattern = (fs::temp_directory_path() / "bench_station_disk_events-XXXXXX").string();
    return fs::path(::mkdtemp(pattern.data()) != nullptr ? pattern : fs::temp_directory_path().string());
  }();
  return home;
}

QApplication& App() {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
      ::setenv(variable, Home().c_str(), 1);
    }
    static int argc = 1;
    static char name[] = "bench_station_disk_events";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void PutTime(std::uint8_t* at, int year, int month, int day, int hour) {
  WriteU16Be(at, static_cast<std::uint16_t>(year));
  at[2] = static_cast<std::uint8_t>(month);
  at[3] = static_cast<std::uint8_t>(day);
  at[4] = static_cast<std::uint8_t>(hour);
  at[5] = 0;
  at[6] = 0;
}

// A single-gas event file of kRecords alarms; file f shifts the shuffle.
std::string EventFile(int f, const std::string& serial) {
  std::string image(18, '\0');
  auto* bytes = reinterpret_cast<std::uint8_t*>(image.data());
  WriteU32Le(bytes, 0x00010001);
  std::copy(serial.begin(), serial.end(), image.begin() + 4);
  WriteU16Le(bytes + 16, static_cast<std::uint16_t>(kRecords));
  const std::uint8_t kinds[] = {1, 9, 10};
  for (std::size_t i = 0; i < kRecords; ++i) {
    std::uint8_t p[30] = {};
    WriteU16Be(&p[0], 0x01);
    p[2] = 0x71;
    const std::size_t k = (i * 7919 + static_cast<std::size_t>(f) * 104729) % kRecords;
    const int year = 2022 + static_cast<int>(k % 3);
    const int month = 1 + static_cast<int>(k / 3 % 12);
    const int day = 1 + static_cast<int>(k / 36 % 28);
    const int hour = static_cast<int>(k / 1008 % 22);
    PutTime(&p[3], year, month, day, hour);
    WriteU32Be(&p[14], 52000);
    PutTime(&p[18], year, month, day, hour + 1);
    image.push_back(static_cast<char>(kinds[i % 3]));
    image.push_back(static_cast<char>(Crc8(p, static_cast<std::uint16_t>(sizeof p))));
    image.append(reinterpret_cast<const char*>(p), sizeof p);
  }
  return image;
}

// LOGS\<first 4>\<last 8>\2024MM.EVT, one file per serial.
fs::path MakeDisk() {
  const fs::path disk = Home() / "disk";
  for (int f = 0; f < kFiles; ++f) {
    char serial[13];
    std::snprintf(serial, sizeof serial, "BNCH%08d", f);
    const fs::path folder = disk / "LOGS" / std::string(serial, 4) / std::string(serial + 4, 8);
    fs::create_directories(folder);
    std::ofstream(folder / "202401.EVT", std::ios::binary) << EventFile(f, serial);
  }
  return disk;
}

double PeakRssMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ScanReadSortAndListFullStationDisk(benchmark::State& state) {
  App();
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
