// The gas-inlet record: a new record, the reset before a column is read, the lot text.
#include "controls/gas_inlet_record.h"

#include <gtest/gtest.h>

namespace {

TEST(GasInletRecord, NewRecordIsEmptyWithTheZeroDate) {
  const GasInletRecord record;
  EXPECT_TRUE(record.expiry.IsValid());
  EXPECT_EQ(record.expiry.Days(), 0.0);
  EXPECT_EQ(LotText(record), u"");
  EXPECT_EQ(record.gasCount, 0);
  EXPECT_EQ(record.soakTime, 0);
  for (const InletGasEntry& entry : record.gases) {
    EXPECT_EQ(entry.gasId, 0);
    EXPECT_EQ(entry.concentration, 0u);
  }
}

TEST(GasInletRecord, ResetGivesOneYearAheadAndNoGases) {
  struct Case {
    LocalTime now;
    LocalDateTimeFields expiry;
  };
  const Case cases[] = {
      {MakeLocalTime(2024, 3, 15, 10, 20, 30), {2025, 3, 15, 10, 20, 30}},
      // The same day next year does not exist.
      {MakeLocalTime(2024, 2, 29, 8, 0, 0), {2025, 2, 28, 8, 0, 0}},
      {MakeLocalTime(2023, 12, 31, 23, 59, 59), {2024, 12, 31, 23, 59, 59}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expiry.year);
    GasInletRecord record;
    SetLotText(record, u"LOT-1");
    record.soakTime = 90;
    record.gasCount = 3;
    record.gases[1] = {0x0250, 50'000, 1, 9};
    ResetInletRecord(record, c.now);
    EXPECT_TRUE(record.expiry.IsValid());
    EXPECT_EQ(record.expiry.ToFields(), c.expiry);
    EXPECT_EQ(LotText(record), u"");
    EXPECT_EQ(record.soakTime, 0);
    EXPECT_EQ(record.gasCount, 0);
    for (const InletGasEntry& entry : record.gases) {
      EXPECT_EQ(entry.gasId, 0);
      EXPECT_EQ(entry.concentration, 0u);
      EXPECT_EQ(entry.decimals, 0);
      EXPECT_EQ(entry.unitId, 2);
    }
  }
}

TEST(GasInletRecord, LotTextStaysInsideItsUnits) {
  GasInletRecord record;
  SetLotText(record, u"ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(LotText(record), u"ABCDEFGHIJKLMNO");  // 15 and the terminator
  EXPECT_EQ(record.lot[15], u'\0');
  // A lot from a file without its terminator: all 16 units, nothing beyond.
  record.lot.fill(u'x');
  EXPECT_EQ(LotText(record), std::u16string(16, u'x'));
  EXPECT_EQ(sizeof record.lot, 32u);
}

}  // namespace
