// Sensor types: table shape and the three lookups, which mask the asked type to 12 bits.
#include "protocol/sensor_type.h"

#include <gtest/gtest.h>

#include "support/glog_capture.h"

namespace {

TEST(SensorTypeTable, HasEightyOneRowsWithBareSensorIds) {
  const auto table = SensorTypeTable();
  ASSERT_EQ(table.size(), 81u);
  EXPECT_EQ(table.front().type, 0x00);
  EXPECT_EQ(table.back().type, 0xFFFF);
  EXPECT_EQ(table.back().bareSensorId, 0xFFFFFFFFu);
  // The loop leaves out the last row, whose id does not follow the rule: 0xFFFE0000 + 0xFFFF would
  // be 0xFFFEFFFF, but the row holds 0xFFFFFFFF.
  for (std::size_t i = 0; i + 1 < table.size(); ++i) {
    EXPECT_EQ(table[i].bareSensorId, 0xFFFE0000u + table[i].type);
    EXPECT_NE(table[i].type, 0x2E);
    EXPECT_NE(table[i].type, 0x47);
  }
}

TEST(SensorType, LookupsIgnoreBits12To15) {
  // 0x1001 and 0xF013 mask to 0x001 and 0x013, so they find the same rows as the types without the
  // upper four bits.
  const std::pair<std::uint16_t, std::string_view> found[] = {
      {0x0000, "NONE"}, {0x1001, "CO"}, {0xF013, "O2"}, {0x0021, "COSO"},
      {0x004E, "CH4CO2"}, {0x0051, "CH4"},
  };
  for (const auto& [type, name] : found) {
    EXPECT_TRUE(SensorType::IsDefined(type)) << type;
    EXPECT_EQ(SensorType::GetName(type), name) << type;
  }
  EXPECT_EQ(SensorType::GetSensorInstrumentId(0x4E), 0xFFFE004Eu);
  EXPECT_EQ(SensorType::GetSensorInstrumentId(0x3001), 0xFFFE0001u);
}

TEST(SensorType, AbsentTypesGiveNeutralValues) {
  GlogCapture log;
  EXPECT_FALSE(SensorType::IsDefined(0xFFFF));  // masks to 0xFFF: the last row is unreachable
  EXPECT_FALSE(SensorType::IsDefined(0x47));
  EXPECT_TRUE(log.Messages().empty());

  EXPECT_EQ(SensorType::GetName(0x2E), "");
  // The value for a missing type equals the id in the table's last row, so the id alone does not
  // say whether the lookup failed.
  EXPECT_EQ(SensorType::GetSensorInstrumentId(0x47), 0xFFFFFFFFu);
  EXPECT_EQ(SensorType::GetName(0xFFFF), "");
  const auto messages = log.Messages();
  // Three lines come from the three failed getters; IsDefined above adds none.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "the sensor id 46 not be defined");
  EXPECT_EQ(messages[2], "the sensor id 65535 not be defined");  // the value before masking
}

}  // namespace
