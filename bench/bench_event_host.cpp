// The largest event file a USB disk can hold (65 535 records, alarms of kinds 1, 9 and 10 over
// three years) opened in the multi-gas event page: loaded, listed newest first and painted,
// then its rows sorted by number and by start time, each way. The floor, in the same
// repetition, decodes the same records with the same parser into fixed-size records and sorts
// them newest first by index. Times are counters in milliseconds; time_ratio is the page's
// time over the floor's.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_app.h"
#include "bench_event_file.h"
#include "bench_floor.h"
#include "controls/edit_grid_list_ctrl.h"
#include "datalog/default_datalog_tables.h"
#include "views/pages/dlg_event_bump_cal.h"
#include "views/pages/dlg_gx9xx_device_events.h"

namespace {

void BM_OpenLargestEventFile(benchmark::State& state) {
  BenchApp();
  const std::vector<std::uint8_t> image = ShuffledAlarmFile(0x00130001, "BENCH0000001", 65535);
  const DefaultDatalogTables tables;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::vector<CompactAlarm> alarms;
    alarms.reserve(65535);
    DecodeCompactAlarms(image, tables, 0, alarms);
    benchmark::DoNotOptimize(NewestFirstOrder(alarms));
    const double floor = MsSince(start);

    CDlgEventBumpCal host;
    host.SetUnitsAndFlag(400, 900, 8);
    host.resize(900, 400);
    host.show();
    start = std::chrono::steady_clock::now();
    host.LoadEventFile(image);
    host.SetTabCaption();
    benchmark::DoNotOptimize(host.grab());
    ReportTimes(state, MsSince(start), floor);
    CDlgGX9xxDeviceEvents* page = host.Page(0);
    if (page->List()->GetItemCount() != 65535 || alarms.size() != 65535) state.SkipWithError("not every record became a row");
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
BENCHMARK(BM_OpenLargestEventFile)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
