// Report files on docking-unit and station disks: which files are found, their order, the labels,
// and the Last-days and result filters with a fixed clock.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "communication/udisk_report_files.h"
#include "communication/station_report_list.h"
#include "support/fake_report_disk.h"
#include "support/fifo_guard.h"

namespace {

// 2024-03-10 12:00:00 local time.
const LocalTime kNow = MakeLocalTime(2024, 3, 10, 12, 0, 0);

// The value runs from the key to the CR, or to the end of the text, and must be exactly "Pass" or
// "pass". A blank on either side already makes it a failure, since nothing is trimmed.
TEST(ReportText, PassAndResultKeys) {
  const struct {
    const char* text;
    bool passed;
  } cases[] = {
      {"Bump Result:Pass\r\n", true},  {"Bump Result:pass\r\n", true},   {"Bump Result: Pass\r\n", false},
      {"Bump Result:Pass \r\n", false}, {"Bump Result:PASS\r\n", false}, {"Bump Result:Passed\r\n", false},
      {"Bump Result:Pass", true},      // no line end: the rest of the text
      {"Bump Result:", false},         // the key ends the text
      {"Calibration Result:Pass\r\n", false},  // another key
  };
  for (const auto& c : cases) EXPECT_EQ(ResultPassed(c.text, "Bump Result:"), c.passed) << c.text;
}

// A bump line must begin with the key and end in CR, which is why the row whose text stops right
// after "Pass" is no bump report. The second answer is stricter: it also wants a sensor line, and
// the bump line ahead of it.
TEST(ReportText, BumpReportsAndSensorOrder) {
  const struct {
    const char* text;
    bool bump;
    bool bumpBeforeSensors;
  } cases[] = {
      {"Bump Result:Pass\r\nCalibration Result:Pass\r\nSensor 1#\r\n", true, true},
      {"Bump result:Fail\r\n", true, false},  // no sensor line
      {"Sensor 1#\r\nBump Result:Pass\r\n", true, false},
      {"Calibration Result:Pass\r\nBump Result:Pass", false, false},  // the bump line ends the text without CR
      {"Calibration Result:Pass\r\nSensor 2#\r\n", false, false},
      {"bump Result:Pass\r\n", false, false},
      {"Sensor 12#\r\n", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsBumpReport(c.text), c.bump) << c.text;
    EXPECT_EQ(BumpResultBeforeSensors(c.text), c.bumpBeforeSensors) << c.text;
  }
  // A line beyond 127 characters is cut there, and nothing is read beyond the text.
  EXPECT_TRUE(IsBumpReport("Bump Result:" + std::string(300, 'x') + "\r\n"));
  // The key starts at character 300, past the cut and not at the start of a line, so it is not
  // seen. In the line above it comes first and survives the cut.
  EXPECT_FALSE(IsBumpReport(std::string(300, 'x') + "Bump Result:Pass\r\n"));
  EXPECT_FALSE(IsBumpReport("\r"));
  EXPECT_FALSE(IsBumpReport(""));
}

// The time is the 19 characters after "Time:", with dashes or slashes between the date parts. The
// label needs the "Detector info" section; given that, a missing serial or time just leaves its
// side of the blank empty.
TEST(ReportText, TimesAndLabels) {
  const std::string text = StationReportText("ABCDEFGHIJKL", "2024-03-05 10:15:30", "Bump Result:Pass\r\n");
  const auto time = ReportTextTime(text);
  ASSERT_TRUE(time);
  EXPECT_EQ(std::vector<int>({time->year, time->month, time->day, time->hour, time->minute, time->second}),
            std::vector<int>({2024, 3, 5, 10, 15, 30}));
  EXPECT_EQ(ReportLabel(text, "en_US.UTF-8"), "ABCDEFGHIJKL 03/05/2024 10:15:30");
  EXPECT_EQ(ReportLabel(text, "zh_CN.UTF-8"), "ABCDEFGHIJKL 2024/03/05 10:15:30");
  EXPECT_EQ(ReportLabel("Detector info\r\nTime:2024/03/05 10:15:30\r\n", "en_US.UTF-8"), " 03/05/2024 10:15:30")
      << "no serial: the label starts with the blank";
  EXPECT_EQ(ReportLabel("SN:X\r\nTime:2024/03/05 10:15:30\r\n", "en_US.UTF-8"), "") << "no detector section";
  EXPECT_EQ(ReportLabel("Detector info\r\nSN:ABC", "en_US.UTF-8"), "ABC ") << "keys at the end of the text";
  // "2024-03-05 10:15" has 16 characters, and 18 even with its CR LF, so the text ends before a
  // full time.
  EXPECT_FALSE(ReportTextTime("Time:2024-03-05 10:15\r\n")) << "fewer than 19 characters: no time";
  EXPECT_FALSE(ReportTextTime("Time:"));
  EXPECT_FALSE(ReportTextTime("no time here"));
}

// The time is checked first and holds for every filter id: a report without one, or dated before
// 1970, is refused even with days 0 and no filter. After that, a text with a bump result counts as
// a bump only, so the failed calibration inside bumpPass does not let it through
// kFailedCalibrations.
TEST(ReportFilters, TextReports) {
  const std::string bumpPass = StationReportText("S", "2024-03-09 08:00:00", "Bump Result:Pass\r\nCalibration Result:Fail\r\n");
  const std::string bumpFail = StationReportText("S", "2024-03-09 08:00:00", "Bump Result:Fail\r\n");
  // 28 hours old at the fixed clock: refused at 1 day, taken at 2. The calOld report below is 38
  // days old, hence its limits of 7 and 60.
  const std::string calPass = StationReportText("S", "2024-03-09 08:00:00", "Calibration Result:Pass\r\n");
  const std::string calOld = StationReportText("S", "2024-02-01 08:00:00", "Calibration Result:Fail\r\n");
  const std::string before1970 = StationReportText("S", "1969-12-31 23:59:59", "Calibration Result:Pass\r\n");
  const std::string noTime = "Detector info\r\nSN:S\r\nCalibration Result:Pass\r\n";
  const struct {
    const std::string* text;
    int days;
    int filter;
    bool passes;
  } cases[] = {
      {&bumpPass, 0, kNoFilter, true},          {&bumpPass, 0, kPassedBumps, true},
      {&bumpPass, 0, kFailedBumps, false},      {&bumpPass, 0, kPassedCalibrations, false},
      {&bumpPass, 0, kFailedCalibrations, false}, {&bumpFail, 0, kFailedBumps, true},
      {&calPass, 0, kPassedCalibrations, true}, {&calPass, 0, kPassedBumps, false},
      {&calPass, 1, kNoFilter, false},          {&calPass, 2, kNoFilter, true},
      {&calOld, 7, kFailedCalibrations, false}, {&calOld, 60, kFailedCalibrations, true},
      {&before1970, 0, kNoFilter, false},       {&noTime, 0, kNoFilter, false},
      {&noTime, 0, kPassedCalibrations, false}, {&calPass, 0, 9, true},  // an unknown id: time only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextReportPassesFilter(*c.text, c.days, c.filter, kNow), c.passes)
        << *c.text << " days " << c.days << " filter " << c.filter;
  }
}

// The result is a two-letter code at the start of the second line, and counts only when the first
// line is empty. Without a result filter the contents do not matter, so even the name with no file
// behind it passes.
TEST(ReportFilters, CsvReports) {
  FakeReportDisk disk(0x30002);
  const struct {
    const char* name;
    const char* text;
  } files[] = {{"09080000.CSV", "\r\nCP,1\r\n"}, {"09080001.CSV", "\r\nCF,1\r\n"}, {"09080002.CSV", "\r\nBP\r\n"},
               {"09080003.CSV", "\r\nBF\r\n"},   {"09080004.CSV", "header\r\nCP\r\n"}};
  for (const auto& f : files) disk.Csv("AB12CD34", "202403", f.name, f.text);
  // The time comes from the folder and the file name: 202403 and 09080000 give 9 March 2024,
  // 08:00:00.
  const auto entry = [](const char* name) { return ReportFileEntry{{"AB12CD34", "202403", name, "", ""}}; };
  const struct {
    const char* name;
    int filter;
    bool passes;
  } cases[] = {
      {"09080000.CSV", kPassedCalibrations, true}, {"09080000.CSV", kFailedCalibrations, false},
      {"09080001.CSV", kFailedCalibrations, true}, {"09080002.CSV", kPassedBumps, true},
      {"09080002.CSV", kFailedBumps, false},       {"09080003.CSV", kFailedBumps, true},
      {"09080004.CSV", kNoFilter, true},           {"09080004.CSV", kPassedCalibrations, false},  // first line not empty
      {"09080009.CSV", kNoFilter, true},           {"09080009.CSV", kPassedCalibrations, false},  // no such file
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CsvReportPassesFilter(disk.Root(), entry(c.name), 0, c.filter, kNow), c.passes) << c.name << " " << c.filter;
  }
  // The file holds CP, which this filter wants, so only its age of 28 hours against 1 day can
  // refuse it.
  EXPECT_FALSE(CsvReportPassesFilter(disk.Root(), entry("09080000.CSV"), 1, kPassedCalibrations, kNow)) << "too old";
}

TEST(ReportDisks, ReportsDiskListsValidCsvNewestFirst) {
  FakeReportDisk disk(0x30003);
  EXPECT_EQ(ReadReportDiskKind(disk.Root()), ReportDiskKind::kReports);
  // This check and the next must stay ahead of the first Csv call, which puts its file under
  // REPORTS and so would make the folder itself.
  EXPECT_FALSE(HasValidReportFile(disk.Root(), ReportDiskKind::kReports));
  EXPECT_TRUE(std::filesystem::is_directory(disk.Root() / "REPORTS")) << "made when missing";

  disk.Csv("AB12CD34", "202403", "05101530.csv", "\r\nCP\r\n");  // found, refused by its case
  disk.Csv("AB12CD3", "202403", "05101530.CSV", "\r\nCP\r\n");   // short serial
  disk.Csv("AB12CD34", "20240", "05101530.CSV", "\r\nCP\r\n");
  disk.Csv("AB12CD34", "202403", "0510153.CSV", "\r\nCP\r\n");
  disk.Csv("AB12CD34", "202403", "notes.txt", "x");
  // Each of the five files breaks one rule: a serial of 8 characters, a month folder of 6 digits,
  // a name of 8 digits, and ".CSV" in capitals.
  EXPECT_FALSE(HasValidReportFile(disk.Root(), ReportDiskKind::kReports));
  disk.Csv("ZZ12CD34", "202403", "05101530.CSV", "\r\nCP\r\n");
  disk.Csv("AB12CD34", "202403", "05101531.CSV", "\r\nCP\r\n");  // same minute, a second later
  // Day 28 sorts above day 05 by file name alone; the expected place at the end shows that the
  // month folder is compared first.
  disk.Csv("AB12CD34", "202402", "28235959.CSV", "\r\nCP\r\n");
  disk.Csv("BB12CD34", "202403", "05101530.CSV", "\r\nCP\r\n");  // the same time as ZZ..
  EXPECT_TRUE(HasValidReportFile(disk.Root(), ReportDiskKind::kReports));
  std::vector<std::string> listed;
  // Equal times fall back to the serial: ZZ is written before BB but listed after it.
  for (const ReportFileEntry& e : ListReportFiles(disk.Root(), ReportDiskKind::kReports)) {
    listed.push_back(e.fields[0] + "/" + e.fields[1] + "/" + e.fields[2]);
    // The fourth field holds the folder name on station disks and stays empty on this kind.
    EXPECT_EQ(e.fields[3], "");
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"AB12CD34/202403/05101531.CSV", "BB12CD34/202403/05101530.CSV",
                                              "ZZ12CD34/202403/05101530.CSV", "AB12CD34/202402/28235959.CSV"}));
}

// Of the four files one is listed. The others fail by a serial with "!", by a time one digit
// short, and by lying in a GX800T2 folder, although that last name is well formed.
TEST(ReportDisks, StationDiskAndOthers) {
  FakeReportDisk station(0x30001);
  EXPECT_EQ(ReadReportDiskKind(station.Root()), ReportDiskKind::kStation);
  const std::string name = StationReportName("ABCDEFGHIJKL", "202403", "05101530");
  station.Txt("GX800T1_202403", name, "x");
  station.Txt("GX800T1_202403", StationReportName("ABCDEFGHIJK!", "202403", "05101530"), "x");
  station.Txt("GX800T1_202403", "RPT_B_ABCDEFGHIJKL_20240305_10153.TXT", "x");  // 33 characters: skipped
  station.Txt("GX800T2_202403", StationReportName("ABCDEFGHIJKL", "202403", "06101530"), "x");
  const auto entries = ListReportFiles(station.Root(), ReportDiskKind::kStation);
  // Stops the test here if the list is empty, since the lines below index its first entry.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (ReportFileEntry{{"ABCDEFGHIJKL", "202403", "05101530", "GX800T1_202403", name}}));
  EXPECT_EQ(ReportFilePath(station.Root(), ReportDiskKind::kStation, entries[0]),
            station.Root() / "GX800T1_202403" / name);

  // An unknown id and a disk without any id both give kNone, for which the search finds nothing
  // and the list is empty.
  FakeReportDisk other(0x12345);
  EXPECT_EQ(ReadReportDiskKind(other.Root()), ReportDiskKind::kNone);
  FakeReportDisk none(std::nullopt);
  EXPECT_EQ(ReadReportDiskKind(none.Root()), ReportDiskKind::kNone);
  EXPECT_FALSE(HasValidReportFile(none.Root(), ReportDiskKind::kNone));
  EXPECT_TRUE(ListReportFiles(none.Root(), ReportDiskKind::kNone).empty());
}

TEST(ReportDisks, UnreadableFolderAndLongFile) {
  FakeReportDisk disk(0x30002);
  disk.Csv("AB12CD34", "202403", "05101530.CSV", "\r\nCP\r\n");
  const auto locked = disk.Root() / "REPORTS" / "CC12CD34";
  disk.Csv("CC12CD34", "202403", "05101530.CSV", "\r\nCP\r\n");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  const auto entries = ListReportFiles(disk.Root(), ReportDiskKind::kReports);
  // Restored before any check, because a non-root user could not empty the folder while it is
  // locked.
  chmod(locked.c_str(), 0755);
  // Root reads the folder in spite of mode 0, so the count holds only for other users.
  if (geteuid() != 0) {
    EXPECT_EQ(entries.size(), 1u) << "the unreadable folder is passed over";
  }

  // A file over the limit is cut to it and still counts as read, unlike a missing one, which gives
  // false.
  const auto big = FakeReportDisk::Write(disk.Root() / "big.txt", std::string(kReportFileLimit + 10, 'a'));
  std::string text;
  ASSERT_TRUE(ReadReportFile(big, text));
  EXPECT_EQ(text.size(), kReportFileLimit);
  EXPECT_FALSE(ReadReportFile(disk.Root() / "missing.txt", text));
}

// A FIFO named like a report, on a disk or in a folder the user chose, is passed over by every
// reader at once: none of them waits for a writer that never comes.
TEST(ReportFiles, FifoNamedLikeAReportIsRefusedWithoutBlocking) {
  // Opening a FIFO for reading normally blocks until some process opens it for writing, so a
  // reader that simply opened the path would hang.
  FakeReportDisk disk(0x30002);
  const std::filesystem::path csv = disk.Root() / "REPORTS" / "AB12CD34" / "202403" / "05101530.CSV";
  const std::filesystem::path txt = disk.Root() / "reports" / "RPT_B_ABCDEFGHIJKL_20240305_101530.txt";
  ASSERT_TRUE(MakeFifo(csv));
  ASSERT_TRUE(MakeFifo(txt));
  const struct {
    const char* name;
    std::filesystem::path fifo;
    std::function<void()> read;
  } readers[] = {
      {"ReadReportFile", csv,
       [&] {
         std::string text;
         EXPECT_FALSE(ReadReportFile(csv, text));
       }},
      {"CsvReportPassesFilter", csv,
       [&] {
         // The search goes by name and still lists the FIFO; it is the filter that refuses it. A
         // result filter is needed here, because without one the file's contents are not consulted
         // and the entry would pass.
         const std::vector<ReportFileEntry> entries = FindReportFiles(disk.Root(), ReportDiskKind::kReports);
         // Leaves only this lambda on failure, which must therefore return void, and guards the
         // index below.
         ASSERT_EQ(entries.size(), 1u);
         EXPECT_FALSE(CsvReportPassesFilter(disk.Root(), entries[0], 0, kFailedCalibrations, kNow));
       }},
      {"ListStationReportFiles", txt,
       [&] { EXPECT_TRUE(ListStationReportFiles(txt.parent_path()).empty()); }},
  };
  for (const auto& r : readers) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(ReturnsWithoutWriter(r.fifo, r.read));
  }
}

}  // namespace
