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

#include "bench_app.h"
#include "bench_event_file.h"
#include "controls/edit_grid_list_ctrl.h"
#include "views/pages/dlg_event_bump_cal.h"
#include "views/pages/dlg_gx9xx_device_events.h"

namespace {

void BM_LoadAndSortLargestEventFile(benchmark::State& state) {
  BenchApp();
  const std::vector<std::uint8_t> image = ShuffledAlarmFile(0x00130001, "BENCH0000001", 65535);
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
