// The wireless gateway over a scripted link: its list rule and "not supported" rule, the
// boot-loader replies and waits of its firmware upgrade path (through the shared boot loader's
// limits), the search and its copy.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "model/gateway/nexbo.h"
#include "model/log_lines.h"
#include "model/recording_search_sink.h"
#include "model/scripted_link.h"
#include "model/single_gas/single_gas_fixture.h"

namespace {

using std::chrono::milliseconds;

constexpr std::uint32_t kGatewayId = 0x00020002;  // GX790, family 24

// Setup binds the gateway to the scripted link, gives it its id and opens the port, so a test's
// script lists just the exchanges of the call under test.
class NexboTest : public ScriptedProductTest {
 protected:
  void SetUp() override {
    ScriptedProductTest::SetUp();
    Bind(gateway);
    gateway.SetInstrumentId(kGatewayId);
    ASSERT_TRUE(gateway.OpenPort());
  }

  // Both arguments are bare payloads. Pkt turns them into what the link carries, whereas Reply
  // below hands a payload over without it.
  void Exchange(const Bytes& request, const Bytes& reply) { script->Expect(Pkt(request), Pkt(reply)); }
  // Expects the request and scripts no answer, so the caller meets a silent link.
  void Silence(const Bytes& request) { script->Expect(Pkt(request)); }
  // Feeds a payload straight to the response handler for the uid, with no request and nothing
  // taken from the script. Zero means accepted, any other value refused.
  std::uint8_t Reply(std::uint32_t uid, const Bytes& payload) {
    return gateway.DispatchResponse(uid, payload.data(), static_cast<std::uint16_t>(payload.size()),
                                    FindCommandIndex(uid));
  }

  Nexbo gateway;
};

// The terminating zero belongs to the payload: TextReply(0x20, "GX790") gives 00 20, the five
// characters, then 00. The code is one above that of the request it answers, here 00 1F.
Bytes TextReply(std::uint8_t code, const std::string& text) {
  Bytes reply = {0x00, code};
  reply.insert(reply.end(), text.begin(), text.end());
  reply.push_back(0);
  return reply;
}

// ---- rules ----

TEST_F(NexboTest, NotSupportedIsACommandTheGatewayLacksWhateverTheTableSays) {
  // The request bytes can be read out of the uid: 0x10000F00 goes out as 00 0F, and 0x10FFFB02 as
  // FF FB 02 with its third byte kept.
  struct Case {
    std::uint32_t uid;
    Bytes request;
  };
  // Query busy status is marked so that "not supported" is an error; get rtc is not.
  const Case cases[] = {{0x10000000, {0x00, 0x00}}, {0x10000F00, {0x00, 0x0F}},
                        {0x10FFFB02, {0xFF, 0xFB, 0x02}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid);
    Exchange(c.request, kNotSupported);
    EXPECT_EQ(gateway.ExecuteCommandById(c.uid), kProductCommandUndefined);
  }
  // A list stops at it.
  Exchange({0x00, 0x00}, kNotSupported);
  // The busy query is the one exchange scripted, so Identify has to give up on its answer instead
  // of asking for the id next.
  EXPECT_FALSE(gateway.Identify());
}

// Both failures give the same result code and are told apart by their log text alone.
TEST_F(NexboTest, UidsOutsideTheMapOrTheTableGiveFive) {
  LogLines logs;
  EXPECT_EQ(gateway.ExecuteCommandById(0x10003300), kProductCommandUndefined);  // not in the map
  EXPECT_TRUE(logs.Contains("not be assigned in the table"));
  EXPECT_EQ(gateway.ExecuteCommandById(0x10ABCD00), kProductCommandUndefined);  // not in the table
  EXPECT_TRUE(logs.Contains("can't be found in Product::CommandDataSet[]"));
  // Neither uid may reach the link: the lookup fails before a request is written.
  EXPECT_TRUE(script->writes.empty());
}

// ---- boot loader ----

TEST_F(NexboTest, FlashInformationKeepsTheBlocksBeforeABadOne) {
  LogLines logs;
  // The reply announces two blocks, each as start, end and segment size. The second starts and
  // ends at 0x08010000 (134283264 in the log), and an equal start and end is already refused.
  const Bytes reply = Concat({{0xFF, 0xFC, 0x04, 0x02}, U32(0x08000000), U32(0x08003FFF), U32(0x400),
                              U32(0x08010000), U32(0x08010000), U32(0x400)});
  // The reply as a whole is refused, yet block 0 stays stored. A caller that ignores the result
  // would therefore see a shortened layout.
  EXPECT_NE(Reply(0x10FFFB04, reply), 0);
  EXPECT_EQ(gateway.GetFlashBlockCount(), 1u);
  EXPECT_EQ(gateway.GetFlashBlockEnd(0), 0x08003FFFu);
  EXPECT_TRUE(logs.Contains("address of block info at index 1 start 134283264 more than end 134283264"));
  // An index at or past the count yields 0 and a log line, so a zero start is not proof that the
  // block exists.
  EXPECT_EQ(gateway.GetFlashBlockStart(1), 0u);
  EXPECT_TRUE(logs.Contains("the index of block 1 beyond block count 1"));
}

TEST_F(NexboTest, WriteReplyWaitDoublesBeforeTheNextFlashReply) {
  // The limit caps each single wait, after doubling, and does not limit their sum.
  gateway.SetFlashWaitLimit(milliseconds(1000));
  const std::uint8_t data[2] = {0x5A, 0xA5};
  // After the command come the address 00 00 40 00, the length 00 02 and the data. The reply's
  // last four bytes are the wait the gateway asks for, here 200 ms.
  Exchange({0xFF, 0xFB, 0x07, 0, 0, 0x40, 0, 0, 2, 0x5A, 0xA5}, Concat({{0xFF, 0xFC, 0x07, 0x01}, U32(200)}));
  EXPECT_TRUE(gateway.WriteSector(0x4000, 2, data));
  EXPECT_EQ(gateway.GetEraseDelay(), 200u);
  // An erase that reports 0 adds no sleep of its own and leaves the 200 from the write in force,
  // which is why the next write waits 400 again.
  Exchange({0xFF, 0xFB, 0x06, 0, 0, 0x40, 0, 0x04, 0}, Concat({{0xFF, 0xFC, 0x06, 0x01}, U32(0)}));
  EXPECT_TRUE(gateway.EraseBootloaderData(0x4000, 0x400));
  Exchange({0xFF, 0xFB, 0x07, 0, 0, 0x40, 0, 0, 2, 0x5A, 0xA5}, Concat({{0xFF, 0xFC, 0x07, 0x01}, U32(900)}));
  EXPECT_TRUE(gateway.WriteSector(0x4000, 2, data));
  Exchange({0xFF, 0xFB, 0x06, 0, 0, 0x40, 0, 0x04, 0}, Concat({{0xFF, 0xFC, 0x06, 0x01}, U32(5000)}));
  EXPECT_TRUE(gateway.EraseBootloaderData(0x4000, 0x400));
  // First write: the wait held then (none); then 2 x 200 before the erase reply, 2 x 200 before
  // the write reply, 2 x 900 cut to the limit, and the erase's own 5000 after it, cut too.
  EXPECT_EQ(sleeper.Sleeps(), (std::vector<milliseconds>{milliseconds(0), milliseconds(400), milliseconds(400),
                                                         milliseconds(1000), milliseconds(1000)}));
  // One byte more than 4096 is refused before a request is built; the script has no exchange for
  // it.
  std::vector<std::uint8_t> big(4097, 1);
  EXPECT_FALSE(gateway.WriteSector(0x4000, 4097, big.data()));  // nothing sent
}

TEST_F(NexboTest, DeviceInformationSendsTheStartAddressAndReadsBytesFiveToEight) {
  // The start address travels in the request, high byte first: 0x08004000 becomes 08 00 40 00.
  gateway.SetStartAddress(0x08004000);
  // The value sits at payload indexes 5 to 8, high byte first, so 12 34 56 78 reads as 0x12345678.
  // The rest of the 21 bytes is padding here.
  Bytes reply = {0xFF, 0xFC, 0x0B, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78};
  reply.resize(21, 0);
  Exchange({0xFF, 0xFB, 0x0B, 0x08, 0x00, 0x40, 0x00}, reply);
  EXPECT_EQ(gateway.ExecuteCommandById(0x10FFFB0B), kProductOk);
  EXPECT_EQ(static_cast<std::uint32_t>(gateway.GetTransferIndex()), 0x12345678u);
  // Eight bytes stop at index 7, one short of the value's last byte. The refusal must come before
  // the store, so the earlier transfer index survives.
  EXPECT_NE(Reply(0x10FFFB0B, {0xFF, 0xFC, 0x0B, 0x00, 0x00, 0x12, 0x34, 0x56}), 0);  // under 9 bytes
  EXPECT_EQ(static_cast<std::uint32_t>(gateway.GetTransferIndex()), 0x12345678u);
}

TEST_F(NexboTest, BootLoaderTextReplies) {
  LogLines logs;
  EXPECT_NE(Reply(0x10FFFB03, {0xFF, 0xFC, 0x03}), 0);
  EXPECT_TRUE(logs.Contains("the bootloader version should not be empty"));
  // Three header bytes and 16 characters make 19, the longest version reply accepted. It carries
  // no terminating zero, so the stored text has to get its own.
  Bytes longest = {0xFF, 0xFC, 0x03};
  for (int i = 0; i < 16; ++i) longest.push_back(static_cast<std::uint8_t>('A' + i));
  EXPECT_EQ(Reply(0x10FFFB03, longest), 0);
  EXPECT_STREQ(gateway.GetBootloaderVersionText(), "ABCDEFGHIJKLMNOP");
  longest.push_back('Q');
  EXPECT_NE(Reply(0x10FFFB03, longest), 0);  // 20 bytes: too long
  Bytes description = {0xFF, 0xFC, 0x09};
  // The description field holds 64 characters, again sent without a terminating zero. Comparing
  // whole strings shows that the getter's text ends exactly there.
  description.resize(3 + 64, 'd');
  EXPECT_EQ(Reply(0x10FFFB09, description), 0);
  EXPECT_EQ(std::string(gateway.GetBootloaderDescription()), std::string(64, 'd'));
}

TEST_F(NexboTest, EnterBootloaderUnlocksWithTheConfiguredCodeMaskedInTheLog) {
  LogLines logs;
  // The script follows the order of the entry sequence: unlock with the access code, start the
  // boot loader, read its version, read the flash layout.
  Exchange({0xFF, 0xFB, 0x00, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I'}, {0xFF, 0xFC, 0x00, 0x01});
  Exchange({0xFF, 0xFB, 0x01}, {0xFF, 0xFC, 0x01, 0x01});
  Exchange({0xFF, 0xFB, 0x03}, {0xFF, 0xFC, 0x03, 'G', 'B', '1', 0});
  Exchange({0xFF, 0xFB, 0x04}, Concat({{0xFF, 0xFC, 0x04, 0x01}, U32(0x0), U32(0xFFFF), U32(0x800)}));
  EXPECT_TRUE(gateway.EnterBootloader());
  EXPECT_STREQ(gateway.GetBootloaderVersionText(), "GB1");
  EXPECT_EQ(gateway.GetFlashEndAddress(), 0xFFFFu);
  // These are the code's bytes as a hex dump of the packet would print them, so a log of the raw
  // request would fail here.
  EXPECT_FALSE(logs.Contains("51 57 45 52 54 59 55 49"));
  // Run bootloader waits the table's 3 s, then 1 s more after its reply.
  EXPECT_EQ(sleeper.Sleeps(), (std::vector<milliseconds>{milliseconds(3000), milliseconds(1000)}));
}

TEST_F(NexboTest, SerialNumberReplies) {
  // A serial number is twelve letters or digits after the two header bytes. The second reply has
  // the right length and is refused for its dash alone.
  EXPECT_EQ(Reply(0x10001700, Concat({{0x00, 0x18}, Bytes{'G', 'W', '0', '0', '0', '0', '0', '0', '0', '0', '2', '4'}})), 0);
  EXPECT_STREQ(gateway.GetProductSn(), "GW0000000024");
  EXPECT_NE(Reply(0x10001700, Concat({{0x00, 0x18}, Bytes{'G', 'W', '-', '0', '0', '0', '0', '0', '0', '0', '2', '4'}})), 0);
}

// ---- search and copy ----

TEST_F(NexboTest, SearchKeepsTheSerialTextEmptyAndReportsASilentLink) {
  LogLines logs;
  RecordingSearchSink sink;
  gateway.SetSearchSink(&sink);
  // Nothing is scripted yet: a boot-loader search reports the device from the id already set,
  // without any traffic.
  EXPECT_TRUE(gateway.Search(true));
  ASSERT_EQ(sink.found.size(), 1u);
  EXPECT_EQ(sink.found[0].label, "GX790 - IN BOOTLOADER");
  EXPECT_EQ(sink.found[0].modelFamily, 24);
  EXPECT_EQ(sink.found[0].bootloader, 1);

  // The normal search asks in this order: busy status, id, the two texts, serial number.
  Exchange({0x00, 0x00}, {0x00, 0x01, 0x00});
  Exchange({0x00, 0x15}, Concat({{0x00, 0x16}, U32(kGatewayId)}));
  Exchange({0x00, 0x1F}, TextReply(0x20, "GX790"));
  Exchange({0x00, 0x21}, TextReply(0x22, "Gateway"));
  Exchange({0x00, 0x17}, Concat({{0x00, 0x18}, Bytes{'g', 'w', '0', '0', '0', '0', '0', '0', '0', '0', '2', '4'}}));
  EXPECT_TRUE(gateway.Search(false));
  ASSERT_EQ(sink.found.size(), 2u);
  // The label joins the second text and the serial number, both raised to upper case from
  // "Gateway" and "gw0000000024".
  EXPECT_EQ(sink.found[1].label, "GATEWAY - GW0000000024");
  // The number appears in the label while the record's own serial field stays empty, so a sink
  // must not rely on that field.
  EXPECT_EQ(sink.found[1].serialNumber[0], '\0');

  // One unanswered busy query is enough to end the search, and the sink hears of it through its
  // no-answer count.
  Silence({0x00, 0x00});
  EXPECT_FALSE(gateway.Search(false));
  EXPECT_EQ(sink.noAnswers, 1);
  EXPECT_TRUE(logs.Contains("failed to search GX680 at 0"));
}

TEST_F(NexboTest, CheckLinkAsksBusyAndSerial) {
  Exchange({0x00, 0x00}, {0x00, 0x01, 0x00});
  Exchange({0x00, 0x17}, Concat({{0x00, 0x18}, Bytes{'G', 'W', '0', '0', '0', '0', '0', '0', '0', '0', '2', '4'}}));
  EXPECT_TRUE(gateway.CheckLink());
  EXPECT_EQ(gateway.GetPortType(), 3);
}

TEST(NexboCopy, AssignCopiesTheFlashBlocks) {
  Nexbo source;
  source.SetInstrumentId(kGatewayId);
  // Setting index 1 on an empty list grows it to two blocks, which gives the copy a zeroed block 0
  // to carry over as well.
  source.SetFlashBlockStart(1, 0x1000);  // block 0 appended zeroed
  source.SetFlashBlockEnd(1, 0x1FFF);
  Nexbo copy;
  copy.Assign(source);
  // The source is changed and then emptied after the copy. A shared list would show 0x2FFF or a
  // count of 0 in the checks below.
  source.SetFlashBlockEnd(1, 0x2FFF);
  source.FreeRecordList();
  EXPECT_EQ(copy.GetFlashBlockCount(), 2u);
  EXPECT_EQ(copy.GetFlashBlockStart(0), 0u);
  EXPECT_EQ(copy.GetFlashBlockEnd(1), 0x1FFFu);
  EXPECT_EQ(copy.GetInstrumentId(), kGatewayId);
}

}  // namespace
