// The single-gas boot loader over a scripted link with the fake clock: entering it, the
// flash layout, sector reads, erases and writes with the waits the instrument names, and the
// device value; oversize sectors and bad layouts are refused.
#include <gtest/gtest.h>

#include "model/log_lines.h"
#include "model/single_gas/single_gas_fixture.h"

namespace {

using std::chrono::milliseconds;

// The low three bytes of these uids spell the request: 0x10FFFB05 goes with FF FB 05, whose reply
// comes back as FF FC 05.
constexpr std::uint32_t kGetData = 0x10FFFB05;
constexpr std::uint32_t kVersion = 0x10FFFB03;
constexpr std::uint32_t kInfo = 0x10FFFB09;

// Most significant byte first; each cast keeps only the low eight bits of the shifted value, so
// 65536 becomes 00 01 00 00.
Bytes U32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// A request and its reply share the sub-command byte and differ in the one before it, FB going out
// and FC coming back.
Bytes Boot(std::uint8_t sub, const Bytes& data = {}) { return Concat({{0xFF, 0xFB, sub}, data}); }
Bytes BootReply(std::uint8_t sub, const Bytes& data = {}) {
  return Concat({{0xFF, 0xFC, sub}, data});
}
Bytes Block(std::uint32_t start, std::uint32_t end, std::uint32_t segment) {
  return Concat({U32(start), U32(end), U32(segment)});
}
// The count byte is taken from the list, so count and data agree here; a reply whose count is
// wrong has to be put together by hand. Each block adds 12 bytes, so two blocks give 3 + 1 + 24 =
// 28.
Bytes FlashInfo(std::initializer_list<Bytes> blocks) {
  Bytes reply = BootReply(0x04, {static_cast<std::uint8_t>(blocks.size())});
  for (const Bytes& b : blocks) reply.insert(reply.end(), b.begin(), b.end());
  return reply;
}
// Four address bytes and two length bytes, both big-endian: 0x8000 and 1024 give 00 00 80 00 04
// 00.
Bytes Range(std::uint32_t address, std::uint16_t length) {
  return Concat({U32(address), {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)}});
}
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

const Bytes kUnlock = Boot(0x00, Text("QWERTYUI"));

class BootLoaderTest : public SingleGasTest {
 protected:
  // A fresh state on the same link.
  void Renew() {
    // The cases of a loop share one fixture object, so without the reset a block or text stored by
    // one case could pass for the result of the next. The steps after it repeat those of SetUp.
    gas.ResetState();
    Bind(gas);
    gas.SetInstrumentId(kSingleGasId);
    // A failed ASSERT leaves only this helper; the test that called it runs on.
    ASSERT_TRUE(gas.OpenPort());
    gas.SetLastActivityTick(gas.CurrentTick());
  }
  // Only queues the exchanges, so it has to come before the call that enters the boot loader. The
  // flash layout is asked for last, which means that a rejected layout is found after the version
  // has been read.
  void ExpectEnter(const Bytes& flashInfo) {
    Exchange(kBusyRequest, kBusyIdle);
    Exchange(kUnlock, BootReply(0x00, {0x01}));
    Exchange(Boot(0x01), BootReply(0x01, {0x01}));
    Exchange(Boot(0x03), BootReply(0x03, Text("BL1.02")));
    Exchange(Boot(0x04), flashInfo);
  }
  std::uint8_t ReplyBytes(std::uint32_t uid, const Bytes& payload) { return Reply(uid, payload); }
};

TEST_F(BootLoaderTest, EnterReadsVersionAndFlashLayout) {
  ExpectEnter(FlashInfo({Block(0, 65535, 1024), Block(65536, 131071, 2048)}));
  // Taken as a difference, so that time slept before the entry does not count towards the 4 s.
  const auto before = sleeper.Elapsed();
  ASSERT_TRUE(gas.EnterBootloader());
  // Run bootloader: 3 s after its answer and 1 s more while the instrument restarts.
  EXPECT_GE(sleeper.Elapsed() - before, milliseconds(4000));
  EXPECT_STREQ(gas.GetBootloaderVersionText(), "BL1.02");
  ASSERT_EQ(gas.GetBootLoader().GetFlashBlockCount(), 2u);
  // Both ends of a block are inclusive, hence the + 1: 65536 / 1024 = 64 segments here and (131071
  // - 65536 + 1) / 2048 = 32 in the next block.
  EXPECT_EQ((gas.GetFlashBlockEnd(0) - gas.GetFlashBlockStart(0) + 1) / gas.GetFlashBlockSegmentSize(0), 64u);
  EXPECT_EQ((gas.GetFlashBlockEnd(1) - gas.GetFlashBlockStart(1) + 1) / gas.GetFlashBlockSegmentSize(1), 32u);
  // The range runs from the start of the first block to the end of the last, not over one block.
  EXPECT_EQ(gas.GetFlashStartAddress(), 0u);
  EXPECT_EQ(gas.GetFlashEndAddress(), 131071u);
}

TEST_F(BootLoaderTest, BadFlashBlocksRejectTheLayoutAndKeepTheBlocksBefore) {
  struct Case {
    const char* name;
    Bytes reply;
    const char* line;
    std::uint32_t firstSegment;  // block 0 as stored afterwards
  };
  // 65536 bytes in segments of 768 leave 256 over. In the case with start equal to end, the
  // segment of 1 would divide the single byte, so only the address rule can reject it. The count
  // of 3 comes with two blocks, so reading fails at index 2. The short reply has 3 + 12 = 15
  // bytes, one fewer than a single block needs.
  const Case cases[] = {
      {"segment not a whole part", FlashInfo({Block(0, 65535, 1024), Block(65536, 131071, 768)}),
       "invalid segment size of block info at index 1 is 768 of [ 65536, 131071 ]", 1024},
      {"segment zero", FlashInfo({Block(0, 65535, 1024), Block(65536, 131071, 0)}),
       "invalid segment size of block info at index 1 is 0", 1024},
      {"start not below end", FlashInfo({Block(0, 65535, 1024), Block(70000, 70000, 1)}),
       "address of block info at index 1 start 70000 more than end 70000", 1024},
      {"segment larger than the block", FlashInfo({Block(0, 65535, 1024), Block(0, 1023, 2048)}),
       "invalid segment size of block info at index 1 is 2048 of [ 0, 1023 ]", 1024},
      // The whole 32-bit space: its size only fits in 64 bits.
      {"block count past the data",
       Concat({BootReply(0x04, {0x03}), Block(0, 0xFFFFFFFF, 0x10000), Block(0, 65535, 1024)}),
       "incomplete data of block info at index 2", 0x10000},
      {"too short", BootReply(0x04, Bytes(12, 0)), "should be more than 15 for command get flash info",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    LogLines log;
    ExpectEnter(c.reply);
    EXPECT_FALSE(gas.EnterBootloader());
    EXPECT_TRUE(log.Contains(c.line)) << log.All();
    // Blocks are stored as they pass, so block 0 survives a failure further on; the short reply
    // fails before any block is stored and leaves 0.
    EXPECT_EQ(gas.GetFlashBlockSegmentSize(0), c.firstSegment);
  }
}

TEST_F(BootLoaderTest, WriteDelayBecomesTheWaitOfTheNextEraseAndErasesSleepTheirOwn) {
  const Bytes sector(256, 0x5A);
  // After the result byte 01 the reply carries a delay of 20 ms, which is kept for the erase
  // below.
  Exchange(Boot(0x07, Concat({Range(0x8000, 256), sector})), BootReply(0x07, Concat({{0x01}, U32(20)})));
  ASSERT_TRUE(gas.WriteSector(0x8000, 256, sector.data()));

  Exchange(Boot(0x06, Range(0x8000, 1024)), BootReply(0x06, Concat({{0x01}, U32(30)})));
  // The list of sleeps is cumulative, so its size now is the index of the first sleep made by the
  // erase.
  const auto before = sleeper.Sleeps().size();
  ASSERT_TRUE(gas.EraseBootloaderData(0x8000, 1024));
  const auto sleeps = sleeper.Sleeps();
  ASSERT_EQ(sleeps.size() - before, 2u);
  EXPECT_EQ(sleeps[before], milliseconds(40));      // twice the write's 20 ms, before the reply
  EXPECT_EQ(sleeps[before + 1], milliseconds(30));  // what the erase asked for, after it
}

TEST_F(BootLoaderTest, EraseWaitAskedByTheInstrumentIsCapped) {
  // Without the limit, the reply below would ask for a sleep of 4294967295 ms, about 49 days.
  gas.SetFlashWaitLimit(milliseconds(500));
  LogLines log;
  Exchange(Boot(0x06, Range(0, 1024)), BootReply(0x06, Concat({{0x01}, U32(0xFFFFFFFF)})));
  ASSERT_TRUE(gas.EraseBootloaderData(0, 1024));
  EXPECT_EQ(sleeper.Sleeps().back(), milliseconds(500));
  EXPECT_TRUE(log.Contains("erase wait of 4294967295 ms cut to 500 ms"));
}

TEST_F(BootLoaderTest, OversizeSectorIsRefusedWithoutCopyingOrSending) {
  LogLines log;
  // One byte more than the 4096-byte buffer, the smallest size that must be refused.
  const Bytes sector(4097, 0x11);
  EXPECT_FALSE(gas.WriteSector(0, 4097, sector.data()));
  EXPECT_TRUE(log.Contains("sector data buffer size 4096 less than data length 4097 in write sector"));
  // No exchange is scripted, and the empty list of writes shows that the size is checked before
  // anything reaches the link.
  EXPECT_TRUE(script->writes.empty());
}

TEST_F(BootLoaderTest, GetDataKeepsAtMostTheBuffer) {
  struct Case {
    const char* name;
    Bytes reply;
    std::uint8_t want;
    std::size_t kept;
    const char* line;
  };
  // 0x13 0x88 is 5000, matching the bytes that follow, so the size of the buffer is the only limit
  // this reply breaks.
  const Bytes big = Concat({BootReply(0x05, {0x01, 0x13, 0x88}), Bytes(5000, 0x33)});
  // Too much data is cut to 4096 bytes and still returns 0, while a malformed reply returns 7 and
  // keeps nothing. Six bytes come before the data, so three data bytes make a payload of 9 where a
  // length of 4 needs 10. The reply with result 2 has a seventh byte to get past the minimum
  // length.
  const Case cases[] = {
      {"5000 bytes", big, 0, 4096, "the data length is 5000 beyond 4096 for command get bootloader data"},
      {"length differs", Concat({BootReply(0x05, {0x01, 0x00, 0x04}), Bytes(3, 0)}), 7, 0,
       "the length of payload is 9 but data length is 4"},
      {"result out of range", BootReply(0x05, {0x02, 0x00, 0x00, 0x00}), 7, 0,
       "the result data of get bootloader data is 2 out of range"},
      {"too short", BootReply(0x05, {0x01, 0x00, 0x00}), 7, 0, "should be more than 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    LogLines log;
    EXPECT_EQ(ReplyBytes(kGetData, c.reply), c.want);
    EXPECT_TRUE(log.Contains(c.line)) << log.All();
    EXPECT_EQ(gas.GetBootLoader().GetData().size(), c.kept);
  }
}

TEST_F(BootLoaderTest, TextsStayTerminatedAndRefuseUnprintableBytes) {
  struct Case {
    const char* name;
    std::uint32_t uid;
    Bytes reply;
    std::uint8_t want;
    std::string text;
  };
  // 16 characters are the longest version accepted and 17 are refused. A zero byte ends the text
  // early, so the x behind V1 is dropped; an empty or unprintable text returns 7 and leaves the
  // stored text empty.
  const Case cases[] = {
      {"16-character version kept whole", kVersion, BootReply(0x03, Text("ABCDEFGHIJKLMNOP")), 0,
       "ABCDEFGHIJKLMNOP"},
      {"version stops at zero", kVersion, BootReply(0x03, Concat({Text("V1"), {0}, Text("x")})), 0, "V1"},
      {"unprintable", kVersion, BootReply(0x03, {'V', 0x07}), 7, ""},
      {"empty", kVersion, BootReply(0x03), 7, ""},
      {"version reply too long", kVersion, BootReply(0x03, Bytes(17, 'A')), 7, ""},
      {"64-character description", kInfo, BootReply(0x09, Bytes(64, 'D')), 0, std::string(64, 'D')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    EXPECT_EQ(ReplyBytes(c.uid, c.reply), c.want);
    const char* stored = c.uid == kVersion ? gas.GetBootloaderVersionText()
                                           : gas.GetBootLoader().GetDescription();
    // Building the string reads up to the terminator, so a full-length text stored without one
    // would not compare equal.
    EXPECT_EQ(std::string(stored), c.text);
  }
}

TEST_F(BootLoaderTest, McuIdOfAnInstrumentThatAnswersOnlyInItsBootLoader) {
  const Bytes deviceInfo =
      BootReply(0x0B, Concat({{0x01, 0x00}, U32(0xC0FFEE01), Bytes(12, 0)}));
  // Checks the hand-built reply itself: 3 header bytes, 2 more, 4 of the value and 12 of filling.
  ASSERT_EQ(deviceInfo.size(), 21u);
  Exchange(kBusyRequest, kBusyIdle);
  Silence(Boot(0x0B));  // the application does not know it
  // The silence above makes ReadMcuId enter the boot loader and put the same question again there.
  ExpectEnter(FlashInfo({Block(0, 65535, 1024)}));
  Exchange(Boot(0x0B), deviceInfo);
  Exchange(Boot(0x08), BootReply(0x08, {0x01}));
  EXPECT_TRUE(gas.ReadMcuId(false));
  // The value has its top bit set and would be negative as a signed 32-bit number, so it is
  // compared as unsigned.
  EXPECT_EQ(static_cast<std::uint32_t>(gas.GetTransferIndex()), 0xC0FFEE01u);
}

TEST_F(BootLoaderTest, TryBootloaderAsksThreeTimesThenReadsTheProductId) {
  // Two silent tries and an answer on the third, the last one allowed; the product id is read only
  // after that.
  for (int i = 0; i < 2; ++i) Silence(Boot(0x03));
  Exchange(Boot(0x03), BootReply(0x03, Text("BL")));
  Exchange({0x00, 0x15}, {0x00, 0x16, 0x00, 0x01, 0x00, 0x01});
  EXPECT_TRUE(gas.TryBootloader());

  // With all three tries silent the call fails, and no product id request is scripted because none
  // may follow.
  for (int i = 0; i < 3; ++i) Silence(Boot(0x03));
  EXPECT_FALSE(gas.TryBootloader());
}

}  // namespace
