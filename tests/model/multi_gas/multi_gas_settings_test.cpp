// The multi-gas general settings: the range rules of the one-byte get replies, the language
// list, the set-result rule, the diagnostic state, encryption switching and the running mode.
#include <gtest/gtest.h>

#include "model/log_lines.h"
#include "model/multi_gas/multi_gas_fixture.h"

namespace {

// One reply fed to one command and the field it should land in. The pointer to member lets a
// single loop check fields of different names.
struct ByteCase {
  const char* name;
  std::uint32_t uid;
  std::uint8_t MultiGas::*field;
  std::uint8_t value;
  // 0 accepts the value and 7 refuses it. A 7 does not tell whether the field changed, which is
  // why `stored` is checked separately.
  std::uint8_t result;
  std::uint8_t stored;  // the field afterwards (old value 42 when kept out)
};

TEST_F(MultiGasTest, OneByteRepliesFollowTheirRangeRules) {
  // Out-of-range values come in two kinds, both answered with 7. Contrast 101 is written before
  // the range check, so the field ends at 101; rotate state 2 is checked first, so the field keeps
  // 42.
  const ByteCase cases[] = {
      {"alarm model 2 is stored first", 0x10011300, &MultiGas::alarmModel_, 2, 7, 2},
      {"alarm model 1", 0x10011300, &MultiGas::alarmModel_, 1, 0, 1},
      {"lcd contrast 100", 0x10010D00, &MultiGas::lcdContrast_, 100, 0, 100},
      {"lcd contrast 101 is stored first", 0x10010D00, &MultiGas::lcdContrast_, 101, 7, 101},
      {"lcd rotate 2 is kept out", 0x10012700, &MultiGas::lcdRotateState_, 2, 7, 42},
      {"temperature unit 12 is kept out", 0x10004900, &MultiGas::temperatureUnit_, 12, 7, 42},
      {"temperature unit 11", 0x10004900, &MultiGas::temperatureUnit_, 11, 0, 11},
      {"pump speed 4 is kept out", 0x10010500, &MultiGas::pumpSpeed_, 4, 7, 42},
      {"backlight 3 is stored first", 0x10010B00, &MultiGas::backlightMode_, 3, 7, 3},
      {"sensitivity 3 is stored first", 0x10011700, &MultiGas::sensitivityLevel_, 3, 7, 3},
      {"man down 2 is stored first", 0x10011500, &MultiGas::manDownAlarm_, 2, 7, 2},
      {"motionless time has no range", 0x10011900, &MultiGas::motionlessTime_, 250, 0, 250},
      {"alarm device has no range", 0x10003300, &MultiGas::alarmDevice_, 9, 0, 9},
  };
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 42 occurs nowhere in the table, so a field that still holds it was not written.
    gas.*c.field = 42;
    // A reply repeats the request code with its second byte raised by one, as 00 3C is answered by
    // 00 3D. A uid without a row gives code 0 instead of a negative index into the table.
    const auto code = FindCommandIndex(c.uid) >= 0 ? CommandRow(FindCommandIndex(c.uid)).code[1] : 0;
    EXPECT_EQ(Reply(c.uid, {0x00, static_cast<std::uint8_t>(code + 1), c.value}), c.result);
    EXPECT_EQ(gas.*c.field, c.stored);
  }
}

TEST_F(MultiGasTest, ShortRepliesOfTheLongerSettingsAreRejected) {
  LogLines log;
  // Only the two code bytes, no value behind them.
  EXPECT_EQ(Reply(0x10011D00, {0x00, 0x1E}), 7);
  EXPECT_TRUE(log.Contains("the length of get policy 2 should be more than 3"));
  gas.policy_ = 0;
  EXPECT_EQ(Reply(0x10011D00, {0x00, 0x1E, 0x05, 0x00}), 0);
  EXPECT_EQ(gas.policy_, 5);
  // The number in these names is the bit's value, not its position: 5 is 4 + 1, so 1 and 4 are set
  // and 2 is not.
  EXPECT_TRUE(gas.IsPolicyBit1Set());
  EXPECT_FALSE(gas.IsPolicyBit2Set());
  EXPECT_TRUE(gas.IsPolicyBit4Set());
}

TEST_F(MultiGasTest, LanguageListIsSortedWithTheCurrentLanguageIn) {
  // Byte 2 is the current language and the rest is the list: 5 joins 3, 9 and 1, and the result is
  // sorted.
  EXPECT_EQ(Reply(0x10010F00, {0x00, 0x10, 0x05, 0x03, 0x09, 0x01}), 0);
  EXPECT_EQ(gas.GetLanguage(), 5);
  EXPECT_EQ(gas.GetLanguageList(), (std::vector<std::uint8_t>{1, 3, 5, 9}));

  // With no list bytes the current language stands alone; the earlier four entries are replaced,
  // not extended.
  EXPECT_EQ(Reply(0x10010F00, {0x00, 0x10, 0x02}), 0);
  EXPECT_EQ(gas.GetLanguageList(), (std::vector<std::uint8_t>{2}));

  // The code bytes are valid, so the length is what gets this refused: 2 code bytes, the current
  // language and 20 list entries.
  Bytes tooLong(23, 0x01);
  tooLong[0] = 0x00;
  tooLong[1] = 0x10;
  tooLong[2] = 0x07;
  EXPECT_EQ(Reply(0x10010F00, tooLong), 7);
  // The refused reply leaves the language at 2 instead of taking its 7, but it does empty the
  // list.
  EXPECT_EQ(gas.GetLanguage(), 2);
  EXPECT_TRUE(gas.GetLanguageList().empty());
}

TEST_F(MultiGasTest, SetRepliesAcceptOnlyOne) {
  LogLines log;
  EXPECT_EQ(Reply(0x10011400, {0x00, 0x15, 0x01}), 0);
  EXPECT_EQ(Reply(0x10011400, {0x00, 0x15, 0x00}), 7);
  // A 0 is refused without a log line. This must be checked before the reply of 2, which logs the
  // same text.
  EXPECT_FALSE(log.Contains("the result data of set alarm mode is"));
  EXPECT_EQ(Reply(0x10011400, {0x00, 0x15, 0x02}), 7);
  EXPECT_TRUE(log.Contains("the result data of set alarm mode is 2 out of range"));
  // One handler serves several commands with its own prefix.
  EXPECT_EQ(Reply(0x10011E00, {0x00, 0x1F, 0x03}), 7);
  EXPECT_TRUE(log.Contains("the result data of set alarm mode is 3 out of range"));
  EXPECT_EQ(Reply(0x10005A00, {0x00, 0x5B, 0x04}), 7);
  EXPECT_TRUE(log.Contains("the result data of set default configuration 4 is out of range"));
  // After a sub-command echo the result is byte 3.
  EXPECT_EQ(Reply(0x10FFF501, {0xFF, 0xF6, 0x01, 0x01}), 0);
  // Byte 2 is 1 here as well, so a handler that took it for the result would wrongly return 0.
  EXPECT_EQ(Reply(0x10FFF501, {0xFF, 0xF6, 0x01, 0x00}), 7);
}

TEST_F(MultiGasTest, FeatureAndPumpThresholdAreBigEndian) {
  EXPECT_EQ(Reply(0x10003B00, {0x00, 0x3C, 0x00, 0x00, 0x02, 0x10}), 0);
  EXPECT_EQ(gas.GetFeature(), 0x210u);
  EXPECT_TRUE(gas.IsFeatureRead());
  // Two four-byte values follow the code bytes. The four different bytes of the first would expose
  // a wrong byte order.
  EXPECT_EQ(Reply(0x10015F00, Concat({{0x01, 0x60}, MgBeU32(0x01020304), MgBeU32(7)})), 0);
  EXPECT_EQ(gas.pumpSttThreshold_[0], 0x01020304u);
  EXPECT_EQ(gas.pumpSttThreshold_[1], 7u);
  EXPECT_EQ(Reply(0x10015F00, {0x01, 0x60, 0x00}), 7);

  Exchange(Concat({{0x00, 0x3C}, MgBeU32(0x80000210)}), {0x00, 0x3D, 0x01});
  // The request is built from this field, so it is set before the command runs. The top bit shows
  // that all 32 bits are sent.
  gas.feature_ = 0x80000210;
  EXPECT_EQ(gas.ExecuteCommandById(0x10003C00), 0);
}

TEST_F(MultiGasTest, DiagnosticStateReadAndWrite) {
  EXPECT_EQ(Reply(0x10FFF907, {0xFF, 0xFA, 0x07, 0x02}), 0);
  EXPECT_EQ(gas.GetDiagnosticUiState(), 0);
  // A state of 5 reads as 1 and a state of 2 as 0, while the write below sends 3 for the same
  // "on".
  EXPECT_EQ(Reply(0x10FFF907, {0xFF, 0xFA, 0x07, 0x05}), 0);
  EXPECT_EQ(gas.GetDiagnosticUiState(), 1);
  // One byte too many is refused even though byte 3 holds a valid 5.
  EXPECT_EQ(Reply(0x10FFF907, {0xFF, 0xFA, 0x07, 0x05, 0x00}), 7);

  // unlock with the access code, set 3 for "on", lock.
  Exchange({0xFF, 0xF9, 0x00, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I'}, {0xFF, 0xFA, 0x00, 0x01});
  Exchange({0xFF, 0xF9, 0x06, 0x03}, {0xFF, 0xFA, 0x06, 0x01});
  Exchange({0xFF, 0xF9, 0x01}, {0xFF, 0xFA, 0x01, 0x01});
  // No argument is passed: the state 1 left by the reads above decides that 3 is sent.
  EXPECT_EQ(gas.WriteDiagnosticUiState(), 0);
}

TEST_F(MultiGasTest, EncryptionRoutingFollowsTheRequestEvenWhenRefused) {
  LogLines log;
  // Every one of the four tries is answered with 0, a refusal, so the call runs out of tries.
  for (int i = 0; i < 4; ++i) Exchange({0x00, 0x14, 0x01, 0x02, 0xFF}, {0x00, 0x15, 0x00});
  EXPECT_FALSE(gas.SetEncryption(true));
  // The result becomes 1 although the device refused, so it reflects what was asked for and not
  // what was achieved.
  EXPECT_EQ(gas.GetCommandResult(), 1);
  EXPECT_TRUE(log.Contains("Failed to set encrypt true."));

  // Clears the 1 left by the first half, so that it cannot carry over into the check below.
  gas.SetCommandResult(0);
  for (int i = 0; i < 4; ++i) Exchange({0x00, 0x14, 0x00, 0x02, 0xFF}, {0x00, 0x15, 0x00});
  EXPECT_FALSE(gas.SetEncryption(false));
  EXPECT_EQ(gas.GetCommandResult(), 0);
  EXPECT_TRUE(log.Contains("Failed to set encrypt false."));
}

TEST_F(MultiGasTest, RunningModeWriteRetriesWithPauses) {
  // Twenty sends with no answer scripted: five rounds of four tries.
  for (int i = 0; i < 5 * 4; ++i) script->Expect(Pkt({0x00, 0x1E, 0x08}));
  EXPECT_FALSE(gas.WriteRunningMode(8));
  // The mode is kept even though the write failed, so reading it back does not confirm that the
  // device took it.
  EXPECT_EQ(gas.GetRunningMode(), 8);
  // The first send goes unanswered and the second is accepted, which ends the retries early.
  Silence({0x00, 0x1E, 0x07}, 1);
  Exchange({0x00, 0x1E, 0x07}, {0x00, 0x1F, 0x01});
  EXPECT_TRUE(gas.WriteRunningMode(7));
}

}  // namespace
