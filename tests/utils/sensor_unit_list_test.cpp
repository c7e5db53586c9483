// Unit lists: the family-14 rule built from the sensor kind, the two lookup tables, and the
// lists reached through a gas.
#include "utils/kivrel/sensor_unit_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drops the zero places and keeps the order, which matters: the tests below expect {9, 8} for one
// sensor and {4, 9} for another.
std::vector<std::uint32_t> Units(const SensorUnitList& list) {
  std::vector<std::uint32_t> units;
  for (auto unit : list.units) {
    if (unit != 0) units.push_back(unit);
  }
  return units;
}

using U = std::vector<std::uint32_t>;

TEST(SensorUnitLists, BySensorAndFamily) {
  struct Case {
    std::uint8_t family;
    std::uint32_t sensor;
    U units;
  };
  // Family 14 has three answers here: {3} for O2, {4} for the LEL sensor and {2, 6} for the other
  // two. For family 11, 0xFFFE1001 finds a list although its variant nibble is set.
  const Case cases[] = {
      {14, 0xFFFE0003, {3}},        {14, 0xFFFE0041, {4}},          {14, 0xFFFE0001, {2, 6}},
      {14, 0xFFFE003A, {2, 6}},     // %VOL methane is not an LEL sensor
      {11, 0xFFFE0041, {2, 4}},     {11, 0xFFFE0047, {}},           {11, 0xFFFE1001, {1, 2, 5, 6}},
      {11, 0xFFFE0006, {1, 2, 5, 6, 8}}, {11, 0xFFFE0025, {1, 2, 5, 6, 7, 8}},
      {11, 0xFFFE0048, {9, 8}},     {11, 0xFFFE0050, {2, 9}},       {11, 0xFFFE0027, {9}},
      {11, 0xFFFE0036, {4, 9}},     {11, 0xFFFE0019, {4}},          {11, 0xFFFE0043, {3}},
      {11, 0x00010001, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.family} << " " << std::hex << c.sensor);
    const SensorUnitList list = SensorUnitLists::GetSensorUnitList(c.family, c.sensor);
    EXPECT_EQ(Units(list), c.units);
    // A sensor without units must give the default object, so its sensorType is checked too.
    if (c.units.empty()) {
      EXPECT_EQ(list, SensorUnitList{});
    }
  }
  // Family 14 keeps the id as asked, variant nibble and all.
  EXPECT_EQ(SensorUnitLists::GetSensorUnitList(14, 0xFFFE1003).sensorType, 0xFFFE1003u);
}

// This table compares the whole id: 0xFFFE1001, which has a list for family 11 above, gets nothing
// here.
TEST(SensorUnitLists, ShortTableIsExact) {
  EXPECT_EQ(Units(SensorUnitLists::GetSensorUnitListB(0xFFFE0019)), (U{4, 9}));
  EXPECT_EQ(Units(SensorUnitLists::GetSensorUnitListB(0xFFFE0046)), (U{2}));
  EXPECT_EQ(Units(SensorUnitLists::GetSensorUnitListB(0xFFFE0003)), (U{3}));
  EXPECT_EQ(SensorUnitLists::GetSensorUnitListB(0xFFFE1001), SensorUnitList{});
  EXPECT_EQ(SensorUnitLists::GetSensorUnitListB(0xFFFE0009), SensorUnitList{});
}

// The gas leads to a sensor and the sensor to its list: 0x0BB0 stands for O2 and so gives {3}.
TEST(SensorUnitLists, ThroughAGas) {
  EXPECT_EQ(Units(SensorUnitLists::GetCh4UnitList()), (U{4, 9}));
  EXPECT_EQ(Units(SensorUnitLists::GetEtoUnitList()), (U{2}));
  EXPECT_EQ(Units(SensorUnitLists::GetHchoUnitList()), (U{1, 2, 5, 6}));
  EXPECT_EQ(Units(SensorUnitLists::GetGasUnitList(0x10250)), (U{1, 2, 5, 6}));  // 16 bits
  EXPECT_EQ(Units(SensorUnitLists::GetGasUnitList(0x0BB0)), (U{3}));
  EXPECT_EQ(SensorUnitLists::GetGasUnitList(0x1234), SensorUnitList{});
}

}  // namespace
