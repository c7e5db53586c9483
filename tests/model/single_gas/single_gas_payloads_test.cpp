// Request data and reply checks of the single-gas configuration commands: byte-exact
// requests over the scripted link, and replies fed straight to the response actions.
#include <gtest/gtest.h>

#include <cstdlib>

#include "model/log_lines.h"
#include "platform/app_registry.h"
#include "model/single_gas/single_gas_fixture.h"
#include "support/temp_dir.h"

namespace {

// A command id carries its request code in the middle: 0x10001B00 goes out as 00 1B and is
// answered with 00 1C, one higher. The ids that begin with 0x10FFF9 also send their last byte, so
// 0x10FFF90A is answered with FF FA 0A.
constexpr std::uint32_t kInstalledSensors = 0x10000100;
constexpr std::uint32_t kGetSn = 0x10001700;
constexpr std::uint32_t kSensorParameters = 0x10001B00;
constexpr std::uint32_t kSetSensorParameters = 0x10001C00;
constexpr std::uint32_t kGetPassword = 0x10003500;
constexpr std::uint32_t kTimeInAlarm = 0x10003900;
constexpr std::uint32_t kBumpCal = 0x10012300;
constexpr std::uint32_t kSetBumpCal = 0x10012400;
constexpr std::uint32_t kCurrentUser = 0x10012B00;
constexpr std::uint32_t kSocketCount = 0x10FFF90A;
constexpr std::uint32_t kSocketIds = 0x10FFF90C;

// get sensor parameters answered for mask 0x01BF: high, low, STEL, TWA, span, range,
// parameter 7 and the unit.
Bytes FullParameterReply() {
  // Mask 0x01BF has bits 0 to 5, 7 and 8 set, so eight 32-bit values follow it. Bit 6 is clear,
  // and the reply therefore carries nothing for parameter 6. The value 0x00070002 packs two
  // fields: its high half is 7 and its low half gives 2 decimal places.
  return Concat({{0x00, 0x1C, 0x01, 0xBF}, U32(35000), U32(20000), U32(100000), U32(35000),
                 U32(50000), U32(1000000), U32(0x00070002), U32(2)});
}

// The request puts a zero byte between its code and the mask, while the reply has the mask
// straight after its code. The values are unpacked in bit order, so the reply's mask alone decides
// which field each number lands in.
TEST_F(SingleGasTest, SensorParametersAreStoredByTheReturnedMask) {
  Exchange({0x00, 0x1B, 0x00, 0x01, 0xBF}, FullParameterReply());
  ASSERT_EQ(gas.ExecuteCommandById(kSensorParameters), kProductOk);
  EXPECT_EQ(gas.GetHighAlarm(), 35000u);
  EXPECT_EQ(gas.GetLowAlarm(), 20000u);
  EXPECT_EQ(gas.GetStelAlarm(), 100000u);
  EXPECT_EQ(gas.GetTwaAlarm(), 35000u);
  EXPECT_EQ(gas.GetSpanConcentration(), 50000u);
  EXPECT_EQ(gas.GetSensorRange(), 1000000u);
  EXPECT_EQ(gas.GetParameter7First(), 7);
  EXPECT_EQ(gas.GetDecimalPlaces(), 2);
  EXPECT_EQ(gas.GetMeasurementUnit(), 2u);
  EXPECT_EQ(gas.GetParameter6(), 0.0f);

  // A narrower answer is logged and read by its own mask.
  LogLines log;
  // No new request is sent here, so the requested mask is still the default 0x01BF, which the log
  // prints as 447. The reply holds one value for bit 0, the high alarm.
  EXPECT_EQ(Reply(kSensorParameters, Concat({{0x00, 0x1C, 0x00, 0x01}, U32(99)})), kProductOk);
  EXPECT_TRUE(log.Contains("request para mask is 447 but response para mask is 1"));
  EXPECT_EQ(gas.GetHighAlarm(), 99u);
  // Bit 1 is not in the reply's mask, so the low alarm keeps the value of the earlier, fuller
  // reply.
  EXPECT_EQ(gas.GetLowAlarm(), 20000u);
  EXPECT_EQ(gas.GetSensorParameterMask(), 1);
}

// The reply is loaded first so that the set command has known values to send. The set mask 0x019F
// is the read mask 0x01BF without bit 5, which is why the sensor range is read but does not go
// back.
TEST_F(SingleGasTest, SetSensorParametersSendsTheSetMaskInBitOrder) {
  ASSERT_EQ(Reply(kSensorParameters, FullParameterReply()), kProductOk);
  gas.SetHighAlarm(36000, false);
  const Bytes request = Concat({{0x00, 0x1C, 0x00, 0x01, 0x9F}, U32(36000), U32(20000),
                                U32(100000), U32(35000), U32(50000), U32(0x00070002), U32(2)});
  // After the two code bytes come one zero byte, two mask bytes and seven values of four bytes: 1
  // + 2 + 28 = 31.
  ASSERT_EQ(request.size(), 2u + 31u);
  Exchange(request, {0x00, 0x1D, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(kSetSensorParameters), kProductOk);

  // Parameter 6 comes as a signed number and goes back with the same bits.
  gas.SetRequestedParameterMask(0x0040);
  ASSERT_EQ(Reply(kSensorParameters, Concat({{0x00, 0x1C, 0x00, 0x40}, U32(0xFFFFFFFE)})),
            kProductOk);
  // 0xFFFFFFFE is -2 in two's complement. Reading it as unsigned would give about 4.29 billion
  // instead.
  EXPECT_EQ(gas.GetParameter6(), -2.0f);
  gas.SetSetParameterMask(0x0040);
  Exchange(Concat({{0x00, 0x1C, 0x00, 0x00, 0x40}, U32(0xFFFFFFFE)}), {0x00, 0x1D, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(kSetSensorParameters), kProductOk);
}

// The length of the read reply decides how wide the intervals are: two data bytes mean one byte
// for each interval, four mean two bytes each, high byte first. The set command must use the same
// width as the last read, so each half of the test reads before it writes.
TEST_F(SingleGasTest, IntervalWidthFollowsTheInstrument) {
  Exchange({0x01, 0x23, 0x00}, {0x01, 0x24, 30, 180});
  ASSERT_EQ(gas.ExecuteCommandById(kBumpCal), kProductOk);
  EXPECT_FALSE(gas.HasWideIntervals());
  gas.SetBumpInterval(31, false);
  // The bump interval goes out as edited and the calibration interval as it was read, because one
  // command carries both.
  Exchange({0x01, 0x24, 0x00, 31, 180}, {0x01, 0x25, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(kSetBumpCal), kProductOk);

  Exchange({0x01, 0x23, 0x00}, {0x01, 0x24, 0x01, 0x2C, 0x00, 0xB4});
  ASSERT_EQ(gas.ExecuteCommandById(kBumpCal), kProductOk);
  EXPECT_TRUE(gas.HasWideIntervals());
  // 0x01 0x2C is 1 * 256 + 44 = 300, a value that does not fit the one-byte form.
  EXPECT_EQ(gas.GetBumpInterval(), 300);
  Exchange({0x01, 0x24, 0x00, 0x01, 0x2C, 0x00, 0xB4}, {0x01, 0x25, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(kSetBumpCal), kProductOk);
}

TEST_F(SingleGasTest, CurrentUserIdIsPackedRightAlignedAsBcd) {
  gas.SetUserName("TECH01", false);
  gas.SetUserId("12345", false);
  // The name fills eight bytes, padded with zeros at its end. The id fills five bytes with two
  // digits each, padded with zeros at its start: "12345" becomes 0000012345 and then 00 00 01 23
  // 45.
  Exchange({0x01, 0x2C, 'T', 'E', 'C', 'H', '0', '1', 0, 0, 0x00, 0x00, 0x01, 0x23, 0x45},
           {0x01, 0x2D, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10012C00), kProductOk);
}

TEST_F(SingleGasTest, SerialNumberReplies) {
  // Twelve 0xFF bytes are accepted and stored as twelve '0' characters. The last part of this test
  // relies on those zeros.
  Exchange({0x00, 0x17}, Concat({{0x00, 0x18}, Bytes(12, 0xFF)}));
  EXPECT_EQ(gas.ExecuteCommandById(kGetSn), kProductOk);
  EXPECT_STREQ(gas.GetProductSn(), "000000000000");

  LogLines log;
  // The dash is byte 45, which ends the parse. The reply is rejected, but "AB" has already
  // replaced the first two stored characters.
  EXPECT_EQ(Reply(kGetSn, {0x00, 0x18, 'A', 'B', '-', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'}),
            kProductRespWrong);
  EXPECT_TRUE(log.Contains("the byte 45 is invalid to sn"));
  EXPECT_EQ(std::string(gas.GetProductSn(), 2), "AB");  // characters before it stay

  // set sn sends the 31 bytes of the field.
  Exchange(Concat({{0x00, 0x18, 'A', 'B'}, Bytes{'0', '0', '0', '0', '0', '0', '0', '0', '0', '0'},
                   Bytes(19, 0)}),
           {0x00, 0x19, 0x01});
  // The text sent is what the two reads left behind: "AB" from the rejected reply, then ten '0'
  // from the first one. With 19 zero bytes after them that makes 2 + 10 + 19 = 31.
  EXPECT_EQ(gas.ExecuteCommandById(0x10001800), kProductOk);
}

TEST_F(SingleGasTest, PasswordReadStartsFromTheConfiguredDigitsAndIsNeverLogged) {
  TempDir config;
  // The registry has to point at the temporary directory before the default password is stored, or
  // the test would write to the user's real configuration.
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  ASSERT_TRUE(AppRegistry().Set("Instrument", SingleGas::kDefaultPasswordKey, "4321"));
  LogLines log;
  // The buffer starts as "4321" and the two received characters overwrite its front. Without the
  // terminator after them the text would read "AB21".
  EXPECT_EQ(Reply(kGetPassword, {0x00, 0x36, 0x02, 'A', 'B'}), kProductOk);
  EXPECT_EQ(gas.GetPasswordText(), "AB");  // the terminator cuts the default digits
  EXPECT_EQ(Reply(kGetPassword, {0x00, 0x36}), kProductOk);  // too short: logged, accepted
  EXPECT_EQ(gas.GetPasswordText(), "4321");
  // Both replies above put the default digits in the buffer, so this covers the accepted read as
  // well as the short one that logs a message.
  EXPECT_FALSE(log.Contains("4321"));
  unsetenv("XDG_CONFIG_HOME");
}

// Result byte 1 means done and 0 means refused, which fails without an expected message. Higher
// values in the table fail too and are named in the log. For the ids that begin with 0x10FFF9 the
// result is the fourth byte, after the echoed last byte of the id.
TEST_F(SingleGasTest, SetCommandResultRule) {
  struct Case {
    std::uint32_t uid;
    Bytes reply;
    std::uint8_t result;
    // Null means that the log is not checked for this case.
    const char* logged;
  };
  const Case cases[] = {
      {0x10003400, {0x00, 0x35, 0x01}, kProductOk, nullptr},
      {0x10003400, {0x00, 0x35, 0x00}, kProductRespWrong, nullptr},
      {0x10003400, {0x00, 0x35, 0x02}, kProductRespWrong, "the result data of set alarm device is 2 out of range"},
      {0x10001C00, {0x00, 0x1D, 0x05}, kProductRespWrong, "the result data of set sensor para is 5 out of range"},
      {0x10003C00, {0x00, 0x3D, 0x09}, kProductRespWrong, "the result data of set feature is 9 out of range"},
      {0x10012200, {0x01, 0x23, 0x03}, kProductRespWrong, "the result data of set silence mode is 3 out of range"},
      {0x10005A00, {0x00, 0x5B, 0x01}, kProductOk, nullptr},
      {0x10FFF900, {0xFF, 0xFA, 0x00, 0x01}, kProductOk, nullptr},
      {0x10FFF901, {0xFF, 0xFA, 0x01, 0x04}, kProductRespWrong, "the result data of unlock bootloader is 4 out of range"},
      {0x10FFF908, {0xFF, 0xFA, 0x08, 0x02}, kProductRespWrong, "the result data of set power off is 2 out of range"},
      {0x10012100, {0x01, 0x22, 0x02}, kProductRespWrong, "the result data of get silence mode is 2 out of range"},
  };
  for (const Case& c : cases) {
    // The log is made anew for each case, so a message from an earlier case cannot satisfy the
    // check.
    LogLines log;
    EXPECT_EQ(Reply(c.uid, c.reply), c.result) << std::hex << c.uid << " " << Hex(c.reply);
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.logged)) << log.All();
    }
  }
}

// Replies an instrument (or line noise that passed the checksum) could send: none may read
// past its payload or store more than its field holds.
TEST_F(SingleGasTest, MalformedRepliesAreRejectedOrClipped) {
  struct Case {
    const char* what;
    std::uint32_t uid;
    Bytes reply;
    std::uint8_t result;
  };
  // Three of these replies are accepted and clipped: seven sensors, and the two passwords whose
  // length byte is too large. The rest have too few bytes, or a count or length that does not fit
  // them, and must be refused.
  const Case cases[] = {
      {"sensor list without count", kInstalledSensors, {0x00, 0x02}, kProductRespWrong},
      {"sensor list shorter than its count", kInstalledSensors, {0x00, 0x02, 0x03, 0x00, 0x01, 0x00, 0x02}, kProductRespWrong},
      {"sensor list with a huge count", kInstalledSensors, {0x00, 0x02, 0xFF, 0x00, 0x01}, kProductRespWrong},
      {"seven sensors", kInstalledSensors, Concat({{0x00, 0x02, 0x07}, Bytes(14, 0x01)}), kProductOk},
      {"socket ids, too short", kSocketIds, {0xFF, 0xFA, 0x0C, 0x00}, kProductRespWrong},
      {"socket count short", kSocketCount, {0xFF, 0xFA, 0x0A}, kProductRespWrong},
      {"parameters, one byte", kSensorParameters, {0x00, 0x1C, 0x01}, kProductRespWrong},
      {"parameters, mask wider than the data", kSensorParameters, {0x00, 0x1C, 0xFF, 0xFF, 0, 0, 0, 1}, kProductRespWrong},
      {"password length 200", kGetPassword, Concat({{0x00, 0x36, 200}, Bytes(200, 'A')}), kProductOk},
      {"password longer than its reply", kGetPassword, {0x00, 0x36, 0x09, 'A', 'B'}, kProductOk},
      {"time in alarm count 255", kTimeInAlarm, Concat({{0x00, 0x3A, 0xFF}, Bytes(8, 0)}), kProductRespWrong},
      {"time in alarm short", kTimeInAlarm, {0x00, 0x3A, 0x01, 0x00}, kProductRespWrong},
      {"intervals of length 5", kBumpCal, {0x01, 0x24, 0x00, 0x01, 0x02}, kProductRespWrong},
      {"current user short", kCurrentUser, {0x01, 0x2C, 'A'}, kProductRespWrong},
      {"sensor range short", 0x10000300, {0x00, 0x04, 0x01}, kProductRespWrong},
      {"feature short", 0x10003B00, {0x00, 0x3C}, kProductRespWrong},
      {"remain life short", 0x10011F00, {0x01, 0x20, 0x00, 0x01, 0x02}, kProductRespWrong},
      {"confidence beep short", 0x10014B00, {0x01, 0x4C, 0x00}, kProductRespWrong},
      {"sn short", kGetSn, {0x00, 0x18, 'A'}, kProductRespWrong},
      {"set result without byte", 0x10003400, {0x00, 0x35}, kProductRespWrong},
      {"power off without result", 0x10FFF908, {0xFF, 0xFA, 0x08}, kProductRespWrong},
      {"alarm device without byte", 0x10003300, {0x00, 0x34}, kProductRespWrong},
      {"silence mode without byte", 0x10012100, {0x01, 0x22}, kProductRespWrong},
  };
  for (const Case& c : cases) {
    // An exact-size copy, so that a read past the reply is caught by the address checker.
    const std::vector<std::uint8_t> exact(c.reply.begin(), c.reply.end());
    EXPECT_EQ(Reply(c.uid, exact), c.result) << c.what;
  }
  // The last password reply announces nine characters but carries two. The stored length is
  // therefore the two that arrived, and the 200-character password before it has left nothing
  // behind.
  EXPECT_EQ(gas.GetPasswordText(), "AB");
  EXPECT_EQ(gas.GetPasswordLength(), 2);
}

// The reported count and the stored ids can differ: a count of seven is kept as it came, while the
// table holds five entries, and index 5 reads as 0.
TEST_F(SingleGasTest, SensorIdTablesKeepFiveAndNeedTheirCount) {
  ASSERT_EQ(Reply(kInstalledSensors,
                  {0x00, 0x02, 0x07, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7}),
            kProductOk);
  EXPECT_EQ(gas.GetSensorCount(), 7);
  // The 16-bit id from the reply becomes the low half of a value whose high half is 0xFFFE, so id
  // 1 reads back as 0xFFFE0001.
  EXPECT_EQ(gas.GetSocketSensorId(0), 0xFFFE0001u);
  EXPECT_EQ(gas.GetSocketSensorId(4), 0xFFFE0005u);
  EXPECT_EQ(gas.GetSocketSensorId(5), 0u);

  // The id list has no count of its own, so the socket count must be read first. A count of 2
  // needs four id bytes, and the next reply brings two.
  ASSERT_EQ(Reply(kSocketCount, {0xFF, 0xFA, 0x0A, 0x02}), kProductOk);
  EXPECT_EQ(Reply(kSocketIds, {0xFF, 0xFA, 0x0C, 0x00, 0x26}), kProductRespWrong);
  EXPECT_EQ(gas.GetSocketSensorId(0), 0xFFFE0001u);  // a short list stores nothing
  ASSERT_EQ(Reply(kSocketIds, {0xFF, 0xFA, 0x0C, 0x00, 0x26, 0x00, 0x19}), kProductOk);
  EXPECT_EQ(gas.GetSocketSensorId(1), 0xFFFE0019u);

  // This reply does carry its count, followed by four bytes for each entry. Index 2 lies past the
  // two entries and reads as 0.
  ASSERT_EQ(Reply(kTimeInAlarm, Concat({{0x00, 0x3A, 0x02}, U32(5), U32(6)})), kProductOk);
  EXPECT_EQ(gas.GetTimeInAlarm(1), 6u);
  EXPECT_EQ(gas.GetTimeInAlarm(2), 0u);
}

TEST_F(SingleGasTest, PasswordOfTenIsSentAndLongerIsRefused) {
  // The forced form takes ten characters, which the unforced form refuses. The request puts the
  // length byte 10 ahead of the characters and adds no terminator.
  gas.SetPassword("ABCDEFGHIJ", 10, true);
  Exchange({0x00, 0x36, 10, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}, {0x00, 0x37, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10003600), kProductOk);
}

}  // namespace
