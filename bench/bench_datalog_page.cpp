// The datalog page at the sizes users meet, from a selection in its tree to the rows painted:
// a one-million-row multi-gas session in the grid (the page computing STEL and TWA as it does
// without a worker, and with the worker's values ready), a one-million-row photo-ionisation
// session in the record list, and the page's STEL and TWA of a one-day, one-second, four-sensor
// session; and a docking unit's disk of 10 000 reports listed by the page's loader. Times are
// counters in milliseconds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_app.h"
#include "controls/multi_line_header_grid_ctrl.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "model/multi_gas/multi_gas_stel_twa.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/pages/disk_report_loader.h"

namespace {

constexpr std::int64_t kStart = 1709604000;  // 2024-03-05 02:00:00 UTC
constexpr std::uint16_t kSensors[] = {0x01, 0x02, 0x03, 0x19};  // CO H2S O2 LEL

DatalogSessionGroup Session(std::size_t rows, const std::vector<std::uint16_t>& sensors) {
  DatalogSessionGroup session;
  session.interval = 1;
  for (const std::uint16_t id : sensors) session.channels.push_back({id, 2, 1, 0});
  session.samples = DatalogSampleColumns(sensors.size());
  std::vector<std::uint32_t> values(sensors.size());
  for (std::size_t k = 0; k < rows; ++k) {
    for (std::size_t c = 0; c < values.size(); ++c) values[c] = static_cast<std::uint32_t>((k * 7919 + c * 104729) % 500000);
    session.samples.Append(kStart + static_cast<std::int64_t>(k), 0, values);
  }
  return session;
}

// The multi-gas detector of the sessions, holding them.
void SetUp(MultiGas& gas, const DatalogSessionGroup& session) {
  gas.GetDatalogSessions() = {session};
  gas.SetSensorModuleCount(static_cast<std::uint16_t>(std::size(kSensors)));
  for (std::size_t i = 0; i < std::size(kSensors); ++i) {
    MultiGasSensorRecord* record = gas.MutableSensorRecord(i);
    record->enabled = 1;
    record->sensorId = 0xFFFE0000u | kSensors[i];
    record->moduleId = record->sensorId;
    record->unit = kSensors[i] == 0x03 ? 3 : 2;
    record->decimals = 1;
  }
}

// Shows the page at a desktop size with its product attached and the sessions in its tree.
template <class Attach>
void Open(CDlgDeviceDatalog& page, Attach attach) {
  page.resize(1200, 800);
  page.show();
  attach();
  page.FillTreeFromProduct();
}

// Selects the first session and paints the page; milliseconds from the click to the picture.
double SelectAndPaint(CDlgDeviceDatalog& page) {
  const auto start = std::chrono::steady_clock::now();
  page.Tree()->setCurrentItem(page.Tree()->topLevelItem(0));
  benchmark::DoNotOptimize(page.grab());
  return MsSince(start);
}

void BM_PageGridMillionRows(benchmark::State& state) {
  BenchApp();
  const bool exposureReady = state.range(0) != 0;
  static const DatalogSessionGroup session = Session(1000000, {std::begin(kSensors), std::end(kSensors)});
  double shown = 0;
  for (auto _ : state) {
    MultiGas gas;
    SetUp(gas, session);
    CDlgDeviceDatalog page;
    Open(page, [&] { page.AttachGX900(&gas); });
    if (exposureReady) {
      // The worker's values are in: the page shows them without computing.
      gas.StartStelTwaThread();
      while (!gas.AllSessionsComputed()) QCoreApplication::processEvents();
    }
    shown = SelectAndPaint(page);
    state.SetIterationTime(shown / 1000.0);
    if (page.RecordGrid() == nullptr || page.RecordGrid()->Model().rowCount() != 1000000) state.SkipWithError("rows missing");
    gas.Cleanup();
  }
  state.counters["selection_to_rows_ms"] = shown;
}
BENCHMARK(BM_PageGridMillionRows)->Arg(0)->Arg(1)->ArgName("exposure_ready")->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(1)->Repetitions(3);

void BM_PageListMillionRows(benchmark::State& state) {
  BenchApp();
  static const DatalogSessionGroup session = Session(1000000, {0x06});
  double shown = 0;
  for (auto _ : state) {
    PidGas gas;
    gas.SetMeasurementUnit(2);
    gas.SetMeasurementGas(2);
    gas.GetDatalogSessions() = {session};
    CDlgDeviceDatalog page;
    Open(page, [&] { page.AttachGX680(&gas); });
    shown = SelectAndPaint(page);
    state.SetIterationTime(shown / 1000.0);
    if (page.ListModel()->rowCount() != 1000000) state.SkipWithError("rows missing");
  }
  state.counters["selection_to_rows_ms"] = shown;
}
BENCHMARK(BM_PageListMillionRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

// A day at one second: the page's own STEL and TWA, then the grid.
void BM_PageStelTwaOneDay(benchmark::State& state) {
  BenchApp();
  static const DatalogSessionGroup session = Session(86400, {std::begin(kSensors), std::end(kSensors)});
  double compute = 0, shown = 0;
  for (auto _ : state) {
    std::vector<DatalogSessionGroup> sessions{session};
    auto start = std::chrono::steady_clock::now();
    StelTwaWorker::ComputeSessionStelTwa(sessions, 0);
    compute = MsSince(start);
    MultiGas gas;
    SetUp(gas, session);
    CDlgDeviceDatalog page;
    Open(page, [&] { page.AttachGX900(&gas); });
    shown = SelectAndPaint(page);
    state.SetIterationTime(shown / 1000.0);
  }
  state.counters["stel_twa_ms"] = compute;
  state.counters["selection_to_rows_ms"] = shown;
}
BENCHMARK(BM_PageStelTwaOneDay)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

// A docking unit's disk of 10 000 CSV reports (twenty serials, one month), listed by the page's
// loader with a result filter, so every report is opened; the loader's events run on its thread.
void BM_DiskLoaderTenThousandReports(benchmark::State& state) {
  static const std::filesystem::path disk = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_disk_reports-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::filesystem::path root(pattern);
    const char id[4] = {0x02, 0x00, 0x03, 0x00};  // a docking unit's disk
    std::ofstream(root / "KIVREL.DAT", std::ios::binary).write(id, 4);
    for (int i = 0; i < 10000; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%02d%06d.CSV", 1 + i % 28, i);
      const auto folder = root / "REPORTS" / ("SN" + std::to_string(100000 + i / 500)) / "202403";
      std::filesystem::create_directories(folder);
      std::ofstream(folder / name, std::ios::binary) << (i % 3 == 0 ? "\r\nCF,CO,50\r\n" : "\r\nCP,CO,50\r\n");
    }
    return root;
  }();
  double listed = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    lines = 0;
    bool done = false;
    DiskReportLoader loader;
    DiskReportLoader::Events events;
    events.post = [](std::function<void()> call) { call(); };
    events.identityUnreadable = [](const std::string&) {};
    events.listingStarted = [] {};
    events.entriesFound = [](ReportDiskKind, const std::vector<ReportFileEntry>&) {};
    events.itemsListed = [&lines](std::vector<DiskReportLoader::Item> items, int) { lines += items.size(); };
    events.finished = [&done](bool) { done = true; };
    const auto start = std::chrono::steady_clock::now();
    loader.Start(disk, 0, kPassedCalibrations, "en_US.UTF-8", std::move(events), MakeLocalTime(2024, 4, 1));
    while (loader.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    listed = MsSince(start);
    benchmark::DoNotOptimize(done);
    state.SetIterationTime(listed / 1000.0);
  }
  state.counters["listing_ms"] = listed;
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_DiskLoaderTenThousandReports)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

}  // namespace
