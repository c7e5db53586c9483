// The diffusion multi-gas detector's payloads, configuration read and write: the replies that
// differ from the pumped model, the per-sensor parameter masks, the docked read, the pending
// write list and the sensor write that sends only what changed.
#include <gtest/gtest.h>

#include "model/log_lines.h"
#include "model/diffusion/mul_diffu_gas_fixture.h"

namespace {

// The middle four hex digits of an id are the request's command and the reply carries the next
// number: 0x10010F00 is sent as 01 0F and answered by 01 10.
constexpr std::uint32_t kInstalled = 0x10000100;
constexpr std::uint32_t kLanguage = 0x10010F00;
constexpr std::uint32_t kSetLanguage = 0x10011000;
constexpr std::uint32_t kGasLibrary = 0x10014500;
constexpr std::uint32_t kParameters = 0x10001B00;
constexpr std::uint32_t kEnable = 0x10004500;

// ---- replies ----

TEST_F(MulDiffuGasTest, InstalledSensorsAreCutToFourAndToTheReply) {
  // After the two command bytes come the count and then two bytes for each sensor, high byte
  // first. The record sets the upper half to FFFE, so 00 3E becomes 0xFFFE003E.
  ASSERT_EQ(Reply(kInstalled, {0x00, 0x02, 0x02, 0x00, 0x03, 0x00, 0x3E}), 0);
  EXPECT_EQ(gas.GetSensorCount(), 2);
  EXPECT_EQ(gas.GetSensorRecords()[0].sensorId, 0xFFFE0003u);
  EXPECT_EQ(gas.GetSensorRecords()[1].sensorId, 0xFFFE003Eu);
  // Six announced, five ids carried: the record keeps four.
  ASSERT_EQ(Reply(kInstalled, {0x00, 0x02, 6, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5}), 0);
  EXPECT_EQ(gas.GetSensorCount(), 4);
  // Three announced, one carried.
  ASSERT_EQ(Reply(kInstalled, {0x00, 0x02, 3, 0, 9}), 0);
  EXPECT_EQ(gas.GetSensorCount(), 1);
}

TEST_F(MulDiffuGasTest, LanguageRepliesByLength) {
  struct Case {
    const char* name;
    Bytes reply;
    std::uint8_t result, language;
    std::vector<std::uint8_t> list;
  };
  const Case cases[] = {
      {"too short", {0x01, 0x10}, 7, 0, {}},
      {"one language", {0x01, 0x10, 5}, 0, 5, {5}},
      {"only the default", {0x01, 0x10, 1, 0, 0, 0, 1}, 0, 0, {0}},
      {"a list of five", {0x01, 0x10, 1, 2, 0, 3, 4}, 0, 1, {0, 1, 2, 3, 4}},
      {"a long list", {0x01, 0x10, 9, 3, 1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 20, 21},
       0, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
  };
  // The rows share one object, so the short reply has to come first: its empty list is expected
  // before any other reply has filled it. Longer lists are kept in ascending order, with the first
  // byte as the current language: 1, 2, 0, 3, 4 gives language 1 and the list 0 to 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Reply(kLanguage, c.reply), c.result);
    if (c.result == 0) {
      EXPECT_EQ(gas.GetLanguage(), c.language);
    }
    EXPECT_EQ(gas.GetSupportedLanguages(), c.list);
  }
}

// SetLanguage changes the value at once, before the instrument agrees, so a refusal has to bring
// back the 4 that was read. The result byte 0 is a plain refusal; 5 is neither answer and is
// logged as well.
TEST_F(MulDiffuGasTest, RefusedLanguageGoesBackToTheOneRead) {
  Exchange({0x01, 0x0F}, {0x01, 0x10, 4});
  ASSERT_TRUE(gas.ReadLanguage());
  gas.SetLanguage(6);
  EXPECT_EQ(Reply(kSetLanguage, {0x01, 0x11, 0x00}), 7);
  EXPECT_EQ(gas.GetLanguage(), 4);
  // The refusal has already put 4 back, so 6 is set again; otherwise the last check would hold
  // without any restoring.
  gas.SetLanguage(6);
  LogLines log;
  EXPECT_EQ(Reply(kSetLanguage, {0x01, 0x11, 0x05}), 7);
  EXPECT_TRUE(log.Contains("the result data of set language is 5 out of range"));
  EXPECT_EQ(gas.GetLanguage(), 4);
}

// Versions 9 and 12 are stored as they come, while 8 and 13 are stored as 14. The read succeeds in
// all four cases.
TEST_F(MulDiffuGasTest, UnknownGasLibraryVersionsFallBackTo14AndStillCount) {
  for (const auto& [value, stored] : {std::pair{8, 14}, {13, 14}, {9, 9}, {12, 12}}) {
    SCOPED_TRACE(value);
    Exchange({0x01, 0x45}, {0x01, 0x46, static_cast<std::uint8_t>(value)});
    EXPECT_TRUE(gas.ReadGasLibraryVersion());
    EXPECT_EQ(gas.GetGasLibraryVersion(), stored);
  }
  EXPECT_TRUE(gas.GetGasLibraryVersionFlag());
  (void)kGasLibrary;
}

TEST_F(MulDiffuGasTest, CurrentUserIsSentAsEightNameBytesAndTenBcdDigits) {
  gas.SetInstrumentUserName("ABCDEFGH", false);
  gas.SetUserIdText("12345", false);
  // The user id is filled with zeros on the left to ten digits and packed two to a byte: 12345
  // becomes 0000012345, sent as 00 00 01 23 45.
  Exchange(Join({{0x01, 0x2C}, Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, {0x00, 0x00, 0x01, 0x23, 0x45}}),
           {0x01, 0x2D, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10012C00), 0);
}

// Values follow the mask in order of rising bits. Mask 0x0103 has bits 0, 1 and 8 set, for high
// alarm, low alarm and unit, so the reply needs 2 command bytes, 2 mask bytes and 3 times 4 value
// bytes, 16 in all. The first reply stops at 12 and is refused.
TEST_F(MulDiffuGasTest, SensorParametersNeedFourBytesPerMaskBit) {
  ASSERT_EQ(Reply(kInstalled, {0x00, 0x02, 1, 0x00, 0x01}), 0);
  EXPECT_EQ(Reply(kParameters, Join({{0x00, 0x1C, 0x01, 0x03}, BeU32(50), BeU32(35)})), 7) << "mask 0x0103 needs 16 bytes";
  ASSERT_EQ(Reply(kParameters, Join({{0x00, 0x1C, 0x01, 0x03}, BeU32(50), BeU32(35), {0, 0, 0, 2}})), 0);
  const MultiGasSensorRecord& s = gas.GetSensorRecords()[0];
  EXPECT_EQ(s.highAlarm, 50);
  EXPECT_EQ(s.lowAlarm, 35);
  EXPECT_EQ(s.unit, 2);
  EXPECT_EQ(s.parameterMask, 0x0103);
  // An index beyond the four records is refused, not written past them.
  gas.SetCurrentSensor(4);
  EXPECT_EQ(Reply(kEnable, {0x00, 0x46, 0x01}), 7);
}

TEST_F(MulDiffuGasTest, PasswordsAreLettersAndDigitsWithinTheBuffer) {
  EXPECT_EQ(Reply(0x10003500, {0x00, 0x36, 4, 'a', 'b', '1', '2'}), 0);
  EXPECT_EQ(gas.GetPassword().size(), 4u);
  EXPECT_EQ(Reply(0x10003500, {0x00, 0x36, 4, 'a', 'b', '-', '2'}), 7);
  EXPECT_EQ(Reply(0x10003500, {0x00, 0x36, 4, 'a', 'b', '1'}), 7);
  Bytes eleven = {0x00, 0x36, 11};
  // Three leading bytes and eleven letters make 14, so the announced length is truthful and the
  // reply is refused for being too long, not for being cut short.
  eleven.resize(14, 'x');
  EXPECT_EQ(Reply(0x10003500, eleven), 7);
  // The refused replies leave the password accepted first in place.
  EXPECT_EQ(gas.GetPassword().size(), 4u);
}

// ---- configuration read ----

class ReadSensorsTest : public MulDiffuGasTest {
 protected:
  // Feeds the reply straight to the object, so the later read finds its sensors without a scripted
  // exchange for them.
  void Installed(std::initializer_list<std::uint8_t> ids) {
    Bytes reply = {0x00, 0x02, static_cast<std::uint8_t>(ids.size())};
    for (const std::uint8_t id : ids) reply.insert(reply.end(), {0x00, id});
    ASSERT_EQ(Reply(kInstalled, reply), 0);
  }
  void ParametersAsked(std::uint8_t sensor, std::uint16_t mask, bool answered) {
    // The mask goes out high byte first: 0x03BF is sent as 03 BF. The scripted answer carries an
    // empty mask, so it is complete without any values.
    const Bytes request = {0x00, 0x1B, sensor, static_cast<std::uint8_t>(mask >> 8), static_cast<std::uint8_t>(mask)};
    answered ? Exchange(request, {0x00, 0x1C, 0x00, 0x00}) : Silence(request);
  }
  // The requests expected for a sensor once its parameters were answered. The bytes 07 EA are the
  // year 2026 and 30 is the bump interval, both checked by the mask test at its end.
  void FiveSteps(std::uint8_t sensor) {
    Exchange({0x00, 0x45, sensor}, {0x00, 0x46, 0x01});
    Exchange({0x01, 0x23, sensor}, {0x01, 0x24, 30, 180});
    Exchange({0x01, 0x11, sensor, 0x03}, {0x01, 0x12, 0x03, 0x00, 0x01, 0x00, 0x02});
    Exchange({0x01, 0x01, sensor}, {0x01, 0x02, 0x07, 0xEA, 1, 2});
    Exchange({0x01, 0x43, sensor}, {0x01, 0x44, 0x07, 0xEA, 3, 4});
  }
};

TEST_F(ReadSensorsTest, NoSensorsSendNothing) {
  EXPECT_EQ(gas.ReadSensorConfiguration(), 0);
  EXPECT_TRUE(script->writes.empty());
}

// Bits 0, 1, 4, 5, 7 and 8 (0x01B3) are asked of every sensor here; bits 2 and 3 add 0x000C and
// bit 9 adds 0x0200, which makes 0x03BF for the PID. The mask is worked out anew for each sensor,
// so neither the dropped bit 9 nor the bits cleared for CH4 carry over to the next one.
TEST_F(ReadSensorsTest, MaskFollowsEachSensorsKindAndDropsBit9WhenRefused) {
  Installed({0x06, 0x3B, 0x01, 0x03});  // PID, CH4 3B, toxic CO, O2
  ParametersAsked(0, 0x03BF, false);     // PID: bits 2, 3, 9 set; refused
  ParametersAsked(0, 0x01BF, true);      // asked again without bit 9
  FiveSteps(0);
  ParametersAsked(1, 0x03B3, true);      // CH4 3B: bits 2, 3 cleared, bit 9 set
  FiveSteps(1);
  ParametersAsked(2, 0x01BF, true);      // toxic after CH4: 2, 3 set, 9 cleared
  FiveSteps(2);
  ParametersAsked(3, 0x01B3, true);      // O2: 2, 3, 9 cleared
  FiveSteps(3);
  EXPECT_EQ(gas.ReadSensorConfiguration(), 0);
  // The last record is checked because it is filled only when the read went through all the
  // sensors, past the one asked twice.
  EXPECT_EQ(gas.GetSensorRecords()[3].bumpInterval, 30);
  EXPECT_EQ(gas.GetSensorRecords()[3].calibrationYear, 2026);
}

TEST_F(MulDiffuGasTest, ADockedInstrumentInTheLockedModeIsNotRead) {
  ModeRead(7);
  EXPECT_FALSE(gas.ReadConfiguration(true));
  EXPECT_FALSE(gas.IsInfoRead());
}

// ---- local setters and the write ----

TEST_F(MulDiffuGasTest, SettersQueueOneStepPerChangedSetting) {
  LogLines log;
  gas.SetTemperatureUnit(0);  // out of range
  EXPECT_TRUE(log.Contains("failed to set temperature unit 0"));
  gas.SetTemperatureUnit(12);
  EXPECT_TRUE(gas.GetPendingSteps().empty());
  // Two changes of one setting share a step, which keeps its place in the list while the value
  // becomes the latest. The steps stand in the order in which the settings were first changed.
  gas.SetBacklightMode(1);
  gas.SetBacklightMode(2);
  gas.SetTimeDisplayFormatValue(1);
  gas.SetTimeDisplayFormatValue(2);
  gas.SetAlarmDeviceValue(0);  // unchanged
  const std::uint8_t shorter[] = {'a', 'b'};
  gas.SetPassword(shorter, 2);
  ASSERT_EQ(gas.GetPendingSteps().size(), 3u);
  EXPECT_EQ(gas.GetPendingSteps()[0].uid, 0x10010C00u);
  EXPECT_EQ(gas.GetPendingSteps()[1].uid, 0x10015E00u);
  EXPECT_EQ(gas.GetPendingSteps()[2].uid, 0x10003600u);
  EXPECT_EQ(gas.GetBacklightMode(), 2);
  gas.SetInstrumentUserName("ZED", false);
  EXPECT_EQ(gas.GetPendingSteps().back().uid, 0x10012C00u);
  // The user name had added a fourth step; clearing the flag takes out that step and leaves the
  // other three.
  gas.SetCurrentUserPending(false);
  EXPECT_EQ(gas.GetPendingSteps().size(), 3u);
}

class WriteSensorsTest : public ReadSensorsTest {
 protected:
  // One enabled sensor of the type, read with the mask.
  void OneSensor(std::uint8_t type, std::uint16_t mask) {
    Installed({type});
    // The parameter and enable replies carry no sensor number, so they land in the record of the
    // current sensor, which has to be chosen first.
    gas.SetCurrentSensor(0);
    Bytes reply = {0x00, 0x1C, static_cast<std::uint8_t>(mask >> 8), static_cast<std::uint8_t>(mask)};
    for (int bit = 0; bit < 16; ++bit) {
      // Each bit set in the mask gets the value 10, so every limit that was read starts at 10 and
      // a test's edit stands out.
      if ((mask >> bit & 1) != 0) reply.insert(reply.end(), {0, 0, 0, 10});
    }
    ASSERT_EQ(Reply(kParameters, reply), 0);
    ASSERT_EQ(Reply(kEnable, {0x00, 0x46, 0x01}), 0);
    ASSERT_EQ(Reply(0x10011100, {0x01, 0x12, 0x03, 0x00, 0x01, 0x00, 0x02}), 0);
    // The copy is taken after the last reply, so it equals the record as read and only the fields
    // a test then changes count as edits.
    edited = gas.GetSensorRecords()[0];
  }
  MultiGasSensorRecord edited;
};

// The mask as read has bits 0 and 1 only, so the instrument gave no STEL value. An edit of it is
// passed over and the write still counts as a success.
TEST_F(WriteSensorsTest, AStelChangeWithoutItsMaskBitSendsNothing) {
  OneSensor(0x01, 0x0003);
  edited.stelAlarm = 99;
  gas.SetEditedSensorRecords({&edited, 1});
  EXPECT_EQ(gas.WriteSettings(), 0);
  EXPECT_TRUE(script->writes.empty());
}

TEST_F(WriteSensorsTest, ChangedLimitsAndGasAreSentFromTheRecordAsRead) {
  OneSensor(0x3E, 0x0107);
  edited.highAlarm = 20;
  edited.measurementGasId = 9;
  gas.SetEditedSensorRecords({&edited, 1});
  // The set mask is the read mask without bits 5 and 7: bits 0, 1, 2, 8.
  Exchange(Join({{0x00, 0x1C, 0x00, 0x01, 0x07}, BeU32(20), BeU32(10), BeU32(10), BeU32(10)}), {0x00, 0x1D, 0x01});
  // The gas request repeats the reply that was read, 03 00 01 00 02, behind sensor number 0, with
  // only the last pair changed from 2 to 9.
  Exchange({0x01, 0x12, 0x00, 0x03, 0x00, 0x01, 0x00, 0x09}, {0x01, 0x13, 0x01});
  EXPECT_EQ(gas.WriteSettings(), 0);
  EXPECT_EQ(gas.GetSensorRecords()[0].highAlarm, 20);
  EXPECT_GE(sleeper.Elapsed(), std::chrono::milliseconds(2800)) << "the instrument stores the values first";
  // The same edits again: nothing left to send.
  EXPECT_EQ(gas.WriteSettings(), 0);
}

// The gas edit that is sent for type 0x3E above is dropped for type 0x04, without an error.
TEST_F(WriteSensorsTest, AGasChangeOnAnotherSensorTypeIsNotSent) {
  OneSensor(0x04, 0x0003);
  edited.measurementGasId = 9;
  gas.SetEditedSensorRecords({&edited, 1});
  EXPECT_EQ(gas.WriteSettings(), 0);
  EXPECT_TRUE(script->writes.empty());
}

}  // namespace

namespace {

// A sensor whose commands fail keeps its record as read, so the object shows what the
// instrument holds and the next write sends the edits again; one that is written keeps them.
TEST_F(WriteSensorsTest, AFailedSensorWriteLeavesTheRecordAsRead) {
  struct Case {
    const char* name;
    bool accepted;
    std::uint32_t highAfter;
  };
  // The refused case has to run first: it leaves the record at 10, so the same edit is still a
  // change for the second case. The other way round there would be nothing left to send.
  const Case cases[] = {{"refused", false, 10}, {"written", true, 20}};
  OneSensor(0x01, 0x0003);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edited.highAlarm = 20;
    gas.SetEditedSensorRecords({&edited, 1});
    const Bytes request = Join({{0x00, 0x1C, 0x00, 0x00, 0x03}, BeU32(20), BeU32(10)});
    if (c.accepted) {
      Exchange(request, {0x00, 0x1D, 0x01});
    } else {
      for (int i = 0; i < 2; ++i) Exchange(request, {0x00, 0x1D, 0x00});  // tried twice
    }
    EXPECT_EQ(gas.WriteSettings() == 0, c.accepted);
    EXPECT_EQ(gas.GetSensorRecords()[0].highAlarm, c.highAfter);
    // Holds only when the whole script was used, so in the refused case it also proves the second
    // try.
    EXPECT_TRUE(script->Done());
  }
}

// A write that goes through empties the pending list, so the next one sends nothing again; a
// failed one keeps it for the next try.
TEST_F(MulDiffuGasTest, PendingStepsAreSentUntilTheyAreWritten) {
  gas.SetBacklightMode(2);
  ModeRead(8);
  // A refused step is sent a second time before the write gives up.
  for (int i = 0; i < 2; ++i) Exchange({0x01, 0x0C, 0x02}, {0x01, 0x0D, 0x00});
  EXPECT_FALSE(gas.WriteProductIdentity());
  ASSERT_EQ(gas.GetPendingSteps().size(), 1u);

  ASSERT_TRUE(gas.OpenPort());
  ModeRead(8);
  Exchange({0x01, 0x0C, 0x02}, {0x01, 0x0D, 0x01});
  EXPECT_TRUE(gas.WriteProductIdentity());
  EXPECT_TRUE(gas.GetPendingSteps().empty());

  ASSERT_TRUE(gas.OpenPort());
  // Only the mode read is scripted this time; a backlight command sent again would find no answer
  // waiting.
  ModeRead(8);
  EXPECT_TRUE(gas.WriteProductIdentity());
  EXPECT_TRUE(script->Done());
}

// Two command bytes and a 67-byte image, all zero but for one letter that tells the slots apart:
// slot 0 has A, slot 4 has E.
Bytes CustomGasReply(std::uint8_t slot) {
  Bytes reply(69, 0);
  reply[0] = 0x01;
  reply[1] = 0x58;
  reply[5] = static_cast<std::uint8_t>('A' + slot);
  return reply;
}

Bytes CustomGasSet(std::uint8_t slot, const CustomGasRecord& gas) {
  Bytes request(2 + custom_gas_wire::kImageSize, 0);
  request[0] = 0x01;
  request[1] = 0x58;
  // The span has a fixed length, so the count 67 must equal kImageSize; whoever changes the image
  // size has to change both.
  custom_gas_wire::Encode(slot, gas, std::span<std::uint8_t, custom_gas_wire::kImageSize>(request.data() + 2, 67));
  return request;
}

// Only the slots that differ from what the instrument holds are sent; a refused slot is sent
// again by the next write.
TEST_F(MulDiffuGasTest, CustomGasWriteSendsOnlyTheChangedSlots) {
  // All 15 slots are read first, because the write compares each slot with what the instrument was
  // found to hold.
  for (std::uint8_t slot = 0; slot < 15; ++slot) Exchange({0x01, 0x57, slot}, CustomGasReply(slot));
  ASSERT_TRUE(gas.ReadCustomGases());
  EXPECT_TRUE(gas.WriteCustomGas()) << "nothing changed";
  EXPECT_TRUE(script->Done());

  // Starting from the record as read keeps the other fields equal, so slot 4 is the only one that
  // differs.
  CustomGasRecord changed = gas.GetCustomGas(4);
  changed.high = 5000;
  gas.SetCustomGas(4, changed);
  Exchange(CustomGasSet(4, changed), {0x01, 0x59, 0x00});
  EXPECT_FALSE(gas.WriteCustomGas());
  // After the refusal slot 4 still counts as changed, so the same request is expected again; once
  // accepted, it counts as held and the last write sends nothing.
  Exchange(CustomGasSet(4, changed), {0x01, 0x59, 0x01});
  EXPECT_TRUE(gas.WriteCustomGas());
  EXPECT_TRUE(gas.WriteCustomGas()) << "written: nothing left to send";
  EXPECT_TRUE(script->Done());
}

}  // namespace
