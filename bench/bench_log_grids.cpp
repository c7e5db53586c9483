// The log grids at the sizes users meet: a one-million-row datalog session of six toxic
// sensors (19 columns) fed through the datalog page's calls, then shown, jumped to its end and
// sorted; 100 000 disk events filled, filtered and exported to CSV; and a GX483 disk's event
// log of one million records loaded by its view (read on its worker), shown and jumped to its end. Each phase is a counter
// in milliseconds, and peak_MiB is the process's peak resident memory above what it held before
// the grid was made. The datalog grid and the GX483 log are held against a floor measured in
// the same repetition: a plain QTableView over a model reading the session's columns, and the
// log read and decoded into fixed-size records. time_ratio is the program's time over the
// floor's; bytes_per_row / bytes_per_record is the heap each side holds once its rows stand.
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QDir>
#include <QScrollBar>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_app.h"
#include "bench_floor.h"
#include "communication/udisk_log_file.h"
#include "platform/ole_date_time.h"
#include "controls/filter_grid_ctrl.h"
#include "controls/multi_line_header_grid_ctrl.h"
#include "views/udisk/dlg_gx483_udisk.h"
#include "vornedlg/prompt.h"

namespace {

// Answers the export's save choice with one path and every box with OK.
class BenchPrompt : public Prompt {
 public:
  explicit BenchPrompt(QString path) : path_(std::move(path)) {}
  Answer ShowMessage(QWidget*, const QString&, Icon, Buttons, std::optional<Answer>) override { return Answer::kOk; }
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

// The floor of the datalog grid: the session's own columns, each cell's text made when shown.
class SessionColumnsModel : public QAbstractTableModel {
 public:
  explicit SessionColumnsModel(const DatalogSampleColumns& samples) : samples_(samples) {}
  int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(samples_.Size()); }
  int columnCount(const QModelIndex& = {}) const override { return 1 + 3 * static_cast<int>(samples_.ChannelCount()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    const auto k = static_cast<std::size_t>(index.row());
    if (index.column() == 0) return QString::number(samples_.Time(k));
    const auto channel = static_cast<std::size_t>(index.column() - 1) / 3;
    switch ((index.column() - 1) % 3) {
      case 0: return QString::number(samples_.Value(k, channel) / 10000.0, 'f', 1);
      case 1: return QString::number(samples_.Stel(k, channel) / 10000.0, 'f', 1);
      default: return QString::number(samples_.Twa(k, channel) / 10000.0, 'f', 1);
    }
  }

 private:
  const DatalogSampleColumns& samples_;
};

// A plain table view over the session shown; the heap it holds, in bytes.
double GridFloor(const DatalogSampleColumns& samples) {
  const double heap = HeapBytes();
  SessionColumnsModel model(samples);
  QTableView view;
  view.resize(1200, 800);
  view.setModel(&model);
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view.show();
  benchmark::DoNotOptimize(view.grab());
  return HeapBytes() - heap;
}

void BM_DatalogGridMillionRows(benchmark::State& state) {
  BenchApp();
  static const DatalogSessionGroup session = MillionRowSession();
  const std::filesystem::path registry = std::filesystem::temp_directory_path() / "bench_log_grids.ini";
  double feed = 0, adjust = 0, paint = 0, jump = 0, sort = 0;
  long peak = 0;
  for (auto _ : state) {
    // Both sides start from memory given back to the system, so that neither reuses pages
    // the other (or the last repetition) left in the allocator.
    ::malloc_trim(0);
    auto start = std::chrono::steady_clock::now();
    const double floorBytes = GridFloor(session.samples);
    const double floor = MsSince(start);
    const long before = PeakKiB();
    ResetPeak();
    const long base = PeakKiB();
    const double heap = HeapBytes();
    start = std::chrono::steady_clock::now();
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
    ReportTimes(state, feed + adjust + paint, floor);
    const double held = HeapBytes() - heap;
    state.counters["bytes_per_row"] = held / static_cast<double>(session.samples.Size());
    state.counters["floor_bytes_per_row"] = floorBytes / static_cast<double>(session.samples.Size());
    state.counters["memory_ratio"] = floorBytes > 0 ? held / floorBytes : 0;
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
BENCHMARK(BM_DatalogGridMillionRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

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

// The floor of the GX483 log: a record in fixed-size fields, its serial and notes as indexes
// into the texts of the file.
struct CompactLogRecord {
  double time;
  float reading;
  std::uint32_t serial;
  std::uint32_t notes;
  std::int8_t code;
  std::uint8_t channel;
  std::uint8_t alarmType;
};

std::uint32_t TextIndex(std::vector<std::string>& texts, std::string_view text) {
  for (std::size_t i = texts.size(); i-- > 0;) {
    if (texts[i] == text) return static_cast<std::uint32_t>(i);
  }
  texts.emplace_back(text);
  return static_cast<std::uint32_t>(texts.size() - 1);
}

// The whole log read and decoded; the heap the records hold, in bytes.
double Gx483Floor(const std::filesystem::path& disk, int records) {
  const double heap = HeapBytes();
  UDiskLogFile log;
  if (!log.ReadFirstRecord(disk)) return 0;
  std::vector<CompactLogRecord> rows;
  rows.reserve(static_cast<std::size_t>(records));
  std::vector<std::string> serials, notes;
  std::vector<UDiskLogRecord> block;
  for (int first = 0; first < records; first += 4096) {
    if (!log.ReadRecords(first, std::min(4096, records - first), block)) return 0;
    for (const UDiskLogRecord& r : block) {
      rows.push_back({OleDateTime::FromFields(r.year, r.month, r.day, r.hour, r.minute, r.second).Days(), r.reading,
                      TextIndex(serials, std::string_view(r.serialNumber, ::strnlen(r.serialNumber, 12))),
                      TextIndex(notes, std::string_view(r.notes, ::strnlen(r.notes, 5))), r.eventCode, r.channel,
                      r.alarmType});
    }
  }
  block = {};
  return HeapBytes() - heap;
}

void BM_Gx483LogMillionRecords(benchmark::State& state) {
  BenchApp();
  constexpr int kRecords = 1000000;
  const std::filesystem::path disk = Gx483Disk(kRecords);
  double load = 0, jump = 0;
  long peak = 0;
  int rows = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const double floorBytes = Gx483Floor(disk, kRecords);
    const double floor = MsSince(start);
    if (floorBytes == 0) state.SkipWithError("the floor could not read the log");
    ResetPeak();
    const long base = PeakKiB();
    const double heap = HeapBytes();
    auto view = std::make_unique<CDlgGX483UDisk>();
    view->resize(1000, 700);
    view->show();
    start = std::chrono::steady_clock::now();
    view->SetDriveLetter('G');
    view->SetDiskFolder(disk.string());
    view->LoadDisk();
    // The log is read on the view's worker; the load ends when its rows stand in the grid.
    while (view->IsLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    benchmark::DoNotOptimize(view->grab());
    load = MsSince(start);
    ReportTimes(state, load, floor);
    state.counters["bytes_per_record"] = (HeapBytes() - heap) / kRecords;
    state.counters["floor_bytes_per_record"] = floorBytes / kRecords;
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
BENCHMARK(BM_Gx483LogMillionRecords)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

}  // namespace
