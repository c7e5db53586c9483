// Random reports into the bump and calibration summary, as stations and disks hand them over:
// station text records of each family, family-16 log files, a family-7 station's .txt report
// folder and the report readers themselves, under every result filter, then the CSV export of
// the lines. An answer, never a crash or a read outside the text; every field of a line ends
// inside its width.
//
// Input: a byte picking the result filter and the day window, then the name, a NUL, the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_files.h"
#include "report/summary_csv.h"
#include "report/summary_reports.h"

namespace {

template <std::size_t N>
void CheckField(const std::array<char, N>& field) {
  if (RowText(field).size() >= N) std::abort();
}

void CheckRow(const SummaryRow& row) {
  CheckField(row.Date);
  CheckField(row.Time);
  CheckField(row.Operation);
  CheckField(row.DockSN);
  CheckField(row.DockFW);
  CheckField(row.Location);
  CheckField(row.GasLot);
  CheckField(row.DetectorSN);
  CheckField(row.DetectorFW);
  CheckField(row.SensorNames);
  for (const auto& name : row.SensorName) CheckField(name);
  CheckField(row.Result);
  CheckField(row.SensorResults);
  for (const auto& result : row.SensorResult) CheckField(result);
  CheckField(row.Buzzer);
  CheckField(row.Led);
}

void CheckLines(const std::vector<SummaryLine>& lines) {
  for (const SummaryLine& line : lines) CheckRow(line.row);
  (void)SummaryCsvText(lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int resultFilter = data[0] % 6;
  const int lastDays = (data[0] >> 3) % 2 == 0 ? 0 : 30;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = input.find('\0');
  const std::string_view name = input.substr(0, cut);
  const std::string_view text = cut == std::string_view::npos ? std::string_view{} : input.substr(cut + 1);

  const SummaryFilter filter(lastDays, resultFilter, [] { return MakeLocalTime(2024, 3, 10, 12, 0, 0); });
  const SummaryReportReader reader(resultFilter, "C");
  const SummaryReports reports(filter, reader);

  CheckRow(reader.BuildRowFromCsvReport(text));
  for (const auto layout : {SummaryReportReader::NameLayout::kStationRecord, SummaryReportReader::NameLayout::kReportLabel}) {
    CheckRow(reader.BuildRowFromTextReport(name, text, layout));
  }
  CheckRow(reader.BuildRowFromSensorReport(name, text, 12));
  CheckRow(reader.BuildRowFromSensorReport(name, text, 15));
  (void)CsvFirstLineTime(CsvFirstLine(text));

  const std::vector<DatalogTextLine> records{{std::string(name), std::string(text)}};
  for (const int family : {5, 6, 12, 15}) CheckLines(reports.FromStationRecords(records, family));
  CheckLines(reports.FromLogFiles({{1, std::string(name), std::string(text)}}));

  // The text as a report in a family-7 station's folder, under a name of its own.
  static const std::filesystem::path folder = FuzzFolder() / "reports";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  WriteFuzzFile(folder / "report.txt", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::size_t unreadable = 0;
  CheckLines(reports.FromTxtFolder(folder, &unreadable));
  if (unreadable != 0) std::abort();  // a regular file of any content is read
  return 0;
}
