// The formaldehyde detector's configuration: its read and write lists around the diagnostic
// switch and wireless module, the search, the local setters' ranges and the replies that carry
// values, over a scripted link.
#include <gtest/gtest.h>

#include <cstring>

#include "model/hcho/hcho_gas_fixture.h"
#include "model/log_lines.h"

namespace {

// The unlock request carries the access code after its three command bytes. It comes before the
// diagnostic switch is read or written, and the lock request follows.
const Bytes kUnlockDiagnostic = {0xFF, 0xF9, 0x00, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I'};
const Bytes kUnlocked = {0xFF, 0xFA, 0x00, 0x01};
const Bytes kLockDiagnostic = {0xFF, 0xF9, 0x01};
const Bytes kLocked = {0xFF, 0xFA, 0x01, 0x01};
const Bytes kWirelessListQuery = {0x01, 0x51, 0x02};

class RecordingSink final : public SearchSink {
 public:
  // The label is copied because the record is the caller's and is only lent for the call.
  void OnDeviceFound(DeviceRecord& record) override { found.push_back(record.label); }
  void OnNoAnswer() override { ++noAnswers; }
  std::vector<std::string> found;
  int noAnswers = 0;
};

// A failed product read still goes on to the diagnostic switch and the wireless list. Their values
// are stored although the read returns false and the info does not count as read.
TEST_F(HchoGasTest, ReadStopsAtAnUnknownReadCommandYetReadsTheSwitchAndTheWirelessList) {
  // "query busy status" is marked so that "not supported" breaks the read.
  Exchange(kBusyRequest, kNotSupported);
  Exchange(kUnlockDiagnostic, kUnlocked);
  Exchange({0xFF, 0xF9, 0x07}, {0xFF, 0xFA, 0x07, 0x01});
  Exchange(kLockDiagnostic, kLocked);
  // The reply gives the number of modules and then their types, here one module of type 7. A list
  // of one ends with index 0 selected; the reply with two modules in a later test leaves none
  // selected.
  Exchange(kWirelessListQuery, {0x01, 0x52, 0x02, 0x01, 0x07});
  EXPECT_FALSE(gas.ReadProductInfo());
  EXPECT_FALSE(gas.IsInfoRead());
  EXPECT_TRUE(gas.GetDiagnosticUiStatus());
  EXPECT_EQ(gas.GetWirelessModuleType(0), 7);
  EXPECT_EQ(gas.GetSelectedWirelessModule(), 0);
}

TEST_F(HchoGasTest, DiagnosticReadFallsBackToACommandThisFamilyLacks) {
  LogLines logs;
  Exchange(kUnlockDiagnostic, {0xFF, 0xFA, 0x00, 0x00});  // refused
  // The lock request goes out even though the unlock was refused, and the switch itself is not
  // queried in between.
  Exchange(kLockDiagnostic, kLocked);
  EXPECT_FALSE(gas.ReadDiagnosticEnable());
  // The fallback command is missing from this family's map, so it fails with a log line and sends
  // nothing.
  EXPECT_TRUE(logs.Contains("not be assigned in the table"));
}

// The diagnostic switch sits behind the unlock: with the code it is asked for, without it
// nothing goes out, the write fails before its first command and the log names the setting.
TEST_F(HchoGasTest, WithoutAnAccessCodeTheSwitchIsLeftAndTheWriteSendsNothing) {
  struct Case {
    const char* name;
    bool code;
  };
  for (const Case c : {Case{"code set", true}, Case{"no code", false}}) {
    SCOPED_TRACE(c.name);
    LogLines logs;
    // The list of writes keeps growing over both rows, so the second row compares with its size at
    // the start instead of with zero.
    const std::size_t sentBefore = script->writes.size();
    gas.SetInstrumentCodes(c.code ? codes : InstrumentCodes{});
    if (c.code) {
      Exchange(kUnlockDiagnostic, kUnlocked);
      Exchange({0xFF, 0xF9, 0x07}, {0xFF, 0xFA, 0x07, 0x01});
      Exchange(kLockDiagnostic, kLocked);
    }
    EXPECT_EQ(gas.ReadDiagnosticEnable(), c.code);
    if (!c.code) {
      EXPECT_FALSE(gas.WriteProductIdentity());
      EXPECT_TRUE(logs.Contains("no instrument access code is configured (Instrument/AccessCode)"));
      EXPECT_EQ(script->writes.size(), sentBefore);
    }
    // Checked in each row, so an exchange left over from the first cannot be used up by the
    // second.
    EXPECT_TRUE(script->Done());
  }
}

TEST_F(HchoGasTest, WirelessWriteSendsTheTypeAloneWhenNoModuleIsChosen) {
  // Type 0 means no module and uses the command 01 2E. A real type uses 01 52 with the same bytes
  // after it that a list reply has: 02, a count of 1, the type.
  gas.SetWirelessModule(0, 0);
  Exchange({0x01, 0x2E, 0x00}, {0x01, 0x2F, 0x01});
  EXPECT_TRUE(gas.WriteWirelessModule());
  gas.SetWirelessModule(0, 7);
  Exchange({0x01, 0x52, 0x02, 0x01, 0x07}, {0x01, 0x53, 0x01});
  EXPECT_TRUE(gas.WriteWirelessModule());
}

TEST_F(HchoGasTest, WriteStopsAtTheFirstRefusedSetting) {
  // With the PC clock in use the bytes sent would change from run to run. Turning it off makes the
  // clock request the value set on the next line.
  gas.SetUsePcTime(false);
  gas.SetRtcValue({0x07, 0xEA, 12, 14, 9, 30, 0});
  const Bytes setRtc = Concat({{0x00, 0x10}, {0x07, 0xEA, 12, 14, 9, 30, 0}});
  Exchange(setRtc, {0x00, 0x11, 0x01});
  gas.SetPassword("12AB", 4);
  // The password goes out as its length and then its characters. The refusal ends the write, so no
  // later setting is scripted.
  Exchange({0x00, 0x36, 0x04, '1', '2', 'A', 'B'}, {0x00, 0x37, 0x00});  // refused
  EXPECT_FALSE(gas.WriteProductIdentity());
}

TEST_F(HchoGasTest, SearchOfASilentInstrumentReportsNoAnswer) {
  RecordingSink sink;
  gas.SetSearchSink(&sink);
  Silence(kBusyRequest);
  EXPECT_FALSE(gas.Search(false));
  EXPECT_EQ(sink.noAnswers, 1);
  EXPECT_TRUE(sink.found.empty());
}

// The label takes the text of the 00 21 reply and the serial number, both in upper case. The text
// of the 00 1F reply does not appear in it.
TEST_F(HchoGasTest, SearchLabelsTheInstrumentByNameAndSerialNumber) {
  RecordingSink sink;
  gas.SetSearchSink(&sink);
  Exchange(kBusyRequest, kBusyIdle);
  Exchange({0x00, 0x15}, {0x00, 0x16, 0x00, 0x11, 0x00, 0x01});
  Exchange({0x00, 0x1F}, {0x00, 0x20, 'G', 'X', '6', '7', '0', 0x00});
  Exchange({0x00, 0x21}, {0x00, 0x22, 'h', 'c', 'h', 'o', 0x00});
  Exchange({0x00, 0x17}, {0x00, 0x18, 'a', 'b', '0', '0', '0', '0', '0', '0', '0', '0', '0', '7'});
  EXPECT_TRUE(gas.Search(false));
  ASSERT_EQ(sink.found.size(), 1u);
  EXPECT_EQ(sink.found[0], "HCHO - AB0000000007");
}

TEST_F(HchoGasTest, LocalSettersKeepTheOldValueOutOfRange) {
  gas.SetBacklightMode(2);
  // A value out of range is dropped without an error, and the caller can notice this only by
  // reading the setting back.
  gas.SetBacklightMode(3);
  EXPECT_EQ(gas.GetBacklightMode(), 2);
  gas.SetLanguage(1);
  gas.SetLanguage(3);
  EXPECT_EQ(gas.GetLanguage(), 1);
  gas.SetLcdContrast(100);
  EXPECT_EQ(gas.GetLcdContrast(), 100);
  // The limits are inclusive: contrast 100 is kept and 101 ignored, just as a password may have 9
  // characters but not 10.
  gas.SetLcdContrast(101);
  EXPECT_EQ(gas.GetLcdContrast(), 100);
  gas.SetPassword("123456789", 9);
  EXPECT_EQ(gas.GetPasswordText(), "123456789");
  gas.SetPassword("ABCDEFGHIJ", 10);
  EXPECT_EQ(gas.GetPasswordText(), "123456789");
}

// Replies by class: accepted with what they store, refused with nothing half-stored that
// matters (the values the instrument sent are kept even when out of range).
TEST_F(HchoGasTest, RepliesAreCheckedBeforeTheirValuesAreUsed) {
  struct Case {
    const char* name;
    std::uint32_t uid;
    Bytes reply;
    bool accepted;
  };
  // In a parameter reply the two bytes after the header are a mask, and one value follows for each
  // bit, lowest first. 0x0120 has bit 0x0020 for the range and 0x0100 for the unit, so 500 is the
  // range and 3 the unit; 0x0200 brings parameter 9.
  const Case cases[] = {
      {"parameters range and unit", 0x10001B00,
       Concat({{0x00, 0x1C, 0x01, 0x20}, U32(500), U32(3)}), true},
      {"parameters one value short", 0x10001B00, Concat({{0x00, 0x1C, 0x01, 0x20}, U32(500)}), false},
      {"parameter 9 by the reply's own mask", 0x10001B00, Concat({{0x00, 0x1C, 0x02, 0x00}, U32(42)}), true},
      {"sn of letters and digits", 0x10001700,
       {0x00, 0x18, 'A', 'B', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1'}, true},
      {"sn with a dash", 0x10001700, {0x00, 0x18, 'A', '-', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1'}, false},
      {"sn short", 0x10001700, {0x00, 0x18, 'A', 'B'}, false},
      {"password", 0x10003500, {0x00, 0x36, 0x03, 'a', '1', 'b'}, true},
      {"password length disagrees", 0x10003500, {0x00, 0x36, 0x04, 'a', '1', 'b'}, false},
      {"password too long for the field", 0x10003500,
       Concat({{0x00, 0x36, 0x0A}, Bytes(10, 'z')}), false},
      {"backlight 3", 0x10010B00, {0x01, 0x0C, 0x03}, false},
      {"contrast 100", 0x10010D00, {0x01, 0x0E, 100}, true},
      {"contrast 101", 0x10010D00, {0x01, 0x0E, 101}, false},
      {"language index alone", 0x10010F00, {0x01, 0x10, 0x02}, true},
      {"language not offered", 0x10010F00, {0x01, 0x10, 0x02, 0x00, 0x00, 0x00, 0x03}, false},
      {"temperature 12", 0x10004900, {0x00, 0x4A, 12}, false},
      {"gas library 8 read as the newest", 0x10014500, {0x01, 0x46, 8}, true},
      {"wireless list of two", 0x10015100, {0x01, 0x52, 0x02, 0x02, 0x07, 0x07}, true},
      {"interval refused", 0x10FFF305, {0xFF, 0xF4, 0x05, 0x00}, false},
      {"diagnostic status 3 bytes", 0x10FFF907, {0xFF, 0xFA, 0x07}, false},
      {"display reading of one entry", 0x10013E00,
       Concat({{0x01, 0x3F, 7, 0xEA, 12, 14, 9, 30, 0, 0, 0, 1}, {0, 5, 0, 1, 0, 2},
               {'1', '.', '2', '5', ' ', 'p', 'p', 'm', ' ', ' '}, {3}}), true},
      {"display reading too short", 0x10013E00, {0x01, 0x3F, 7, 0xEA, 12, 14, 9, 30, 0, 0, 0, 1}, false},
  };
  // One detector takes all the replies without a reset, so the order of the rows matters: the
  // checks after the loop read what is left once the refused ones have passed too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Reply(c.uid, c.reply) == 0, c.accepted);
  }
  // The instrument answered 8, but the stored version is 14, so this getter does not return the
  // byte received.
  EXPECT_EQ(gas.GetGasLibraryVersion(), 14);
  EXPECT_EQ(gas.GetSelectedWirelessModule(), HchoGas::kNoWirelessModule);
  // The later reply for parameter 9 has neither the range nor the unit in its mask and leaves both
  // as they were.
  EXPECT_EQ(gas.GetSensorRange(), 500u);
  EXPECT_EQ(gas.GetMeasurementUnit(), 3u);
  EXPECT_EQ(gas.GetSensorParameter9(), 42u);
  // The number from the accepted reply is still there after the one with a dash and the short one.
  EXPECT_STREQ(gas.GetProductSn(), "AB0000000001");
  // Passwords keep their letter case, unlike the serial number in a search label.
  EXPECT_EQ(gas.GetPasswordText(), "a1b");
  EXPECT_EQ(gas.GetDisplayReading().status[2], 1);
  // The label is a fixed field of ten characters without a terminating zero in the reply. Its two
  // trailing spaces are kept.
  EXPECT_STREQ(gas.GetDisplayReading().entries[0].label, "1.25 ppm  ");
}

TEST_F(HchoGasTest, DiagnosticStatusTwoReadsAsOffAndIsSentBackAsZero) {
  // Status 2 is a valid answer, so the reply is accepted, but it is stored as off and the 2 itself
  // is lost.
  EXPECT_EQ(Reply(0x10FFF907, {0xFF, 0xFA, 0x07, 0x02}), 0);
  EXPECT_FALSE(gas.GetDiagnosticUiStatus());
  Exchange(kUnlockDiagnostic, kUnlocked);
  Exchange({0xFF, 0xF9, 0x06, 0x00}, {0xFF, 0xFA, 0x06, 0x01});
  Exchange(kLockDiagnostic, kLocked);
  EXPECT_TRUE(gas.WriteDiagnosticEnable());
  EXPECT_EQ(Reply(0x10FFF907, {0xFF, 0xFA, 0x07, 0x01}), 0);
  Exchange(kUnlockDiagnostic, kUnlocked);
  // The switch is read and written with different codes: on arrives as 1 and is sent as 3.
  Exchange({0xFF, 0xF9, 0x06, 0x03}, {0xFF, 0xFA, 0x06, 0x01});
  Exchange(kLockDiagnostic, kLocked);
  EXPECT_TRUE(gas.WriteDiagnosticEnable());
}

TEST_F(HchoGasTest, SensorParametersCarryParameterNineAndTheBaudRateCodeIsFixed) {
  // The set mask decides which parameters the next set request carries, separately from the mask
  // in a reply.
  gas.SetSetParameterMask(0x0200);
  ASSERT_EQ(Reply(0x10001B00, Concat({{0x00, 0x1C, 0x02, 0x00}, U32(0x01020304)})), 0);
  // The mask 02 00 comes after one extra zero byte, and then the value as it was read from the
  // instrument.
  Exchange(Concat({{0x00, 0x1C, 0x00, 0x02, 0x00}, U32(0x01020304)}), {0x00, 0x1D, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10001C00), 0);
  gas.SetBaudRate(19200);
  Exchange({0x00, 0x58, 0x16}, {0x00, 0x59, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10005800), 0);
}

TEST_F(HchoGasTest, AssignCopiesTheFamilysSettingsAndRecords) {
  gas.SetLcdContrast(40);
  // Setting record 2 on a detector without records leaves index 1 empty, so the copy is checked
  // for a gap as well as for data.
  gas.SetDataBlock(2, Bytes(5, 0xAB).data(), 5);
  HchoGas copy;
  copy.Assign(gas);
  EXPECT_EQ(copy.GetLcdContrast(), 40);
  EXPECT_EQ(copy.GetDataBlockLength(2), 5);
  EXPECT_EQ(copy.GetDataBlockLength(1), 0);
}

}  // namespace

// The configuration view reads the range and unit through the sensor record, and what it
// applies is exactly what the next set sends: the unit alone under the view's mask.
TEST_F(HchoGasTest, SensorRecordCarriesTheRangeAndUnitBothWays) {
  ASSERT_EQ(Reply(0x10001B00, Concat({{0x00, 0x1C, 0x01, 0x20}, U32(5000), U32(2)})), 0);
  const SensorInfoRecord* info = gas.FillSensorInfoRecord();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->sensorCount, 1);
  // The mask tells the view which values the instrument really answered: 0x0020 for the range plus
  // 0x0100 for the unit.
  EXPECT_EQ(info->answeredMask, 0x0120);
  EXPECT_EQ(info->range, 5000u);
  EXPECT_EQ(info->unitId, 2);
  EXPECT_EQ(info->versionNumber, gas.GetVersionNumber());

  const std::uint16_t maskBefore = gas.GetSetParameterMask();
  gas.ApplySensorRecord(nullptr);  // nothing to apply: the set mask stays as it was
  EXPECT_EQ(gas.GetSetParameterMask(), maskBefore);

  SensorParameterRecord record;
  // The mask has the unit's bit alone. The range below is filled in too, but without bit 0x0020 it
  // stays out of the request.
  record.mask = 0x0100;
  record.values[SensorParameterRecord::kRange] = 5000;
  record.values[SensorParameterRecord::kUnit] = 5;
  record.values[SensorParameterRecord::kHigh] = 99;  // not this family's to take
  gas.ApplySensorRecord(&record);
  EXPECT_EQ(gas.GetMeasurementUnit(), 5u);
  EXPECT_EQ(gas.GetHighAlarm(), 0u);
  // Applying the record also replaced the set mask: 01 00 and a single value go out, with no
  // further call to choose the parameters.
  Exchange(Concat({{0x00, 0x1C, 0x00, 0x01, 0x00}, U32(5)}), {0x00, 0x1D, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10001C00), 0);
}

TEST_F(HchoGasTest, MeasurementUnitIndexFollowsTheDetectorsUnitList) {
  LogLines log;
  // The index is a place in the unit list and does not rise with the id: 8 comes before 7. Unknown
  // ids give 255. 0x107 guards against cutting the id to one byte, which would turn it into 7 and
  // give index 5.
  const std::pair<std::uint32_t, std::uint8_t> cases[] = {
      {1, 0}, {2, 1}, {5, 2}, {6, 3}, {8, 4}, {7, 5}, {0, 255}, {3, 255}, {0x107, 255}};
  for (const auto& [unit, index] : cases) {
    EXPECT_EQ(HchoGas::GetMeasurementUnitIndex(unit), index) << unit;
  }
  EXPECT_TRUE(log.Contains("the measurement unit id 3 not be defined"));
}
