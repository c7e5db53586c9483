// Local times as a datalog download converts them: the start times of 100 000 blocks, one every
// 37 seconds over six weeks that hold a clock change, in the machine's own zone with TZ unset as
// a user runs the program. The program's conversion is held against a floor in the same run:
// the same fields turned into seconds by calendar arithmetic with one fixed offset (time_ratio).
// mktime_ratio is what a call of mktime per block took, over the floor. log_line_us is the time of
// one log line (each asks the zone for its time stamp) with TZ unset, pinned_log_line_us with
// the zone pinned as the program does at its start (pinned_ratio: pinned over unset).
#include <benchmark/benchmark.h>
#include <glog/logging.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "bench_floor.h"
#include "datalog/datalog_fields.h"
#include "platform/local_zone.h"

namespace {

constexpr int kBlocks = 100000;

std::vector<DatalogDateTime> BlockStarts() {
  std::vector<DatalogDateTime> starts;
  starts.reserve(kBlocks);
  const std::time_t first = 1710000000;  // early March 2024
  for (int i = 0; i < kBlocks; ++i) {
    const std::time_t t = first + static_cast<std::time_t>(i) * 37;
    std::tm local{};
    ::localtime_r(&t, &local);
    starts.push_back({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
  }
  return starts;
}

std::int64_t CivilSeconds(const DatalogDateTime& t) {
  std::int64_t y = t.year - (t.month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
  const std::int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::int64_t Mktime(const DatalogDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

double LogLineMicroseconds(int lines) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < lines; ++i) LOG(INFO) << "packet " << i;
  return MsSince(start) * 1000.0 / lines;
}

void BM_LocalBlockTimes(benchmark::State& state) {
  const char* zone = std::getenv("TZ");
  if (zone != nullptr) state.SkipWithError("run with TZ unset: the machine's zone as a user has it");
  static const std::vector<DatalogDateTime> starts = BlockStarts();
  const long offset = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local.tm_gmtoff;
  }();
  for (auto _ : state) {
    std::int64_t sum = 0;
    auto start = std::chrono::steady_clock::now();
    for (const DatalogDateTime& t : starts) sum += CivilSeconds(t) - offset;
    const double floor = MsSince(start);
    start = std::chrono::steady_clock::now();
    for (const DatalogDateTime& t : starts) sum += LocalTimeToSeconds(t);
    const double program = MsSince(start);
    start = std::chrono::steady_clock::now();
    for (const DatalogDateTime& t : starts) sum += Mktime(t);
    const double perCall = MsSince(start);
    benchmark::DoNotOptimize(sum);
    ReportTimes(state, program, floor);
    state.counters["mktime_ms"] = perCall;
    state.counters["mktime_ratio"] = floor > 0 ? perCall / floor : 0;
    state.SetIterationTime(program / 1000.0);
  }
}
BENCHMARK(BM_LocalBlockTimes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

void BM_LogLineTimeStamps(benchmark::State& state) {
  if (std::getenv("TZ") != nullptr) state.SkipWithError("run with TZ unset: the machine's zone as a user has it");
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_local_time_logs";
  std::filesystem::create_directories(folder);
  FLAGS_log_dir = folder.string();
  FLAGS_logtostderr = false;
  FLAGS_alsologtostderr = false;
  FLAGS_stderrthreshold = 3;
  static const bool started = [] {
    google::InitGoogleLogging("bench_local_time");
    return true;
  }();
  benchmark::DoNotOptimize(started);
  constexpr int kLines = 20000;
  double unset = 0, pinned = 0;
  for (auto _ : state) {
    ::unsetenv("TZ");
    ::tzset();
    unset = LogLineMicroseconds(kLines);
    (void)PinLocalTimeZone();
    pinned = LogLineMicroseconds(kLines);
    ::unsetenv("TZ");
    ::tzset();
    state.SetIterationTime((unset + pinned) * kLines / 1e6);
  }
  state.counters["log_line_us"] = unset;
  state.counters["pinned_log_line_us"] = pinned;
  state.counters["pinned_ratio"] = unset > 0 ? pinned / unset : 0;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LogLineTimeStamps)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

}  // namespace
