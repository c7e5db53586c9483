// The single-gas event log export: both variants byte for byte against golden files, the
// remaining sensor life in calendar fields, the total alarm time by record kinds, quoting of
// texts that hold separators (read back by Python's csv module), and an empty model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "datalog/record_builder.h"
#include "model/single_gas/event_log_csv.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "utils/kivrel/kvcommon.h"

namespace {

using Record = std::array<std::uint8_t, 32>;

constexpr std::uint8_t kHigh = 0x71;
constexpr std::uint8_t kLow = 0x73;
constexpr std::uint8_t kStel = 0x77;
Record ToRecord(const std::vector<std::uint8_t>& framed) {
  Record record{};
  std::copy(framed.begin(), framed.end(), record.begin());
  return record;
}

Record Alarm(std::uint8_t kind, std::uint8_t code, EventTime start, int seconds, std::uint32_t peakPpb,
             std::uint64_t userId = 0) {
  return ToRecord(AlarmEvent(kind, code, start, seconds, peakPpb, userId));
}
Record Bump(EventTime at, bool passed, std::uint32_t ppb) { return ToRecord(GasTestEvent(11, at, passed, ppb)); }
Record Calibration(EventTime at, std::uint32_t ppb) { return ToRecord(GasTestEvent(8, at, true, ppb)); }

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Golden(const char* name) { return ReadBytes(TestSourceDir() / "fixtures" / "csv" / name); }

class EventLogCsvTest : public testing::Test {
 protected:
  EventLogCsvTest() {
    source.productName = "Detector";
    source.serialNumber = "A123";
    source.firmwareVersion = "1.2.3";
    source.userId = "0000000042";
    source.modelFamily = 1;
    source.decimals = 1;
    // The worked example: a kind-1 High alarm and a kind-9 Low alarm of user 42.
    source.records = {Alarm(1, kHigh, {2025, 3, 5, 8, 15, 0}, 120, 52000),
                      Alarm(9, kLow, {2025, 3, 6, 10, 0, 5}, 210, 30500, 42)};
    page.rowCount = 2;
    page.unitId = 2;
    page.gasId = 1;
  }

  std::string Write(LocalTime now = MakeLocalTime(2025, 1, 20, 10, 0, 0)) {
    return WriteEventLogCsv(source, page, now, tables, text);
  }

  DefaultDatalogTables tables;
  UiTextSource text = [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); };
  EventLogSource source;
  EventLogPage page;
};

TEST_F(EventLogCsvTest, AlarmVariantsMatchTheGoldenFiles) {
  EXPECT_EQ(Write(), Golden("event_log_family1.csv"));
  source.modelFamily = 2;
  source.remainLifeSeconds = 100 * 86400;
  EXPECT_EQ(Write(), Golden("event_log_family2.csv"));

  // Family 17, a user name, 12 days left, and a kind-10 alarm of 25 hours.
  source.modelFamily = 17;
  source.remainLifeSeconds = 12 * 86400;
  source.records.push_back(Alarm(10, kStel, {2025, 3, 7, 0, 0, 0}, 25 * 3600, 99900, 77));
  page.rowCount = 3;
  page.userName = "Shift A";
  EXPECT_EQ(Write(), Golden("event_log_family17_user.csv"));

  // The GX610 page lists kind 1 only but writes kinds 1 and 9; no life line for family 17.
  page.fiveColumns = true;
  page.userName.clear();
  page.rowCount = 1;
  EXPECT_EQ(Write(), Golden("event_log_gx610.csv"));
}

TEST_F(EventLogCsvTest, BumpAndCalibrationRowsFollowTheListOrder) {
  source.modelFamily = 17;
  source.remainLifeSeconds = 100 * 86400;
  DatalogParser parser(tables);
  const auto decoded = [&](const Record& record) {
    EXPECT_EQ(parser.ParseRecord(record.data(), record.size(), 255), 0);
    parser.SetSensorFormat(2, 1, 1);
  };
  page.variant = EventLogPage::Variant::kBumpCalibration;
  decoded(Bump({2025, 3, 5, 8, 0, 0}, true, 50000));
  page.bumps.push_back(parser.GetBumpRecord());
  decoded(Calibration({2025, 3, 6, 9, 0, 0}, 100000));
  page.calibrations.push_back(parser.GetCalibrationRecord());
  decoded(Bump({2025, 3, 7, 10, 0, 0}, false, 50000));
  page.bumps.push_back(parser.GetBumpRecord());
  page.rowKinds = {1, 2, 1};
  page.rowCount = 3;
  EXPECT_EQ(Write(), Golden("event_log_bump_calibration.csv"));
}

TEST_F(EventLogCsvTest, NothingToWriteGivesNothing) {
  source.records.clear();
  EXPECT_EQ(Write(), "");
  page.variant = EventLogPage::Variant::kBumpCalibration;
  page.rowCount = 0;
  EXPECT_EQ(Write(), "");
}

// Records that do not parse are left out of the lines and the total.
TEST_F(EventLogCsvTest, DamagedRecordsAreLeftOut) {
  Record damaged = Alarm(1, kHigh, {2025, 3, 8, 8, 0, 0}, 3600, 1000);
  damaged[5] ^= 0x01;  // the CRC no longer matches
  source.records.insert(source.records.begin() + 1, damaged);
  EXPECT_EQ(Write(), Golden("event_log_family1.csv"));
  EXPECT_EQ(TotalAlarmSeconds(source.records, tables, {1, 9}), 330u);
  EXPECT_EQ(TotalAlarmSeconds(source.records, tables, {9}), 210u);
  EXPECT_EQ(FormatTotalAlarmTime(25 * 3600 + 61), "25:01:01");
}

TEST(RemainingLife, CalendarMonthsAndDays) {
  struct Case {
    const char* name;
    LocalTime now;
    std::uint32_t seconds;
    int months, days, year, month, day;
  };
  const Case cases[] = {
      {"whole months and days", MakeLocalTime(2025, 1, 20, 10, 0, 0), 100 * 86400, 3, 10, 2025, 4, 30},
      {"under a month", MakeLocalTime(2025, 1, 20, 10, 0, 0), 12 * 86400, 0, 12, 2025, 2, 1},
      {"across a year end", MakeLocalTime(2024, 12, 10, 12, 0, 0), 85 * 86400, 2, 23, 2025, 3, 5},
      // Today's day beyond the length of February: 28 − min(31, 28) + 1.
      {"day beyond the month before", MakeLocalTime(2025, 1, 31, 12, 0, 0), 29 * 86400, 1, 1, 2025, 3, 1},
      {"nothing left", MakeLocalTime(2025, 6, 15, 12, 0, 0), 0, 0, 0, 2025, 6, 15},
      {"hours roll into the next day", MakeLocalTime(2025, 6, 15, 23, 0, 0), 3600, 0, 1, 2025, 6, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RemainingLife life = ComputeRemainingLife(c.now, c.seconds);
    EXPECT_EQ(life.months, c.months);
    EXPECT_EQ(life.days, c.days);
    EXPECT_EQ(life.expiryYear, c.year);
    EXPECT_EQ(life.expiryMonth, c.month);
    EXPECT_EQ(life.expiryDay, c.day);
    EXPECT_GE(life.days, 0);
  }
}

// Local calendar fields: a clock change on the way does not move the expiry by an hour.
TEST(RemainingLife, NoShiftAcrossAClockChange) {
  const char* saved = std::getenv("TZ");
  const std::string old = saved ? saved : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const UiTextSource text = [](int id) { return GetCommonUtils().LoadUiText(static_cast<unsigned>(id)); };
  const RemainingLife life = ComputeRemainingLife(MakeLocalTime(2025, 3, 20, 23, 30, 0), 10 * 86400);
  EXPECT_EQ(RemainingLifeLine(life, text), "Life Remaining,10days,(expires 03/30/2025)\r\n");
  if (saved) {
    setenv("TZ", old.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Names with a comma, a quote and a line break stay in their fields.
TEST_F(EventLogCsvTest, SeparatorsInNamesAreQuoted) {
  TempDir dir;
  const auto fieldCounts = [&](const std::string& bytes) {
    const auto file = dir.path() / "log.csv";
    std::ofstream(file, std::ios::binary) << bytes;
    int exitCode = -1;
    const std::string counts = RunCommand(
        "/usr/bin/python3 " + (TestSourceDir() / "scripts" / "csv_field_counts.py").string() + " " + file.string(),
        &exitCode);
    EXPECT_EQ(exitCode, 0);
    return counts;
  };
  page.userName = "Shift A";
  const std::string plain = fieldCounts(Write());
  source.productName = "Detector, east";
  page.userName = "O\"Neil\r\nB";
  const std::string named = Write();
  EXPECT_NE(named.find("Product Name,\"Detector, east\"\r\n"), std::string::npos);
  EXPECT_NE(named.find("ID,0000000042,\"(O\"\"Neil\r\nB)\"\r\n"), std::string::npos);
  EXPECT_EQ(fieldCounts(named), plain);
  for (const char* golden : {"event_log_family1.csv", "event_log_family2.csv", "event_log_family17_user.csv",
                             "event_log_gx610.csv", "event_log_bump_calibration.csv"}) {
    EXPECT_FALSE(fieldCounts(Golden(golden)).empty()) << golden;
    EXPECT_EQ(Golden(golden).find("\xEF\xBB\xBF"), std::string::npos);  // no byte-order mark
  }
}

}  // namespace
