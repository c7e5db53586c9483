// Station report lists: the log-file and text-record filters with a fixed clock, the labels, the
// text shapings and the report files of a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "communication/station_report_list.h"
#include "support/temp_dir.h"

namespace {

// 2024-03-10 12:00:00 local time.
const LocalTime kNow = MakeLocalTime(2024, 3, 10, 12, 0, 0);

// Days 0 lifts the age limit: the name of 1 January is 69 days old at the fixed clock, fails at 7
// days for each id and passes some at 0.
TEST(StationReportNames, LogFileFilters) {
  const std::string recentCp = "1_CO_20240309_080910_CP.TXT";
  const std::string recentBp = "2_CO_20240309_080910_BP.TXT";
  const std::string recentNone = "3_CO_20240309_080910_XX.TXT";
  const std::string oldCp = "4_CO_20240101_080910_CP.TXT";
  const struct {
    const std::string& name;
    int days;
    // Ids 1 and 3 take names marked CP and BP, ids 2 and 4 take names without that mark, so the XX
    // name passes both 2 and 4.
    bool byId[6];  // filter ids 0 to 5
  } cases[] = {
      {recentCp, 7, {true, true, false, false, true, false}},
      {recentBp, 7, {true, false, true, true, false, false}},
      {recentNone, 7, {true, false, true, false, true, false}},
      {oldCp, 7, {false, false, false, false, false, false}},
      // Id 5 does not pass over the label name: the date is not found and 2019 stands.
      {oldCp, 0, {true, true, false, false, true, true}},
  };
  for (const auto& c : cases) {
    for (int id = 0; id < 6; ++id) {
      EXPECT_EQ(StationLogPassesFilter(c.name, c.days, id, kNow), c.byId[id]) << c.name << " days " << c.days << " id " << id;
    }
  }
}

// With true as second argument the label "CO" is passed over and the date is read from the part
// after it. Each piece falls back on its own: ABCD0309 loses only its year, to 2019, and keeps 9
// March, while a missing second becomes 1.
TEST(StationReportNames, MissingPartsTakeTheDefaults) {
  const struct {
    const char* name;
    ReportTime want;
  } cases[] = {
      {"1_CO_20240309.TXT", {2024, 3, 9, 1, 1, 1}},  // no time part: 01:01:01 of its day
      {"1_CO_20240309_0809", {2024, 3, 9, 8, 9, 1}},
      {"1_CO_2024", {2024, 1, 1, 1, 1, 1}},
      {"1_CO_", {2019, 1, 1, 1, 1, 1}},
      {"1_CO", {2019, 1, 1, 1, 1, 1}},
      {"NOFIELDS", {2019, 1, 1, 1, 1, 1}},
      {"", {2019, 1, 1, 1, 1, 1}},
      {"1_CO_ABCD0309_xx", {2019, 3, 9, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    const ReportTime t = StationNameTime(c.name, true);
    // Compared as vectors so that a mismatch prints all six numbers.
    EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
              (std::vector<int>{c.want.year, c.want.month, c.want.day, c.want.hour, c.want.minute, c.want.second}))
        << c.name;
  }
  // A log file without its time is listed from that day on.
  EXPECT_TRUE(StationLogPassesFilter("1_CO_20240309.TXT", 2, 0, kNow));
  // 01:01:01 on 8 March lies about 59 hours before the fixed noon of 10 March, beyond 2 days; the
  // 9 March name above is about 35 hours old and passes.
  EXPECT_FALSE(StationLogPassesFilter("1_CO_20240308.TXT", 2, 0, kNow));
}

// The text first decides bump or calibration, then the family's result key decides passed or
// failed. Ids 1 and 2 are passed and failed calibrations, 3 and 4 passed and failed bumps. A key
// that is not found counts as failed: family 12 still sees a bump report in the upper-case text
// but finds no lower-case result, so id 4 takes it.
TEST(StationReportNames, RecordFilters) {
  const std::string name = "SN1_BUMP_20240309_080910";
  const std::string bumpUpper = "Bump Result:Pass\r\nSensor 1#\r\n";
  const std::string bumpUpperFail = "Bump Result:Fail\r\nSensor 1#\r\n";
  const std::string bumpLower = "Bump result:Pass\r\nSensor 1#\r\n";
  const std::string bumpAfterSensors = "Sensor 1#\r\nBump result:Pass\r\n";
  const std::string calUpper = "Calibration Result:Pass\r\nSensor 1#\r\n";
  const std::string calLowerFail = "Calibration result:Fail\r\nSensor 1#\r\n";
  const struct {
    int family;
    const std::string& text;
    int days;
    bool byId[5];  // filter ids 0 to 4
  } cases[] = {
      {5, bumpUpper, 7, {true, false, false, true, false}},
      {5, bumpUpperFail, 7, {true, false, false, false, true}},
      {5, calUpper, 7, {true, true, false, false, false}},
      // Families 12 and 15 read the lower-case keys.
      {12, bumpLower, 7, {true, false, false, true, false}},
      {12, bumpUpper, 7, {true, false, false, false, true}},
      {15, calLowerFail, 7, {true, false, true, false, false}},
      // A bump line after the sensors is no bump report for them, and no calibration result either.
      {15, bumpAfterSensors, 7, {true, false, true, false, false}},
      // Family 7 reads the date from the label name (the default, 2019) for every id.
      {7, bumpUpper, 7, {false, false, false, false, false}},
      {7, bumpUpper, 0, {true, false, false, true, false}},
      // Other families have no result keys: never a bump, never passed.
      {9, bumpUpper, 0, {true, false, true, false, false}},
  };
  for (const auto& c : cases) {
    for (int id = 0; id < 5; ++id) {
      EXPECT_EQ(StationRecordPassesFilter(name, c.text, c.family, c.days, id, kNow), c.byId[id])
          << "family " << c.family << " days " << c.days << " id " << id << "\n" << c.text;
    }
  }
  // Families 5, 12 and 15 take the date after the label name.
  EXPECT_FALSE(StationRecordPassesFilter("SN1_BUMP_20240101_080910", bumpUpper, 5, 7, 0, kNow));
  // The same name and text as the line above, so only the limit of 7 days refused it there.
  EXPECT_TRUE(StationRecordPassesFilter("SN1_BUMP_20240101_080910", bumpUpper, 5, 0, 0, kNow));
}

// The label is the name's second part, a blank and the time, with the date order chosen by the
// locale. The whole is cut at 63 characters, so a label of 100 letters leaves no room for the
// time.
TEST(StationReportNames, SessionLabels) {
  const std::string longName = "SN1_" + std::string(100, 'N') + "_20240305_080910";
  const struct {
    std::string name;
    const char* locale;
    std::string want;
  } cases[] = {
      {"SN1_BUMP_20240305_080910", "en_US.UTF-8", "BUMP 03/05/2024 08:09:10"},
      {"SN1_BUMP_20240305_080910", "zh_CN.UTF-8", "BUMP 2024/03/05 08:09:10"},
      {"SN1_BUMP_20240305", "en_US.UTF-8", "BUMP 03/05/2024 01:01:01"},
      {"SN1_BUMP", "en_US.UTF-8", "BUMP 01/01/2019 01:01:01"},
      {"NOFIELDS", "en_US.UTF-8", " 01/01/2019 01:01:01"},
      {longName, "en_US.UTF-8", std::string(63, 'N')},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSessionTime(c.name, c.locale), c.want) << c.name;
}

// A removed piece runs from its key through the next line feed, not from the start of the line, so
// "x Span count 1\ny" becomes "x y". The CSV shaping drops what precedes Overview, turns a comma
// into a colon and each equals sign or quote into a blank; that is why ",=" and a quote give a
// colon and two blanks.
TEST(StationReportText, Shapings) {
  const struct {
    const char* what;
    std::string got;
    std::string want;
  } cases[] = {
      {"every copy of the piece, then one with another value on the next pass",
       StripRawCountLines("A\nAir count 5\nB\nAir count 5\nC\nAir count 6\nD\n", false), "A\nB\nC\nD\n"},
      {"CR LF lines", StripRawCountLines("A\r\nSpan count 1\r\nB\r\n", false), "A\r\nB\r\n"},
      {"sensor readings kept without the flag", StripRawCountLines("Sensor reading: 3\nX\n", false),
       "Sensor reading: 3\nX\n"},
      {"sensor readings removed with it", StripRawCountLines("Sensor reading: 3\nX\n", true), "X\n"},
      {"air readings removed by the raw shaping", StripRawCountLines("Air reading 1\nX\n", false), "X\n"},
      {"air readings kept by the bump shaping", StripBumpCountLines("Air reading 1\nAir count 2\nSensor reading: 4\nX\n"),
       "Air reading 1\nX\n"},
      {"a key in the middle of a line", StripBumpCountLines("x Span count 1\ny"), "x y"},
      {"a key without a line feed goes to the end", StripRawCountLines("A\nSpan count 9", false), "A\n"},
      {"nothing to remove", StripRawCountLines("", true), ""},
      {"CSV from Overview on", CsvReportToText("head,1\nOverview,=\"Pass\"\nSN,=\"12\"\n"), "Overview:  Pass \nSN:  12 \n"},
      {"CSV without Overview", CsvReportToText("a,b=\"c\""), "a:b  c "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Binary mode keeps CR LF as given, and the temporary stream closes at the end of the statement,
// so the file is complete on return.
void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Report(const std::string& serial, const std::string& time) {
  // The literal is split after \xBB because D and e are hex digits and would otherwise be taken
  // into the escape.
  return "\xEF\xBB" "Detector info\r\nSN:" + serial + "\r\nTime:" + time + "\r\nBump Result:Pass\r\n";
}

// The extension is matched without regard to case. A readable text without label keys stays in the
// list with an empty label, here at the end.
TEST(StationReportFiles, FolderListing) {
  TempDir dir;
  const auto& folder = dir.path();
  Write(folder / "a1.TXT", Report("abc", "2024-03-05 08:09:10"));
  Write(folder / "a2.txt", Report("ABC", "2024-03-05 08:09:10"));  // equal but for case: name order stays
  Write(folder / "a3.Txt", Report("XYZ", "2024-03-01 08:09:10"));
  Write(folder / "a4.txt", "no label keys");
  Write(folder / "b.csv", Report("ZZZ", "2024-03-05 08:09:10"));
  std::filesystem::create_directory(folder / "d.txt");
  // The target is never created, so opening fails even for root, whom a withdrawn permission would
  // not stop.
  std::filesystem::create_symlink(folder / "gone.txt", folder / "dead.txt");  // cannot be read
  const std::vector<ReportListEntry> list = ListStationReportFiles(folder, "en_US.UTF-8");
  std::vector<std::string> names;
  std::vector<std::string> labels;
  for (const ReportListEntry& e : list) {
    names.push_back(e.path.filename().string());
    labels.push_back(e.label);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a3.Txt", "a1.TXT", "a2.txt", "a4.txt"}));
  EXPECT_EQ(labels, (std::vector<std::string>{"XYZ 03/01/2024 08:09:10", "abc 03/05/2024 08:09:10",
                                              "ABC 03/05/2024 08:09:10", ""}));
  EXPECT_TRUE(ListStationReportFiles(folder / "missing").empty());
}

}  // namespace
