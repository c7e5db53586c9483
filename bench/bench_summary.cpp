// The bump and calibration summary of a docking-unit disk holding 10,000 CSV reports: the scan,
// the filters and the row builders of one rebuild, and the CSV text of its lines.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "report/summary_csv.h"
#include "report/summary_reports.h"

namespace {

constexpr int kReports = 10000;
constexpr int kSerialFolders = 20;

// Builds one report whose kind and result follow from n: even numbers are bump tests, and n % 4
// below 2 passes. So 0 is a passed bump, 1 a passed calibration, 2 a failed bump and 3 a failed
// calibration, which makes 2500 of each among 10,000. The second sensor passes in every report; a
// failure shows in the overall result and the first sensor.
std::string Report(int n, int day, int hour, int minute) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "202406%02d_%02d%02d00", day, hour, minute);
  char time[32];
  std::snprintf(time, sizeof time, "2024-06-%02d %02d:%02d:00", day, hour, minute);
  const bool bump = n % 2 == 0;
  const std::string key = bump ? "Bump result," : "Calibration result,";
  const std::string result = n % 4 < 2 ? "Pass" : "Fail";
  return std::string("\r\nGX920_B_") + stamp + (bump ? ",B" : ",C") + result.substr(0, 1) +
         "\r\nSN,=\"DOX0000001\"\r\nFirmware ver,2.04\r\nTime,=\"" + time + "\"\r\n" + key + result +
         "\r\nTest location,Plant 2\r\nDetector info\r\nSN,=\"GX9" + std::to_string(100000000 + n) +
         "\"\r\nFirmware ver,1.10\r\nBuzzer,Pass\r\nLed,Pass\r\nSensor 1#\r\nSensor type,CO ppm\r\n" + key + result +
         "\r\nSensor 2#\r\nSensor type,H2S ppm\r\n" + key + "Pass\r\nGas bottle lot,=\"L24-0117\"\r\n" +
         "Gas bottle lot,=\"L24-0342\"\r\n";
}

// A disk in a temporary folder: the identity file and the reports below REPORTS.
class BenchDisk {
 public:
  BenchDisk() {
    // mkdtemp replaces the X characters in place, so it needs a writable string rather than a
    // constant.
    std::string pattern = (std::filesystem::temp_directory_path() / "dorod-bench-summary-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    const char id[4] = {0x02, 0x00, 0x03, 0x00};
    // Written with an explicit length because the bytes include zeros, which would end a C string
    // early.
    std::ofstream(root_ / "KIVREL.DAT", std::ios::binary).write(id, sizeof id);
    for (int n = 0; n < kReports; ++n) {
      // Day, hour and minute act as digits of n, giving 28 * 24 * 60 = 40,320 distinct times, so
      // no report overwrites another. For n = 1000 the day is 21, the hour 11 and the minute 1,
      // hence 21110100.CSV in folder DOX00000.
      const int day = 1 + n % 28;
      const int hour = n / 28 % 24;
      const int minute = n / (28 * 24) % 60;
      char serial[16];
      std::snprintf(serial, sizeof serial, "DOX%05d", n % kSerialFolders);
      char name[16];
      std::snprintf(name, sizeof name, "%02d%02d%02d00.CSV", day, hour, minute);
      const auto folder = root_ / "REPORTS" / serial / "202406";
      std::filesystem::create_directories(folder);
      std::ofstream(folder / name, std::ios::binary) << Report(n, day, hour, minute);
    }
  }
  ~BenchDisk() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

void BM_SummaryRebuildOfTenThousandCsvReports(benchmark::State& state) {
  const BenchDisk disk;
  // A fixed clock just after the reports' month, June 2024, keeps the filter's outcome independent
  // of the day the benchmark runs.
  const LocalTime now = MakeLocalTime(2024, 7, 1);
  const SummaryFilter filter(0, static_cast<int>(state.range(0)), [now] { return now; });
  const SummaryReportReader reader(static_cast<int>(state.range(0)), "en_US");
  const SummaryReports reports(filter, reader);
  std::size_t lines = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<SummaryLine> rows = reports.FromDisk(disk.Root());
    // Both totals are overwritten on each pass; the disk does not change between passes, so the
    // last one stands for them all.
    lines = rows.size();
    bytes = SummaryCsvText(rows).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["csv_bytes"] = static_cast<double>(bytes);
}

// range(0): the result filter (0 all reports, 2 failed calibrations).
BENCHMARK(BM_SummaryRebuildOfTenThousandCsvReports)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
