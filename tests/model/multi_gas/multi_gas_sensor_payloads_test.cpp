// Multi-gas per-sensor commands: what the replies store (and refuse) and the request bytes the
// set commands send for the sensor at the current index.
#include <gtest/gtest.h>

#include <string>

#include "model/log_lines.h"
#include "model/multi_gas/multi_gas_fixture.h"

namespace {

// Feeds replies straight into the handlers and checks what they store, then runs the matching set
// commands and compares the bytes sent. A handler returns 0 when it accepts a reply and 7 when it
// refuses one. The per-sensor commands work on the record at currentSensor_, so tests set that
// index first when they need another position. Some state links reading and writing: the width of
// an interval reply decides the format of the next set command.
class MultiGasSensorPayloadTest : public MultiGasTest {};

// After the count, each sensor takes two bytes, high byte first. The short id goes into the
// installed list as it is, and the record gets it with 0xFFFE in front, so 3 becomes 0xFFFE0003.
TEST_F(MultiGasSensorPayloadTest, InstalledSensorList_StoresIdsAndFindsOxygen) {
  EXPECT_EQ(Reply(0x10000100, {0x00, 0x02, 2, 0x00, 0x03, 0x00, 0x01}), 0);
  EXPECT_EQ(gas.sensorCount_, 2);
  EXPECT_EQ(gas.installedSensorIds_[0], 3u);
  EXPECT_EQ(gas.installedSensorIds_[1], 1u);
  EXPECT_EQ(gas.sensors_[0].sensorId, 0xFFFE0003u);
  EXPECT_EQ(gas.sensors_[1].moduleId, 0xFFFE0001u);
  EXPECT_EQ(gas.hasO2Sensor_, 1);
  EXPECT_EQ(gas.sensorModuleCount_, 2);
}

TEST_F(MultiGasSensorPayloadTest, InstalledSensorList_CountCutToRecordAndReply) {
  // Nine announced, seven carried: six positions exist.
  Bytes reply = {0x00, 0x02, 9};
  for (std::uint8_t id = 1; id <= 7; ++id) reply.insert(reply.end(), {0x00, id});
  EXPECT_EQ(Reply(0x10000100, reply), 0);
  EXPECT_EQ(gas.sensorCount_, 6);
  // Four announced, one carried.
  EXPECT_EQ(Reply(0x10000100, {0x00, 0x02, 4, 0x00, 0x02}), 0);
  EXPECT_EQ(gas.sensorCount_, 1);
  // The list before this one contained oxygen, id 3, so the flag has to be worked out anew for
  // each list and cannot just be set.
  EXPECT_EQ(gas.hasO2Sensor_, 0);
  // A reply without the count byte is refused.
  EXPECT_EQ(Reply(0x10000100, {0x00, 0x02}), 7);
}

struct ParameterCase {
  const char* name;
  Bytes reply;
  std::uint8_t result;
};

// After two command bytes and two mask bytes, each set bit needs four bytes. Mask 0x103 has three
// bits, so it needs 4 + 3 * 4 = 16 bytes, and 12 are refused.
TEST_F(MultiGasSensorPayloadTest, SensorParameters_LengthFollowsMask) {
  const ParameterCase cases[] = {
      {"mask 3, 12 bytes", Concat({{0x00, 0x1C, 0x00, 0x03}, MgBeU32(50), MgBeU32(25)}), 0},
      {"mask 3, 11 bytes", {0x00, 0x1C, 0x00, 0x03, 0, 0, 0, 50, 0, 0, 0}, 7},
      {"mask 0x103, 16 bytes",
       Concat({{0x00, 0x1C, 0x01, 0x03}, MgBeU32(50), MgBeU32(25), {0xAA, 0xBB, 0x00, 0x02}}), 0},
      {"mask 0x103, 12 bytes", Concat({{0x00, 0x1C, 0x01, 0x03}, MgBeU32(50), MgBeU32(25)}), 7},
      {"too short", {0x00, 0x1C, 0x00}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is cleared so that values from one case do not carry into the next.
    gas.sensors_[0] = {};
    EXPECT_EQ(Reply(0x10001B00, c.reply), c.result);
  }
  // The last accepted case stored its unit from the last two bytes of its four.
  EXPECT_EQ(Reply(0x10001B00, Concat({{0x00, 0x1C, 0x01, 0x03}, MgBeU32(50), MgBeU32(25),
                                      {0xAA, 0xBB, 0x00, 0x02}})),
            0);
  EXPECT_EQ(gas.sensors_[0].highAlarm, 50);
  EXPECT_EQ(gas.sensors_[0].lowAlarm, 25);
  EXPECT_EQ(gas.sensors_[0].unit, 2);
  EXPECT_EQ(gas.sensors_[0].parameterMask, 0x103);
  // A rejected length still leaves the new mask.
  EXPECT_EQ(Reply(0x10001B00, {0x00, 0x1C, 0x00, 0x01}), 7);
  // The mask is stored before the length is checked, so after a refusal it may name parameters
  // whose values did not arrive.
  EXPECT_EQ(gas.parameterReplyMask_, 1);
  EXPECT_EQ(gas.sensors_[0].parameterMask, 1);
}

// Values follow in bit order, four bytes each, so even one that is not kept must be stepped over
// or later fields would shift. The eleven set bits in 0x83FF make a reply of 48 bytes.
TEST_F(MultiGasSensorPayloadTest, SensorParameters_EveryBitLandsInItsField) {
  gas.currentSensor_ = 2;
  // Bits 0-9 and 15: the correction factor (6) and bit 15 are carried but not kept.
  const Bytes reply = Concat({{0x00, 0x1C, 0x83, 0xFF}, MgBeU32(100), MgBeU32(50), MgBeU32(35),
                              MgBeU32(25), MgBeU32(0xFFFFFFFF), MgBeU32(1000), MgBeU32(7),
                              {0x00, 0x05, 0x00, 0x01}, {0x00, 0x00, 0x00, 0x03}, MgBeU32(42),
                              MgBeU32(99)});
  ASSERT_EQ(Reply(0x10001B00, reply), 0);
  const auto& s = gas.sensors_[2];
  EXPECT_EQ(s.highAlarm, 100);
  EXPECT_EQ(s.lowAlarm, 50);
  EXPECT_EQ(s.stelAlarm, 35);
  EXPECT_EQ(s.twaAlarm, 25);
  // The span is signed: FF FF FF FF is read as -1.
  EXPECT_EQ(s.span, -1);
  EXPECT_EQ(s.range, 1000);
  // Bit 7 packs two fields into its four bytes: 00 05 gives param7 and 00 01 the decimals.
  EXPECT_EQ(s.param7, 5);
  EXPECT_EQ(s.decimals, 1);
  EXPECT_EQ(s.unit, 3);
  EXPECT_EQ(s.param9, 42);
}

// Only the stored mask loses bits 2 and 3, going from 0x000F to 0x0003. The values 10 and 20 are
// still kept, so the parsing must use the mask as it was received.
TEST_F(MultiGasSensorPayloadTest, SensorParameters_OxygenDropsStelTwaBitsWithFeature200) {
  gas.sensors_[0].sensorId = 0xFFFE0003;
  gas.feature200_ = 1;
  const Bytes reply = Concat({{0x00, 0x1C, 0x00, 0x0F}, MgBeU32(235), MgBeU32(195),
                              MgBeU32(10), MgBeU32(20)});
  ASSERT_EQ(Reply(0x10001B00, reply), 0);
  EXPECT_EQ(gas.sensors_[0].parameterMask, 0x0003);
  EXPECT_EQ(gas.sensors_[0].stelAlarm, 10);
  EXPECT_EQ(gas.sensors_[0].twaAlarm, 20);
  // Without the feature bit the mask stays whole.
  gas.feature200_ = 0;
  ASSERT_EQ(Reply(0x10001B00, reply), 0);
  EXPECT_EQ(gas.sensors_[0].parameterMask, 0x000F);
}

// Mask 0x0301 selects bits 0, 8 and 9. The low alarm has a value too but is not sent, because bit
// 1 is clear.
TEST_F(MultiGasSensorPayloadTest, SetSensorParameters_SendsValuesOfSetBits) {
  gas.currentSensor_ = 1;
  auto& s = gas.sensors_[1];
  s.highAlarm = 0x11;
  s.lowAlarm = 0x22;
  s.unit = 0x0304;
  s.param9 = 0x55;
  gas.setParameterMask_ = 0x0301;
  // Sensor, mask, high alarm, two zero bytes and the unit, parameter 9: 15 data bytes.
  Exchange(Concat({{0x00, 0x1C, 0x01, 0x03, 0x01}, MgBeU32(0x11), {0x00, 0x00, 0x03, 0x04},
                   MgBeU32(0x55)}),
           {0x00, 0x1D, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10001C00), 0);
  // Bits 6 and 7 send nothing.
  gas.setParameterMask_ = 0x00C2;
  Exchange(Concat({{0x00, 0x1C, 0x01, 0x00, 0xC2}, MgBeU32(0x22)}), {0x00, 0x1D, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10001C00), 0);
}

// There are six positions, 0 to 5, so index 6 is the first one outside. The replies are otherwise
// well formed, which leaves the index as the reason for the 7.
TEST_F(MultiGasSensorPayloadTest, SensorIndexBeyondSixIsRefusedWithoutTouchingMemory) {
  gas.currentSensor_ = 6;
  LogLines log;
  EXPECT_EQ(Reply(0x10001B00, Concat({{0x00, 0x1C, 0x00, 0x01}, MgBeU32(1)})), 7);
  EXPECT_EQ(Reply(0x10012300, {0x01, 0x24, 1, 2}), 7);
  EXPECT_EQ(Reply(0x10010100, {0x01, 0x02, 0x07, 0xE9, 1, 2}), 7);
  EXPECT_TRUE(log.Contains("the sensor index 6 beyond sensor count 6"));
  // Nothing is sent either.
  EXPECT_NE(gas.ExecuteCommandById(0x10012400), 0);
  EXPECT_TRUE(script->writes.empty());
}

// Six bytes carry two-byte intervals: 01 2C is 300 and 00 B4 is 180. Four bytes carry one byte
// each. The set command repeats the width last accepted, with the sensor index in front, so a read
// has to come before the set.
TEST_F(MultiGasSensorPayloadTest, BumpCalInterval_WidthOfReplyDecidesWidthOfSet) {
  gas.currentSensor_ = 0;
  ASSERT_EQ(Reply(0x10012300, {0x01, 0x24, 0x01, 0x2C, 0x00, 0xB4}), 0);
  EXPECT_EQ(gas.sensors_[0].bumpInterval, 300);
  EXPECT_EQ(gas.sensors_[0].calibrationInterval, 180);
  EXPECT_EQ(gas.wideIntervals_, 1);
  Exchange({0x01, 0x24, 0x00, 0x01, 0x2C, 0x00, 0xB4}, {0x01, 0x25, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10012400), 0);

  // A 5-byte reply is refused and leaves the width.
  LogLines log;
  EXPECT_EQ(Reply(0x10012300, {0x01, 0x24, 1, 2, 3}), 7);
  EXPECT_TRUE(log.Contains("the length of payload is should be 4 or 6  for command get bump/cal parameter"));
  EXPECT_EQ(gas.wideIntervals_, 1);

  ASSERT_EQ(Reply(0x10012300, {0x01, 0x24, 30, 90}), 0);
  EXPECT_EQ(gas.wideIntervals_, 0);
  EXPECT_EQ(gas.sensors_[0].bumpInterval, 30);
  Exchange({0x01, 0x24, 0x00, 30, 90}, {0x01, 0x25, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10012400), 0);
}

// Years are sent high byte first: 07 E9 is 2025 and 07 EA is 2026. The set commands at the end
// send back what the replies stored for sensor 3, so they also check that the two directions
// agree.
TEST_F(MultiGasSensorPayloadTest, DatesAndGasIds) {
  gas.currentSensor_ = 3;
  ASSERT_EQ(Reply(0x10010100, {0x01, 0x02, 0x07, 0xE9, 12, 14}), 0);
  ASSERT_EQ(Reply(0x10014300, {0x01, 0x44, 0x07, 0xEA, 1, 2}), 0);
  ASSERT_EQ(Reply(0x10011100, {0x01, 0x12, 0x03, 0x00, 0x21, 0x06, 0x80}), 0);
  const auto& s = gas.sensors_[3];
  EXPECT_EQ(s.calibrationYear, 2025);
  EXPECT_EQ(s.calibrationMonth, 12);
  EXPECT_EQ(s.calibrationDay, 14);
  EXPECT_EQ(s.bumpYear, 2026);
  EXPECT_EQ(s.bumpDay, 2);
  // The two gas ids are the last two pairs of the reply: 00 21 for calibration and 06 80 for
  // measurement.
  EXPECT_EQ(s.calibrationGasId, 0x21);
  EXPECT_EQ(s.measurementGasId, 0x680);

  LogLines log;
  EXPECT_EQ(Reply(0x10014300, {0x01, 0x44, 0x07, 0xEA, 1}), 7);
  EXPECT_TRUE(log.Contains(" should be more than 6 for command get last bump"));

  Exchange({0x01, 0x02, 3, 0x07, 0xE9, 12, 14}, {0x01, 0x03, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10010200), 0);
  Exchange({0x01, 0x12, 3, 3, 0x00, 0x21, 0x06, 0x80}, {0x01, 0x13, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10011200), 0);
}

// The second value may be four bytes or two, giving a reply of 12 or 10 bytes with the command and
// index bytes included. In the short form 01 02 is read as 0x0102. Eight bytes hold no second
// value and are refused.
TEST_F(MultiGasSensorPayloadTest, CalibrationPoint_TwoReplyForms) {
  EXPECT_EQ(Reply(0x10014700, Concat({{0x01, 0x48, 0, 0}, MgBeU32(100), MgBeU32(0x12345)})), 0);
  EXPECT_EQ(gas.calibrationPointLow_, 100u);
  EXPECT_EQ(gas.calibrationPointHigh_, 0x12345u);
  EXPECT_EQ(Reply(0x10014700, Concat({{0x01, 0x48, 0, 0}, MgBeU32(7), {0x01, 0x02}})), 0);
  EXPECT_EQ(gas.calibrationPointLow_, 7u);
  EXPECT_EQ(gas.calibrationPointHigh_, 0x0102u);
  LogLines log;
  EXPECT_EQ(Reply(0x10014700, Concat({{0x01, 0x48, 0, 0}, MgBeU32(7)})), 7);
  EXPECT_TRUE(log.Contains("must equal of 12 or 14!"));
}

// Sensor 0 fills entry 0, and the sensors after it share entry 1, so NH3 from sensor 2 replaces
// H2S-LO from sensor 1.
TEST_F(MultiGasSensorPayloadTest, DisplayNames_ReadFillsEntryZeroThenOne) {
  for (auto& entry : gas.displayNames_) entry = MultiGasDisplayName{};
  const char* names[] = {"CO", "H2S-LO", "NH3"};
  for (std::uint8_t sensor = 0; sensor < 3; ++sensor) {
    gas.currentSensor_ = sensor;
    Bytes reply = {0x01, 0x54};
    reply.insert(reply.end(), names[sensor], names[sensor] + std::string(names[sensor]).size());
    // A reply needs at least five bytes. CO makes only four with the command code, so it is padded
    // with a zero; the four-byte reply at the end of the test is refused.
    if (reply.size() < 5) reply.resize(5, 0);
    ASSERT_EQ(Reply(0x10015300, reply), 0);
  }
  EXPECT_EQ(gas.displayNames_[0].channel, 0);
  EXPECT_EQ(std::string(gas.displayNames_[0].name.data(), 2), "CO");
  EXPECT_EQ(gas.displayNames_[1].channel, 2);
  EXPECT_EQ(std::string(gas.displayNames_[1].name.data(), 3), "NH3");
  EXPECT_EQ(gas.displayNames_[1].name[3], '\0');  // the longer name before it is gone
  EXPECT_EQ(gas.displayNames_[2].channel, MultiGasDisplayName::kUnused);
  EXPECT_EQ(Reply(0x10015300, {0x01, 0x54, 'A', 'B'}), 7);
}

// The unused entry stands between two used ones, so the write must pass over it and not stop
// there. The name is sent as six bytes, filled up with zeros when shorter.
TEST_F(MultiGasSensorPayloadTest, DisplayNames_WriteSendsEachUsedChannel) {
  gas.displayNames_[0] = {4, {'O', '2', 0, 0, 0, 0}};
  gas.displayNames_[1] = {MultiGasDisplayName::kUnused, {}};
  gas.displayNames_[2] = {1, {'L', 'E', 'L', '-', 'C', 'H'}};
  gas.displayNamesSupported_ = 0;
  EXPECT_FALSE(gas.WriteCustomSensorDisplayNames());

  gas.displayNamesSupported_ = 1;
  Exchange({0x01, 0x54, 4, 'O', '2', 0, 0, 0, 0}, {0x01, 0x55, 0x01});
  Exchange({0x01, 0x54, 1, 'L', 'E', 'L', '-', 'C', 'H'}, {0x01, 0x55, 0x01});
  EXPECT_TRUE(gas.WriteCustomSensorDisplayNames());
  // The write moves currentSensor_ to each channel it sends, so the last one, channel 1, remains
  // selected.
  EXPECT_EQ(gas.currentSensor_, 1);

  // A default entry counts as unused, so this empties the list. Having nothing to send gives
  // false, the same result as a missing display name feature.
  for (auto& entry : gas.displayNames_) entry = MultiGasDisplayName{};
  EXPECT_FALSE(gas.WriteCustomSensorDisplayNames());  // nothing to send
}

}  // namespace
