/*
 * Turns decoded sampling records into text in two forms: a row of UTF-8 texts for the list, and a
 * CSV export as bytes in the legacy code page. Both read a DatalogSampleStore in the same column
 * order: two header texts, the sensor type names, the start time, the gas names and one reading.
 * For the export, one DatalogParser takes the samples in turn, and the store of each decoded block
 * is read and then freed before the next sample is parsed.
 */
#include "model/product/sampling_record_csv.h"

#include "datalog/datalog_parser.h"
#include "platform/legacy_code_page.h"
#include "utils/tool/csv_field.h"

namespace {

constexpr int kAllRecordsText = 594;
constexpr int kSelectedRecordText = 595;
constexpr int kColumnTexts[] = {284, 591, 425, 134, 180, 282};
constexpr int kParseAnyModel = 255;

// Block texts are the instrument's bytes; table and UI texts are UTF-8.
std::string Legacy(const std::string& utf8) { return LegacyCodePage::Configured().FromUtf8(utf8); }

}  // namespace

std::vector<std::string> SamplingRowTexts(const DatalogSampleStore& store, std::uint32_t unitId,
                                          std::uint32_t instrumentId) {
  const LegacyCodePage& codePage = LegacyCodePage::Configured();
  std::vector<std::string> texts{codePage.ToUtf8(store.GetHeaderText1()), codePage.ToUtf8(store.GetHeaderText2())};
  const std::size_t sensors = store.GetSensorCount();
  for (std::size_t j = 0; j < sensors; ++j) {
    // Only the low byte of the sensor id selects the type name: an id of 0x0112 looks up 0x12.
    texts.push_back(store.GetSensorTypeName(static_cast<std::uint16_t>(store.GetSensorId(j) & 0xFF)));
  }
  texts.push_back(store.GetStartTimeText());
  for (std::size_t k = 0; k < sensors; ++k) texts.push_back(codePage.ToUtf8(store.GetGasName(k)));
  texts.push_back(store.FormatReading(0, unitId, instrumentId));
  return texts;
}

std::string WriteSamplingCsv(const SamplingCsvSource& source, int kind, LocalTime now,
                             const DatalogTables& tables, const EventUiText& text) {
  if (source.titleTextId == 0) return {};
  std::string out = Legacy(text(source.titleTextId) + " \tSN: " + CsvField(source.serialNumber) + "\r\n");
  out += Legacy(text(kind == 5 ? kAllRecordsText : kSelectedRecordText) + " " + LocaleDateTimeText(now) + "\r\n\r\n");
  std::string columns;
  // A row below has 2 + n + 1 + n + 1 fields for n sensors, which makes these six columns for one
  // sensor.
  for (const int id : kColumnTexts) {
    if (!columns.empty()) columns += ",";
    AppendCsvField(columns, text(id));
  }
  out += Legacy(columns) + "\r\n";
  DatalogParser parser(tables);
  for (const LogSample& sample : source.samples) {
    if (parser.ParseRecord(sample.data(), sample.size(), kParseAnyModel) != DatalogParser::kSampleBlockDecoded) {
      continue;
    }
    DatalogSampleStore& store = parser.GetSampleStore();
    std::string line;
    AppendCsvField(line, store.GetHeaderTextA1());
    line += ",";
    AppendCsvField(line, store.GetHeaderTextA2());
    line += ",";
    const std::size_t sensors = store.GetSensorCount();
    for (std::size_t j = 0; j < sensors; ++j) {
      // Type names, the start time and the reading are converted here, while header texts and gas
      // names are already instrument bytes and must not be converted again.
      AppendCsvField(line, Legacy(store.GetSensorTypeNameA(static_cast<std::uint16_t>(store.GetSensorId(j) & 0xFF))));
      line += ",";
    }
    AppendCsvField(line, Legacy(store.GetStartTimeTextA()));
    line += ",";
    for (std::size_t k = 0; k < sensors; ++k) {
      AppendCsvField(line, store.GetGasNameA(k));
      line += ",";
    }
    AppendCsvField(line, Legacy(store.FormatReadingA(0, source.unitId)));
    out += line + "\r\n";
    store.Free();
  }
  return out;
}
