/*
 * Writes datalogs and station records as CSV through a sink that the caller supplies. The datalog
 * writers build UTF-8 lines and Put them; the stream gathers these into large pieces, converts
 * them to its code page and hands them on, and Finish delivers the remaining tail. Station records
 * take PutLegacy instead, which passes bytes on unconverted. A refusal by the sink is remembered
 * for the stream's life, and the row loops look at it to stop early.
 */
#include "model/product/datalog_session_csv.h"

#include <cmath>

#include "datalog/datalog_sample_row.h"
#include "datalog/datalog_value_text.h"
#include "datalog/multi_gas_channel_layout.h"
#include "model/product/event_list_csv.h"
#include "platform/legacy_code_page.h"
#include "protocol/measurement_unit.h"
#include "utils/tool/csv_field.h"

namespace {

// A threshold, not a maximum: the size is tested after a text is appended, so a piece may be
// longer.
constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr int kStartTimeText = 188;
constexpr int kUserIdText = 284;
constexpr int kSiteIdText = 591;
constexpr int kExportAllText = 554;
constexpr int kExportSelectedText = 555;
constexpr std::string_view kSeparatorLine = "----------------------------------\r\n";

// Without a NUL, find gives npos and substr keeps the whole text.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

DatalogCsvStream::DatalogCsvStream(Sink sink) : DatalogCsvStream(std::move(sink), LegacyCodePage::Configured()) {}

DatalogCsvStream::DatalogCsvStream(Sink sink, const LegacyCodePage& codePage)
    : sink_(std::move(sink)), codePage_(codePage) {
  // The extra 4096 bytes leave room for the line that crosses the threshold, so the buffer seldom
  // has to grow.
  pending_.reserve(kPieceBytes + 4096);
}

void DatalogCsvStream::Put(std::string_view utf8) {
  pending_ += utf8;
  FlushIfFull();
}

// Pending text is flushed first, so the bytes land after everything Put before them. This happens
// for empty bytes too, but the sink is not called with an empty piece.
void DatalogCsvStream::PutLegacy(std::string_view bytes) {
  if (!Flush() || bytes.empty()) return;
  if (!sink_(bytes)) failed_ = true;
}

void DatalogCsvStream::FlushIfFull() {
  if (pending_.size() >= kPieceBytes) Flush();
}

// Pieces end where whole characters end, since the writers put whole fields.
bool DatalogCsvStream::Flush() {
  // After a failure the sink gets nothing more, and dropping the text keeps memory from growing
  // while a writer goes on.
  if (failed_) {
    pending_.clear();
    return false;
  }
  if (pending_.empty()) return true;
  // Where the code page keeps the text as UTF-8, the buffer goes out without a converted copy.
  const bool taken = codePage_.KeepsUtf8(pending_) ? sink_(pending_) : sink_(codePage_.FromUtf8(pending_));
  if (!taken) failed_ = true;
  // Cleared even when refused, so a piece is offered only once.
  pending_.clear();
  return !failed_;
}

// Also false when an earlier piece was refused, even if nothing is pending now.
bool DatalogCsvStream::Finish() { return Flush(); }

void WriteDatalogReportHeader(DatalogCsvStream& out, int kindTextId, std::string_view serial, bool whole,
                              LocalTime now, std::string_view localeName, const DatalogUiText& text) {
  // The serial shares its field with the kind: a serial that needs quotes quotes the whole field.
  std::string lines = CsvField(text(kindTextId) + " \tSN: " + std::string(serial)) + "\r\n";
  lines += text(whole ? kExportAllText : kExportSelectedText) + " " + LocaleDateTimeText(now, localeName) + "\r\n\r\n";
  out.Put(lines);
}

// Writes two heading rows, then one row a sample. A channel with averages takes three columns, one
// without takes a single column, and both headings and the rows must agree on that. A session
// without samples writes nothing, not even headings.
void WriteMultiGasSessionCsv(DatalogCsvStream& out, const DatalogSessionGroup& session,
                             const DatalogSensorLookup& lookup, std::string_view localeName,
                             const DatalogUiText& text) {
  const DatalogSampleColumns& samples = session.samples;
  if (samples.Empty()) return;
  struct Plan {
    MultiGasChannelLayout layout;
    std::uint16_t decimals;
  };
  std::vector<Plan> plans;
  // The first comma skips the time column. A channel with averages has its label over STEL, the
  // middle of its three columns, and the last comma opens the next channel's column. For A with
  // averages and B without, the labels are ",,A,,B," above "time,READING,STEL,TWA,READING".
  std::string labels = ",";
  std::string titles = CsvField(text(kStartTimeText));
  for (const DatalogSessionChannel& channel : session.channels) {
    Plan plan{MultiGasChannelLayoutOf(channel.sensorId), 0};
    // Decimals are looked up by the layout's instrumentId, not by the channel's sensorId, and once
    // a channel rather than once a row.
    plan.decimals = lookup.GetSensorDecimals(plan.layout.instrumentId);
    const std::string label = CsvField(plan.layout.label);
    labels += plan.layout.averages ? "," + label + ",," : label + ",";
    titles += plan.layout.averages ? ",READING,STEL,TWA" : ",READING";
    plans.push_back(std::move(plan));
  }
  out.Put(labels + "\r\n" + titles + "\r\n");

  std::vector<DatalogValueTriple> buffer;
  std::string line;
  DatalogTimeFormatter times(localeName);
  // The comma is written even when the sensor has no decimals entry, so an unknown sensor leaves
  // an empty cell and later values keep their columns.
  const auto value = [&line](const Plan& plan, std::int32_t raw) {
    line += ',';
    if (plan.decimals != DatalogSensorLookup::kNone) AppendMultiGasValueText(line, plan.layout.unit, raw, plan.decimals);
  };
  for (std::size_t k = 0; k < samples.Size(); ++k) {
    const DatalogSampleRow row = SampleRowAt(samples, k, buffer);
    line.clear();
    times.Append(line, row.time);
    // Bounded by both counts: a row with fewer values than channels ends early, and surplus values
    // are ignored.
    for (std::size_t c = 0; c < plans.size() && c < row.values.size(); ++c) {
      const DatalogValueTriple& triple = row.values[c];
      // A NaN reading gives an empty cell; STEL and TWA still follow it where the channel has
      // averages.
      if (std::isnan(triple.reading)) {
        line += ',';
      } else {
        value(plans[c], MultiGasReadingRaw(triple.reading));
      }
      if (!plans[c].layout.averages) continue;
      // The averages are cut to whole raw numbers here, while the reading goes through
      // MultiGasReadingRaw.
      value(plans[c], static_cast<std::int32_t>(triple.stel));
      value(plans[c], static_cast<std::int32_t>(triple.twa));
    }
    line += "\r\n";
    out.Put(line);
    if (out.Failed()) return;
  }
}

// Writes the sessions one after another, each with its own heading row because the sensor columns
// depend on its channels. Sessions without samples are skipped.
void WriteInstrumentSessionsCsv(DatalogCsvStream& out, const std::vector<DatalogSessionGroup>& sessions,
                                const InstrumentSessionsCsv& layout, const DatalogSensorLookup& lookup,
                                std::string_view localeName, const DatalogUiText& text) {
  // The user and site columns need both the wireless flag and the kPid source. The heading and the
  // rows test this same value, so they gain the two columns together.
  const bool wireless = layout.wireless && layout.source == DatalogSource::kPid;
  // The same for all rows, so it is built once; its leading comma lets it follow the time
  // directly, and it is empty when the columns are absent.
  const std::string person =
      wireless ? std::string(",") + CsvField(layout.userId) + "," + CsvField(layout.siteId) : std::string{};
  std::string line;
  for (const DatalogSessionGroup& session : sessions) {
    if (session.samples.Empty()) continue;
    const std::vector<DatalogSensorColumn> columns = DatalogSensorColumns(layout.source, session.channels, lookup);
    line = CsvField(text(kStartTimeText));
    if (wireless) line += std::string(",") + CsvField(text(kUserIdText)) + "," + CsvField(text(kSiteIdText));
    for (const DatalogSensorColumn& column : columns) {
      line += ',';
      AppendCsvField(line, column.name + "(" + std::string(MeasurementUnit::GetName(column.unit)) + ")");
    }
    line += "\r\n";
    out.Put(line);
    const DatalogSampleColumns& samples = session.samples;
    DatalogTimeFormatter times(localeName);
    for (std::size_t k = 0; k < samples.Size(); ++k) {
      line.clear();
      times.Append(line, samples.Time(k));
      line += person;
      for (const DatalogSensorColumn& column : columns) {
        line += ',';
        // The comma is already written, so skipping here leaves an empty cell and keeps the later
        // columns in place.
        if (column.decimals == DatalogSensorLookup::kNone) continue;
        // The sample is picked by the column's channel, not by the column's position in the row.
        line += lookup.ValueText(samples.Value(k, static_cast<std::size_t>(column.channel)), column.unit, column.decimals,
                                 column.gasId);
      }
      line += "\r\n";
      out.Put(line);
      if (out.Failed()) return;
    }
  }
}

// Writes the rows as a list shows them, with the cell texts from DatalogListCellText. Unlike the
// session writers it writes the heading even when there are no samples; only an empty column set
// writes nothing.
void WriteDatalogListCsv(DatalogCsvStream& out, const std::vector<DatalogListColumn>& columns,
                         const DatalogSampleColumns& samples, const DatalogSensorLookup& lookup,
                         std::string_view userId, std::string_view siteId, std::string_view localeName) {
  if (columns.empty()) return;
  std::string line;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // Line feeds at the end of a caption are dropped, so "Time\n\n" becomes "Time"; one inside the
    // caption stays and is left to AppendCsvField.
    std::string_view caption = columns[c].caption;
    while (!caption.empty() && caption.back() == '\n') caption.remove_suffix(1);
    if (c > 0) line += ',';
    AppendCsvField(line, caption);
  }
  out.Put(line + "\r\n");
  for (std::size_t k = 0; k < samples.Size(); ++k) {
    line.clear();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) line += ',';
      AppendCsvField(line, DatalogListCellText(columns[c], samples, k, lookup, userId, siteId, localeName));
    }
    line += "\r\n";
    out.Put(line);
    if (out.Failed()) return;
  }
}

// The name ends at its first NUL, so padding after it stays out of the output; the report is
// passed on whole.
void WriteStationRecordCsv(DatalogCsvStream& out, std::string_view name, std::string_view report) {
  out.PutLegacy(UpToNul(name));
  out.PutLegacy("\r\n");
  out.PutLegacy(report);
}

// For several records in one output: the line break ends the report's last line, or leaves a blank
// one if the report already ended with a break, so the separator starts on its own line.
void WriteStationRecordBlock(DatalogCsvStream& out, std::string_view name, std::string_view report) {
  WriteStationRecordCsv(out, name, report);
  out.PutLegacy("\r\n");
  out.PutLegacy(kSeparatorLine);
}
