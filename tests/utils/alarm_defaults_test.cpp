// Alarm defaults: every column of a row read by its own getter, -1 for a missing limit, 0 for
// an unknown key.
#include "utils/kivrel/alarm_defaults.h"

#include <gtest/gtest.h>

namespace {

TEST(AlarmDefaults, ValuesPerSensor) {
  struct Case {
    std::uint32_t key;
    float maximum, high, low, stel, twa;
  };
  const Case cases[] = {
      {0x01, 1000, 200, 35, 100, 35},   {0x02, 100, 20, 10, 15, 10},
      {0x03, 30, 23.5f, 19.5f, -1, -1}, {0x04, 20, 10, 2, 5, 2},
      {0x0A, 50, 5, 4.7f, 4.7f, 4.7f},  {0x19, 60, 20, 10, -1, -1},
      {0x26, 100, 20, 10, -1, -1},      {0x13, 30, 23.5f, 19.5f, -1, -1},
      {0x10001, 1000, 200, 35, 100, 35},  // compared as 16 bits
      {0xFFFE0002, 100, 20, 10, 15, 10},  // a bare sensor id finds its type's row
      {0x05, 0, 0, 0, 0, 0},            {0x0100, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.key);
    EXPECT_FLOAT_EQ(AlarmDefaults::MaxAlarmLimit(c.key), c.maximum);
    EXPECT_FLOAT_EQ(AlarmDefaults::DefaultHighAlarm(c.key), c.high);
    EXPECT_FLOAT_EQ(AlarmDefaults::DefaultLowAlarm(c.key), c.low);
    EXPECT_FLOAT_EQ(AlarmDefaults::DefaultStel(c.key), c.stel);
    EXPECT_FLOAT_EQ(AlarmDefaults::DefaultTwa(c.key), c.twa);
  }
}

TEST(AlarmDefaults, KeysInRowOrder) {
  const std::uint16_t keys[] = {0x01, 0x02, 0x03, 0x04, 0x0A, 0x19, 0x26, 0x13};
  for (std::size_t row = 0; row < 8; ++row) {
    EXPECT_EQ(AlarmDefaults::AlarmDefaultsKeyAt(row), keys[row]);
  }
  EXPECT_EQ(AlarmDefaults::AlarmDefaultsKeyAt(8), 0);
}

}  // namespace
