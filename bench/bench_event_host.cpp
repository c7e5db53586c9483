// The largest event file a USB disk can hold (65 535 records, alarms of kinds 1, 9 and 10 over
// three years) loaded into the bump and calibration event host and shown newest first, then
// its rows sorted by number and by start time, each way. Each phase is a counter in
// milliseconds; the fastest repetition is the one to read.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "controls/edit_grid_list_ctrl.h"
#include "protocol/byte_reader.h"
#include "protocol/crc.h"
#include "views/pages/dlg_event_bump_cal.h"
#include "views/pages/dlg_gx9xx_device_events.h"

namespace {

QApplication& App() {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::string home = (std::filesystem::temp_directory_path() / "bench_event_host-XXXXXX").string();
    if (::mkdtemp(home.data()) != nullptr) {
      for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        ::setenv(variable, home.c_str(), 1);
      }
    }
    static int argc = 1;
    static char name[] = "bench_event_host";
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

// A family-8 event file of count alarms in a shuffled time order.
std::vector<std::uint8_t> EventFile(std::size_t count) {
  std::vector<std::uint8_t> image(18, 0);
  WriteU32Le(image.data(), 0x00130001);
  const char serial[] = "BENCH0000001";
  std::copy(serial, serial + 12, image.begin() + 4);
  WriteU16Le(image.data() + 16, static_cast<std::uint16_t>(count));
  const std::uint8_t kinds[] = {1, 9, 10};
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<std::uint8_t> p(30, 0);
    WriteU16Be(&p[0], 0x01);
    p[2] = 0x71;
    const std::size_t k = (i * 7919) % count;  // a stride prime to the count shuffles the days
    const int year = 2022 + static_cast<int>(k % 3);
    const int month = 1 + static_cast<int>(k / 3 % 12);
    const int day = 1 + static_cast<int>(k / 36 % 28);
    const int hour = static_cast<int>(k / 1008 % 22);
    PutTime(&p[3], year, month, day, hour);
    WriteU32Be(&p[14], 52000);
    PutTime(&p[18], year, month, day, hour + 1);
    image.push_back(kinds[i % 3]);
    image.push_back(Crc8(p.data(), static_cast<std::uint16_t>(p.size())));
    image.insert(image.end(), p.begin(), p.end());
  }
  return image;
}

void BM_LoadAndSortLargestEventFile(benchmark::State& state) {
  App();
  const std::vector<std::uint8_t> image = EventFile(65535);
  for (auto _ : state) {
    CDlgEventBumpCal host;
    host.SetUnitsAndFlag(400, 900, 8);
    host.resize(900, 400);
    auto start = std::chrono::steady_clock::now();
    host.LoadEventFile(image);
    host.SetTabCaption();
    state.counters["load_ms"] = MsSince(start);
    CDlgGX9xxDeviceEvents* page = host.Page(0);
    if (page->List()->GetItemCount() != 65535) state.SkipWithError("not every record became a row");
    start = std::chrono::steady_clock::now();
    page->SortColumn(0, false);
    page->SortColumn(0, true);
    state.counters["sort_number_ms"] = MsSince(start) / 2;
    start = std::chrono::steady_clock::now();
    page->SortColumn(5, true);
    page->SortColumn(5, false);
    state.counters["sort_time_ms"] = MsSince(start) / 2;
  }
}
BENCHMARK(BM_LoadAndSortLargestEventFile)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
