// Gas sets: sizes, ids by position and by name, names by id, and the misses that log.
#include "utils/kivrel/gas_set.h"

#include <gtest/gtest.h>

#include "support/glog_capture.h"

namespace {

// Positions count from 0, so 14 and 5 are the last ones in sets of 15 and 6, and 6 is the first
// one past the end of set 2. An unknown set has size 0, and a bad set or position gives 0xFFFF.
TEST(GasSet, SizesAndPositions) {
  EXPECT_EQ(GasSet::GasSetSize(0), 15u);
  EXPECT_EQ(GasSet::GasSetSize(1), 15u);
  EXPECT_EQ(GasSet::GasSetSizeOf(2), 6u);
  EXPECT_EQ(GasSet::GasSetSize(3), 0u);
  EXPECT_EQ(GasSet::GasSetSize(-1), 0u);
  EXPECT_EQ(GasSet::GasIdInSet(0, 14), 0x0D8C);
  EXPECT_EQ(GasSet::GasIdInSet(1, 4), 0x08A0);
  EXPECT_EQ(GasSet::GasIdInSet(2, 5), 0x0810);
  EXPECT_EQ(GasSet::GasIdInSet(2, 6), 0xFFFF);
  EXPECT_EQ(GasSet::GasIdInSet(7, 0), 0xFFFF);
}

TEST(GasSet, LookupsByNameAndId) {
  GlogCapture log;
  EXPECT_EQ(GasSet::GasIdByName(2, "CH4"), 0x0990);
  EXPECT_EQ(GasSet::GasIdByName(1, "ETO"), 0x0680);
  EXPECT_EQ(GasSet::GasNameById(1, 0x0820), "HF");
  EXPECT_EQ(GasSet::GasNameById(0, 0x30D8C), "THT");  // compared as 16 bits
  // Must run before the misses below, because the same capture collects their messages too.
  EXPECT_TRUE(log.Messages().empty());

  EXPECT_EQ(GasSet::GasIdByName(0, "CH4"), 0xFFFF);
  EXPECT_EQ(GasSet::GasIdByName(5, "CO"), 0xFFFF);
  EXPECT_EQ(GasSet::GasIdByName(0, "co"), 0xFFFF);
  // The id that set 1 names HF is a miss in set 2; 0x0820 is the 2080 of the last message, which
  // prints ids in decimal.
  EXPECT_EQ(GasSet::GasNameById(2, 0x0820), std::nullopt);
  const auto messages = log.Messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0], "the gas name CH4 beyond gas set");
  EXPECT_EQ(messages[3], "the gas id 2080 beyond gas set");
}

}  // namespace
