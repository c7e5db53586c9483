// The datalog export of the flat single-gas views byte for byte: both forms of the worked
// example, the remaining-life line, records that do not decode, kind 10, a serial number with a
// comma, and Python's csv module reading each file with stable field counts.
#include <gtest/gtest.h>

#include <fstream>

#include "datalog/default_datalog_tables.h"
#include "datalog/record_builder.h"
#include "model/single_gas/datalog_csv.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "utils/kivrel/kvcommon.h"

namespace {

using Record = std::array<std::uint8_t, 32>;

Record ToRecord(const std::vector<std::uint8_t>& framed) {
  Record record{};
  std::copy(framed.begin(), framed.end(), record.begin());
  return record;
}

const char kHeader[] =
    "Product Name, Single Gas ZEL\r\n"
    "Log Type,Event Log\r\n"
    "Serial No         00012345\r\n"
    "Firmware Version  1.2.3\r\n"
    "ID                0000000042\r\n";

class DatalogCsvTest : public testing::Test {
 protected:
  DatalogCsvTest() {
    source.serialNumber = "00012345";
    source.firmwareVersion = "1.2.3";
    source.userId = "0000000042";
    source.remainLifeSeconds = 8640000;  // 100 days
    source.records = {ToRecord(AlarmEvent(1, 0x71, {2025, 3, 5, 8, 15, 0}, 120, 52000)),
                      ToRecord(AlarmEvent(9, 0x73, {2025, 3, 6, 10, 0, 5}, 210, 30500, 42))};
    format.unitId = 2;
    format.decimals = 1;
    format.gasId = 0x0250;
  }
  std::string Write(LocalTime now = MakeLocalTime(2025, 1, 20, 10, 0, 0)) {
    return WriteDatalogCsv(source, format, now, tables, text);
  }

  DefaultDatalogTables tables;
  UiTextSource text = [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); };
  EventLogSource source;
  DatalogCsvFormat format;
};

TEST_F(DatalogCsvTest, WorkedExampleInBothForms) {
  const std::string summary =
      "Life Remaining,3 months 10 days,(expires 04/30/2025)\r\n"
      "Total Number,2\r\n"
      "Total Alarming Time,0:05:30\r\n\r\n\r\n";
  EXPECT_EQ(Write(), std::string(kHeader) + summary +
                         "User ID,Event Date,Time,Duration,Reading,Alarm\r\n"
                         ",3/5/2025,08:15:00,0:02:00,52.0,High\r\n"
                         ",3/6/2025,10:00:05,0:03:30,30.5,Low\r\n");
  format.withoutUserColumn = true;
  EXPECT_EQ(Write(), std::string(kHeader) + summary +
                         "Event Date,Time,Duration,Reading,Alarm\r\n"
                         "3/5/2025,08:15:00,0:02:00,52.0,High\r\n"
                         "3/6/2025,10:00:05,0:03:30,30.5,Low\r\n");
}

TEST_F(DatalogCsvTest, EdgeCases) {
  // No life left: 0 months 0 days and today's date.
  source.remainLifeSeconds = 0;
  EXPECT_NE(Write().find("Life Remaining,0 months 0 days,(expires 01/20/2025)\r\n"), std::string::npos);

  // Nothing decodes: the header, the total of 0:00:00 and the titles only.
  source.records = {Record{}, Record{0x01, 0x00, 0x05}};
  const std::string undecodable = Write();
  EXPECT_NE(undecodable.find("Total Number,2\r\nTotal Alarming Time,0:00:00\r\n\r\n\r\n"), std::string::npos);
  EXPECT_TRUE(undecodable.ends_with("User ID,Event Date,Time,Duration,Reading,Alarm\r\n"));

  // No record at all: an empty file.
  source.records.clear();
  EXPECT_EQ(Write(), "");

  // Kind 10 belongs to the GX600 form only, in the lines and in the total.
  source.records = {ToRecord(AlarmEvent(10, 0x71, {2025, 3, 5, 8, 15, 0}, 60, 52000, 7))};
  EXPECT_NE(Write().find(",3/5/2025,08:15:00,0:01:00,52.0,High\r\n"), std::string::npos);
  EXPECT_NE(Write().find("Total Alarming Time,0:01:00\r\n"), std::string::npos);
  format.withoutUserColumn = true;
  EXPECT_EQ(Write().find("3/5/2025"), std::string::npos);
  EXPECT_NE(Write().find("Total Alarming Time,0:00:00\r\n"), std::string::npos);

  // A serial number holding a comma quotes its line's one field.
  source.serialNumber = "12,34";
  EXPECT_NE(Write().find("\r\n\"Serial No         12,34\"\r\n"), std::string::npos);
}

TEST_F(DatalogCsvTest, PythonCsvReadsStableFieldCounts) {
  TempDir folder;
  const auto plain = folder.path() / "plain.csv";
  const auto quoted = folder.path() / "quoted.csv";
  std::ofstream(plain, std::ios::binary) << Write();
  source.serialNumber = "A,\"B\"\r\nC";
  source.firmwareVersion = "1,2";
  std::ofstream(quoted, std::ios::binary) << Write();
  const std::string script =
      "import csv,sys\n"
      "def counts(p):\n"
      "    with open(p, encoding='cp1252', newline='') as f:\n"
      "        return [len(r) for r in csv.reader(f)]\n"
      "a, b = counts(sys.argv[1]), counts(sys.argv[2])\n"
      "print(a)\n"
      "sys.exit(0 if a == b else 1)\n";
  const auto scriptPath = folder.path() / "counts.py";
  std::ofstream(scriptPath) << script;
  int exitCode = -1;
  const std::string output = RunCommand("python3 '" + scriptPath.string() + "' '" + plain.string() + "' '" +
                                            quoted.string() + "'",
                                        &exitCode);
  EXPECT_EQ(exitCode, 0) << output;
}

}  // namespace
