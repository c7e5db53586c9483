// The CSV export of the multi-gas event pages: every layout with and without an instrument byte
// for byte against golden files, "N/A" after a failed calibration, nothing for an empty list,
// the real count past 16 bits, quoting of serials, names and gas names that hold separators
// (read back by Python's csv module) and a failing sink.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "datalog/event_page_csv.h"
#include "datalog/fake_tables.h"
#include "datalog/record_builder.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "utils/kivrel/kvcommon.h"

namespace {

// Exports small event lists as CSV and compares the bytes with golden files, then lets Python
// count the fields as a second opinion on the quoting. The fixture decodes two alarms, two bumps
// and two calibrations; Source packs them into an export source, and Write collects what the
// exporter hands to its sink. Tests change the lists or the source before writing. The page kind
// selects the list: 1 for bumps, 2 for calibrations, 3 for alarms, and 0 for general events, or
// for alarms when there are none.
constexpr std::uint8_t kHigh = 0x71;
constexpr std::uint8_t kLow = 0x73;
constexpr std::uint16_t kCo = 0x01;
constexpr std::uint16_t kO2 = 0x03;

// Binary mode keeps the line ends as they are stored, which a comparison byte for byte needs.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Golden(const std::string& name) { return ReadBytes(TestSourceDir() / "fixtures" / "csv" / name); }

// The record fields of each line as Python's csv module reads the file.
std::string FieldCounts(const std::string& bytes) {
  TempDir dir;
  const auto file = dir.path() / "events.csv";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before Python opens it.
  std::ofstream(file, std::ios::binary) << bytes;
  // Starts as a failure, so a command that never reports an exit code fails the check below.
  int exitCode = -1;
  const std::string counts = RunCommand(
      "/usr/bin/python3 " + (TestSourceDir() / "scripts" / "csv_field_counts.py").string() + " " + file.string(),
      &exitCode);
  EXPECT_EQ(exitCode, 0);
  return counts;
}

class EventPageCsvTest : public testing::Test {
 protected:
  // The lists are filled through the parser, so the gas library has to be set first. The first
  // bump and calibration passed and the second ones failed, which gives both results a line in the
  // exports.
  EventPageCsvTest() {
    parser.SetGasLibrary(&tables.DefaultGasLibrary());
    alarms = {Alarm(AlarmEvent(10, kHigh, {2024, 3, 5, 14, 7, 9}, 90, 52000, 42)),
              Alarm(AlarmEvent(10, kLow, {2024, 3, 6, 10, 0, 5}, 210, 30500, 7))};
    general = {{alarms[0], "EF0000001"}, {alarms[1], "EF0000002"}};
    bumps = {Bump({2024, 3, 5, 14, 7, 9}, true), Bump({2024, 3, 6, 9, 30, 0}, false, kO2)};
    calibrations = {Calibration({2024, 3, 5, 14, 7, 9}, true, 1), Calibration({2024, 3, 6, 9, 30, 0}, false, 0)};
  }

  DatalogAlarmRecord Alarm(const std::vector<std::uint8_t>& bytes) {
    Decode(bytes);
    // The format goes to the parser between decoding and fetching, so the fetched record already
    // carries it.
    parser.SetSensorFormat(2, 1, 1);
    return parser.GetAlarmRecord();
  }
  DatalogBumpRecord Bump(EventTime at, bool passed, std::uint16_t sensor = kCo) {
    Decode(GasTestEvent(11, at, passed, 50000, sensor));
    parser.SetBumpCalFormat(2, 1);
    return parser.GetBumpRecord();
  }
  DatalogCalibrationRecord Calibration(EventTime at, bool passed, std::uint8_t type) {
    Decode(GasTestEvent(8, at, passed, 52000));
    // Unlike an alarm or a bump, a calibration gets its unit, decimals and type on the fetched
    // copy.
    DatalogCalibrationRecord record = parser.GetCalibrationRecord();
    record.SetUnitAndDecimals(2, 1);
    record.SetType(type);
    record.SetTyped();
    return record;
  }
  // ASSERT needs a function that returns void, so decoding stands apart from the helpers that
  // return records. A failure leaves only this function; the caller goes on with whatever record
  // the parser holds.
  void Decode(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(parser.ParseRecord(bytes.data(), bytes.size(), 255), 0);
  }

  // The general list is left empty on purpose: a kind 0 source then exports alarms, and a test
  // that wants general events assigns them itself.
  EventPageCsvSource Source(int kind, bool withInstrument) const {
    EventPageCsvSource source;
    source.pageKind = kind;
    // Without an instrument the optional stays empty, which selects the layout without one.
    if (withInstrument) source.instrument = EventPageCsvSource::Instrument{"GX900", "MG0000009", "1.0.7"};
    source.recordSerial = "EF0000003";
    source.alarms = alarms;
    source.bumps = bumps;
    source.calibrations = calibrations;
    return source;
  }

  static std::string Write(const EventPageCsvSource& source) {
    std::string out;
    // Returning true tells the exporter to go on; the pieces arrive in order and are joined here.
    const bool ok = WriteEventPageCsv(source, text, [&out](std::string_view bytes) {
      out.append(bytes);
      return true;
    });
    EXPECT_TRUE(ok);
    return out;
  }

  // Static, because the static Write uses it too.
  static inline const std::function<std::string(int)> text = [](int id) {
    return GetCommonUtils().LoadUiText(static_cast<unsigned>(id));
  };
  // Declared before the parser, which is constructed from it.
  DefaultDatalogTables tables;
  DatalogParser parser{tables};
  std::vector<DatalogAlarmRecord> alarms;
  std::vector<DatalogGeneralEvent> general;
  std::vector<DatalogBumpRecord> bumps;
  std::vector<DatalogCalibrationRecord> calibrations;
};

TEST_F(EventPageCsvTest, EveryLayoutMatchesItsGoldenFile) {
  struct Case {
    int kind;
    bool instrument;
    bool general;
    const char* golden;
  };
  const Case cases[] = {
      {3, true, false, "event_page_alarms.csv"},
      {3, false, false, "event_page_alarms_no_instrument.csv"},
      {0, true, false, "event_page_user_alarms.csv"},
      {0, false, false, "event_page_user_alarms_no_instrument.csv"},
      {0, false, true, "event_page_general.csv"},
      {0, true, true, "event_page_general.csv"},  // the general list names no instrument
      {1, true, false, "event_page_bumps.csv"},
      {1, false, false, "event_page_bumps_no_instrument.csv"},
      {2, true, false, "event_page_calibrations.csv"},
      {2, false, false, "event_page_calibrations_no_instrument.csv"},
  };
  for (const Case& c : cases) {
    EventPageCsvSource source = Source(c.kind, c.instrument);
    if (c.general) source.general = general;
    const std::string written = Write(source);
    EXPECT_EQ(written, Golden(c.golden)) << c.golden;
    // Every record line has as many fields as its caption line.
    std::istringstream counts(FieldCounts(written));
    std::vector<int> fields;
    for (int n = 0; counts >> n;) fields.push_back(n);
    // Must follow the exporter's own choice of list: for kind 0 the general events count when
    // there are any, otherwise the alarms.
    const std::size_t records = c.general ? general.size() : c.kind == 1 ? bumps.size() : c.kind == 2 ? calibrations.size() : alarms.size();
    // Guards the subtraction below, which would wrap round if there were fewer lines than records
    // and a caption.
    ASSERT_GE(fields.size(), records + 1) << c.golden;
    for (std::size_t i = fields.size() - records; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i], fields[fields.size() - records - 1]) << c.golden << " line " << i;
    }
    EXPECT_NE(written.rfind("\r\n"), std::string::npos);
    // The file must not start with the UTF-8 byte order mark.
    EXPECT_NE(written.substr(0, 3), "\xEF\xBB\xBF");
  }
}

TEST_F(EventPageCsvTest, AFailedCalibrationHasNoReading) {
  const std::string written = Write(Source(2, true));
  // The leading line break ties the match to the start of a record line, with N/A standing where
  // the reading would be.
  EXPECT_NE(written.find("\r\n3/6/2024,09:30:00,N/A,Failed,"), std::string::npos) << written;
  EXPECT_EQ(written.find("N/A", written.find("\r\n3/5/2024")), written.find("N/A"));
}

TEST_F(EventPageCsvTest, AnEmptyListWritesNothing) {
  alarms.clear();
  bumps.clear();
  calibrations.clear();
  for (const int kind : {0, 1, 2, 3}) {
    int writes = 0;
    // The sink accepts whatever it gets, so a count of 0 means that the exporter never called it,
    // not even for a heading. An empty list is still a success.
    EXPECT_TRUE(WriteEventPageCsv(Source(kind, true), text, [&writes](std::string_view) { return ++writes > 0; }));
    EXPECT_EQ(writes, 0) << "kind " << kind;
  }
  // Kind 0 exports the alarms when the page holds no general event, and only then.
  alarms = {Alarm(AlarmEvent(10, kHigh, {2024, 3, 5, 14, 7, 9}, 90, 52000, 42))};
  EXPECT_NE(Write(Source(0, false)).find("Firmware Version,\r\n"), std::string::npos);
}

TEST_F(EventPageCsvTest, TheTotalIsTheRealCount) {
  // 70000 is past 65535; a total kept in 16 bits would read 4464.
  bumps.assign(70000, bumps[0]);
  const std::string written = Write(Source(1, true));
  EXPECT_NE(written.find("Total Number,70000\r\n"), std::string::npos);
  // The six further line ends belong to the lines that are not records.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 70000 + 6);
}

TEST_F(EventPageCsvTest, TextsHoldingSeparatorsAreQuotedAndKeepTheColumns) {
  EventPageCsvSource source = Source(1, false);
  // Holds a comma, quotes and a line break, the three things that force quoting in CSV.
  source.recordSerial = "EF,\"03\"\r\nX";
  const std::string bumpsFile = Write(source);
  EXPECT_NE(bumpsFile.find("Serial No.,\"EF,\"\"03\"\"\r\nX\"\r\n"), std::string::npos) << bumpsFile;
  // Python takes the quoted line break as part of the field, so the counts must equal those of a
  // file with a plain serial.
  EXPECT_EQ(FieldCounts(bumpsFile), FieldCounts(Write(Source(1, false))));

  // A line feed alone must be quoted just like a full CR LF. The change is made before the list is
  // assigned to the source below.
  general[1].serial = "EF,\"2\"\nZ";
  source = Source(0, true);
  source.general = general;
  const std::string generalFile = Write(source);
  EXPECT_NE(generalFile.find(",\"EF,\"\"2\"\"\nZ\"\r\n"), std::string::npos) << generalFile;
  source = Source(3, true);
  // The instrument may be dereferenced only because the source was built with one.
  source.instrument->productName = "GX900, \"north\"";
  source.instrument->serialNumber = "MG\r\n9";
  const std::string alarmsFile = Write(source);
  EXPECT_NE(alarmsFile.find("Product Name,\"GX900, \"\"north\"\"\"\r\nLog Type,Alarm Event Log\r\nSerial No.,\"MG\r\n9\"\r\n"),
            std::string::npos)
      << alarmsFile;
  EXPECT_EQ(FieldCounts(alarmsFile), FieldCounts(Write(Source(3, true))));
}

// A gas (sensor) name holding every separator, as a table could name it.
TEST_F(EventPageCsvTest, AGasNameHoldingSeparatorsIsQuoted) {
  // Only type 2 gets the odd name; the rest keep the fake tables' names. The mask drops the upper
  // four bits, which are not part of the type.
  struct OddNames : FakeTables {
    std::string SensorName(std::uint16_t type) const override {
      return (type & 0x0FFF) == 0x02 ? "H2S, \"wet\"\r\nline" : FakeTables::SensorName(type);
    }
  } odd;
  // The fixture's parser is bound to the default tables, so the odd name needs a parser of its
  // own.
  DatalogParser oddParser(odd);
  const auto bytes = GasTestEvent(11, {2024, 3, 5, 14, 7, 9}, true, 50000, 0x02);
  ASSERT_EQ(oddParser.ParseRecord(bytes.data(), bytes.size(), 255), 0);
  // The list on the right is built in full before the vector is replaced, so reading the old
  // second bump here is sound.
  bumps = {oddParser.GetBumpRecord(), bumps[1]};
  const std::string written = Write(Source(1, true));
  EXPECT_NE(written.find("\r\n3/5/2024,14:07:09,Passed,\"H2S, \"\"wet\"\"\r\nline\"\r\n"), std::string::npos) << written;
  // The golden file has the same two lines under plain names, so equal counts show that the odd
  // name stayed in one field.
  EXPECT_EQ(FieldCounts(written), FieldCounts(Golden("event_page_bumps.csv")));
}

TEST_F(EventPageCsvTest, AFailingSinkEndsTheExport) {
  int writes = 0;
  // The sink accepts two pieces and refuses the third. The count must stay at 3: the exporter
  // stops at the first refusal, tries nothing more and reports false.
  EXPECT_FALSE(WriteEventPageCsv(Source(2, true), text, [&writes](std::string_view) { return ++writes < 3; }));
  EXPECT_EQ(writes, 3);
}

}  // namespace
