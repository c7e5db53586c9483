// Replies and requests of the photo-ionisation model's own commands: the two generations of
// the gas selection, value replies with their ranges, texts that must be refused, and the
// custom-gas record both ways.
#include <gtest/gtest.h>

#include <cstring>

#include "model/log_lines.h"
#include "model/pid/pid_gas_fixture.h"
#include "platform/utf16_text.h"

namespace {

// The middle of a uid is the command code and a reply carries that code plus one: 0x10011100 asks
// with 01 11 and is answered with 01 12. Tests of one reply's checks pass it to Reply, which needs
// no request; tests of what is sent script the exact bytes with Exchange and run the command by
// its uid. A result of 0 means accepted, and some values are stored even when the result is an
// error.
constexpr std::uint32_t kGetGas = 0x10011100;

TEST_F(PidGasTest, GasQueryFallsBackToTheSecondFormAndKeepsTheGasesApart) {
  // The first form is not answered: the second is sent at once.
  Silence({0x01, 0x11, 0x00});
  // The gas number is the two bytes after the flags: 00 0C is 12.
  Exchange({0x01, 0x11, 0x00, 0x05}, {0x01, 0x12, 0x00, 0x00, 0x0C});
  EXPECT_EQ(gas.ExecuteCommandById(kGetGas), 0);
  EXPECT_EQ(gas.GetGasCommandVersion(), 2);
  EXPECT_EQ(gas.GetMeasurementGasId(), 12) << "a user gas needs no library entry";
  // The next get asks for the calibration gas and stores it there.
  Exchange({0x01, 0x11, 0x00, 0x06}, {0x01, 0x12, 0x04, 0xFF, 0xFF, 0x00, 0x02});
  (void)gas.ExecuteCommandById(kGetGas);
  // Flags 04 add two bytes for the option, here 00 02.
  EXPECT_EQ(gas.GetCalibrationGasId(), 832) << "FFFF reads as 832, stored either way";
  EXPECT_EQ(gas.GetGasOption(), 2);
  EXPECT_EQ(gas.GetMeasurementGasId(), 12);
  // The third get returns to the measurement gas, 05, and goes straight to the second form: the
  // version found by the first get is remembered.
  Exchange({0x01, 0x11, 0x00, 0x05}, {0x01, 0x12, 0x00, 0x00, 0x03});
  EXPECT_EQ(gas.ExecuteCommandById(kGetGas), 0);
  EXPECT_EQ(gas.GetMeasurementGasId(), 3);
}

// In the first form the third byte selects the gas, 00 for measurement and 01 for calibration, and
// successive gets alternate between them.
TEST_F(PidGasTest, FirstFormOfTheGasQuery) {
  Exchange({0x01, 0x11, 0x00}, {0x01, 0x12, 0x00, 0x07});
  EXPECT_EQ(gas.ExecuteCommandById(kGetGas), 0);
  EXPECT_EQ(gas.GetGasCommandVersion(), 1);
  EXPECT_EQ(gas.GetGasOption(), 0);
  Exchange({0x01, 0x11, 0x01}, {0x01, 0x12, 0x00, 0x08});
  EXPECT_EQ(gas.ExecuteCommandById(kGetGas), 0);
  EXPECT_EQ(gas.GetMeasurementGasId(), 7);
  EXPECT_EQ(gas.GetCalibrationGasId(), 8);
}

TEST_F(PidGasTest, SecondFormReplyLengthFollowsItsFlags) {
  gas.SetGasResponseLength(0);
  EXPECT_NE(Reply(kGetGas, {0x01, 0x12, 0x04, 0x00, 0x0C}), 0) << "flag 0x04 needs 7 bytes";
  // The same five bytes pass once flag 0x04 is clear, since no option is then announced.
  EXPECT_EQ(Reply(kGetGas, {0x01, 0x12, 0x00, 0x00, 0x0C}), 0);
  EXPECT_EQ(gas.GetGasOption(), 0);
}

// 0x00020001 holds two gases, 1 in the low half and 2 in the high half, and the 3 marks both as
// pending. Each call sends one of them, low half first, so the third call has none left.
TEST_F(PidGasTest, SetGasSendsThePendingGasesInTurn) {
  // Version 0 and 2 share the long form; version 1 is the short one.
  gas.SetMeasurementGas(0x00020001);
  gas.SetGasToWrite(3);
  Exchange({0x01, 0x12, 0x00, 0x01, 0x00, 0x01}, {0x01, 0x13, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10011200), 0);
  Exchange({0x01, 0x12, 0x00, 0x02, 0x00, 0x02}, {0x01, 0x13, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10011200), 0);
  EXPECT_EQ(gas.ExecuteCommandById(0x10011200), 2) << "nothing pending: nothing sent";
}

TEST_F(PidGasTest, ValueRepliesAndTheirRanges) {
  struct Case {
    const char* name;
    std::uint32_t uid;
    Bytes reply;
    bool accepted;
  };
  // The cases run in order on one model, so the getters after the loop see what the last reply for
  // each value left behind. In the language replies the last four bytes are a bitmap: 3 has bits 0
  // and 1 set, so language 1 is offered and language 2 is not.
  const Case cases[] = {
      {"language 1 offered", 0x10010F00, {0x01, 0x10, 0x01, 0x00, 0x00, 0x00, 0x03}, true},
      {"language 2 not offered", 0x10010F00, {0x01, 0x10, 0x02, 0x00, 0x00, 0x00, 0x03}, false},
      {"language 3 short form", 0x10010F00, {0x01, 0x10, 0x03}, false},
      {"gas library 8 becomes 14", 0x10014500, {0x01, 0x46, 0x08}, true},
      {"pump speed 3", 0x10010500, {0x01, 0x06, 0x03}, false},
      {"lcd contrast 101", 0x10010D00, {0x01, 0x0E, 101}, false},
      {"temperature 12", 0x10004900, {0x00, 0x4A, 12}, false},
      {"module type 9", 0x10012D00, {0x01, 0x2E, 9}, false},
      {"diagnostic status of 3 bytes", 0x10FFF907, {0xFF, 0xFA, 0x07}, false},
      {"datalog interval refused", 0x10FFF305, {0xFF, 0xF4, 0x05, 0x00}, false},
      {"site id of 9 bytes", 0x10018100, {0x01, 0x82, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Reply(c.uid, c.reply) == 0, c.accepted) << c.name;
  }
  EXPECT_EQ(gas.GetGasLibraryVersion(), 14);
  // A refused reply can still change the model, so a caller must go by the result and not by the
  // stored value.
  EXPECT_EQ(gas.GetLcdContrast(), 101) << "stored before its range check";
  EXPECT_EQ(gas.GetWirelessModuleType(), 255);
  // Sent again so that the checks below do not rest on what the refused language replies left.
  ASSERT_EQ(Reply(0x10010F00, {0x01, 0x10, 0x01, 0x00, 0x00, 0x00, 0x03}), 0);
  EXPECT_EQ(gas.GetLanguageBitmap(), 3u);
  // The count is the number of bits set in the bitmap.
  EXPECT_EQ(gas.GetLanguageCount(), 2);
}

// The fourth byte states how many types follow. It says 9 but two arrive, so the count becomes 2;
// with an empty list the selected index is 255, which marks no selection.
TEST_F(PidGasTest, WirelessModuleListIsClippedToTheReplyAndTheSlots) {
  ASSERT_EQ(Reply(0x10015100, {0x01, 0x52, 0x02, 0x00}), 0);
  EXPECT_EQ(gas.GetSelectedModuleIndex(), 255);
  ASSERT_EQ(Reply(0x10015100, {0x01, 0x52, 0x02, 0x09, 0x04, 0x05}), 0);
  EXPECT_EQ(gas.GetWirelessModuleCount(), 2) << "only two types arrived";
  EXPECT_EQ(gas.GetWirelessModuleEntry(1), 5);
  EXPECT_EQ(gas.GetSelectedModuleIndex(), 0);
}

TEST_F(PidGasTest, SerialNumberAndPasswordMustBeLettersAndDigits) {
  LogLines log;
  // Two code bytes and twelve characters, the 14 bytes the command table expects for this reply.
  Bytes sn = {0x00, 0x18, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'};
  ASSERT_EQ(Reply(0x10001700, sn), 0);
  EXPECT_STREQ(gas.GetProductSn(), "ABCDEFGHIJKL");
  sn[13] = 0x00;  // no filler byte for this family
  EXPECT_NE(Reply(0x10001700, sn), 0);
  EXPECT_TRUE(log.Contains("the byte 0 is invalid to sn"));

  // The stated length is true here, eleven characters follow, so the refusal comes from the field
  // size and not from a short reply.
  const Bytes eleven = {0x00, 0x36, 11, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1'};
  EXPECT_NE(Reply(0x10003500, eleven), 0) << "longer than the password field";
  EXPECT_NE(Reply(0x10003500, {0x00, 0x36, 4, '1', '2', '3'}), 0) << "shorter than it says";
  EXPECT_NE(Reply(0x10003500, {0x00, 0x36, 2, '1', '#'}), 0);
  // A refused password must not reach the log. Ten of its eleven digits are searched for, so a
  // copy cut to ten characters would be found too.
  for (const auto& line : log.Messages()) EXPECT_EQ(line.find("1234567890"), std::string::npos);
}

// Mask 0x0201 has bits 0 and 9 set, and one four-byte value follows for each, lowest bit first:
// the high alarm, then parameter 9.
TEST_F(PidGasTest, SensorParametersCarryBitNine) {
  Bytes reply = {0x00, 0x1C, 0x02, 0x01};
  const Bytes high = BeU32(50000), nine = BeU32(1234);
  reply.insert(reply.end(), high.begin(), high.end());
  reply.insert(reply.end(), nine.begin(), nine.end());
  ASSERT_EQ(Reply(0x10001B00, reply), 0);
  EXPECT_EQ(gas.GetHighAlarm(), 50000u);
  EXPECT_EQ(gas.GetParameter9(), 1234u);

  gas.SetSetParameterMask(0x0201);
  // The request has an extra 00 before the mask that the reply does not have.
  Exchange(Join({{0x00, 0x1C, 0x00, 0x02, 0x01}, high, nine}), {0x00, 0x1D, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10001C00), 0);
}

// The configuration view's sensor record: the mask, alarms, span, range, unit and span 2 it
// applies are what the next set sends, in bit order; what the view cannot change is left alone.
TEST_F(PidGasTest, AppliedSensorRecordIsWhatTheSetSends) {
  // A null record is accepted and changes nothing.
  gas.ApplySensorRecord(nullptr);
  EXPECT_EQ(gas.GetHighAlarm(), 0u);
  SensorParameterRecord record;
  // 0x033F is bits 0 to 5, 8 and 9, so the set sends eight values and leaves out 6 and 7.
  record.mask = 0x033F;
  for (std::size_t i = 0; i < SensorParameterRecord::kValueCount; ++i) {
    // Each value tells its slot: 105 can only have come from slot 5.
    record.values[i] = static_cast<std::uint32_t>(100 + i);
  }
  gas.ApplySensorRecord(&record);
  EXPECT_EQ(gas.GetSensorRange(), 100u);
  EXPECT_EQ(gas.GetHighAlarm(), 101u);
  EXPECT_EQ(gas.GetSpanConcentration(), 105u);
  EXPECT_EQ(gas.GetMeasurementUnit(), 108u);
  EXPECT_EQ(gas.GetParameter9(), 109u);
  EXPECT_EQ(gas.GetParameter6(), 0.0f) << "the floating-point parameter is not the view's";
  const SensorInfoRecord* info = gas.FillSensorInfoRecord();
  EXPECT_EQ(info->range, 100u);
  EXPECT_EQ(info->twa, 104u);
  EXPECT_EQ(info->parameter9, 109u);

  // The record's slots and the mask bits do not run in the same order: the range sits in slot 0
  // but goes out for bit 5, so 100 follows 105.
  Exchange(Join({{0x00, 0x1C, 0x00, 0x03, 0x3F}, BeU32(101), BeU32(102), BeU32(103), BeU32(104),
                 BeU32(105), BeU32(100), BeU32(108), BeU32(109)}),
           {0x00, 0x1D, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10001C00), 0);
}

TEST_F(PidGasTest, CustomGasRecordBothWays) {
  // 69 bytes are a 5-byte head, a 24-byte name field and ten four-byte numbers: 5 + 24 + 40. The
  // high limit at offset 49 is the sixth number, (49 - 29) / 4 = 5 counted from 0.
  Bytes reply(69, 0);
  reply[0] = 0x01;
  reply[1] = 0x58;
  const char name[] = "Isobutylene methyl abcd";  // 23 characters
  std::memcpy(&reply[5], name, 23);
  const Bytes limit = BeU32(100000);
  std::copy(limit.begin(), limit.end(), reply.begin() + 49);
  gas.SetCustomGasIndex(4);
  ASSERT_EQ(Reply(0x10015700, reply), 0);
  ASSERT_EQ(gas.GetCustomGasCount(), 1);
  const CustomGasRecord stored = gas.GetCustomGas(0);
  EXPECT_EQ(stored.gasId, 5) << "the slot number plus one";
  EXPECT_EQ(Utf16FieldToUtf8(stored.name, GasRecord::kTextLength), name);
  EXPECT_EQ(stored.high, 100000u);

  gas.SetCustomGasIndex(0);  // the first gas of the list goes back to slot 4, where it was read
  // The slot byte is 4 although the index was just set to 0: the write takes it from the stored
  // gas, not from the list position.
  Bytes request = {0x01, 0x58, 0x04, 0x00, 0x00};
  request.insert(request.end(), name, name + 23);
  request.push_back(0);  // the terminator in the field's last byte
  // Five numbers before the limit and four after it repeat the layout of the reply, so the request
  // is 69 bytes long as well.
  for (int i = 0; i < 5; ++i) request.insert(request.end(), {0, 0, 0, 0});
  request.insert(request.end(), limit.begin(), limit.end());
  for (int i = 0; i < 4; ++i) request.insert(request.end(), {0, 0, 0, 0});
  Exchange(request, {0x01, 0x59, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10015800), 0);
}

// The count reply must come first, because the position reply is measured against it: with a count
// of 2, one position is refused and two are taken.
TEST_F(PidGasTest, SubDeviceInfoMustMatchItsCount) {
  ASSERT_EQ(Reply(0x10FFF500, {0xFF, 0xF6, 0x00, 0x00, 0x02}), 0);
  EXPECT_NE(Reply(0x10FFF503, {0xFF, 0xF6, 0x03, 0x01}), 0);
  ASSERT_EQ(Reply(0x10FFF503, {0xFF, 0xF6, 0x03, 0x04, 0x07}), 0);
  EXPECT_EQ(gas.GetSubDevicePosition(1), 7);
  ASSERT_EQ(Reply(0x10FFF500, {0xFF, 0xF6, 0x00, 0x00, 17}), 0);
  Bytes many = {0xFF, 0xF6, 0x03};
  // Three head bytes and 17 positions agree with the count of 17, so the table size is what
  // refuses this reply.
  many.resize(20, 9);
  EXPECT_NE(Reply(0x10FFF503, many), 0) << "more positions than the table holds";
}

}  // namespace
