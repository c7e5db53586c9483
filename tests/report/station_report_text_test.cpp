// Station report texts: reading an item from a position, dates through the 5-byte field copy,
// the three line classes against whole lines, the line walk, and the family-16 conversion.
#include <gtest/gtest.h>

#include <string>

#include "report/station_report_text.h"

namespace sr = station_report;

namespace {

// One row of the search table. The value is compared only when found is true, so rows that expect
// no match leave it empty.
struct ItemCase {
  const char* name;
  std::string text;
  std::string key;
  std::size_t from;
  sr::KeyStyle style;
  bool found;
  std::string value;
};

// Each row runs one search from the given position. The key style decides what is dropped around
// the value: kPlain nothing, kNoSeparator the one character after the key, kQuoted the closing
// quote. A key with nothing behind it is still found, with an empty value.
TEST(StationReportText, FindItemReadsTheValueUpToCrLf) {
  using enum sr::KeyStyle;
  const ItemCase cases[] = {
      {"value behind the key", "SN:ABC\r\nTime:x\r\n", "SN:", 0, kPlain, true, "ABC"},
      {"a blank belongs to the value", "Sensor type: CO\r\n", "Sensor type:", 0, kPlain, true, " CO"},
      {"a bare LF does not end it", "SN:A\nB\r\n", "SN:", 0, kPlain, true, "A\nB"},
      {"at the end without CR LF it runs to the end", "x\r\nBuzzer:Pass", "Buzzer:", 0, kPlain, true, "Pass"},
      {"a key inside an earlier value is found there", "Model:SN:X\r\nSN:Y\r\n", "SN:", 0, kPlain, true,
       "X"},
      {"search starts at the position", "SN:A\r\nSN:B\r\n", "SN:", 1, kPlain, true, "B"},
      {"case-sensitive", "sn:A\r\n", "SN:", 0, kPlain, false, ""},
      {"key held without separator skips one", "Firmware ver:1.0\r\n", "Firmware ver", 0, kNoSeparator, true, "1.0"},
      {"key without separator at the very end", "Firmware ver", "Firmware ver", 0, kNoSeparator, true, ""},
      {"quoted value loses its closing quote", "SN,=\"AB12\"\r\n", "SN,=\"", 0, kQuoted, true, "AB12"},
      {"quoted empty value", "SN,=\"\r\n", "SN,=\"", 0, kQuoted, true, ""},
      {"position past the text", "SN:A", "SN:", 99, kPlain, false, ""},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto item = sr::FindItem(c.text, c.key, c.from, c.style);
    // An ASSERT leaves the test at the first mismatch, so the item is never dereferenced below
    // when the search came back empty.
    ASSERT_EQ(item.has_value(), c.found);
    if (c.found) {
      EXPECT_EQ(item->value, c.value);
    }
  }
  // "Model:SN:X\r\nSN:Y": the first "SN:" stands inside the model's value.
  const auto inside = sr::FindItem("Model:SN:X\r\nSN:Y\r\n", "SN:");
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->value, "X");
  // The start is an offset into the whole text: "Model:" takes 0 to 5 and "SN:" 6 to 8, so the
  // value begins at 9.
  EXPECT_EQ(inside->valueStart, 9u);
}

// Fields are taken by position: the year from characters 0 to 3, the month from 5 and 6, the day
// from 8 and 9, and with a time the hour from 11, the minute from 14 and the second from 17. With
// a leading blank the year reads " 202" and gives 202, while the month and day both read "-0" and
// give 0.
TEST(StationReportText, DatesFollowAtoiOnFixedPlaces) {
  struct DateCase {
    const char* name;
    const char* value;
    bool withTime;
    sr::ReportDate want;
  };
  const DateCase cases[] = {
      {"date and time", "2024-03-05 08:09:10", true, {2024, 3, 5, 8, 9, 10}},
      {"separators are not checked", "2024x03y05z08:09:10", true, {2024, 3, 5, 8, 9, 10}},
      {"date only", "2025-12-31", false, {2025, 12, 31, 0, 0, 0}},
      {"a leading blank shifts every field", " 2024-03-05 08:09:10", true, {202, 0, 0, 0, 0, 0}},
      {"reading stops at a non-digit", "20a4-1b-0c", false, {20, 1, 0, 0, 0, 0}},
      {"a short value gives 0 beyond its end", "2024-0", true, {2024, 0, 0, 0, 0, 0}},
      {"blanks skipped as atoi does", "  24- 3- 5", false, {24, 3, 5, 0, 0, 0}},
      {"empty", "", true, {}},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the whole struct, so the time fields must be 0 when only the date is asked for.
    EXPECT_EQ(sr::ReadReportDate(c.value, c.withTime), c.want);
  }
}

TEST(StationReportText, CopyField4EndsWithinFiveBytes) {
  // Filled with non-zero bytes so that the string comparisons pass only if the copy writes its own
  // terminator.
  std::array<char, 5> field{'x', 'x', 'x', 'x', 'x'};
  sr::CopyField4(field, "12", 4);
  EXPECT_STREQ(field.data(), "12");
  sr::CopyField4(field, "123456", 4);
  EXPECT_STREQ(field.data(), "1234");
  // A count above 4 is held to 4, which leaves the fifth byte for the terminator.
  sr::CopyField4(field, "123456", 9);
  EXPECT_STREQ(field.data(), "1234");
  // The literal is split because "\02" would be a single octal escape. The explicit length 3 keeps
  // the embedded NUL in the view, and the field then reads as "1".
  sr::CopyField4(field, std::string_view("1\0" "2", 3), 4);
  EXPECT_STREQ(field.data(), "1");
}

// The result words must start the line and be followed directly by a colon or comma, with any text
// after it; "result" may begin with either case. A sensor header is stricter: exactly one digit
// between the blank and the "#", and nothing behind it. Every line is put to all three checks, so
// no line may fall into two classes.
TEST(StationReportText, LineClassesMatchTheWholeLine) {
  struct LineCase {
    const char* line;
    bool bump, calibration, header;
  };
  const LineCase cases[] = {
      {"Bump result:Pass", true, false, false},
      {"Bump Result:Fail", true, false, false},
      {"Bump result,Pass", true, false, false},
      {"Bump result Pass", false, false, false},
      {" Bump result:Pass", false, false, false},
      {"Calibration result:N/A", false, true, false},
      {"Calibration Result,", false, true, false},
      {"Sensor 1#", false, false, true},
      {"Sensor 10#", false, false, false},
      {"Sensor 1 #", false, false, false},
      {"Sensor 1#x", false, false, false},
      {"Sensor a#", false, false, false},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(sr::IsBumpResultLine(c.line), c.bump);
    EXPECT_EQ(sr::IsCalibrationResultLine(c.line), c.calibration);
    EXPECT_EQ(sr::IsSensorHeaderLine(c.line), c.header);
  }
}

TEST(StationReportText, BumpResultLineMustEndWithCr) {
  EXPECT_TRUE(sr::HasBumpResultLine("Time:1\r\nBump result:Pass\r\n"));
  EXPECT_FALSE(sr::HasBumpResultLine("Time:1\r\nBump result:Pass"));       // the last line is not looked at
  EXPECT_FALSE(sr::HasBumpResultLine("Time:1\nBump result:Pass\n"));       // a bare LF ends no line
  EXPECT_FALSE(sr::HasBumpResultLine("Calibration result:Pass\r\n"));
  // A long line is cut to its first 127 characters, which still match.
  EXPECT_TRUE(sr::HasBumpResultLine("Bump result:" + std::string(5000, 'P') + "\r\n"));
}

// A CR ends a line and the character after it is skipped whatever it is. In "c\rxd" the walk
// therefore reports "c", drops "x" and goes on with "d".
TEST(StationReportText, LineWalkCutsLongLinesAndStepsOverCrAndOneMore) {
  std::vector<std::string> lines;
  std::vector<bool> ended;
  sr::ForEachLine("a\r\n" + std::string(300, 'b') + "\r\nc\rxd", [&](std::string_view line, bool end) {
    // The view is copied into a string so that the checks after the walk do not depend on how long
    // it stays valid.
    lines.emplace_back(line);
    ended.push_back(end);
  });
  // Stops here on a wrong count, since the indexes below would otherwise run past the vector.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], std::string(sr::kMaxLineLength, 'b'));
  EXPECT_EQ(lines[2], "c");
  EXPECT_EQ(lines[3], "d");  // "x" was stepped over as the LF's place
  // The flag tells whether a CR closed the line. The cut line of 300 characters still counts as
  // ended, while "d" runs out with the text.
  EXPECT_EQ(ended, (std::vector<bool>{true, true, true, false}));
}

// Text before the first "Overview" is dropped; without that word everything stays. Commas become
// colons, and "=" and quotes become blanks one for one, so SN,="AB" turns into "SN:", two blanks,
// "AB" and one blank.
TEST(StationReportText, CsvReportToTextKeepsFromOverviewAndTurnsSeparators) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Head,=\"x\"\r\nOverview\r\nSN,=\"AB\"\r\n", "Overview\r\nSN:  AB \r\n"},
      {"SN,=\"AB\"", "SN:  AB "},
      {"a,b,c", "a:b:c"},
      {"", ""},
      {"x Overview Overview,", "Overview Overview:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(sr::CsvReportToText(c.in), c.out);
  }
}

}  // namespace
