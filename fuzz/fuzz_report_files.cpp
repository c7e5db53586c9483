// Random texts as the bump and calibration reports of docking-unit and station disks, read by the
// tests the datalog page runs on them, and random names through the report file rules: an answer
// or a refusal, never a crash or a read outside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "communication/udisk_report_files.h"
#include "fuzz_files.h"
#include "utils/kivrel/kvcommon.h"

namespace {

void CheckText(std::string_view text) {
  (void)ResultPassed(text, "Bump Result:");
  (void)ResultPassed(text, "Calibration Result:");
  (void)IsBumpReport(text);
  (void)BumpResultBeforeSensors(text);
  if (const auto time = ReportTextTime(text)) (void)PassesLastDays(*time, 7, MakeLocalTime(2024, 3, 10, 12, 0, 0));
  (void)ReportLabel(text, "en_US.UTF-8");
  (void)ReportLabel(text, "zh_CN.UTF-8");
  const LocalTime now = MakeLocalTime(2024, 3, 10, 12, 0, 0);
  for (int filter = kNoFilter; filter <= kFailedBumps; ++filter) (void)TextReportPassesFilter(text, 0, filter, now);
}

// The input cut in pieces at NUL bytes: the parts of a report name and a folder name.
void CheckNames(std::string_view input) {
  std::string_view parts[4];
  for (std::string_view& part : parts) {
    const std::size_t end = input.find('\0');
    part = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
  }
  const CommonUtils& utils = GetCommonUtils();
  (void)utils.IsValidDatalogFileParts(parts[0], parts[1], parts[2]);
  (void)utils.IsValidReportFileParts(parts[0], parts[1], parts[2]);
  (void)utils.IsGx800T1FolderName(parts[3]);
  const ReportFileEntry entry{{std::string(parts[0]), std::string(parts[1]), std::string(parts[2]), std::string(parts[3]), ""}};
  (void)EntryTime(entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckText(text);
  CheckNames(text);
  // The same bytes as a CSV report on a docking unit's disk, read through its filter.
  static const std::filesystem::path disk = FuzzFolder() / "disk";
  const ReportFileEntry csv{{"AB12CD34", "202403", "09080000.CSV", "", ""}};
  WriteFuzzFile(ReportFilePath(disk, ReportDiskKind::kReports, csv), data, size);
  const LocalTime now = MakeLocalTime(2024, 3, 10, 12, 0, 0);
  for (int filter = kNoFilter; filter <= kFailedBumps; ++filter) (void)CsvReportPassesFilter(disk, csv, 0, filter, now);
  return 0;
}
