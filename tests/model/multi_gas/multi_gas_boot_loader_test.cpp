// Multi-gas boot loader: reply checks, the flash layout, and the operations with their waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "model/log_lines.h"
#include "model/multi_gas/multi_gas_fixture.h"

namespace {

using std::chrono::milliseconds;

// Adds a builder for flash layout replies to the multi-gas fixture; a refused reply shows as
// result 7 in these tests.
class MultiGasBootLoaderTest : public MultiGasTest {
 protected:
  // The count byte comes from the list, and each block adds start, end and segment size of four
  // bytes each. One block makes a reply of 4 + 12 = 16 bytes.
  Bytes FlashInfo(std::initializer_list<std::array<std::uint32_t, 3>> blocks) {
    Bytes reply = {0xFF, 0xFC, 0x04, static_cast<std::uint8_t>(blocks.size())};
    for (const auto& b : blocks) {
      for (std::uint32_t v : b) {
        const Bytes bytes = MgBeU32(v);
        reply.insert(reply.end(), bytes.begin(), bytes.end());
      }
    }
    return reply;
  }
};

TEST_F(MultiGasBootLoaderTest, VersionText_PrintableAndBounded) {
  Bytes reply = {0xFF, 0xFC, 0x03};
  for (int i = 0; i < 16; ++i) reply.push_back(static_cast<std::uint8_t>('A' + i));
  // Three header bytes and 16 characters: the longest version reply accepted.
  ASSERT_EQ(reply.size(), 19u);
  EXPECT_EQ(Reply(0x10FFFB03, reply), 0);
  EXPECT_STREQ(gas.GetBootloaderVersionText(), "ABCDEFGHIJKLMNOP");
  LogLines log;
  reply.push_back('Q');
  EXPECT_EQ(Reply(0x10FFFB03, reply), 7);
  // The logged length is that of the whole reply, 20, and not of its 17 characters.
  EXPECT_TRUE(log.Contains("the length of string for bootloader version 20 is out of range"));
  EXPECT_EQ(Reply(0x10FFFB03, {0xFF, 0xFC, 0x03}), 7);
  // A control character refuses the text. The position in the log counts from the start of the
  // payload, header included, so the byte after 'V' is at 4.
  EXPECT_EQ(Reply(0x10FFFB03, {0xFF, 0xFC, 0x03, 'V', 0x07}), 7);
  EXPECT_TRUE(log.Contains("not printable character 7 at payload 4"));
}

TEST_F(MultiGasBootLoaderTest, FlashInformation_BlocksChecked) {
  struct Case {
    const char* name;
    std::array<std::uint32_t, 3> block;
    std::uint8_t result;
  };
  // The size counts both ends: 0x4000 to 0x7FFF is 0x4000 bytes, eight segments of 0x800, while
  // 0x600 leaves a remainder. A zero segment has to be caught before the division. The whole
  // address space is 2^32 bytes, which a 32-bit size would wrap to 0, yet it must pass as two
  // segments.
  const Case cases[] = {
      {"eight segments", {0x4000, 0x7FFF, 0x800}, 0},
      {"segment does not divide", {0x4000, 0x7FFF, 0x600}, 7},
      {"start above end", {0x8000, 0x7FFF, 0x800}, 7},
      {"zero segment", {0x4000, 0x7FFF, 0}, 7},
      {"whole address space", {0, 0xFFFFFFFF, 0x80000000}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Reply(0x10FFFB04, FlashInfo({c.block})), c.result);
  }
  // One block is announced but only 4 of its 12 bytes are there.
  EXPECT_EQ(Reply(0x10FFFB04, Bytes{0xFF, 0xFC, 0x04, 1, 0, 0, 0, 0}), 7);
  // A count beyond the blocks carried.
  Bytes cut = FlashInfo({{0x4000, 0x7FFF, 0x800}});
  cut[3] = 2;
  EXPECT_EQ(Reply(0x10FFFB04, cut), 7);
}

TEST_F(MultiGasBootLoaderTest, FlashLayout_LowestStartHighestEnd) {
  // Without blocks the lowest start is the largest value and the highest end is 0, so any block
  // read later replaces both. A start above the end therefore means that no layout is known.
  EXPECT_EQ(gas.GetFlashLowestStart(), 0xFFFFFFFFu);
  EXPECT_EQ(gas.GetFlashHighestEnd(), 0u);
  ASSERT_EQ(Reply(0x10FFFB04, FlashInfo({{0x4000, 0x7FFF, 0x800},
                                         {0x8000, 0xFFFF, 0x1000},
                                         {0x10000, 0x1FFFF, 0x4000}})),
            0);
  EXPECT_EQ(gas.GetFlashBlockCount(), 3);
  EXPECT_EQ(gas.GetFlashLowestStart(), 0x4000u);
  EXPECT_EQ(gas.GetFlashHighestEnd(), 0x1FFFFu);
  EXPECT_EQ(gas.GetFlashBlockSegmentSize(1), 0x1000u);
  LogLines log;
  // Index 3 is one past the last of three blocks; it gives 0 and a log line.
  EXPECT_EQ(gas.GetFlashBlockEnd(3), 0u);
  EXPECT_TRUE(log.Contains("the index of block 3 beyond block count 3"));
}

TEST_F(MultiGasBootLoaderTest, GetData_LengthMustMatch) {
  // After the result byte come two bytes of length, which must equal the number of data bytes that
  // follow and may not be 0. The later replies fail for a length of 2 with one byte, and for a
  // result of 0 with a correct length.
  EXPECT_EQ(Reply(0x10FFFB05, {0xFF, 0xFC, 0x05, 1, 0, 0}), 7);
  EXPECT_EQ(Reply(0x10FFFB05, {0xFF, 0xFC, 0x05, 1, 0, 1, 0xAB}), 0);
  EXPECT_EQ(gas.GetBootloaderDataLength(), 1);
  EXPECT_EQ(gas.GetBootLoader().GetData()[0], 0xAB);
  EXPECT_EQ(Reply(0x10FFFB05, {0xFF, 0xFC, 0x05, 1, 0, 2, 0xAB}), 7);
  EXPECT_EQ(Reply(0x10FFFB05, {0xFF, 0xFC, 0x05, 0, 0, 1, 0xAB}), 7);
}

TEST_F(MultiGasBootLoaderTest, DeviceInformation_GoesToTransferIndex) {
  const std::uint32_t id = gas.GetInstrumentId();
  Bytes reply(21, 0);
  reply[0] = 0xFF;
  reply[1] = 0xFC;
  reply[2] = 0x0B;
  reply[5] = 0x00;
  reply[6] = 0x13;
  reply[7] = 0x00;
  reply[8] = 0x01;
  EXPECT_EQ(Reply(0x10FFFB0B, reply), 0);
  // Indexes 5 to 8 hold 00 13 00 01, read high byte first. The value goes to the transfer index,
  // and the instrument id has to stay untouched.
  EXPECT_EQ(gas.GetTransferIndex(), 0x130001);
  EXPECT_EQ(gas.GetInstrumentId(), id);
  // 21 bytes is the longest reply accepted; one more is refused.
  reply.push_back(0);
  EXPECT_EQ(Reply(0x10FFFB0B, reply), 7);
  LogLines log;
  EXPECT_EQ(Reply(0x10FFFB0B, {0xFF, 0xFC, 0x0B}), 7);
  EXPECT_TRUE(log.Contains("the bootloader info should not be empty"));
  // Too short to hold the value: refused rather than read past the reply.
  EXPECT_EQ(Reply(0x10FFFB0B, {0xFF, 0xFC, 0x0B, 1, 2, 3}), 7);
}

TEST_F(MultiGasBootLoaderTest, ResultBytes) {
  LogLines log;
  EXPECT_EQ(Reply(0x10FFFB00, {0xFF, 0xFC, 0x00, 1}), 0);
  EXPECT_EQ(Reply(0x10FFFB02, {0xFF, 0xFC, 0x02, 0}), 7);
  // A plain failure, result 0, is refused without a log line. A value that is neither 0 nor 1 is
  // logged as out of range.
  EXPECT_EQ(log.Size(), 0u);
  EXPECT_EQ(Reply(0x10FFFB08, {0xFF, 0xFC, 0x08, 3}), 7);
  EXPECT_TRUE(log.Contains("the result data of run app is 3 out of range"));
  // A reply without its result byte is refused as well.
  EXPECT_EQ(Reply(0x10FFFB0A, {0xFF, 0xFC, 0x0A}), 7);
}

TEST_F(MultiGasBootLoaderTest, EnterBootloader_RunsTheFourSteps) {
  // Unlock, start, version and flash layout follow in this order.
  Exchange({0xFF, 0xFB, 0x00, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I'}, {0xFF, 0xFC, 0x00, 1});
  Exchange({0xFF, 0xFB, 0x01}, {0xFF, 0xFC, 0x01, 1});
  Exchange({0xFF, 0xFB, 0x03}, {0xFF, 0xFC, 0x03, 'B', 'L', '1', '.', '2'});
  Exchange({0xFF, 0xFB, 0x04}, FlashInfo({{0x4000, 0x7FFF, 0x800}}));
  EXPECT_TRUE(gas.EnterBootloader());
  EXPECT_STREQ(gas.GetBootloaderVersionText(), "BL1.2");
  EXPECT_EQ(gas.GetFlashBlockCount(), 1);
  // The boot loader is given a second after it starts.
  const auto sleeps = sleeper.Sleeps();
  // The check looks for the one-second wait anywhere in the list, so other waits in the sequence
  // do not matter.
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), milliseconds(1000)), sleeps.end());
}

TEST_F(MultiGasBootLoaderTest, EraseWaitsReportedTimeAndWriteSetsFlashWait) {
  // The request names the address 00 00 40 00 and the length 08 00. The reply's last four bytes
  // are the erase time in milliseconds.
  Exchange({0xFF, 0xFB, 0x06, 0x00, 0x00, 0x40, 0x00, 0x08, 0x00},
           Concat({{0xFF, 0xFC, 0x06, 1}, MgBeU32(300)}));
  EXPECT_TRUE(gas.EraseBootloaderData(0x4000, 0x800));
  EXPECT_EQ(gas.GetBootloaderWaitMs(), 300u);
  // The time an erase reports is waited once, as given; doubling applies to the time a write
  // reports.
  EXPECT_EQ(sleeper.Sleeps().back(), milliseconds(300));

  const std::uint8_t data[3] = {1, 2, 3};
  Exchange({0xFF, 0xFB, 0x07, 0x00, 0x00, 0x40, 0x00, 0x00, 0x03, 1, 2, 3},
           Concat({{0xFF, 0xFC, 0x07, 1}, MgBeU32(25)}));
  EXPECT_TRUE(gas.WriteSector(0x4000, 3, data));
  // The next flash reply is read only after twice the wait the write reported.
  Exchange({0xFF, 0xFB, 0x07, 0x00, 0x00, 0x40, 0x03, 0x00, 0x03, 1, 2, 3},
           Concat({{0xFF, 0xFC, 0x07, 1}, MgBeU32(25)}));
  // Marks where the second write's waits begin, so the 50 ms (2 x 25) cannot be matched by an
  // earlier sleep.
  const auto before = sleeper.Sleeps().size();
  EXPECT_TRUE(gas.WriteSector(0x4003, 3, data));
  const auto sleeps = sleeper.Sleeps();
  EXPECT_NE(std::find(sleeps.begin() + static_cast<std::ptrdiff_t>(before), sleeps.end(),
                      milliseconds(50)),
            sleeps.end());
}

TEST_F(MultiGasBootLoaderTest, OversizedSectorIsRefusedWhole) {
  std::vector<std::uint8_t> data(4097, 0x5A);
  LogLines log;
  EXPECT_FALSE(gas.WriteSector(0x4000, 4097, data.data()));
  EXPECT_TRUE(log.Contains("less than data length 4097"));
  // Nothing goes out at all: the sector is not cut to 4096 bytes or sent in parts.
  EXPECT_TRUE(script->writes.empty());
}

}  // namespace
