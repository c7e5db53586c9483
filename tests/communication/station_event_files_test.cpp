// Alarm events on a docking station's USB disk: which event files the scan takes, which files and
// records reach the list, the newest-first order, the display units and the CSV file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <tuple>
#include <sstream>

#include "communication/station_event_files.h"
#include "datalog/default_datalog_tables.h"
#include "support/fake_report_disk.h"
#include "support/glog_capture.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "utils/kivrel/kvcommon.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kFamily1 = 0x00010001;
constexpr std::uint32_t kFamily4 = 0x000D0001;
constexpr std::uint32_t kFamily5 = 0x00010F01;  // the GX600T docking box of the GX600 line
constexpr std::uint16_t kCo = 0x01;
constexpr std::uint16_t kO2 = 0x03;
constexpr std::uint16_t kCombustible = 0x3A;  // combustible, not in the LEL set

std::vector<std::uint8_t> Alarm(std::uint8_t kind, EventTime start, std::uint16_t sensor = kCo,
                                std::uint32_t peak = 52000, std::uint64_t user = 0) {
  return AlarmEvent(kind, 0x71, start, 90, peak, user, sensor);
}
EventTime Day(int day, int hour = 8) { return {2024, 3, day, hour, 0, 0}; }

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class StationEventFilesTest : public testing::Test {
 protected:
  StationEventFilesTest() : disk(std::nullopt) {}

  fs::path Logs() const { return disk.Root() / "LOGS"; }
  // Scans, reads, sorts and formats as the alarm page does.
  const std::vector<StationEventFiles::Entry>& Load() {
    events.Scan(StationEventFiles::LogsFolder(disk.Root()));
    events.Read(Logs());
    events.SortNewestFirst();
    events.FormatEntries();
    return events.Entries();
  }
  std::vector<std::string> Starts(const std::vector<StationEventFiles::Entry>& entries) const {
    std::vector<std::string> starts;
    for (const auto& entry : entries) starts.push_back(entry.record.GetFieldText(tables, 2) + " " + entry.serial);
    return starts;
  }

  DefaultDatalogTables tables;
  FakeReportDisk disk;
  StationEventFiles events{tables};
};

TEST_F(StationEventFilesTest, ScanTakesWellNamedFilesTwoFoldersDown) {
  EXPECT_FALSE(events.Scan(StationEventFiles::LogsFolder(disk.Root())));
  EXPECT_TRUE(fs::is_directory(Logs())) << "a disk without LOGS gets an empty one";

  // Files are found by a case-blind "*.EVT"; then the folder names together must be 12 letters
  // or digits and the file name "20YYMM.EVT", case-sensitively.
  const std::string bytes = EventFileBytes(kFamily1, "ABCD12345678", {});
  for (const char* path : {"ABCD/12345678/202403.EVT", "ABCD/12345678/202402.EVT", "AAAA/BBBBBBBB/209912.EVT",
                           "ABC/12345678/202403.EVT", "ABCD/12345678/202404.evt", "ABCD/12345678/192403.EVT",
                           "ABCD/12345678/2024031.EVT", "AB-D/12345678/202403.EVT", "ABCD/12345678/202405.TXT",
                           "ABCDEF/123456/20240x.EVT", "202403.EVT", "ABCD/202403.EVT"}) {
    disk.File(fs::path("LOGS") / path, bytes);
  }
  fs::create_directories(Logs() / "ABCD" / "12345678" / "201111.EVT");  // a folder, not a file
  ASSERT_TRUE(events.Scan(Logs()));
  std::vector<std::string> found;
  for (const auto& ref : events.Files()) found.push_back(ref.key + " " + ref.first + "/" + ref.second + "/" + ref.name);
  EXPECT_EQ(found, (std::vector<std::string>{"AAAABBBBBBBB AAAA/BBBBBBBB/209912.EVT",
                                             "ABCD12345678 ABCD/12345678/202402.EVT",
                                             "ABCD12345678 ABCD/12345678/202403.EVT"}));
}

TEST_F(StationEventFilesTest, AlarmsOfSingleGasFilesOnly) {
  // Kinds 1, 9 and 10 are alarms; kind 5 and a record with a damaged CRC are not listed.
  std::vector<std::uint8_t> damaged = Alarm(1, Day(9));
  damaged[1] ^= 0x5A;
  const EventRecords three = {Alarm(1, Day(1)), Frame(5, std::vector<std::uint8_t>(30, 0)),
                              Alarm(9, Day(2), kCo, 52000, 1234567890)};
  disk.StationEvent("AAAA", "00000001", "202403.EVT", EventFileBytes(kFamily1, "AAAA00000001", three));
  disk.StationEvent("AAAA", "00000002", "202403.EVT",
                    EventFileBytes(kFamily4, "AAAA00000002", {Alarm(10, Day(3)), damaged}));
  disk.StationEvent("AAAA", "00000003", "202403.EVT", EventFileBytes(kFamily5, "AAAA00000003", {Alarm(1, Day(4))}));
  // Files shorter than their header are refused, a cut one gives its whole records, without a
  // read past their end; each is counted and named in the log.
  const std::string whole = EventFileBytes(kFamily1, "AAAA00000004", {Alarm(1, Day(5)), Alarm(1, Day(6))});
  disk.StationEvent("AAAA", "00000004", "202401.EVT", "");
  disk.StationEvent("AAAA", "00000004", "202402.EVT", whole.substr(0, 4));
  disk.StationEvent("AAAA", "00000004", "202403.EVT", whole.substr(0, 17));
  disk.StationEvent("AAAA", "00000004", "202404.EVT", whole.substr(0, whole.size() - 32));
  GlogCapture log;
  const auto& entries = Load();
  EXPECT_EQ(Starts(entries), (std::vector<std::string>{"03/05/2024 08:00:00 AAAA00000004",
                                                       "03/03/2024 08:00:00 AAAA00000002",
                                                       "03/02/2024 08:00:00 AAAA00000001",
                                                       "03/01/2024 08:00:00 AAAA00000001"}));
  EXPECT_EQ(entries[2].record.GetFieldText(tables, 7), "1234567890") << "the user id of a kind-9 alarm";
  EXPECT_EQ(log.Count("; skipped"), 3u);
  EXPECT_EQ(log.Count("202404.EVT is cut; its 1 whole records are read"), 1u);
  EXPECT_EQ(events.Unreadable(), 4u);
}

// An alarm whose start is no valid date never reaches the list: the decoder refuses it.
TEST_F(StationEventFilesTest, NewestFirstAcrossFiles) {
  const EventTime invalid{2024, 13, 1, 8, 0, 0};
  disk.StationEvent("AAAA", "00000001", "202403.EVT",
                    EventFileBytes(kFamily1, "AAAA00000001",
                                   {Alarm(1, invalid), Alarm(1, Day(2)), Alarm(1, Day(5)), Alarm(1, Day(4, 9))}));
  disk.StationEvent("BBBB", "00000002", "202403.EVT",
                    EventFileBytes(kFamily1, "BBBB00000002",
                                   {Alarm(1, Day(4, 10)), Alarm(1, invalid), Alarm(1, Day(2)), Alarm(1, Day(6))}));
  const auto& entries = Load();
  // Equal times keep the order of the files.
  EXPECT_EQ(Starts(entries), (std::vector<std::string>{
                                 "03/06/2024 08:00:00 BBBB00000002", "03/05/2024 08:00:00 AAAA00000001",
                                 "03/04/2024 10:00:00 BBBB00000002", "03/04/2024 09:00:00 AAAA00000001",
                                 "03/02/2024 08:00:00 AAAA00000001", "03/02/2024 08:00:00 BBBB00000002"}));
}

// Starts that differ only across the edge of one field (leap seconds included), and the first
// and last years a clock record holds, in a shuffled file; each alarm stops as it starts, so that
// no stop runs past its day.
TEST_F(StationEventFilesTest, NewestFirstAcrossEveryFieldsEdge) {
  const EventTime starts[] = {
      {2024, 3, 5, 8, 1, 0},     {2015, 1, 1, 0, 0, 0},   {2024, 12, 31, 23, 59, 59}, {2024, 3, 31, 23, 59, 59},
      {2099, 12, 31, 23, 58, 61}, {2024, 3, 6, 0, 0, 0},   {2024, 3, 5, 8, 0, 61},     {2025, 1, 1, 0, 0, 0},
      {2024, 4, 1, 0, 0, 0},     {2024, 3, 5, 23, 0, 0},  {2099, 12, 31, 23, 59, 59}, {2015, 1, 1, 0, 0, 1},
  };
  EventRecords records;
  for (const EventTime& start : starts) records.push_back(AlarmEvent(1, 0x71, start, 0, 52000, 0, kCo));
  disk.StationEvent("AAAA", "00000001", "202403.EVT", EventFileBytes(kFamily1, "AAAA00000001", records));
  std::vector<std::string> texts;
  for (const std::string& start : Starts(Load())) texts.push_back(start.substr(0, start.find(" AAAA")));
  EXPECT_EQ(texts, (std::vector<std::string>{"12/31/2099 23:59:59", "12/31/2099 23:58:61", "01/01/2025 00:00:00",
                                             "12/31/2024 23:59:59", "04/01/2024 00:00:00", "03/31/2024 23:59:59",
                                             "03/06/2024 00:00:00", "03/05/2024 23:00:00", "03/05/2024 08:01:00",
                                             "03/05/2024 08:00:61", "01/01/2015 00:00:01", "01/01/2015 00:00:00"}));
}

// Thousands of alarms over the whole clock range, many sharing a start, in two files: the list
// is the order a plain stable sort of the starts gives.
TEST_F(StationEventFilesTest, NewestFirstAsAStableSortOfManyStarts) {
  std::mt19937 random(20261215);
  const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  struct Made {
    EventTime start;
    std::string serial;
  };
  std::vector<Made> made;
  for (const char* serial : {"AAAA00000001", "BBBB00000002"}) {
    EventRecords records;
    for (int i = 0; i < 3000; ++i) {
      // Every fourth start repeats an earlier one, so that ties cross files and files' ends.
      const EventTime start = !made.empty() && i % 4 == 0
                                  ? made[static_cast<std::size_t>(pick(0, static_cast<int>(made.size()) - 1))].start
                                  : EventTime{pick(2015, 2099), pick(1, 12), pick(1, 28), pick(0, 23), pick(0, 59), pick(0, 59)};
      records.push_back(AlarmEvent(1, 0x71, start, 0, 52000, 0, kCo));
      made.push_back({start, serial});
    }
    disk.StationEvent(std::string(serial, 4), std::string(serial + 4), "202403.EVT",
                      EventFileBytes(kFamily1, serial, records));
  }
  const auto fields = [](const EventTime& t) { return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second); };
  std::stable_sort(made.begin(), made.end(),
                   [&fields](const Made& a, const Made& b) { return fields(a.start) > fields(b.start); });
  std::vector<std::string> expected;
  for (const Made& m : made) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d ", m.start.month, m.start.day, m.start.year,
                  m.start.hour, m.start.minute, m.start.second);
    expected.push_back(text + m.serial);
  }
  EXPECT_EQ(Starts(Load()), expected);
}

TEST_F(StationEventFilesTest, UnitsByTheAlarmedSensor) {
  struct Case {
    const char* what;
    std::uint16_t sensor;
    std::uint32_t peak;
    std::string peakText;
  };
  const Case cases[] = {
      {"O2 in % with one decimal", kO2, 195000000, "19.5 (%)"},
      {"a combustible sensor in %LEL", kCombustible, 12000000, "24.0 (%LEL)"},
      {"CO in ppm", kCo, 52000, "52.0 (ppm)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StationEventFiles one(tables);
    one.DecodeEventFile(std::vector<std::uint8_t>());
    const std::string image = EventFileBytes(kFamily1, "AAAA00000001", {Alarm(1, Day(1), c.sensor, c.peak)});
    one.DecodeEventFile(std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));
    one.FormatEntries();
    ASSERT_EQ(one.Entries().size(), 1u);
    EXPECT_EQ(StationEventFiles::PeakText(tables, one.Entries()[0].record), c.peakText);
  }
  // What the decoder is told for bump and calibration values: LEL and O2 sensors one decimal.
  EXPECT_EQ(StationEventFiles::ClassifySensor(0x26).unit, 4);
  EXPECT_EQ(StationEventFiles::ClassifySensor(kO2).unit, 3);
  EXPECT_EQ(StationEventFiles::ClassifySensor(kCombustible).unit, 2);
  EXPECT_EQ(StationEventFiles::ClassifySensor(kCombustible).decimals, 0);
}

class AlarmEventCsvTest : public StationEventFilesTest {
 protected:
  std::string Csv(bool chinese) {
    return AlarmEventCsv(events.Entries(), tables, chinese,
                         [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); });
  }
};

// Header lines, CR LF, cp1252 and the fields of each alarm, byte for byte.
TEST_F(AlarmEventCsvTest, WritesTheGoldenFile) {
  EXPECT_EQ(Csv(false), "") << "no alarms, no lines";
  disk.StationEvent("ABCD", "12345678", "202403.EVT",
                    EventFileBytes(kFamily1, "ABCD1234567\xE9",
                                   {Alarm(9, Day(1), kO2, 195000000, 42), Alarm(10, Day(2), kCombustible, 12000000, 7)}));
  disk.StationEvent("ABCD", "87654321", "202403.EVT",
                    EventFileBytes(kFamily1, "ABCD87654321", {Alarm(1, {2024, 3, 1, 12, 30, 15}, kCo, 52000)}));
  Load();
  const std::string golden = ReadBytes(TestSourceDir() / "fixtures" / "csv" / "station_alarm_events.csv");
  EXPECT_EQ(Csv(false), golden);
  // Chinese systems join "Alarm" and "Type" without the blank; nothing else changes.
  std::string chinese = golden;
  chinese.replace(chinese.find("Alarm Type"), 10, "AlarmType");
  EXPECT_EQ(Csv(true), chinese);
}

// Serial numbers come from the files: a comma or a quote stays inside its field.
TEST_F(AlarmEventCsvTest, SeparatorsInSerialsAreQuoted) {
  disk.StationEvent("ABCD", "12345678", "202403.EVT",
                    EventFileBytes(kFamily1, "AB,D\"123", {Alarm(9, Day(1), kCo, 52000, 42), Alarm(1, Day(2))}));
  Load();
  const std::string csv = Csv(false);
  EXPECT_NE(csv.find(",\"AB,D\"\"123\"\r\n"), std::string::npos) << csv;
  TempDir dir;
  const fs::path file = dir.path() / "alarms.csv";
  std::ofstream(file, std::ios::binary) << csv;
  int exitCode = -1;
  const std::string counts = RunCommand(
      "/usr/bin/python3 " + (TestSourceDir() / "scripts" / "csv_field_counts.py").string() + " " + file.string(),
      &exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(counts, "2\n2\n8\n8\n8\n") << "the log type, the total, the titles and one line per alarm";
}

}  // namespace
