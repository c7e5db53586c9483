// Every record kind, result code and record line against records built and expected by an
// independent script (its own layouts, its own CRC-8 from crcmod, its own number formatting).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "datalog/datalog_parser.h"
#include "fake_tables.h"
#include "support/run_command.h"
#include "support/test_paths.h"

namespace {

// Runs an external Python script, turns each tab-separated line of its output into a FixtureRow,
// and feeds the row's bytes to a decoder. The result code is compared for every row, the record
// line only where the result is 0. A display format, where the row has one, is applied after
// parsing and before the line is read.
struct FixtureRow {
  std::string name;
  std::vector<std::uint8_t> record;
  int mode = 0;
  bool hasFormat = false;
  unsigned unit = 0, decimals = 0, gas = 0;
  unsigned result = 0;
  std::string line;
};

std::vector<std::string> SplitTabs(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  while (true) {
    const std::size_t tab = text.find('\t', from);
    // Without a further tab the length is huge and substr stops at the end of the text, which
    // yields the last field. Empty fields are kept, so "a\t\tb" gives three.
    fields.push_back(text.substr(from, tab - from));
    if (tab == std::string::npos) return fields;
    from = tab + 1;
  }
}

std::vector<FixtureRow> LoadFixtures() {
  int exitCode = 0;
  const std::string output = RunCommand(
      "/usr/bin/python3 " + (TestSourceDir() / "scripts/datalog_fixtures.py").string(), &exitCode);
  EXPECT_EQ(exitCode, 0) << "fixture script failed";
  std::vector<FixtureRow> rows;
  std::istringstream lines(output);
  std::string text;
  while (std::getline(lines, text)) {
    const auto f = SplitTabs(text);
    // A malformed row fails the test but is skipped, so the others are still checked.
    if (f.size() != 6) {
      ADD_FAILURE() << "bad fixture row: " << text;
      continue;
    }
    FixtureRow row;
    row.name = f[0];
    // Two hex digits make one byte; the bound leaves out an odd last digit.
    for (std::size_t i = 0; i + 1 < f[1].size(); i += 2) {
      row.record.push_back(static_cast<std::uint8_t>(std::stoul(f[1].substr(i, 2), nullptr, 16)));
    }
    row.mode = std::stoi(f[2]);
    if (f[3] != "-") {
      row.hasFormat = true;
      std::sscanf(f[3].c_str(), "%u,%u,%u", &row.unit, &row.decimals, &row.gas);
    }
    row.result = static_cast<unsigned>(std::stoul(f[4]));
    row.line = f[5];
    rows.push_back(std::move(row));
  }
  return rows;
}

TEST(DatalogFixtures, EveryKindDecodesToItsResultAndLine) {
  const auto rows = LoadFixtures();
  // Without this a script that printed nothing would let the loop pass with nothing checked.
  ASSERT_GT(rows.size(), 80u);
  FakeTables tables;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh decoder per row: no row leans on what an earlier one left behind.
    DatalogParser parser(tables);
    parser.SetGasLibrary(&tables.gases);
    const auto result = parser.ParseRecord(row.record.data(), row.record.size(), row.mode);
    ASSERT_EQ(result, row.result);
    // Shorter records are refused before their kind is taken.
    if (row.record.size() >= 32) {
      EXPECT_EQ(parser.GetKind(), row.record[0]);
    }
    if (row.hasFormat) {
      parser.SetSensorFormat(static_cast<std::uint8_t>(row.unit),
                             static_cast<std::uint16_t>(row.decimals),
                             static_cast<std::uint16_t>(row.gas));
    }
    if (result == 0) {
      EXPECT_EQ(parser.RecordText(), row.line);
    }
  }
}

}  // namespace
