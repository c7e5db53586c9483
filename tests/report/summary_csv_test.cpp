// The summary's CSV text against golden files, and read back by Python's csv module.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "report/summary_csv.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

// Read in binary so line ends are compared as stored. A golden file that cannot be opened reads as
// empty and so fails the comparison with any non-empty text.
std::string Golden(const std::string& name) {
  std::ifstream file(TestSourceDir() / "fixtures" / "summary" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The first row fills every exported column and has a comma in its location; the second leaves
// most fields unset and has quotes in its location. Together they cover quoting and empty fields.
std::vector<SummaryLine> TwoLines() {
  SummaryLine first;
  first.index = 7;  // the list's index; the file counts its own
  SummaryRow& a = first.row;
  SetRowText(a.Date, "05/17/2019");
  SetRowText(a.Time, "08:30:00");
  SetRowText(a.Operation, "Bump Test");
  SetRowText(a.DockSN, "ST01");
  SetRowText(a.Location, "Hall, north");
  SetRowText(a.DockFW, "1.02");
  SetRowText(a.GasLot, "L1/L2");
  SetRowText(a.DetectorSN, "SG1");
  SetRowText(a.DetectorFW, "2.10");
  SetRowText(a.SensorNames, "CO/H2S");
  SetRowText(a.SensorName[0], "not exported");
  SetRowText(a.Result, "Passed");
  SetRowText(a.SensorResults, "Passed/---");
  SetRowText(a.Buzzer, "Passed");
  SetRowText(a.Led, "Not Tested");
  SummaryLine second;
  second.index = 3;
  SetRowText(second.row.Operation, "Calibration");
  // Windows-1252 bytes of "é" and "€" pass unchanged.
  SetRowText(second.row.Location, "Caf\xE9 \x80 \"A\"");
  SetRowText(second.row.Buzzer, "---");
  SetRowText(second.row.Led, "---");
  return {first, second};
}

TEST(SummaryCsv, MatchesTheGoldenFilesByteForByte) {
  EXPECT_EQ(SummaryCsvText({}), Golden("header_only.csv"));
  const std::string text = SummaryCsvText(TwoLines());
  EXPECT_EQ(text, Golden("two_rows.csv"));
  // The header is a prefix of the full text, so the two characters behind it are the first row's
  // number: 1, although that line's index is 7.
  EXPECT_EQ(text.substr(Golden("header_only.csv").size(), 2), "1,");
}

// Files left out because they could not be read are said in a last line; none, no line.
TEST(SummaryCsv, FilesLeftOutAreCountedInALastLine) {
  // A count of 0 adds nothing even when a label is passed.
  EXPECT_EQ(SummaryCsvText(TwoLines(), 0, "Left out:"), Golden("two_rows.csv"));
  EXPECT_EQ(SummaryCsvText(TwoLines(), 2, "Left out:"), Golden("two_rows.csv") + "Left out:,2\r\n");
  // The label goes through the same quoting as a field: its comma puts it in quotes. The line is
  // also written when there are no rows.
  EXPECT_EQ(SummaryCsvText({}, 1, "Left out, unread:"), Golden("header_only.csv") + "\"Left out, unread:\",1\r\n");
}

TEST(SummaryCsv, PythonsCsvModuleReadsFifteenFieldsPerLine) {
  TempDir dir;
  const auto path = dir.path() / "summary.csv";
  // The temporary stream closes at the end of the statement, so the file is complete before Python
  // opens it.
  std::ofstream(path, std::ios::binary) << SummaryCsvText(TwoLines());
  const std::string script =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline='')))\n"
      "print(len(rows),set(len(r) for r in rows),rows[1][5],rows[2][5].encode('utf-8').hex(),rows[2][0])\n";
  std::ofstream(dir.path() / "read.py", std::ios::binary) << script;
  // Starts as a failure value, so the check below cannot pass unless the command sets it.
  int exitCode = -1;
  const std::string output =
      RunCommand("/usr/bin/python3 '" + (dir.path() / "read.py").string() + "' '" + path.string() + "'", &exitCode);
  EXPECT_EQ(exitCode, 0);
  // Three rows, header included, all have 15 fields. The second location is printed as the hex of
  // its UTF-8 form, which keeps the output plain ASCII: c3a9 is "é", e282ac is "€" and 22 a quote.
  // The closing 2 is the second row's own number.
  EXPECT_EQ(output, "3 {15} Hall, north " + std::string("436166c3a920e282ac20224122") + " 2\n");
}

}  // namespace
