#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "datalog/datalog_list_columns.h"
#include "datalog/datalog_sensor_lookup.h"
#include "datalog/datalog_session_group.h"
#include "platform/local_time.h"
#include "utils/tool/csv_field.h"

class LegacyCodePage;

// The datalog CSV exports of the datalog page, written as they are made: text is collected as
// UTF-8 and handed to the sink in pieces turned into the legacy code page, so that a session of
// millions of rows never lies in memory as one text. Lines end with CR LF; a field holding a
// comma, a quote or a line break is quoted, all others stand as they are.
class DatalogCsvStream {
 public:
  // Takes bytes in the legacy code page; false stops the stream.
  using Sink = CsvSink;

  explicit DatalogCsvStream(Sink sink);
  DatalogCsvStream(Sink sink, const LegacyCodePage& codePage);

  // UTF-8 text.
  void Put(std::string_view utf8);
  // Bytes already in the code page (station texts), written as they are.
  void PutLegacy(std::string_view bytes);
  // Hands on what is left; false when the sink refused any piece.
  [[nodiscard]] bool Finish();
  bool Failed() const { return failed_; }

 private:
  void FlushIfFull();
  bool Flush();

  Sink sink_;
  const LegacyCodePage& codePage_;
  std::string pending_;
  bool failed_ = false;
};

// The two header lines of an instrument export and the empty line after them:
// "<kind> \tSN: <serial>", then "Export all log at" (whole) or "Export selected log at" and
// the moment. kindTextId: 665 formaldehyde, 178 photo-ionisation, 177 multi-gas detectors.
void WriteDatalogReportHeader(DatalogCsvStream& out, int kindTextId, std::string_view serial, bool whole,
                              LocalTime now, std::string_view localeName, const DatalogUiText& text);

// One GX900 session in the multi-gas layout: a line of sensor labels, each above the STEL
// column of a sensor with averages, a line of column titles, and a line per row with reading,
// STEL and TWA (the reading alone for oxygen and LEL sensors). A sensor without display
// settings (decimals 0xFFFF) leaves its columns empty. A session without rows writes nothing.
void WriteMultiGasSessionCsv(DatalogCsvStream& out, const DatalogSessionGroup& session,
                             const DatalogSensorLookup& lookup, std::string_view localeName,
                             const DatalogUiText& text);

// Every session with rows of a formaldehyde, photo-ionisation, RQ130 or diffusion detector, one
// block after the other: a title line and a line per row, every reading decoded by its unit.
// A photo-ionisation detector with a wireless module adds its user and site after the time.
struct InstrumentSessionsCsv {
  DatalogSource source = DatalogSource::kDiffusion;
  bool wireless = false;
  std::string userId;  // UTF-8
  std::string siteId;
};
void WriteInstrumentSessionsCsv(DatalogCsvStream& out, const std::vector<DatalogSessionGroup>& sessions,
                                const InstrumentSessionsCsv& layout, const DatalogSensorLookup& lookup,
                                std::string_view localeName, const DatalogUiText& text);

// The record list as the page shows it: the captions (without trailing line feeds), then each
// row's cell texts.
void WriteDatalogListCsv(DatalogCsvStream& out, const std::vector<DatalogListColumn>& columns,
                         const DatalogSampleColumns& samples, const DatalogSensorLookup& lookup,
                         std::string_view userId, std::string_view siteId, std::string_view localeName);

// A station's text record: its name (up to a NUL) and its report text, both in the code page.
// The whole export closes each record with a line of 34 dashes.
void WriteStationRecordCsv(DatalogCsvStream& out, std::string_view name, std::string_view report);
void WriteStationRecordBlock(DatalogCsvStream& out, std::string_view name, std::string_view report);
