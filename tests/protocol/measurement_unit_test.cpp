// Measurement units: names with their non-ASCII characters, ids compared by their low 8 bits,
// and the conversion exponents read [source][destination].
#include "protocol/measurement_unit.h"

#include <gtest/gtest.h>

#include "support/glog_capture.h"

namespace {

// Row n of the table holds the unit with id n, so one loop can check the lookup by id, the lookup
// by index and the way back from name to id. The way back needs twelve different names.
TEST(MeasurementUnit, NamesByIdAndIndex) {
  ASSERT_EQ(MeasurementUnit::GetCount(), 12u);
  ASSERT_EQ(MeasurementUnitTable().size(), 12u);
  // The last two names are split after the escape because C and F are hex digits and would
  // otherwise be read as part of \xBA.
  const std::string_view names[] = {"",    "10^-6", "ppm",  "%",    "%LEL",
                                    "mg/m\xC2\xB3", "\xCE\xBCmol/mol", "ppb",
                                    "\xCE\xBCg/m\xC2\xB3", "%VOL", "\xC2\xBA" "C",
                                    "\xC2\xBA" "F"};
  for (std::uint32_t id = 0; id < 12; ++id) {
    EXPECT_EQ(MeasurementUnit::GetName(id), names[id]) << id;
    EXPECT_EQ(MeasurementUnit::GetName(0x300 + id), names[id]) << id;  // low 8 bits only
    EXPECT_EQ(MeasurementUnit::GetNameByIndex(id), names[id]) << id;
    EXPECT_EQ(MeasurementUnit::FindIdByName(names[id]), id) << id;
  }
}

TEST(MeasurementUnit, MisfitsGiveNeutralValues) {
  GlogCapture log;
  EXPECT_EQ(MeasurementUnit::FindIdByName("PPM"), 7u);  // case-sensitive; ppb is the fallback
  EXPECT_EQ(MeasurementUnit::FindIdByName("ppm "), 7u);
  EXPECT_FALSE(MeasurementUnit::IsDefined(0));
  EXPECT_FALSE(MeasurementUnit::IsDefined(0x100));
  EXPECT_FALSE(MeasurementUnit::IsDefined(12));
  EXPECT_TRUE(MeasurementUnit::IsDefined(0x10B));
  // IsDefined and the name search miss silently; the two name getters below log their misses.
  EXPECT_TRUE(log.Messages().empty());

  EXPECT_EQ(MeasurementUnit::GetName(12), "");
  EXPECT_EQ(MeasurementUnit::GetNameByIndex(12), "");
  const auto messages = log.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "the measurement unit id 12 not be defined");
  EXPECT_EQ(messages[1], "the measurement unit index 12 beyond set size 12");
}

TEST(UnitConversionExponent, ReadsSourceRowAndDestinationColumn) {
  struct Case {
    std::uint32_t destination, source;
    int exponent;
  };
  // The source value times 10 to the minus exponent is the destination value: 5000 ppb with
  // exponent 3 are 5 ppm, and 1 % with exponent -7 is 10000000 ppb.
  const Case cases[] = {
      {2, 7, 3},    // ppb shown in ppm
      {7, 2, -3},   // ppm shown in ppb
      {9, 2, 4},    {2, 9, -4},  {7, 3, -7},  {3, 7, 7},  {8, 4, -7}, {5, 1, 0},
      {6, 8, 3},    {4, 3, 0},   {10, 2, 0},  {2, 11, 0}, {10, 11, 0},
      {0x102, 0x207, 3},  // low 8 bits only
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnitConversionExponent(c.destination, c.source), c.exponent)
        << c.destination << " <- " << c.source;
  }
}

TEST(UnitConversionExponent, UndefinedUnitGivesZeroAndLogs) {
  GlogCapture log;
  EXPECT_EQ(UnitConversionExponent(0, 2), 0);
  // Zero is also a regular exponent (%LEL from %), so the logged line is what tells an undefined
  // unit apart.
  EXPECT_EQ(UnitConversionExponent(2, 12), 0);
  const auto messages = log.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "the destination measurement id 0 or source measurement id 2 is invalid");
}

}  // namespace
