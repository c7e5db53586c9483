/*
 * Writes the summary rows as CSV text. The index is counted here and the other fields come from
 * ShownFields, whose order must match the header's columns after Index.
 */
#include "report/summary_csv.h"

#include "utils/tool/csv_field.h"

namespace {

constexpr std::string_view kHeader =
    "Index,Date,Time,Operation,Dock S/N,Location,Dock FW,Gas Lot.,Detector SN,Detector FW,Sensor Name,Result,"
    "Sensor,Buzzer,LED";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string SummaryCsvText(const std::vector<SummaryLine>& lines, std::size_t unreadable,
                           std::string_view unreadableNote) {
  std::string csv(kHeader);
  csv += kLineEnd;
  int number = 0;
  for (const SummaryLine& line : lines) {
    csv += std::to_string(++number);
    for (const std::string_view field : ShownFields(line.row)) {
      csv += ',';
      AppendCsvField(csv, field);
    }
    csv += kLineEnd;
  }
  // With 0 unreadable files the note is ignored; with 2 the last line is the note, a comma and 2.
  if (unreadable > 0) {
    AppendCsvField(csv, unreadableNote);
    csv += ',';
    csv += std::to_string(unreadable);
    csv += kLineEnd;
  }
  return csv;
}
