// The summary's sources on temporary folders shaped like the disks and report folders: which
// reports become lines, in which order, and the index each line shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "report/summary_reports.h"
#include "support/fake_report_disk.h"
#include "support/fifo_guard.h"
#include "support/glog_capture.h"

namespace {

// A fixed clock later than every report time in these tests, so the outcome doesn't depend on the
// day they run.
const LocalTime kNow = MakeLocalTime(2024, 6, 10, 12, 0, 0);

// The body's result line follows the marker's first letter: B writes a passed bump test, anything
// else a failed calibration. Pass BP or CF, or the first line and the body will contradict each
// other.
std::string CsvReport(const std::string& stamp, const std::string& marker, const std::string& serial,
                      const std::string& time) {
  return "\r\nGX920_B_" + stamp + "," + marker + "\r\nSN,=\"DOX1\"\r\nTime,=\"" + time + "\"\r\nDetector info\r\nSN,=\"" +
         serial + "\"\r\n" + (marker[0] == 'B' ? "Bump result,Pass\r\n" : "Calibration result,Fail\r\n");
}

std::string TextReport(const std::string& serial, const std::string& time, const std::string& result) {
  // The text starts with two raw bytes ahead of the heading. A hex escape takes in every hex digit
  // that follows, so "\x5A" ends properly only because "S" isn't one; a heading that began with A
  // to F would change the byte.
  return "\xAD\x5AStation report\r\nSN:ST7\r\nTime:" + time + "\r\n" + result + "\r\nDetector info\r\nSN:" + serial + "\r\n";
}

// Reads one column of all lines in list order, so a single comparison checks both which reports
// are listed and how they are sorted.
std::vector<std::string> Column(const std::vector<SummaryLine>& lines, std::string_view (*field)(const SummaryRow&)) {
  std::vector<std::string> values;
  for (const SummaryLine& line : lines) values.emplace_back(field(line.row));
  return values;
}

// The index is the number a line shows, which can differ from its place in the vector when
// filtered reports leave gaps.
std::vector<int> Indexes(const std::vector<SummaryLine>& lines) {
  std::vector<int> indexes;
  for (const SummaryLine& line : lines) indexes.push_back(line.index);
  return indexes;
}

std::string_view DetectorSn(const SummaryRow& row) { return RowText(row.DetectorSN); }
std::string_view TimeOf(const SummaryRow& row) { return RowText(row.Time); }

struct Sources {
  SummaryFilter filter;
  SummaryReportReader reader{0, "en_US"};
  // Built from filter and reader, so it must stay declared after them: members are initialized in
  // declaration order.
  SummaryReports reports{filter, reader};
  // The result code goes to the filter only; the reader keeps 0. Days defaults to 0, which sets no
  // age limit here, as reports from 2019 are still listed.
  explicit Sources(int result, int days = 0) : filter(days, result, [] { return kNow; }) {}
};

TEST(SummaryDisk, CsvDiskListsNewestFirstAndCountsTheListedLines) {
  FakeReportDisk disk(0x30002);
  // The reports are written oldest first and spread over two serial folders, so neither creation
  // order nor folder order alone explains the expected result. Folder 202405 with file 01080000
  // stands for 1 May 2024, 08:00:00.
  disk.Csv("AB12CD34", "202405", "01080000.CSV", CsvReport("20240501_080000", "BP", "OLD", "2024-05-01 08:00:00"));
  disk.Csv("AB12CD34", "202406", "05101530.CSV", CsvReport("20240605_101530", "CF", "MID", "2024-06-05 10:15:30"));
  disk.Csv("ZZ99ZZ99", "202406", "09120000.CSV", CsvReport("20240609_120000", "BP", "NEW", "2024-06-09 12:00:00"));
  // Not a report: seven digits; a folder of five digits.
  disk.Csv("AB12CD34", "202406", "0912000.CSV", CsvReport("20240609_120000", "BP", "BAD", "2024-06-09 12:00:00"));
  disk.Csv("AB12CD34", "20240", "09120000.CSV", CsvReport("20240609_120000", "BP", "BAD", "2024-06-09 12:00:00"));

  Sources all(0);
  const std::vector<SummaryLine> lines = all.reports.FromDisk(disk.Root());
  EXPECT_EQ(Column(lines, DetectorSn), (std::vector<std::string>{"NEW", "MID", "OLD"}));
  EXPECT_EQ(Indexes(lines), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Column(lines, TimeOf), (std::vector<std::string>{"12:00:00", "10:15:30", "08:00:00"}));

  // Code 2 keeps failed calibrations. MID is second in the full list but gets index 1 here,
  // because a CSV disk numbers only the lines it lists.
  Sources failedCalibrations(2);
  const std::vector<SummaryLine> failed = failedCalibrations.reports.FromDisk(disk.Root());
  EXPECT_EQ(Column(failed, DetectorSn), (std::vector<std::string>{"MID"}));
  EXPECT_EQ(Indexes(failed), (std::vector<int>{1}));
}

TEST(SummaryDisk, ReportsFolderIsMadeOnADiskWithoutOne) {
  FakeReportDisk disk(0x30003);
  Sources all(0);
  // Listing has a side effect: FromDisk creates the missing REPORTS folder and returns an empty
  // list.
  EXPECT_TRUE(all.reports.FromDisk(disk.Root()).empty());
  EXPECT_TRUE(std::filesystem::is_directory(disk.Root() / "REPORTS"));
}

TEST(SummaryDisk, StationDiskKeepsEachReportsPositionAsItsIndex) {
  FakeReportDisk disk(0x30001);
  disk.Txt("GX800T1_202406", StationReportName("ABCDEFGHIJKL", "202406", "09120000"),
           TextReport("SG-NEW", "2024-06-09 12:00:00", "Bump Result:Pass"));
  disk.Txt("GX800T1_202406", StationReportName("ABCDEFGHIJKL", "202406", "05101530"),
           TextReport("SG-MID", "2024-06-05 10:15:30", "Calibration Result:Pass"));
  disk.Txt("GX800T1_202406", StationReportName("ABCDEFGHIJKL", "202406", "01080000"),
           TextReport("SG-OLD", "2024-06-01 08:00:00", "Bump Result:Fail"));
  // Both folders hold a valid report that is newer than the others and would head the list. Only
  // the folder's date part, with five or seven digits in place of six, keeps them out.
  for (const char* folder : {"GX800T1_20240", "GX800T1_2024061"}) {
    disk.Txt(folder, StationReportName("ABCDEFGHIJKL", "202406", "10110000"),
             TextReport("SG-BAD", "2024-06-10 11:00:00", "Bump Result:Pass"));
  }
  // Despite its name this source uses code 0, so the calibration SG-MID is listed as well.
  Sources bumps(0);
  const std::vector<SummaryLine> lines = bumps.reports.FromDisk(disk.Root());
  EXPECT_EQ(Column(lines, DetectorSn), (std::vector<std::string>{"SG-NEW", "SG-MID", "SG-OLD"}));
  EXPECT_EQ(Indexes(lines), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(std::string(RowText(lines[1].row.Date)), "06/05/2024");

  // Code 3 keeps passed bump tests; SG-MID also passed, but as a calibration, so it is dropped.
  Sources bumpsOnly(3);
  const std::vector<SummaryLine> passed = bumpsOnly.reports.FromDisk(disk.Root());
  EXPECT_EQ(Column(passed, DetectorSn), (std::vector<std::string>{"SG-NEW"}));
  Sources failedBumps(4);
  // Code 4 keeps failed bump tests. SG-OLD is the only line and still shows 3, its position among
  // all the reports, where a CSV disk would show 1.
  EXPECT_EQ(Indexes(failedBumps.reports.FromDisk(disk.Root())), (std::vector<int>{3}));
}

TEST(SummaryDisk, DiskWithoutIdentityOrWithADamagedOneListsNothing) {
  FakeReportDisk none(std::nullopt);
  Sources all(0);
  std::string error;
  EXPECT_TRUE(all.reports.FromDisk(none.Root(), &error).empty());
  // A disk without an identity is an ordinary case: the list is empty and no error is set.
  EXPECT_EQ(error, "");
  FakeReportDisk damaged(std::nullopt);
  // An identity file that exists but holds a single byte must set the error, so the caller can
  // tell a damaged disk from a plain one. The text was still empty after the first call, so what
  // is found below comes from this one.
  FakeReportDisk::Write(damaged.Root() / "KIVREL.DAT", "\x01");
  EXPECT_TRUE(all.reports.FromDisk(damaged.Root(), &error).empty());
  EXPECT_NE(error, "");
}

// A report that cannot be read (a link to nothing, a FIFO) is no line, but the summary counts it
// and the log names it: a filter must never look complete when a file was left out.
TEST(SummaryDisk, UnreadableReportsAreCountedAndNamed) {
  FakeReportDisk disk(0x30002);
  disk.Csv("AB12CD34", "202406", "05101530.CSV", CsvReport("20240605_101530", "CF", "MID", "2024-06-05 10:15:30"));
  const std::filesystem::path gone = disk.Root() / "REPORTS" / "AB12CD34" / "202406" / "06101530.CSV";
  // The link has a valid report name but no target, so it is found while listing and fails only
  // when it is read.
  std::filesystem::create_symlink(disk.Root() / "nothing", gone);
  const std::filesystem::path fifo = disk.Root() / "REPORTS" / "AB12CD34" / "202406" / "07101530.CSV";
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
  // reader has to turn it away without waiting, or the test would hang.
  ASSERT_TRUE(MakeFifo(fifo));
  Sources failedCalibrations(2);
  // The capture must exist before FromDisk runs, as the messages are logged during that call.
  GlogCapture log;
  std::size_t unreadable = 0;
  const std::vector<SummaryLine> lines = failedCalibrations.reports.FromDisk(disk.Root(), nullptr, &unreadable);
  EXPECT_EQ(Column(lines, DetectorSn), (std::vector<std::string>{"MID"}));
  // Neither file's result can be known, so both count even though the filter asks only for failed
  // calibrations.
  EXPECT_EQ(unreadable, 2u);
  EXPECT_EQ(log.Count(gone.string() + " cannot be read"), 1u);
  EXPECT_EQ(log.Count(fifo.string() + " cannot be read"), 1u);

  TempDir folder;
  FakeReportDisk::Write(folder.path() / "a.txt", TextReport("abc", "2019-05-17 08:30:00", "Bump Result:Fail"));
  std::filesystem::create_symlink(folder.path() / "nothing", folder.path() / "b.txt");
  ASSERT_TRUE(MakeFifo(folder.path() / "c.txt"));
  Sources all(0);
  // Back to 0, so the 2 expected below can come only from the folder call.
  unreadable = 0;
  EXPECT_EQ(Column(all.reports.FromTxtFolder(folder.path(), &unreadable), DetectorSn),
            (std::vector<std::string>{"abc"}));
  EXPECT_EQ(unreadable, 2u);
}

TEST(SummaryFolder, TextReportsOfAFolderSortByLabelWithGapsForFilteredOnes) {
  TempDir folder;
  FakeReportDisk::Write(folder.path() / "a.txt", TextReport("abc", "2019-05-17 08:30:00", "Bump Result:Fail"));
  // The extension matches in either case, so b.TXT is listed, while d.csv is left out although its
  // content is a valid text report.
  FakeReportDisk::Write(folder.path() / "b.TXT", TextReport("ABB", "2024-06-01 08:00:00", "Bump Result:Pass"));
  FakeReportDisk::Write(folder.path() / "c.txt", TextReport("abc", "2020-01-01 00:00:00", "Bump Result:Pass"));
  FakeReportDisk::Write(folder.path() / "d.csv", TextReport("zzz", "2020-01-01 00:00:00", "Bump Result:Pass"));
  Sources all(0);
  const std::vector<SummaryLine> lines = all.reports.FromTxtFolder(folder.path());
  // Labels sort greatest first without regard to case: "abc" 2020, "abc" 2019, then "ABB", even
  // though ABB's report is the newest.
  EXPECT_EQ(Column(lines, DetectorSn), (std::vector<std::string>{"abc", "abc", "ABB"}));
  EXPECT_EQ(std::string(RowText(lines[0].row.Date)), "01/01/2020");
  EXPECT_EQ(std::string(RowText(lines[1].row.Date)), "05/17/2019");
  EXPECT_EQ(std::string(RowText(lines[1].row.Time)), "08:30:00");
  Sources passed(3);
  // The failed report in the middle is filtered out after numbering, so the lines left show 1 and
  // 3.
  EXPECT_EQ(Indexes(passed.reports.FromTxtFolder(folder.path())), (std::vector<int>{1, 3}));

  // The label is appended to what the string already holds, so "x:" stays in front. It joins the
  // detector's serial number, not the station's, with the time, whose dashes become slashes.
  std::string label = "x:";
  EXPECT_TRUE(MakeReportLabel(folder.path() / "a.txt", label));
  EXPECT_EQ(label, "x:abc 2019/05/17 08:30:00");
  EXPECT_FALSE(MakeReportLabel(folder.path() / "gone.txt", label));
}

// A report is read as its first 2047 bytes: a key further on is not there for the row, while the
// filter still sees the whole file.
TEST(SummaryFolder, RowsReadTheFirst2047BytesOfAReport) {
  TempDir folder;
  const std::string head = TextReport("SG1", "2024-06-01 08:00:00", "Bump Result:Pass");
  FakeReportDisk::Write(folder.path() / "early.txt", head + "Gas bottle lot:EARLY\r\n");
  // The dots fill the file up to byte 2044 and the line break takes it to 2046. Only the "G" of
  // the key is then within the 2047 bytes, so the row finds no gas lot.
  FakeReportDisk::Write(folder.path() / "late.txt",
                        head + std::string(2047 - head.size() - 3, '.') + "\r\nGas bottle lot:LATE\r\n");
  Sources all(0);
  const std::vector<SummaryLine> lines = all.reports.FromTxtFolder(folder.path());
  ASSERT_EQ(lines.size(), 2u);
  std::vector<std::string> lots;
  for (const SummaryLine& line : lines) lots.emplace_back(RowText(line.row.GasLot));
  // Both reports have the same serial number and time and so equal labels, which leaves their
  // order open; sorting the lots makes the comparison independent of it.
  std::sort(lots.begin(), lots.end());
  EXPECT_EQ(lots, (std::vector<std::string>{"", "EARLY"}));
}

TEST(SummaryStation, RecordsAndLogFilesKeepTheirPositions) {
  const std::vector<DatalogTextLine> records = {
      {"1_GX600_20240610_100000", "Bump Result:Pass\r\nSN:ST\r\nSN:SG-A\r\n"},
      {"2_GX600_20240610_090000", "Calibration Result:Pass\r\nSN:ST\r\nSN:SG-B\r\n"},
      {"3_GX600_20240610_080000", "Bump Result:Fail\r\nSN:ST\r\nSN:SG-C\r\n"},
  };
  Sources bumps(3);
  const std::vector<SummaryLine> lines = bumps.reports.FromStationRecords(records, 5);
  // Only the first record is a passed bump test: the second is a calibration and the third failed.
  EXPECT_EQ(Indexes(lines), (std::vector<int>{1}));
  Sources all(0);
  EXPECT_EQ(Column(all.reports.FromStationRecords(records, 12), DetectorSn),
            (std::vector<std::string>{"SG-A", "SG-B", "SG-C"}));
  const std::vector<SummaryLine> logs =
      all.reports.FromLogFiles({{0, "L_ST_20240610_100000_BP.csv", "Bump result:Pass\r\nBuzzer:Pass\r\n"}, {4, "L.csv", ""}});
  // The index is the entry's own number plus one, so 0 and 4 show as 1 and 5 although the entries
  // are neighbours in the list.
  EXPECT_EQ(Indexes(logs), (std::vector<int>{1, 5}));
  EXPECT_EQ(std::string(RowText(logs[0].row.Buzzer)), "Passed");
  // "L.csv" has no date and its text is empty, yet it still makes a line, with the fallback date.
  EXPECT_EQ(std::string(RowText(logs[1].row.Date)), "01/01/2019");
}

}  // namespace
