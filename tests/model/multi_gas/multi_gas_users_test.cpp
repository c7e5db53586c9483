// Multi-gas password, team users, signed-on user, custom gases and wireless module: reply
// checks and request bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/log_lines.h"
#include "model/multi_gas/multi_gas_fixture.h"

namespace {

// Checks how the multi-gas model parses replies into its fields and builds requests from them.
// Reply hands a payload straight to the handling of one command and yields its status, 0 when
// taken and 7 when refused. Exchange and Silence queue the requests the model is expected to send,
// with or without an answer, and must therefore come before the call that sends them. The tests
// set the model's fields directly, and several go on from what an earlier reply left there, so the
// order of statements within a test matters.
class MultiGasUsersTest : public MultiGasTest {};

// The stored length bounds the read, so the result does not depend on a zero after the characters.
std::string PasswordText(const MultiGas& gas) {
  return std::string(reinterpret_cast<const char*>(gas.GetPassword()), gas.GetPasswordLength());
}

TEST_F(MultiGasUsersTest, Password_WholeReplyCheckedBeforeStoring) {
  // Byte 2 is the count and the characters follow it: 3 + 4 = 7 bytes. This accepted password is
  // the value every refusal below has to leave in place.
  ASSERT_EQ(Reply(0x10003500, {0x00, 0x36, 4, 'A', 'b', '1', '9'}), 0);
  EXPECT_EQ(PasswordText(gas), "Ab19");

  struct Case {
    const char* name;
    Bytes reply;
  };
  // Each entry breaks one rule. The eleven-character reply has a count that matches its contents,
  // so only the upper limit on the length can refuse it.
  const Case refused[] = {
      {"length disagrees with count", {0x00, 0x36, 4, 'A', 'b', '1'}},
      {"hyphen third", {0x00, 0x36, 4, 'Z', 'Y', '-', 'X'}},
      {"eleven characters", Concat({{0x00, 0x36, 11}, Bytes(11, 'Q')})},
      {"too short", {0x00, 0x36, 0}},
  };
  LogLines log;
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Reply(0x10003500, c.reply), 7);
    // A refused reply leaves the password that a later write sends back.
    EXPECT_EQ(PasswordText(gas), "Ab19");
  }
  // The characters of a password never reach the log.
  for (const auto& line : log.Messages()) {
    EXPECT_EQ(line.find("ZY"), std::string::npos) << line;
    // This looks for "45", the decimal code of the hyphen, so a message that prints the refused
    // character as a number fails as well.
    EXPECT_EQ(line.find(std::to_string(int{'-'})), std::string::npos) << line;
  }
}

TEST_F(MultiGasUsersTest, SetPassword_SendsLengthAndCharactersOrNothing) {
  gas.passwordLength_ = 3;
  gas.password_ = {'1', '2', '3'};
  Exchange({0x00, 0x36, 3, '1', '2', '3'}, {0x00, 0x37, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10003600), 0);

  // One more than the ten-byte buffer holds. The check has to come before the send, as the write
  // count below stays at 1.
  gas.passwordLength_ = 11;
  LogLines log;
  EXPECT_NE(gas.ExecuteCommandById(0x10003600), 0);
  EXPECT_TRUE(log.Contains("password buffer size 10 less than password length 11 in set password"));
  EXPECT_EQ(script->writes.size(), 1u);  // only the first request went out
}

TEST_F(MultiGasUsersTest, TeamUsers_ReplyLengths) {
  // The old entry shows that a reply of just the two code bytes is a valid empty list that
  // replaces the names held before.
  gas.teamUsers_ = {"old"};
  EXPECT_EQ(Reply(0x10014100, {0x01, 0x42}), 0);
  EXPECT_TRUE(gas.teamUsers_.empty());

  // A full reply is 2 + 16 * 8 = 130 bytes. Unused slots are all zeros and still become entries,
  // which is why the list has 16 names, some of them empty.
  Bytes full = {0x01, 0x42};
  for (int slot = 0; slot < 16; ++slot) {
    Bytes name(8, 0);
    if (slot == 0) name = {'A', 'L', 'I', 'C', 'E', 0, 0, 0};
    if (slot == 2) name = {'B', 'E', 'R', 'N', 'A', 'D', 'E', 'T'};  // all eight used
    full.insert(full.end(), name.begin(), name.end());
  }
  ASSERT_EQ(Reply(0x10014100, full), 0);
  ASSERT_EQ(gas.teamUsers_.size(), 16u);
  EXPECT_EQ(gas.teamUsers_[0], "ALICE");
  EXPECT_EQ(gas.teamUsers_[1], "");
  EXPECT_EQ(gas.teamUsers_[2], "BERNADET");

  // This reply has neither the code bytes nor one of the accepted lengths, 2 or 130. The earlier
  // list must survive it.
  EXPECT_EQ(Reply(0x10014100, Bytes(66, 0x41)), 7);
  EXPECT_EQ(gas.teamUsers_.size(), 16u);
}

TEST_F(MultiGasUsersTest, SetTeamUsers_SixteenSlotsOfEightBytes) {
  gas.teamUsers_.clear();
  // Twenty names exceed the sixteen slots on purpose: U16 to U19 must not appear in the request.
  for (int i = 0; i < 20; ++i) gas.teamUsers_.push_back("U" + std::to_string(i));
  gas.teamUsers_[1] = "ABCDEFGHIJ";  // ten characters: the first eight go
  Bytes request = {0x01, 0x42};
  for (int slot = 0; slot < 16; ++slot) {
    Bytes field(8, 0);
    const std::string& name = gas.teamUsers_[static_cast<std::size_t>(slot)];
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 8), field.begin());
    request.insert(request.end(), field.begin(), field.end());
  }
  // Index 17 is the last byte of slot 1: two code bytes, eight bytes of slot 0, then offset 7.
  // Finding 'H' there proves that the expected request itself holds a name filling its slot with
  // no zero.
  ASSERT_EQ(request[2 + 8 + 7], 'H');
  // The writer opens and closes the link itself.
  ASSERT_TRUE(gas.ClosePort());
  Exchange(request, {0x01, 0x43, 0x01});
  EXPECT_TRUE(gas.WriteTeamUsers());
  EXPECT_FALSE(gas.IsLinkOpen());
}

TEST_F(MultiGasUsersTest, CurrentUser_NameAndBcdId) {
  // Clearing first matters because the copy below adds no terminator of its own.
  std::fill(gas.instrumentUserName_.begin(), gas.instrumentUserName_.end(), '\0');
  const std::string name = "OPERATOR7-LONG";
  std::copy(name.begin(), name.end(), gas.instrumentUserName_.begin());
  gas.currentUserId_ = {'4', '7', '1', '1'};
  // The name field takes eight bytes, so "OPERATOR7-LONG" goes out as "OPERATOR". The id field
  // takes five bytes with two digits in each, filled from the right: "4711" becomes 00 00 00 47
  // 11.
  Exchange({0x01, 0x2C, 'O', 'P', 'E', 'R', 'A', 'T', 'O', 'R', 0x00, 0x00, 0x00, 0x47, 0x11},
           {0x01, 0x2D, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10012C00), 0);

  const Bytes reply = {0x01, 0x2C, 'J', 'O', 'E', 0, 0, 0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0x90};
  ASSERT_EQ(Reply(0x10012B00, reply), 0);
  EXPECT_EQ(gas.currentUserSupported_, 1);
  // The 13 bytes after the code are stored as they came, the id still packed: index 10 is reply
  // byte 12. Index 13 is the zero placed behind them.
  EXPECT_EQ(gas.currentUser_[10], 0x56);
  EXPECT_EQ(gas.currentUser_[13], '\0');
  EXPECT_EQ(Reply(0x10012B00, Bytes(reply.begin(), reply.end() - 1)), 7);
}

TEST_F(MultiGasUsersTest, InstrumentUserName_NineteenCharacters) {
  Bytes reply = {0x01, 0x66};
  // The field is twenty bytes, 'a' to 't', with no zero among them. The twentieth gives way to the
  // terminator, so the stored name ends at 's'.
  for (int i = 0; i < 20; ++i) reply.push_back(static_cast<std::uint8_t>('a' + i));
  ASSERT_EQ(Reply(0x10016500, reply), 0);
  EXPECT_EQ(std::string(gas.instrumentUserName_.data()), "abcdefghijklmnopqrs");
  EXPECT_EQ(gas.instrumentUserNameSupported_, 1);
  EXPECT_EQ(Reply(0x10016500, Bytes(reply.begin(), reply.end() - 1)), 7);

  // The set request carries nineteen characters and no terminator, 21 bytes in all, one fewer than
  // the get reply.
  Exchange(Concat({{0x01, 0x66}, Bytes(reply.begin() + 2, reply.begin() + 21)}), {0x01, 0x67, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10016600), 0);
}

// ---- custom gases ----

Bytes CustomGasReply(const std::string& name, std::size_t nameBytes = 24) {
  // The image is 69 bytes: 5 of header, 24 of name, 4 of molecular weight, 4 * 4 of factors and 5
  // * 4 of limits. The limits are 1000 to 5000 in the order high, low, twa, stel, span, so a
  // swapped pair would show.
  Bytes reply = {0x01, 0x58, 0, 0, 0};
  Bytes field(nameBytes, 0);
  // A name longer than the field is cut to fit and leaves no zero in it, which the 30-character
  // case relies on.
  std::copy_n(name.begin(), std::min(name.size(), field.size()), field.begin());
  reply.insert(reply.end(), field.begin(), field.end());
  reply.insert(reply.end(), {0x3F, 0x80, 0x00, 0x00});  // molecular weight 1.0
  for (int i = 0; i < 4; ++i) reply.insert(reply.end(), {0x40, 0x00, 0x00, 0x00});  // 2.0
  for (std::uint32_t limit = 1; limit <= 5; ++limit) {
    const Bytes v = MgBeU32(limit * 1000);
    reply.insert(reply.end(), v.begin(), v.end());
  }
  return reply;
}

// Reads up to the first zero, so the record's name must be terminated.
std::u16string Name(const CustomGasRecord& gas) { return std::u16string(gas.name); }

TEST_F(MultiGasUsersTest, CustomGas_ReplyFillsNextEntry) {
  gas.customGasCount_ = 0;
  gas.currentCustomGas_ = 0;
  const Bytes reply = CustomGasReply(std::string(23, 'M'));
  ASSERT_EQ(reply.size(), 69u);
  ASSERT_EQ(Reply(0x10015700, reply), 0);
  const CustomGasRecord& first = gas.customGases_[0];
  EXPECT_EQ(first.gasId, 1);
  EXPECT_EQ(Name(first), std::u16string(23, u'M'));
  EXPECT_FLOAT_EQ(first.molecularWeight, 1.0f);
  EXPECT_FLOAT_EQ(first.lelFactor, 2.0f);
  EXPECT_EQ(first.high, 1000u);
  EXPECT_EQ(first.span, 5000u);

  // The test advances the index itself, while the count reaches 2 through the two replies alone.
  gas.currentCustomGas_ = 1;
  ASSERT_EQ(Reply(0x10015700, CustomGasReply(std::string(30, 'N'))), 0);  // no zero in the field
  EXPECT_EQ(Name(gas.customGases_[1]), std::u16string(24, u'N'));
  EXPECT_EQ(gas.customGases_[1].gasId, 2);
  EXPECT_EQ(gas.customGasCount_, 2);

  LogLines log;
  EXPECT_EQ(Reply(0x10015700, Bytes(reply.begin(), reply.end() - 1)), 7);
  EXPECT_TRUE(log.Contains("should be more than 69 for command get user gas parameter"));
  // With all fifteen entries taken, even a reply of the right length is refused and the count does
  // not move past the end.
  gas.customGasCount_ = 15;
  EXPECT_EQ(Reply(0x10015700, reply), 7);
  EXPECT_EQ(gas.customGasCount_, 15);
}

// The set request carries the same image as the get reply, from its byte 2.
Bytes CustomGasRequest(std::uint8_t slot, const std::string& sentName) {
  Bytes request = CustomGasReply(sentName);
  request[1] = 0x58;
  // The slot is the zero-based position in the list, whereas gasId starts at 1.
  request[2] = slot;
  return request;
}

void FillCustomGas(CustomGasRecord& g, const std::u16string& name) {
  // The copy below writes no zero, so the rest of the array has to be cleared or an earlier,
  // longer name would show through. The name must be shorter than the array.
  std::fill(std::begin(g.name), std::end(g.name), u'\0');
  std::copy(name.begin(), name.end(), g.name);
  g.molecularWeight = 1.0f;
  g.cf98 = g.cf106 = g.cf117 = g.lelFactor = 2.0f;
  g.high = 1000;
  g.low = 2000;
  g.twa = 3000;
  g.stel = 4000;
  g.span = 5000;
}

TEST_F(MultiGasUsersTest, CustomGas_WriteSendsEverySlotAndReportsFailure) {
  gas.customGasCount_ = 0;
  // An empty list counts as success and sends nothing.
  EXPECT_TRUE(gas.WriteCustomGas());
  EXPECT_TRUE(script->writes.empty());

  // A 30-character name goes out as its first 23 and a zero.
  FillCustomGas(gas.customGases_[0], std::u16string(30, u'x'));
  FillCustomGas(gas.customGases_[1], u"Gas B");
  gas.customGasCount_ = 2;
  // Slot 0 stays silent, yet slot 1 must still be sent. The later success does not hide the
  // failure in the result.
  Silence(CustomGasRequest(0, std::string(23, 'x')));
  Exchange(CustomGasRequest(1, "Gas B"), {0x01, 0x59, 0x01});
  EXPECT_FALSE(gas.WriteCustomGas());

  Exchange(CustomGasRequest(0, std::string(23, 'x')), {0x01, 0x59, 0x01});
  Exchange(CustomGasRequest(1, "Gas B"), {0x01, 0x59, 0x01});
  EXPECT_TRUE(gas.WriteCustomGas());
}

// ---- wireless ----

TEST_F(MultiGasUsersTest, WirelessModuleType) {
  EXPECT_EQ(Reply(0x10012D00, {0x01, 0x2E, 7}), 0);
  EXPECT_EQ(gas.wirelessModuleType_, 7u);
  LogLines log;
  // 8 is the first value past the range. Its refusal also overwrites the stored 7 with 255, unlike
  // a refused password, which leaves the old value.
  EXPECT_EQ(Reply(0x10012D00, {0x01, 0x2E, 8}), 7);
  EXPECT_EQ(gas.wirelessModuleType_, 255u);
  EXPECT_TRUE(log.Contains("the result data of get wireless module is 8 out of range"));
  EXPECT_EQ(Reply(0x10012D00, {0x01, 0x2E, 255}), 0);
  EXPECT_EQ(gas.wirelessModuleType_, 255u);
}

TEST_F(MultiGasUsersTest, WirelessModuleList_OneEntryOrNone) {
  // After the code come the kind, the number of modules and the entries. An entry is taken just
  // when the count is 1.
  ASSERT_EQ(Reply(0x10015100, {0x01, 0x52, 0x21, 1, 0x05}), 0);
  EXPECT_EQ(gas.channelKind_, 0x21);
  EXPECT_EQ(gas.wirelessModuleCount_, 1);
  EXPECT_EQ(gas.wirelessChannels_[0], 0x05);
  EXPECT_EQ(gas.wirelessChannelIndex_, 0);

  ASSERT_EQ(Reply(0x10015100, {0x01, 0x52, 0x21, 2, 0x09, 0x0A}), 0);
  // The old entry stays in the array, so wirelessChannelIndex_ is what tells whether it is valid:
  // 0xFF means no entry.
  EXPECT_EQ(gas.wirelessChannels_[0], 0x05);
  EXPECT_EQ(gas.wirelessChannelIndex_, 0xFF);
  // The channel request then names no entry.
  Exchange({0x00, 0x9C, 0x21, 0xFF}, {0x00, 0x9D, 0x21, 11});
  EXPECT_EQ(gas.ExecuteCommandById(0x10009C00), 0);
  EXPECT_EQ(gas.communicationChannel_, 11);

  // One module announced but not carried: no entry is taken from beyond the reply.
  ASSERT_EQ(Reply(0x10015100, {0x01, 0x52, 0x21, 1}), 0);
  EXPECT_EQ(gas.wirelessChannelIndex_, 0xFF);
  EXPECT_EQ(Reply(0x10015100, {0x01, 0x52, 0x21}), 7);
}

TEST_F(MultiGasUsersTest, SetCommunicationChannel_StoresKindEvenWhenRefused) {
  gas.channelKind_ = 2;
  gas.wirelessChannelIndex_ = 0;
  gas.communicationChannel_ = 6;
  // The request sends kind, entry index and channel. In the reply, byte 2 is the kind and byte 3
  // the result.
  Exchange({0x00, 0x9B, 2, 0, 6}, {0x00, 0x9C, 0x33, 0x01});
  EXPECT_EQ(gas.ExecuteCommandById(0x10009B00), 0);
  EXPECT_EQ(gas.channelKind_, 0x33);
  gas.channelKind_ = 2;
  // Result 0 refuses the command, but the kind has been stored by then, so a failed call can still
  // change channelKind_.
  EXPECT_EQ(Reply(0x10009B00, {0x00, 0x9C, 0x44, 0x00}), 7);
  EXPECT_EQ(gas.channelKind_, 0x44);
  EXPECT_EQ(Reply(0x10009B00, {0x00, 0x9C, 0x55}), 7);
}

TEST_F(MultiGasUsersTest, ReadWirelessSettings_ChannelOnlyWithModules) {
  gas.channelKind_ = 2;
  // With no modules announced, the channel is not asked for and the read still succeeds.
  Exchange({0x01, 0x51, 2}, {0x01, 0x52, 2, 0});
  EXPECT_TRUE(gas.ReadWirelessSettings());
  EXPECT_TRUE(gas.IsInfoRead());

  gas.SetInfoRead(false);
  Exchange({0x01, 0x51, 2}, {0x01, 0x52, 2, 1, 4});
  Exchange({0x00, 0x9C, 2, 0}, {0x00, 0x9D, 2, 9});
  EXPECT_TRUE(gas.ReadWirelessSettings());
  EXPECT_TRUE(gas.IsInfoRead());
  EXPECT_EQ(gas.communicationChannel_, 9);

  // The flag is cleared so that the last check sees this run's effect: it is set again although
  // the read fails.
  gas.SetInfoRead(false);
  Silence({0x01, 0x51, 2});
  EXPECT_FALSE(gas.ReadWirelessSettings());
  EXPECT_TRUE(gas.IsInfoRead());
}

}  // namespace
