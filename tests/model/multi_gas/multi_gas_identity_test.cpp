// The multi-gas identity payloads, sub-device selection and relay switching, and the
// accessors and local setters the views use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "model/log_lines.h"
#include "model/multi_gas/multi_gas_fixture.h"

namespace {

// Appends the characters without a terminator. A zero byte inside the text gets through when the
// string was built with an explicit length, which the sensor serial test relies on.
Bytes WithText(Bytes head, const std::string& text) {
  head.insert(head.end(), text.begin(), text.end());
  return head;
}

TEST_F(MultiGasTest, SerialNumberStopsAtTheFirstByteThatIsNotALetterOrDigit) {
  LogLines log;
  EXPECT_EQ(Reply(0x10001700, WithText({0x00, 0x18}, "ABC123XYZ789")), 0);
  EXPECT_STREQ(gas.GetProductSn(), "ABC123XYZ789");
  // The characters are written as they are checked. The space, byte 32, stops the parse with 7
  // after QRSTU has already replaced the first five characters, so the old tail 3XYZ789 stays
  // behind it.
  EXPECT_EQ(Reply(0x10001700, WithText({0x00, 0x18}, "QRSTU Z000000")), 7);
  EXPECT_TRUE(log.Contains("the byte 32 is invalid to sn"));
  EXPECT_EQ(std::string(gas.GetProductSn()), "QRSTU3XYZ789");
}

TEST_F(MultiGasTest, SensorSerialNumberRules) {
  LogLines log;
  gas.SetCurrentSensor(1);
  // The length 9 carries the zero byte and what follows it into the reply. The serial number ends
  // at that zero and the remaining bytes do not make the reply fail.
  EXPECT_EQ(Reply(0x10002900, WithText({0x00, 0x2A}, std::string("SN-1\0junk", 9))), 0);
  EXPECT_STREQ(gas.GetSensorSerialNumber(1), "SN-1");

  // 32 characters with no terminator: cut to what the field holds, still accepted.
  EXPECT_EQ(Reply(0x10002900, WithText({0x00, 0x2A}, std::string(32, 'A'))), 0);
  EXPECT_TRUE(log.Contains("the length of string for product sn is out of range"));
  // The field keeps 31 characters plus its terminator. A reply of 32 is cut with a log line, while
  // 33 is refused outright.
  EXPECT_EQ(std::strlen(gas.GetSensorSerialNumber(1)), 31u);

  EXPECT_EQ(Reply(0x10002900, WithText({0x00, 0x2A}, std::string(33, 'A'))), 7);
  EXPECT_EQ(Reply(0x10002900, {0x00, 0x2A}), 7);
  EXPECT_TRUE(log.Contains("the sensor 1 sn should not be empty"));
  // The position in the log counts from the start of the payload, code included: two code bytes, A
  // at 2, B at 3, and the bad byte at 4.
  EXPECT_EQ(Reply(0x10002900, WithText({0x00, 0x2A}, "AB\x01")), 7);
  EXPECT_TRUE(log.Contains("not printable character 1 at payload 4 for command get product sn"));

  gas.SetCurrentSensor(9);  // no such position: nothing is written anywhere
  // The text is valid, so the 7 comes from the sensor position alone.
  EXPECT_EQ(Reply(0x10002900, WithText({0x00, 0x2A}, "X")), 7);
}

TEST_F(MultiGasTest, ModuleVersionAndGasLibraryVersion) {
  gas.SetCurrentSubDevice(2);
  EXPECT_EQ(Reply(0x10015900, WithText({0x01, 0x5A}, "V1.2.3")), 0);
  EXPECT_STREQ(gas.GetSensorModuleVersion(2), "V1.2.3");
  EXPECT_EQ(Reply(0x10015900, {0x01, 0x5A}), 7);
  // Version text is not cut as the sensor serial number is: 16 characters are refused and 15 are
  // the longest accepted. An empty version is refused too.
  EXPECT_EQ(Reply(0x10015900, WithText({0x01, 0x5A}, std::string(16, '9'))), 7);
  EXPECT_EQ(Reply(0x10015900, WithText({0x01, 0x5A}, std::string(15, '9'))), 0);
  EXPECT_EQ(std::strlen(gas.GetSensorModuleVersion(2)), 15u);

  for (const std::uint8_t type : {8, 13, 0}) {
    // Set to 9 before each reply, so the 14 read afterwards must have been assigned by the parser
    // and cannot be left over from the round before.
    gas.gasLibraryVersion_ = 9;
    EXPECT_EQ(Reply(0x10014500, {0x01, 0x46, type}), 0);
    EXPECT_EQ(gas.GetGasLibraryVersion(), 14) << int(type);
  }
  // Type 12 is taken as it is, whereas 8, 13 and 0 are accepted but replaced by 14.
  EXPECT_EQ(Reply(0x10014500, {0x01, 0x46, 12}), 0);
  EXPECT_EQ(gas.GetGasLibraryVersion(), 12);
}

TEST_F(MultiGasTest, SubDeviceCountAndInfo) {
  // The count is big-endian after the sub-code 00: bytes 01 02 give 0x102, which is 258.
  EXPECT_EQ(Reply(0x10FFF500, {0xFF, 0xF6, 0x00, 0x01, 0x02}), 0);
  EXPECT_EQ(gas.GetSubDeviceCount(), 0x102);
  EXPECT_EQ(Reply(0x10FFF503, {0xFF, 0xF6}), 7);
  Bytes info = {0xFF, 0xF6, 0x03};
  // Twenty bytes numbered from 1 follow the header, so a stored value tells its source position:
  // index 0 holds 1 and index 15 holds 16. The extra bytes do not make the reply fail.
  for (int i = 0; i < 20; ++i) info.push_back(static_cast<std::uint8_t>(i + 1));
  EXPECT_EQ(Reply(0x10FFF503, info), 0);
  EXPECT_EQ(gas.subDeviceInfo_[0], 1);
  EXPECT_EQ(gas.subDeviceInfo_[15], 16);
}

TEST_F(MultiGasTest, SelectSensorModuleRefusesPositionsBeyondTheCount) {
  // Positions count from 0, so with two modules position 2 is already one too far.
  gas.SetSubDeviceCount(2);
  EXPECT_FALSE(gas.SelectSensorModule(2));
  // With a count of 400, position 301 is still refused, so the count is not the sole limit. Both
  // refusals come before anything is sent.
  gas.SetSubDeviceCount(400);
  EXPECT_FALSE(gas.SelectSensorModule(301));
  EXPECT_TRUE(script->writes.empty());

  // The position travels as two bytes after sub-code 01, here 00 05. The count is still 400 from
  // above, which makes 5 a valid position.
  Exchange({0xFF, 0xF5, 0x01, 0x00, 0x05}, {0xFF, 0xF6, 0x01, 0x01});
  EXPECT_TRUE(gas.SelectSensorModule(5));
}

TEST_F(MultiGasTest, SilentModuleCostsFiveRunsAndFivePauses) {
  gas.SetSubDeviceCount(3);
  // Five runs of the command with four sends each make 20 unanswered requests.
  for (int i = 0; i < 5 * 4; ++i) script->Expect(Pkt({0xFF, 0xF5, 0x01, 0x00, 0x01}));
  EXPECT_FALSE(gas.SelectSensorModule(1));
  const auto sleeps = sleeper.Sleeps();
  // Counting just the 200 ms sleeps separates the pauses between runs from the shorter ones the
  // command runner makes between its own tries.
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), std::chrono::milliseconds(200)), 5);
}

TEST_F(MultiGasTest, RelayThatNeverSwitchesOffCostsSixPauses) {
  for (int i = 0; i < 5 * 4; ++i) {
    // The relay does answer, but its last byte is 00, so the command counts as failed and goes
    // through all four tries in each of five runs. That gives one 200 ms pause more than module
    // selection.
    Exchange({0xFF, 0xF5, 0x02}, {0xFF, 0xF6, 0x02, 0x00});
  }
  EXPECT_NE(gas.SetRelayOff(), 0);
  const auto sleeps = sleeper.Sleeps();
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), std::chrono::milliseconds(200)), 6);
}

// ---- accessors and local setters ----

TEST_F(MultiGasTest, CheckedSettersKeepTheOldValueOnRefusal) {
  LogLines log;
  EXPECT_TRUE(gas.SetTemperatureUnit(11));
  EXPECT_FALSE(gas.SetTemperatureUnit(12));
  EXPECT_EQ(gas.GetTemperatureUnit(), 11);
  // The value and the text run together in the log line, so the expected string has no space after
  // 12.
  EXPECT_TRUE(log.Contains("failed to set temperature unit 12out of range "));
  EXPECT_TRUE(gas.SetLcdContrast(100));
  EXPECT_FALSE(gas.SetLcdContrast(101));
  EXPECT_FALSE(gas.SetLanguage(20));
  EXPECT_TRUE(gas.SetPumpSpeed(3));
  EXPECT_FALSE(gas.SetPumpSpeed(4));
  EXPECT_EQ(gas.GetPumpSpeed(), 3);

  const std::uint8_t nine[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
  // The array holds ten characters despite its name. A length of 10 would fill the ten-byte buffer
  // and leave no room for the terminator; 9 fits, and index 9 is then zero.
  EXPECT_FALSE(gas.SetPassword(nine, 10));
  EXPECT_TRUE(log.Contains("not less than password buffer size 10 in local set password"));
  EXPECT_TRUE(gas.SetPassword(nine, 9));
  EXPECT_EQ(gas.GetPasswordLength(), 9);
  EXPECT_EQ(gas.GetPassword()[8], '9');
  EXPECT_EQ(gas.GetPassword()[9], 0);
}

TEST_F(MultiGasTest, FeatureBitsChangeOnlyTheSixSettableBits) {
  gas.feature_ = 0xF0000092;  // 0x80, 0x10, 0x02 and bits outside the six
  // The old 0x80, 0x10 and 0x02 are cleared and 0x200 and 0x01 set, while the top four bits pass
  // through: 0xF0000092 becomes 0xF0000201.
  gas.SetFeatureBits(0x201);
  EXPECT_EQ(gas.GetFeature(), 0xF0000201u);
  // Asking for a bit must not change the value, which is why it is compared again afterwards.
  EXPECT_FALSE(gas.IsFeatureBit100Set());
  EXPECT_EQ(gas.GetFeature(), 0xF0000201u);
  gas.SetFeatureBit(true);
  EXPECT_EQ(gas.GetFeature(), 0xF0000211u);
}

TEST_F(MultiGasTest, UserNameAndIdQueueTheirWriteOnlyWhenChanged) {
  // Counts one uid because the settings list already holds its default steps, so its size alone
  // would not show which write was queued.
  const auto queued = [&](std::uint32_t uid) {
    const auto& steps = gas.GetSettingsWriteSteps();
    return std::count_if(steps.begin(), steps.end(), [&](const CommandStep& s) { return s.uid == uid; });
  };
  gas.SetUserName("OPERATOR-NAME", false);
  EXPECT_EQ(queued(0x10016600), 1);
  EXPECT_STREQ(gas.instrumentUserName_.data(), "OPERATOR-NAME");
  gas.SetUserName("OPERATOR-NAME", false);
  EXPECT_EQ(queued(0x10016600), 1);

  // With this flag set the name goes out through 0x10012C00 instead of 0x10016600 and is cut to
  // eight characters.
  gas.currentUserSupported_ = 1;
  gas.SetUserName("LONGUSERNAME", false);
  EXPECT_EQ(queued(0x10012C00), 1);
  EXPECT_STREQ(gas.instrumentUserName_.data(), "LONGUSER");

  gas.SetCurrentUserId("0012345678", false);
  gas.SetCurrentUserId("0012345678", false);
  // The name and the id share this step, so it stays at one entry although both have changed.
  EXPECT_EQ(queued(0x10012C00), 1);
  EXPECT_STREQ(gas.currentUserId_.data(), "0012345678");
}

TEST_F(MultiGasTest, CurrentUserNameAndBcdId) {
  // Eight name bytes come first, then the id as packed digits from index 8: 12 34 5F reads as 1,
  // 2, 3, 4, 5, and the F ends it.
  const char reply[] = {'A', 'N', 'N', 'A', 0, 0, 0, 0, 0x12, 0x34, 0x5F, 0x00, 0x00};
  std::memcpy(gas.currentUser_.data(), reply, sizeof reply);
  gas.currentUserSupported_ = 1;
  EXPECT_STREQ(gas.GetCurrentUserName(), "ANNA");
  EXPECT_STREQ(gas.GetCurrentUserId(), "12345");
  // An F in the high half of the first id byte ends the number before its first digit, so the id
  // is empty.
  gas.currentUser_[8] = static_cast<char>(0xF1);
  EXPECT_STREQ(gas.GetCurrentUserId(), "");
}

TEST_F(MultiGasTest, DisplayNameForAChannelNoEntryHoldsChangesNothing) {
  LogLines log;
  gas.ResetDisplayNames();
  gas.displayNames_[1].channel = 4;
  // The entry is found by its channel, not its index: channel 4 sits in entry 1. The name is cut
  // to five characters.
  gas.SetCustomSensorDisplayName(4, "METHANE");
  EXPECT_STREQ(gas.GetDisplayNames()[1].name.data(), "METHA");
  gas.SetCustomSensorDisplayName(7, "X");
  EXPECT_TRUE(log.Contains("Set custom sensor display name error!"));
  EXPECT_STREQ(gas.GetDisplayNames()[0].name.data(), "");
}

TEST_F(MultiGasTest, ModuleSlotsFillInOrderAndQueuedIdentityStepsRepeat) {
  gas.ClearModuleSlots();
  gas.AssignModuleSlot(255);
  gas.AssignModuleSlot(2);
  // 255 is stored as an ordinary value here. The free slots hold 254, so the two must not be
  // confused when searching for the next free one.
  EXPECT_EQ(gas.GetModuleSlots()[0], 255);
  EXPECT_EQ(gas.GetModuleSlots()[1], 2);
  EXPECT_EQ(gas.GetModuleSlots()[2], 254);
  gas.QueueSetRtc();
  gas.QueueSetRtc();
  // Identity steps are queued without looking for an earlier one, unlike the user name step above:
  // two calls leave two entries.
  EXPECT_EQ(gas.GetIdentityWriteSteps().size(), 2u);
}

TEST_F(MultiGasTest, PerSensorRequestsCarryTheCurrentIndexes) {
  gas.SetCurrentSensor(2);
  gas.parameterRequestMask_ = 0x1B3;
  // Only the request matters here: the sensor group owns the reply.
  script->Expect(Pkt({0x00, 0x1B, 0x02, 0x01, 0xB3}));
  (void)gas.BuildGetSensorParametersRequest(FindCommandIndex(0x10001B00));
  gas.SetCalibrationPointIndex(1);
  // The point index is the last byte; the byte before it is 00 even though sensor 2 is current.
  script->Expect(Pkt({0x00, 0x05, 0x00, 0x01}));
  (void)gas.BuildCalibrationPointRequest(FindCommandIndex(0x10000500));
  gas.SetCurrentSubDevice(3);
  Exchange({0x01, 0x59, 0x03}, WithText({0x01, 0x5A}, "1.0"));
  EXPECT_EQ(gas.ExecuteCommandById(0x10015900), 0);
  // The reply does not say which module it describes. It is stored under the current sub-device,
  // which therefore has to stay the same between request and reply.
  EXPECT_STREQ(gas.GetSensorModuleVersion(3), "1.0");
}

}  // namespace
