// The log grids at the sizes users meet: a one-million-row datalog session of six toxic
// sensors (19 columns) fed through the datalog page's calls, then shown, jumped to its end and
// sorted; 100 000 disk events filled, filtered and exported to CSV; and a GX483 disk's event
// log of one million records loaded by its view, shown and jumped to its end. Each phase is a counter
// in milliseconds (the fastest of the repetitions is the one to read), and peak_MiB is the
// process's peak resident memory above what it held before the grid was made.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QScrollBar>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_app.h"
#include "controls/filter_grid_ctrl.h"
#include "controls/multi_line_header_grid_ctrl.h"
#include "views/udisk/dlg_gx483_udisk.h"
#include "vornedlg/prompt.h"

namespace {

// Resident set high-water mark, in KiB.
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    long value = 0;
    if (key == "VmHWM:" && status >> value) return value;
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

// Lets the peak be measured from here on (Linux: resets VmHWM to the current RSS).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Answers the export's save choice with one path and every box with OK.
class BenchPrompt : public Prompt {
 public:
  explicit BenchPrompt(QString path) : path_(std::move(path)) {}
  Answer ShowMessage(QWidget*, const QString&, Icon, Buttons) override { return Answer::kOk; }
  int RunModal(QDialog&) override { return 0; }
  QString ChooseOpenFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString ChooseSaveFile(QWidget*, const QString&, const QString&, const QString&) override { return path_; }
  QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
  bool ChoosePrinter(QWidget*, QPrinter&) override { return false; }

 private:
  QString path_;
};

DatalogSessionGroup MillionRowSession() {
  constexpr std::size_t kRows = 1000000;
  constexpr std::uint16_t kToxic[] = {0x01, 0x02, 0x04, 0x05, 0x0B, 0x0C};  // CO H2S SO2 NH3 NO NO2
  DatalogSessionGroup session;
  session.interval = 1;
  for (std::uint16_t code : kToxic) session.channels.push_back({code, 2, 1, 0});
  session.samples = DatalogSampleColumns(session.channels.size());
  std::uint32_t values[6];
  for (std::size_t k = 0; k < kRows; ++k) {
    for (std::size_t c = 0; c < 6; ++c) values[c] = static_cast<std::uint32_t>((k * 7919 + c * 104729) % 500000);
    session.samples.Append(1700000000 + static_cast<std::int64_t>(k), 0, values);
  }
  session.samples.AllocateExposure();
  return session;
}

void BM_DatalogGridMillionRows(benchmark::State& state) {
  BenchApp();
  static const DatalogSessionGroup session = MillionRowSession();
  const std::filesystem::path registry = std::filesystem::temp_directory_path() / "bench_log_grids.ini";
  double feed = 0, adjust = 0, paint = 0, jump = 0, sort = 0;
  long peak = 0;
  for (auto _ : state) {
    const long before = PeakKiB();
    ResetPeak();
    const long base = PeakKiB();
    auto start = std::chrono::steady_clock::now();
    auto grid = std::make_unique<CMultiLineHeaderGridCtrl>(nullptr, registry);
    grid->resize(1200, 800);
    grid->SetSensorList(nullptr);
    grid->RemoveAll();
    grid->DeleteAllColumns();
    grid->RemoveAllHeaderItems();
    grid->SetChannelValue(nullptr, 0);
    grid->BuildHeader(session.channels);
    grid->SetReadOnly(true);
    grid->AddSessionRows(session.samples);
    feed = MsSince(start);
    start = std::chrono::steady_clock::now();
    grid->AdjustLayout();
    adjust = MsSince(start);
    start = std::chrono::steady_clock::now();
    grid->show();
    benchmark::DoNotOptimize(grid->grab());
    paint = MsSince(start);
    start = std::chrono::steady_clock::now();
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    benchmark::DoNotOptimize(grid->grab());
    jump = MsSince(start);
    start = std::chrono::steady_clock::now();
    grid->sortByColumn(1, Qt::DescendingOrder);
    benchmark::DoNotOptimize(grid->grab());
    sort = MsSince(start);
    peak = PeakKiB() - base;
    benchmark::DoNotOptimize(before);
    state.SetIterationTime((feed + adjust + paint + jump + sort) / 1000.0);
    grid.reset();
    std::filesystem::remove(registry);
  }
  state.counters["columns"] = 19;
  state.counters["feed_ms"] = feed;
  state.counters["adjust_ms"] = adjust;
  state.counters["first_paint_ms"] = paint;
  state.counters["jump_to_end_ms"] = jump;
  state.counters["sort_ms"] = sort;
  state.counters["peak_MiB"] = peak / 1024.0;
}
BENCHMARK(BM_DatalogGridMillionRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

void BM_EventGridHundredThousand(benchmark::State& state) {
  BenchApp();
  constexpr int kRows = 100000;
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::filesystem::path file = folder / "bench_log_grids_events.csv";
  const std::filesystem::path registry = folder / "bench_log_grids.ini";
  BenchPrompt prompt(QString::fromStdString(file.string()));
  double fill = 0, filter = 0, exportMs = 0;
  long peak = 0;
  for (auto _ : state) {
    ResetPeak();
    const long base = PeakKiB();
    auto start = std::chrono::steady_clock::now();
    auto grid = std::make_unique<CFilterGridCtrl>(nullptr, registry);
    grid->SetPrompt(&prompt);
    grid->resize(1000, 700);
    for (int i = 0; i < kRows; ++i) {
      grid->AddEventRow({18 + i % 12, OleDateTime::FromFields(2024, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60), i % 3, i % 4,
                         static_cast<float>(i % 1000) / 7.0f, "GX800-" + std::to_string(i % 50),
                         i % 10 == 0 ? "note, with comma" : "note"});
    }
    grid->EnableRowFilter();
    grid->show();
    benchmark::DoNotOptimize(grid->grab());
    fill = MsSince(start);
    start = std::chrono::steady_clock::now();
    grid->OnFilterByAlarm();
    benchmark::DoNotOptimize(grid->grab());
    filter = MsSince(start);
    start = std::chrono::steady_clock::now();
    grid->ExportCsv();
    exportMs = MsSince(start);
    peak = PeakKiB() - base;
    state.SetIterationTime((fill + filter + exportMs) / 1000.0);
    grid.reset();
    std::filesystem::remove(registry);
  }
  state.counters["csv_bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove(file);
  state.counters["fill_ms"] = fill;
  state.counters["filter_ms"] = filter;
  state.counters["export_ms"] = exportMs;
  state.counters["peak_MiB"] = peak / 1024.0;
}
BENCHMARK(BM_EventGridHundredThousand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

// A disk folder whose "GX483.LOG" holds records 32-byte records of all twelve event codes.
std::filesystem::path Gx483Disk(int records) {
  const std::filesystem::path disk = std::filesystem::temp_directory_path() / "bench_log_grids_gx483";
  std::filesystem::create_directories(disk);
  std::ofstream out(disk / "GX483.LOG", std::ios::binary | std::ios::trunc);
  std::string record(32, '\0');
  for (int i = 0; i < records; ++i) {
    record[0] = static_cast<char>(18 + i % 12);
    const std::string serial = "SN" + std::to_string(1000000000 + i % 50);
    record.replace(2, 12, serial);
    record[14] = static_cast<char>(2024 >> 8);
    record[15] = static_cast<char>(2024 & 0xFF);
    const char fields[] = {static_cast<char>(1 + i % 12), static_cast<char>(1 + i % 28), static_cast<char>(i % 24),
                           static_cast<char>(i % 60), static_cast<char>(i / 60 % 60), static_cast<char>(i % 3),
                           static_cast<char>(i % 4)};
    record.replace(16, sizeof fields, fields, sizeof fields);
    const float reading = static_cast<float>(i % 1000) / 7.0f;
    std::memcpy(record.data() + 23, &reading, sizeof reading);
    record.replace(27, 5, i % 10 == 0 ? "NOTE1" : "     ");
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  return disk;
}

void BM_Gx483LogMillionRecords(benchmark::State& state) {
  BenchApp();
  constexpr int kRecords = 1000000;
  const std::filesystem::path disk = Gx483Disk(kRecords);
  double load = 0, jump = 0;
  long peak = 0;
  int rows = 0;
  for (auto _ : state) {
    ResetPeak();
    const long base = PeakKiB();
    auto view = std::make_unique<CDlgGX483UDisk>();
    view->resize(1000, 700);
    view->show();
    auto start = std::chrono::steady_clock::now();
    view->SetDriveLetter('G');
    view->SetDiskFolder(disk.string());
    view->LoadDisk();
    benchmark::DoNotOptimize(view->grab());
    load = MsSince(start);
    start = std::chrono::steady_clock::now();
    QScrollBar* bar = view->LogGrid()->verticalScrollBar();
    bar->setValue(bar->maximum());
    benchmark::DoNotOptimize(view->grab());
    jump = MsSince(start);
    rows = view->LogGrid()->GetVisibleRowCount();
    peak = PeakKiB() - base;
    state.SetIterationTime((load + jump) / 1000.0);
    view.reset();
  }
  std::filesystem::remove_all(disk);
  state.counters["rows"] = rows;
  state.counters["load_ms"] = load;
  state.counters["jump_to_end_ms"] = jump;
  state.counters["peak_MiB"] = peak / 1024.0;
}
BENCHMARK(BM_Gx483LogMillionRecords)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);

}  // namespace
