// The summary's day window on an injected clock and its result filter over the report forms.
#include <gtest/gtest.h>

#include <string>

#include "report/summary_filter.h"

namespace {

// The fixed present of all tests here: a window of 1 day starts at 2024-06-09 12:00:00.
const LocalTime kNow = MakeLocalTime(2024, 6, 10, 12, 0, 0);

// Result 0 lists every kind, 1 and 2 passed and failed calibrations, 3 and 4 passed and failed
// bump tests. The clock is passed as a function, so no test depends on the real date.
SummaryFilter Filter(int days, int result) {
  return SummaryFilter(days, result, [] { return kNow; });
}

std::string TextReport(const std::string& time, const std::string& results) {
  return "SN:ST1\r\nTime:" + time + "\r\n" + results + "Detector info\r\nSN:SG1\r\n";
}

// The date inside the name line stays the same whatever time is passed. A case with an older time
// must be left out, which shows that the Time item decides and not the name.
std::string CsvText(const std::string& time, const std::string& results) {
  return "\r\nA_B_20240610_120000,XX\r\nTime,=\"" + time + "\"\r\n" + results;
}

// The start of the window is inclusive and there is no upper end: a report one second after the
// clock is still listed. With 0 days the window opens at 1970-01-01 00:00:00. Impossible or cut
// dates are not listed even then.
TEST(SummaryWindow, LastDaysCountsBackFromTheClockToTheSecond) {
  struct Case {
    int days;
    const char* time;
    bool listed;
  } cases[] = {
      {0, "1970-01-01 00:00:00", true},  {0, "1969-12-31 23:59:59", false}, {1, "2024-06-09 12:00:00", true},
      {1, "2024-06-09 11:59:59", false}, {1, "2024-06-10 12:00:01", true},   {0, "2024-02-30 10:00:00", false},
      {0, "2024-13-01 10:00:00", false}, {0, "2024-06", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.days) + " " + c.time);
    EXPECT_EQ(Filter(c.days, 0).IsTxtReportWanted(TextReport(c.time, "Bump Result:Pass\r\n")), c.listed);
    EXPECT_EQ(Filter(c.days, 0).IsCsvReportWanted(CsvText(c.time, "")), c.listed);
  }
  EXPECT_FALSE(Filter(0, 0).IsTxtReportWanted("SN:ST1\r\nno time\r\n"));
  // The CSV check does not accept the text form, although its time lies well inside the window.
  EXPECT_FALSE(Filter(0, 0).IsCsvReportWanted(TextReport("2024-06-10 10:00:00", "")));
}

// Which reports each result filter lists: bump reports (a bump result line) never under 1 and
// 2, reports without one never under 3 and 4.
TEST(SummaryResultFilter, ListsOnlyItsKindAndResult) {
  const std::string time = "2024-06-10 10:00:00";
  const std::string bumpPass = "Bump Result:Pass\r\n";
  const std::string bumpFail = "Bump Result:Fail\r\n";
  const std::string calPass = "Calibration Result:Pass\r\n";
  const std::string calFail = "Calibration Result:Fail\r\n";
  // The wanted array is indexed by the filter number, 0 to 4. In the row with both result lines
  // the bump line decides: the report is listed under 4 for its failed bump test and not under 1
  // for its passed calibration.
  struct Case {
    std::string results;
    bool wanted[5];
  } cases[] = {
      {bumpPass, {true, false, false, true, false}},
      {bumpFail, {true, false, false, false, true}},
      {calPass, {true, true, false, false, false}},
      {calFail, {true, false, true, false, false}},
      {calPass + bumpFail, {true, false, false, false, true}},
      {"", {true, false, false, false, false}},
  };
  for (const Case& c : cases) {
    for (int filter = 0; filter <= 4; ++filter) {
      SCOPED_TRACE(c.results + " filter " + std::to_string(filter));
      EXPECT_EQ(Filter(0, filter).IsTxtReportWanted(TextReport(time, c.results)), c.wanted[filter]);
    }
  }
  // A number outside 0 to 4 does not hide the report; this failed calibration is listed as under
  // 0.
  EXPECT_TRUE(Filter(0, 9).IsTxtReportWanted(TextReport(time, calFail)));
}

TEST(SummaryResultFilter, FailedCsvCalibrationIsListedUnderFilterTwo) {
  const std::string failed = CsvText("2024-06-10 10:00:00", "Calibration result,Fail\r\n");
  EXPECT_TRUE(Filter(1, 2).IsCsvReportWanted(failed));
  EXPECT_FALSE(Filter(1, 1).IsCsvReportWanted(failed));
  EXPECT_FALSE(Filter(1, 4).IsCsvReportWanted(failed));
  // With a bump result line added, the same failed calibration moves from filter 2 to filter 4.
  const std::string bump = CsvText("2024-06-10 10:00:00", "Calibration result,Fail\r\nBump result,Fail\r\n");
  EXPECT_FALSE(Filter(1, 2).IsCsvReportWanted(bump));
  EXPECT_TRUE(Filter(1, 4).IsCsvReportWanted(bump));
}

// The arguments are the record's name, its text and its family. The name supplies the time for the
// window, and the text supplies the result, whose key spelling depends on the family.
TEST(SummaryStationFilter, RecordNamesCarryTheTimeAndFamiliesTheirKeys) {
  const std::string name = "3_GX600_20240610_100000";
  EXPECT_TRUE(Filter(1, 0).IsStationRecordWanted(name, "", 5));
  EXPECT_FALSE(Filter(1, 0).IsStationRecordWanted("3_GX600_20240601_100000", "", 5));
  // Family 6 names hold no label field: the date follows the first "_".
  EXPECT_TRUE(Filter(1, 0).IsStationRecordWanted("3_20240610_100000", "", 6));
  EXPECT_FALSE(Filter(0, 1).IsStationRecordWanted("3_20240610_100000", "Calibration Result:Pass", 6));
  EXPECT_TRUE(Filter(0, 1).IsStationRecordWanted(name, "Calibration Result:Pass", 5));
  // Keys are case-sensitive: family 5 needs "Result" with a capital, while family 12 accepts the
  // lower-case form on the next line.
  EXPECT_FALSE(Filter(0, 1).IsStationRecordWanted(name, "Calibration result:Pass", 5));
  EXPECT_TRUE(Filter(0, 1).IsStationRecordWanted(name, "Calibration result:Pass", 12));
  EXPECT_TRUE(Filter(0, 4).IsStationRecordWanted(name, "Bump result:Fail", 15));
  EXPECT_FALSE(Filter(0, 3).IsStationRecordWanted(name, "Bump result:Fail", 15));
  // A passed calibration is no passed bump test, so filter 3 leaves it out.
  EXPECT_FALSE(Filter(0, 3).IsStationRecordWanted(name, "Calibration result:Pass", 15));
}

// A log file is judged by its name alone: the date and time fields are checked against the window,
// and the ending, such as _CP or _BP, against the result filter.
TEST(SummaryStationFilter, LogFileNamesCarryTheirResultMarkers) {
  EXPECT_TRUE(Filter(1, 1).IsLogFileWanted("L_ST_20240610_100000_CP.csv"));
  EXPECT_FALSE(Filter(1, 2).IsLogFileWanted("L_ST_20240610_100000_CP.csv"));
  EXPECT_TRUE(Filter(1, 4).IsLogFileWanted("L_ST_20240610_100000_CP.csv"));
  EXPECT_TRUE(Filter(1, 3).IsLogFileWanted("L_ST_20240610_100000_BP.csv"));
  // The marker matches, but 1 June lies before the one-day window, and both checks must hold.
  EXPECT_FALSE(Filter(1, 3).IsLogFileWanted("L_ST_20240601_100000_BP.csv"));
  // Without "_" fields the name is dated 2019-01-01 01:01:01.
  EXPECT_TRUE(Filter(0, 0).IsLogFileWanted("LOG.CSV"));
  // From noon on 2024-06-10, 1988 days back is 2018-12-31 12:00, just before the default date. One
  // day less gives 2019-01-01 12:00, already after 01:01:01, so the name drops out. Moving the
  // fixed clock means working this number out again.
  const int daysSince2019 = 1988;
  EXPECT_TRUE(Filter(daysSince2019, 0).IsLogFileWanted("LOG.CSV"));
  EXPECT_FALSE(Filter(daysSince2019 - 1, 0).IsLogFileWanted("LOG.CSV"));
}

}  // namespace
