// The instrument command table: size, groups, uid formula and the rows with special columns.
#include "model/product/command_data_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

// The groups add up to the whole table, 75 + 78 + 59 = 212, so no row lies outside these three.
// The sort check lets equal neighbours pass, and the set is what finds a uid used twice. A new row
// changes the total and the count of its group.
TEST(CommandDataSet, CountsAndOrder) {
  EXPECT_EQ(kCommandDataSet.size(), 212u);
  std::map<std::uint32_t, int> groups;
  for (const auto& row : kCommandDataSet) ++groups[row.uid >> 16];
  EXPECT_EQ(groups[0x1000], 75);
  EXPECT_EQ(groups[0x1001], 78);
  EXPECT_EQ(groups[0x10FF], 59);
  EXPECT_TRUE(std::is_sorted(kCommandDataSet.begin(), kCommandDataSet.end(),
                             [](const auto& a, const auto& b) { return a.uid < b.uid; }));
  std::set<std::uint32_t> unique;
  for (const auto& row : kCommandDataSet) unique.insert(row.uid);
  EXPECT_EQ(unique.size(), kCommandDataSet.size());
}

// A uid is built from the command code and the sub-command, so FF F3 with 00 gives 0x10FFF300.
// Rows of the four listed codes carry one sub-command byte; a row of another code must have none.
TEST(CommandDataSet, UidFormulaAndSubCommands) {
  const std::set<std::uint16_t> subCommandFamilies{0xFFF3, 0xFFF5, 0xFFF9, 0xFFFB};
  for (const auto& row : kCommandDataSet) {
    SCOPED_TRACE(row.name);
    // This row does not follow the formula; its code and sub-command are checked after the loop.
    if (row.uid == kUidWaitDeviceUpdate) continue;
    EXPECT_EQ(row.uid, MakeCommandUid(row.CommandCode(), row.subCommand));
    const bool expectSub = subCommandFamilies.count(row.CommandCode()) > 0;
    EXPECT_EQ(row.hasSubCommand, expectSub ? 1 : 0);
    EXPECT_EQ(row.subCommandLength, expectSub ? 1 : 0);
  }
  const auto& virtualRow = kCommandDataSet[FindCommandIndex(kUidWaitDeviceUpdate)];
  EXPECT_EQ(virtualRow.CommandCode(), 0xFFFF);
  EXPECT_EQ(virtualRow.subCommand, 0xFF);
}

// A new row that tolerates "not supported" has to be added to this set, or the test fails on it.
TEST(CommandDataSet, NotSupportedIsErrorExceptThreeRows) {
  const std::set<std::uint32_t> lenient{0x10009C00, 0x10012D00, 0x10015100};
  for (const auto& row : kCommandDataSet) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.notSupportedIsError, lenient.count(row.uid) ? 0 : 1);
  }
}

// Rows that are not in the map must wait 0 seconds, so a wait added to the table has to be entered
// here too.
TEST(CommandDataSet, Waits) {
  const std::map<std::uint32_t, int> waits{
      {0x10FFF500, 4}, {0x10FFF501, 4}, {0x10FFF503, 1}, {0x10FFF98C, 3},
      {0x10FFF990, 1}, {0x10FFF9B0, 1}, {0x10FFFB01, 3}, {0x10FFFB03, 1},
      {0x10FFFB08, 5}, {0x10FFFB0A, 4}, {0x10FFFB0B, 4}};
  for (const auto& row : kCommandDataSet) {
    const auto it = waits.find(row.uid);
    EXPECT_EQ(row.waitSeconds, it == waits.end() ? 0 : it->second) << row.name;
  }
}

// Where a length is stated it includes the code bytes: "get sn" has 14, two for the code and
// twelve characters. The record count has 0, and its reply does vary in length with the mask.
TEST(CommandDataSet, LookupsAndReplyLengths) {
  struct Case {
    std::uint32_t uid;
    bool found;
    int replyLength;
    const char* name;
  };
  const Case cases[] = {
      {0x10000200, false, 0, ""},  // code 00 02 is not in the table
      {0x10001700, true, 14, "get sn"},
      {0x10000100, true, 0, "get installed sensor list"},
      {0x10011100, true, 7, "get calibration /measurement gas"},
      {0x10FFF300, true, 0, "datalog command - get record count"},
      {0x10FFFB0B, true, 21, "boot loader command - get device information"},
      {0x10014100, true, 130, "get tandrel users"},
      {0x10FFFE00, true, 4, "return last error code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid);
    const int index = FindCommandIndex(c.uid);
    ASSERT_EQ(index >= 0, c.found);
    // A missing uid gives a negative index, which must not be used to reach into the table.
    if (!c.found) continue;
    const auto& row = kCommandDataSet[static_cast<std::size_t>(index)];
    EXPECT_EQ(row.expectedReplyLength, c.replyLength);
    EXPECT_STREQ(row.name, c.name);
  }
  const auto& datalog = kCommandDataSet[static_cast<std::size_t>(FindCommandIndex(0x10FFF300))];
  // The sub-command byte is 0x00, so this flag is what tells it from a row without one.
  EXPECT_EQ(datalog.hasSubCommand, 1);
  EXPECT_EQ(*datalog.SubCommandBytes(), 0x00);
}

}  // namespace
