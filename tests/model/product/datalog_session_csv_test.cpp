// The datalog page's CSV exports as bytes: the header in both date orders, the multi-gas layout
// in both sensor orders, instrument sessions back to back (formaldehyde decoded, a wireless
// photo-ionisation detector with user and site), the record list, station records, the stream's
// code page and its failures, and Python's csv module reading every file with each record line as
// wide as its caption line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "datalog/datalog_list_columns.h"
#include "model/product/datalog_session_csv.h"
#include "platform/legacy_code_page.h"
#include "support/datalog_test_session.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "utils/kivrel/kvcommon.h"

namespace {

constexpr std::uint16_t kCo = 0x01;
constexpr std::uint16_t kH2s = 0x02;
constexpr std::uint16_t kO2 = 0x03;
constexpr std::uint16_t kPid = 0x06;
// 2024-03-05 14:00:00 UTC.
constexpr std::int64_t kMarch5 = 1709647200;
constexpr char kEnglish[] = "en_US.UTF-8";

std::string Golden(const char* name) {
  std::ifstream in(TestSourceDir() / "fixtures" / "csv" / name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// STEL and TWA per row and sensor, as the worker leaves them.
void SetExposure(DatalogSessionGroup& session, const std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>>& rows) {
  session.samples.AllocateExposure();
  for (std::size_t k = 0; k < rows.size(); ++k) {
    for (std::size_t c = 0; c < rows[k].size(); ++c) {
      session.samples.StelColumn(c)[k] = rows[k][c].first;
      session.samples.TwaColumn(c)[k] = rows[k][c].second;
    }
  }
}

DatalogSensorInfo Info(std::uint16_t id, std::uint16_t unit, std::uint16_t decimals, std::uint16_t gas = 0) {
  return {0xFFFE0000u | id, unit, decimals, gas, 0, 0};
}

class DatalogSessionCsvTest : public testing::Test {
 protected:
  // Runs write on a stream into a string.
  template <class Write>
  std::string Bytes(Write&& write) {
    std::string bytes;
    DatalogCsvStream out([&bytes](std::string_view piece) {
      bytes += piece;
      return true;
    });
    write(out);
    EXPECT_TRUE(out.Finish());
    return bytes;
  }

  // Fields per record as Python's csv module reads the file in the legacy code page.
  std::vector<int> FieldCounts(const std::string& bytes) {
    const auto file = dir_.path() / "export.csv";
    std::ofstream(file, std::ios::binary) << bytes;
    int exitCode = -1;
    const std::string counts = RunCommand(
        "/usr/bin/python3 " + (TestSourceDir() / "scripts" / "csv_field_counts.py").string() + " " + file.string(),
        &exitCode);
    EXPECT_EQ(exitCode, 0) << counts;
    std::vector<int> fields;
    std::istringstream lines(counts);
    for (int n = 0; lines >> n;) fields.push_back(n);
    return fields;
  }

  const LocalTime now_ = MakeLocalTime(2024, 3, 5, 14, 7, 9);
  const DatalogUiText text_ = [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); };

 private:
  ScopedZone utc_{"UTC"};
  TempDir dir_;
};

TEST_F(DatalogSessionCsvTest, HeaderInBothDateOrders) {
  const struct {
    const char* locale;
    int kind;
    bool whole;
    const char* want;
  } cases[] = {
      {kEnglish, 177, false, "Multiple Gas Monitor \tSN: 0042\r\nExport selected log at 03/05/2024 14:07:09\r\n\r\n"},
      {"zh_CN.UTF-8", 178, true, "VOC Monitor \tSN: 0042\r\nExport all log at 2024/03/05 14:07:09\r\n\r\n"},
      {kEnglish, 665, true, "Hcho Monitor \tSN: 0042\r\nExport all log at 03/05/2024 14:07:09\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(Bytes([&](DatalogCsvStream& out) { WriteDatalogReportHeader(out, c.kind, "0042", c.whole, now_, c.locale, text_); }),
              c.want);
  }
}

// A serial number holding a comma, a quote and a line break keeps the header's first line one
// field.
TEST_F(DatalogSessionCsvTest, SerialWithSeparatorsStaysInItsField) {
  const std::string bytes = Bytes([&](DatalogCsvStream& out) {
    WriteDatalogReportHeader(out, 177, "A,\"B\"\r\nC", true, now_, kEnglish, text_);
  });
  EXPECT_EQ(bytes, "\"Multiple Gas Monitor \tSN: A,\"\"B\"\"\r\nC\"\r\nExport all log at 03/05/2024 14:07:09\r\n\r\n");
  EXPECT_EQ(FieldCounts(bytes), (std::vector<int>{1, 1, 0}));
}

// O2 has no averages, CO has: each label stands above its sensor's reading or STEL column.
TEST_F(DatalogSessionCsvTest, MultiGasSessionInBothSensorOrders) {
  const DatalogSensorLookup lookup({Info(kO2, 3, 1), Info(kCo, 2, 1)}, {}, nullptr);
  const auto write = [&](const DatalogSessionGroup& session) {
    return Bytes([&](DatalogCsvStream& out) {
      WriteDatalogReportHeader(out, 177, "MG-0042", false, now_, kEnglish, text_);
      WriteMultiGasSessionCsv(out, session, lookup, kEnglish, text_);
    });
  };
  DatalogSessionGroup o2First = Session(kMarch5, 60, {kO2, kCo}, {{209000000, 35000}, {208000000, 40000}});
  SetExposure(o2First, {{{0, 0}, {12500, 3000}}, {{0, 0}, {15000, 3500}}});
  DatalogSessionGroup coFirst = Session(kMarch5, 60, {kCo, kO2}, {{35000, 209000000}, {40000, 208000000}});
  SetExposure(coFirst, {{{12500, 3000}, {0, 0}}, {{15000, 3500}, {0, 0}}});

  const std::string first = write(o2First);
  const std::string second = write(coFirst);
  EXPECT_EQ(first, Golden("datalog_multi_gas_o2_co.csv"));
  EXPECT_EQ(second, Golden("datalog_multi_gas_co_o2.csv"));
  // Two header lines, an empty one, the label line (one field more), then five per line.
  EXPECT_EQ(FieldCounts(first), (std::vector<int>{1, 1, 0, 6, 5, 5, 5}));
  EXPECT_EQ(FieldCounts(second), (std::vector<int>{1, 1, 0, 6, 5, 5, 5}));

  // Nothing for a session without rows; empty columns for a sensor without display settings.
  EXPECT_EQ(Bytes([&](DatalogCsvStream& out) { WriteMultiGasSessionCsv(out, Session(kMarch5, 60, {kCo}, {}), lookup, kEnglish, text_); }),
            "");
  const DatalogSensorLookup withoutCo({Info(kO2, 3, 1)}, {}, nullptr);
  const std::string unset = Bytes([&](DatalogCsvStream& out) { WriteMultiGasSessionCsv(out, o2First, withoutCo, kEnglish, text_); });
  EXPECT_NE(unset.find("\r\n03/05/2024 14:00:00,20.9,,,\r\n"), std::string::npos) << unset;
}

TEST_F(DatalogSessionCsvTest, InstrumentSessionsBackToBack) {
  const DatalogSensorLookup lookup({Info(kCo, 2, 0), Info(kH2s, 2, 1)}, {}, nullptr);
  const std::vector<DatalogSessionGroup> sessions = {
      Session(kMarch5 - 5 * 3600, 30, {kCo, kH2s}, {{12000, 1500}, {13000, 1600}}),
      Session(kMarch5, 60, {kCo}, {}),  // no rows: no block
      Session(kMarch5 - 3 * 3600, 60, {kCo}, {{7000}}),
  };
  InstrumentSessionsCsv layout;
  layout.source = DatalogSource::kRq130;
  const std::string bytes = Bytes([&](DatalogCsvStream& out) {
    WriteDatalogReportHeader(out, 177, "RQ-7", true, now_, kEnglish, text_);
    WriteInstrumentSessionsCsv(out, sessions, layout, lookup, kEnglish, text_);
  });
  EXPECT_EQ(bytes, Golden("datalog_whole_two_sessions.csv"));
  EXPECT_EQ(FieldCounts(bytes), (std::vector<int>{1, 1, 0, 3, 3, 3, 2, 2}));
}

// The list shows the formaldehyde detector's raw counts; the whole export decodes them with the
// first sensor record's unit, decimals and gas.
TEST_F(DatalogSessionCsvTest, FormaldehydeWholeExportDecodesTheCounts) {
  const DatalogSensorLookup lookup({Info(0x2A, 2, 2, 0x0700)}, {{0x0700, "HCHO", 30.03f}}, nullptr);
  const DatalogSessionGroup session = Session(kMarch5, 60, {0x2A}, {{1234}, {80}}, 2);
  InstrumentSessionsCsv layout;
  layout.source = DatalogSource::kHcho;
  EXPECT_EQ(Bytes([&](DatalogCsvStream& out) { WriteInstrumentSessionsCsv(out, {session}, layout, lookup, kEnglish, text_); }),
            "Start Time,HCHO(ppm)\r\n"
            "03/05/2024 14:00:00,1.23\r\n"
            "03/05/2024 14:01:00,0.08\r\n");
  const auto columns = DatalogListColumns(DatalogSource::kHcho, false, session, lookup, text_);
  EXPECT_EQ(Bytes([&](DatalogCsvStream& out) { WriteDatalogListCsv(out, columns, session.samples, lookup, {}, {}, kEnglish); }),
            "Start Time,Raw count\r\n"
            "03/05/2024 14:00:00,1234\r\n"
            "03/05/2024 14:01:00,80\r\n");
}

// User, site and gas names holding separators stay in their fields.
TEST_F(DatalogSessionCsvTest, WirelessPidWithSeparatorsInItsTexts) {
  const auto write = [&](const std::string& gas, const std::string& user, const std::string& site) {
    const DatalogSensorLookup lookup({Info(kPid, 2, 1, 0x0500)}, {{0x0500, gas, 78.1f}}, nullptr);
    InstrumentSessionsCsv layout{DatalogSource::kPid, true, user, site};
    const DatalogSessionGroup session = Session(kMarch5, 60, {kPid, kCo}, {{1500, 2000}, {2500, 3000}});
    return Bytes([&](DatalogCsvStream& out) { WriteInstrumentSessionsCsv(out, {session}, layout, lookup, kEnglish, text_); });
  };
  EXPECT_EQ(write("Benzene", "Ann", "North"),
            "Start Time,User ID,Site ID,Benzene(ppm),Benzene(ppm)\r\n"
            "03/05/2024 14:00:00,Ann,North,1.5,2.0\r\n"
            "03/05/2024 14:01:00,Ann,North,2.5,3.0\r\n");
  const std::string quoted = write("Gas, \"mixed\"", "O\"Neil,\r\nA", "Site\nB");
  EXPECT_NE(quoted.find("\"Gas, \"\"mixed\"\"(ppm)\""), std::string::npos) << quoted;
  EXPECT_NE(quoted.find(",\"O\"\"Neil,\r\nA\",\"Site\nB\","), std::string::npos) << quoted;
  EXPECT_EQ(FieldCounts(quoted), (std::vector<int>{5, 5, 5}));
}

TEST_F(DatalogSessionCsvTest, RecordListAsShown) {
  const DatalogSensorLookup lookup({Info(kCo, 2, 0)}, {}, nullptr);
  const DatalogSessionGroup session = Session(kMarch5, 60, {kCo}, {{12000}});
  std::vector<DatalogListColumn> columns = DatalogListColumns(DatalogSource::kRq130, false, session, lookup, text_);
  columns.back().caption += "\n\n";  // a two-line caption loses its trailing line feeds
  EXPECT_EQ(Bytes([&](DatalogCsvStream& out) { WriteDatalogListCsv(out, columns, session.samples, lookup, {}, {}, kEnglish); }),
            "Start Time,CO(ppm)\r\n03/05/2024 14:00:00,12\r\n");
}

TEST_F(DatalogSessionCsvTest, StationRecordsKeepTheirBytes) {
  // Station texts are already in the code page: 0xB5 stays one byte.
  const std::string report = "Bump result: Pass\r\nCO \xB5g\r\n";
  EXPECT_EQ(Bytes([&](DatalogCsvStream& out) { WriteStationRecordCsv(out, std::string("2024-03-05\0junk", 15), report); }),
            "2024-03-05\r\n" + report);
  const std::string whole = Bytes([&](DatalogCsvStream& out) {
    for (const char* name : {"A", "B", "C"}) WriteStationRecordBlock(out, name, "text");
  });
  const std::string block = "\r\ntext\r\n----------------------------------\r\n";
  EXPECT_EQ(whole, "A" + block + "B" + block + "C" + block);
  EXPECT_EQ(block.size() - std::string("\r\ntext\r\n").size(), 36u);
}

TEST_F(DatalogSessionCsvTest, StreamConvertsAndStopsAtTheFirstRefusal) {
  std::string bytes;
  DatalogCsvStream converted([&bytes](std::string_view piece) {
    bytes += piece;
    return true;
  });
  converted.Put("\xC2\xB5g/m\xC2\xB3 \xE2\x82\xAC\r\n");  // µg/m³ €
  ASSERT_TRUE(converted.Finish());
  EXPECT_EQ(bytes, "\xB5g/m\xB3 \x80\r\n");

  // A refusing sink (a full disk) ends the stream: no later piece is offered.
  int offered = 0;
  DatalogCsvStream refused([&offered](std::string_view) {
    ++offered;
    return false;
  });
  const std::string line(1000, 'x');
  for (int n = 0; n < 200; ++n) refused.Put(line);
  refused.PutLegacy("station");
  EXPECT_TRUE(refused.Failed());
  EXPECT_FALSE(refused.Finish());
  EXPECT_EQ(offered, 1);
}

}  // namespace
