// Input validators: the text checks with their result codes, clock records, the expiry window
// against an injected "now", concentration texts, version comparisons and the date text.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "protocol/check_valid.h"

namespace {

// want is the code the check must return; 0 means accepted.
struct TextCase {
  const char* text;
  std::uint8_t want;
};

// std::function lets plain functions and the lambdas that bind a partial flag share this loop. The
// name goes into the trace because a failure shows just the text.
void ExpectCodes(const char* name, const std::function<std::uint8_t(std::string_view)>& check,
                 std::initializer_list<TextCase> cases) {
  SCOPED_TRACE(name);
  for (const TextCase& c : cases) {
    EXPECT_EQ(check(c.text), c.want) << '"' << c.text << '"';
  }
}

// Input classes per check: the empty text, the length bounds, each forbidden character class,
// and non-ASCII characters whose low byte would pass as ASCII (U+0131 ends in 0x31 = '1',
// U+0141 in 0x41 = 'A', U+0120 in 0x20 = ' ').
TEST(TextChecks, LengthAndCharacterCodes) {
  // 15 characters pass and 16 give 1. A character outside printable ASCII gives 6, and that
  // includes the tab and 0x7F.
  ExpectCodes("CheckPrintableText15", CheckPrintableText15,
              {{"", 0}, {"Lot 42-A/b~", 0}, {"123456789012345", 0}, {"1234567890123456", 1},
               {"tab\there", 6}, {"caf\u00e9", 6}, {"\u0120", 6}, {"\x7f", 6}});
  ExpectCodes("CheckPrintableText31", CheckPrintableText31,
              {{"1234567890123456789012345678901", 0}, {"12345678901234567890123456789012", 1}});
  // Two characters where three to five are wanted: too short gives the same code 1 as too long.
  EXPECT_EQ(CheckPrintableText("ab", 3, 5), 1);
  // The length is judged before the value: 999 has three digits and gives 4 for exceeding 365,
  // while 1000 gives 1. Signs and blanks are not digits and give 3.
  ExpectCodes("CheckDayCount", CheckDayCount,
              {{"", 0}, {"0", 0}, {"365", 0}, {"366", 4}, {"999", 4}, {"1000", 1}, {"3a", 3},
               {"-1", 3}, {" 1", 3}, {"\u0131", 3}});
  ExpectCodes("CheckDigits10", CheckDigits10,
              {{"", 0}, {"0123456789", 0}, {"01234567890", 1}, {"12.5", 3}, {"\u0131", 3}});
  // Takes digits alone, whatever its name suggests: the letter "a" gives 3, as does the full-width
  // digit U+FF11.
  ExpectCodes("CheckAsciiText10", CheckAsciiText10,
              {{"9999999999", 0}, {"99999999999", 1}, {"\uff11", 3}, {"a", 3}});
  // Unlike the checks above, the empty text is refused here. The last text has four characters in
  // five UTF-8 bytes and must give 3 for its character, not 1 for its length.
  ExpectCodes("CheckFourDigits", CheckFourDigits,
              {{"0000", 0}, {"123", 1}, {"12345", 1}, {"", 1}, {"12a4", 3}, {"12\u01314", 3}});
  ExpectCodes("CheckNameText24", CheckNameText24,
              {{"", 0}, {"CH4 Methane-gas_2", 0}, {"123456789012345678901234", 0},
               {"1234567890123456789012345", 1}, {"NO2.", 5}, {"Gas\u0141", 5}, {"\u00c4", 5}});
  // Stricter than the name check before it: '-' and '_' pass there but give 5 here. The blank
  // passes in both.
  ExpectCodes("CheckShortCode5", CheckShortCode5,
              {{"", 0}, {"AB 12", 0}, {"ABC123", 1}, {"A-B", 5}, {"A_B", 5}});
}

TEST(TextChecks, DecimalText) {
  // Outer blanks do not count towards the 11 characters: " 12345678901 " gets past the length and
  // gives 4 for its value. The limit 2147483647 applies to the digits without the point, so
  // 21474836.47 just fits and 214748364.8, read as 2147483648, does not.
  ExpectCodes("CheckDecimalText", CheckDecimalText,
              {{" 12.5 ", 0}, {"\t12.5\r\n", 0}, {"", 0}, {".", 0}, {"0.000000001", 0},
               {"1.2.3", 2}, {"1,5", 3}, {"-1", 3}, {"1e5", 3}, {"1\u00b75", 3},
               {"\u01312", 3}, {"123456789012", 1}, {" 12345678901 ", 4},
               {"2147483647", 0}, {"2147483648", 4}, {"214748364.8", 4}, {"21474836.47", 0},
               {"99999999999", 4}, {"9999999999.", 4}});
}

TEST(TextChecks, SerialAndUserIds) {
  const auto serial = [](bool partial) {
    return [partial](std::string_view text) { return CheckSensorSerialText(text, partial); };
  };
  // A full serial has eight characters: four letters or digits of either case, then four digits. A
  // bad character in the first half gives 6, one in the second half gives 3.
  ExpectCodes("CheckSensorSerialText full", serial(false),
              {{"AB121234", 0}, {"ab1z0000", 0}, {"AB1", 1}, {"AB1212345", 1}, {"A_C11234", 6},
               {"ABCD12X4", 3}, {"AB\u0131C1234", 6}});
  // While the text is still shorter than eight characters its content is not judged, so even "_-!"
  // passes. At eight the full rules apply, and nine give 1.
  ExpectCodes("CheckSensorSerialText partial", serial(true),
              {{"AB1", 0}, {"_-!", 0}, {"", 0}, {"A_C11234", 6}, {"ABCD12X4", 3},
               {"AB1212345", 1}});
  const auto user = [](bool partial) {
    return [partial](std::string_view text) { return CheckUpperAlnumText8(text, partial); };
  };
  ExpectCodes("CheckUpperAlnumText8 full", user(false),
              {{"ABCDEF12", 0}, {"ABCDEFgH", 7}, {"ABCD-FGH", 6}, {"ABCDEFG", 1},
               {"ABCDEF\u0141H", 6}, {"ABCDEF\u00e9H", 6}});
  // Here a short text is already judged by its characters, unlike a partial serial: "ab" gives 7
  // for lower case and "A B" gives 6 for the blank.
  ExpectCodes("CheckUpperAlnumText8 partial", user(true),
              {{"AB1", 0}, {"", 0}, {"ab", 7}, {"A B", 6}, {"ABCDEFGHI", 1}});
}

TEST(RangePredicates, TrueOutsideTheRange) {
  const struct {
    // The parameter is 64 bits wide, so -1 and 65536 reach IsOutsideU16 as they are instead of
    // wrapping into its range.
    bool (*outside)(std::int64_t);
    std::int64_t lowest, highest;
  } ranges[] = {
      {IsOutside0To60, 0, 60},
      {IsOutside10To120, 10, 120},
      {IsOutside1To254, 1, 254},
      {IsOutsideU16, 0, 0xFFFF},
  };
  for (const auto& r : ranges) {
    EXPECT_TRUE(r.outside(r.lowest - 1)) << r.lowest;
    EXPECT_FALSE(r.outside(r.lowest)) << r.lowest;
    EXPECT_FALSE(r.outside(r.highest)) << r.highest;
    EXPECT_TRUE(r.outside(r.highest + 1)) << r.highest;
  }
}

// The year takes two bytes, high byte first: 0x07, 0xE8 is 2024. Years from 2015 to 2099 pass, and
// seconds up to 61. The last record is wrong in each field after the year and gives 2, the month's
// code.
TEST(ClockRecords, FirstFieldOutOfRangeGivesItsCode) {
  const struct {
    std::array<std::uint8_t, 7> record;
    std::uint8_t want;
  } rtc[] = {
      {{0x07, 0xE8, 3, 5, 8, 9, 10}, 0},   {{0x07, 0xDE, 3, 5, 8, 9, 10}, 1},  // 2014
      {{0x07, 0xDF, 1, 1, 0, 0, 0}, 0},    {{0x08, 0x33, 12, 31, 23, 59, 61}, 0},  // 2099
      {{0x08, 0x34, 1, 1, 0, 0, 0}, 1},    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
      {{0x07, 0xE8, 0, 5, 8, 9, 10}, 2},   {{0x07, 0xE8, 13, 5, 8, 9, 10}, 2},
      {{0x07, 0xE8, 3, 0, 8, 9, 10}, 3},   {{0x07, 0xE8, 3, 32, 8, 9, 10}, 3},
      {{0x07, 0xE8, 3, 5, 24, 9, 10}, 4},  {{0x07, 0xE8, 3, 5, 8, 60, 10}, 5},
      {{0x07, 0xE8, 3, 5, 8, 9, 62}, 6},   {{0x07, 0xE8, 13, 32, 24, 60, 62}, 2},
  };
  for (const auto& c : rtc) {
    EXPECT_EQ(CheckRtcRecord(c.record), c.want)
        << int{c.record[0]} * 256 + c.record[1] << '-' << int{c.record[2]};
  }
  // Here the year is one byte counted from 2000: 15 to 99 pass, 14 and 100 give 1. The later
  // fields keep the codes of the long record.
  const struct {
    std::array<std::uint8_t, 6> record;
    std::uint8_t want;
  } shortDates[] = {
      {{24, 3, 5, 8, 9, 10}, 0}, {{14, 3, 5, 8, 9, 10}, 1}, {{15, 1, 1, 0, 0, 0}, 0},
      {{99, 12, 31, 23, 59, 61}, 0}, {{100, 1, 1, 0, 0, 0}, 1}, {{24, 13, 5, 8, 9, 10}, 2},
      {{24, 3, 5, 8, 9, 62}, 6},
  };
  for (const auto& c : shortDates) {
    EXPECT_EQ(CheckShortDateRecord(c.record), c.want) << int{c.record[0]};
  }
}

TEST(ExpiryDate, WindowFromTodayToTwoYearsAhead) {
  using std::chrono::milliseconds;
  // The time of day is there to show that it does not matter: the window runs from midnight to
  // midnight, so 10:00 passes although it is already over at 14:30.
  const LocalTime now = MakeLocalTime(2024, 3, 5, 14, 30, 0);
  const struct {
    const char* name;
    LocalTime date;
    std::uint8_t want;
  } cases[] = {
      {"yesterday", MakeLocalTime(2024, 3, 4, 12), 1},
      {"today 00:00", MakeLocalTime(2024, 3, 5), 1},
      {"today 00:00:00.4", MakeLocalTime(2024, 3, 5) + milliseconds(400), 1},
      {"today 00:00:01", MakeLocalTime(2024, 3, 5, 0, 0, 1), 0},
      {"earlier today", MakeLocalTime(2024, 3, 5, 10), 0},
      {"tomorrow", MakeLocalTime(2024, 3, 6), 0},
      {"two years ahead less a second", MakeLocalTime(2026, 3, 4, 23, 59, 59), 0},
      {"two years ahead less 0.4 s", MakeLocalTime(2026, 3, 5) - milliseconds(400), 10},
      {"two years ahead", MakeLocalTime(2026, 3, 5), 10},
      {"three years ahead", MakeLocalTime(2027, 1, 1), 10},
  };
  // Fractions behave as if rounded to the nearest second: 0.4 s past midnight is refused like
  // midnight itself, and 23:59:59.6 before the limit like the limit, while 23:59:59 passes.
  for (const auto& c : cases) {
    EXPECT_EQ(CheckExpiryDate(c.date, now), c.want) << c.name;
  }
  // From 29 February there is no such day two years ahead: the limit is 28 February then, so
  // that a date years ahead cannot pass on a leap day.
  const LocalTime leapDay = MakeLocalTime(2024, 2, 29, 9);
  EXPECT_EQ(CheckExpiryDate(MakeLocalTime(2030, 1, 1), leapDay), 10);
  EXPECT_EQ(CheckExpiryDate(MakeLocalTime(2026, 2, 27, 23, 59, 59), leapDay), 0);
  EXPECT_EQ(CheckExpiryDate(MakeLocalTime(2026, 2, 28), leapDay), 10);
  // The lower bound needs no adjustment on a leap day: midnight of the day itself gives 1, as on
  // other days.
  EXPECT_EQ(CheckExpiryDate(MakeLocalTime(2024, 2, 29), leapDay), 1);
}

TEST(ConcentrationText, SplitsValueAndDecimals) {
  const struct {
    const char* text;
    bool ok;
    std::int64_t value;
    std::uint8_t decimals;
  } cases[] = {
      {"12.50", true, 1250, 2}, {"1.5  ", true, 15, 1}, {" 7 ", true, 7, 0},
      {"3.", true, 3, 0},       {".25", true, 25, 2},   {"2147483647", true, 2147483647, 0},
      {"1.2.3", false, -9, 9},  {"abc", false, -9, 9},  {"2147483648", false, -9, 9},
  };
  for (const auto& c : cases) {
    // Values no accepted text in the table yields, set anew for each case: a refused text must
    // leave both outputs untouched, and they still hold -9 and 9 afterwards.
    std::int64_t value = -9;
    std::uint8_t decimals = 9;
    EXPECT_EQ(check_concentration_valid(c.text, value, decimals), c.ok) << c.text;
    // The value is the digits without the point, trailing zeros included: "12.50" gives 1250 with
    // 2 decimals, not 125 with 1.
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(decimals, c.decimals) << c.text;
  }
  const struct {
    const char* text;
    std::uint8_t want;
  } counts[] = {{"1.25", 2}, {"3", 0}, {" 1.5 ", 1}, {"1.2.3", 2}, {"1.", 0}, {"", 0}};
  // Counting does not validate: "1.2.3", refused above, still gives 2.
  for (const auto& c : counts) EXPECT_EQ(CountDecimals(c.text), c.want) << c.text;
}

TEST(Versions, CompareDottedVersions) {
  const struct {
    const char* first;
    const char* second;
    bool notAbove;
  } cases[] = {
      {"1.2.10", "1.3", true}, {"2.0", "1.9.9", false}, {"1.2", "1.2.5", true},
      {"1.2.5", "1.2", true},  {"1.10", "1.9", false},  {"1.0", "1.0", true},
      {"", "0", true},         {"1", "2", true},         {"3", "2.9", false},
      // Long components compare as numbers, never through a fixed buffer.
      {"1.123456789", "1.99999999", false}, {"1.99999999999999999999", "1.4294967296", true},
  };
  // True means that the first is not above the second. Just the components both have are compared,
  // so 1.2.5 against 1.2 is true in either order, while 1.10 is above 1.9.
  for (const auto& c : cases) {
    EXPECT_EQ(CompareDottedVersions(c.first, c.second), c.notAbove)
        << c.first << " vs " << c.second;
  }
}

TEST(Versions, CompareVersionText) {
  const struct {
    const char* first;
    const char* second;
    std::uint8_t want;
  } cases[] = {
      {"1.2.3", "1.2.3", 3}, {"1.2", "1.3", 2},    {"1.10", "1.9", 4},  {"1.02", "1.2", 2},
      {"1.2.3", "1.2", 2},   {"1.2", "1.2.3", 4},  {"", "", 3},         {"2", "10", 2},
      {"1.12345678", "1.12345679", 2}, {"1.00000000000000000001", "1.1", 2},
  };
  // 2 stands for lower, 3 for equal, 4 for higher. Leading zeros count, so 1.02 is below 1.2. When
  // one text goes on after the other has ended, the longer one gives 2 and the shorter 4.
  for (const auto& c : cases) {
    EXPECT_EQ(CompareVersionText(c.first, c.second), c.want) << c.first << " vs " << c.second;
  }
}

// The result is true when the version is not covered, so a caller has to read it the other way
// round from the name.
TEST(Versions, ListCoversSinglesRangesAndLastVersionUpwards) {
  // Versions between the items are not covered, such as 1.5. The last item is a single version and
  // so is open upwards, which lets in 2.1 and 10.0.
  const char* list = "1.0.0,1.2.0~1.3.0,2.0.0";
  const struct {
    const char* version;
    bool notCovered;
  } cases[] = {
      {"1.5", true},    {"0.9", true},  {"1.1", true},   {"1.0.0", false}, {"1.2.0", false},
      {"1.2.5", false}, {"1.3.0", false}, {"2.0.0", false}, {"2.1", false}, {"10.0", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsVersionInList(c.version, list), c.notCovered) << c.version;
  }
  // A null version or a null list counts as not covered.
  EXPECT_TRUE(IsVersionInList(nullptr, list));
  EXPECT_TRUE(IsVersionInList("1.0", nullptr));
  // A range written with '-' works the same way; '~' wins when both appear.
  EXPECT_FALSE(IsVersionInList("1.5", "1.0-2.0"));
  // A range in last place keeps its upper end; unlike a single version, it does not reach upwards.
  EXPECT_TRUE(IsVersionInList("2.5", "1.0-2.0"));
  // Split at '~', the upper end is "2.0-beta" and 1.5 lies inside; false again means covered.
  EXPECT_FALSE(VersionMatchesItem("1.5", "1.0~2.0-beta", true));
  // True means outside here as well, and the lower bound itself belongs to the range.
  EXPECT_TRUE(IsVersionInRange("0.9", "1.0", "2.0"));
  EXPECT_FALSE(IsVersionInRange("1.0", "1.0", "2.0"));
}

TEST(DateText, OrderFollowsTheLocale) {
  // A locale starting with "zh" puts the year first, with or without a region or encoding; the
  // others tried here, the empty one included, put the month first.
  EXPECT_EQ(FormatDateTimeByLocale(2024, 3, 5, 8, 9, 10, "zh_CN.UTF-8"), "2024/03/05 08:09:10");
  EXPECT_EQ(FormatDateTimeByLocale(2024, 3, 5, 8, 9, 10, "zh_TW"), "2024/03/05 08:09:10");
  EXPECT_EQ(FormatDateTimeByLocale(2024, 3, 5, 8, 9, 10, "en_US.UTF-8"), "03/05/2024 08:09:10");
  EXPECT_EQ(FormatDateTimeByLocale(2024, 3, 5, 8, 9, 10, ""), "03/05/2024 08:09:10");
  // Fields out of range are written whole.
  EXPECT_EQ(FormatDateTimeByLocale(65535, 255, 255, 255, 255, 255, "C"),
            "255/255/65535 255:255:255");
  // The smallest int is written as a difference because 2147483648 does not fit an int. Two digits
  // are a minimum width, so 0 becomes "00", while longer numbers must not be cut.
  EXPECT_EQ(FormatDateTimeByLocale(-2147483647 - 1, -1, 0, 0, 0, 0, "zh"),
            "-2147483648/-1/00 00:00:00");
}

}  // namespace
