// The multi-gas detector's logs over a scripted link: record counts by mask, datalog blocks
// joined from packets, bursts and the blocks they leave out, event records, the clears, and
// the reply checks of the datalog group, time in alarm and the display reading.
#include <gtest/gtest.h>

#include <cstring>

#include "model/log_lines.h"
#include "model/multi_gas/multi_gas_fixture.h"

namespace {

// The five datalog commands share the codes FF F3 for requests and FF F4 for replies; the third
// byte tells them apart: 00 count, 01 data, 02 clear, 03 burst, 05 interval. Time in alarm and the
// display reading have reply codes of their own.
constexpr std::uint32_t kRecordCount = 0x10FFF300;
constexpr std::uint32_t kLogData = 0x10FFF301;
constexpr std::uint32_t kClear = 0x10FFF302;
constexpr std::uint32_t kBurst = 0x10FFF303;
constexpr std::uint32_t kSetInterval = 0x10FFF305;
constexpr std::uint32_t kTimeInAlarm = 0x10003900;
constexpr std::uint32_t kDisplayReading = 0x10013E00;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The type is a bit mask: 1 asks for datalog blocks, 2 for events, 3 for both.
Bytes CountQuery(std::uint8_t type) { return {0xFF, 0xF3, 0x00, type}; }

// Each count takes four big-endian bytes after the mask. Mask and counts are not compared here, so
// a test can build a reply that announces more counts than it carries.
Bytes CountReply(std::uint8_t mask, std::initializer_list<std::uint32_t> counts) {
  Bytes reply = {0xFF, 0xF4, 0x00, mask};
  for (const std::uint32_t c : counts) reply = Cat({reply, MgBeU32(c)});
  return reply;
}

// The record index is four bytes and big-endian; the packet number, counted from 0, is the last
// byte.
Bytes DataQuery(std::uint8_t type, std::uint32_t index, std::uint8_t packet) {
  return Cat({{0xFF, 0xF3, 0x01, type}, MgBeU32(index), {0x01, packet}});
}

// Six header bytes precede the data, the last two being the number of packets in the block and the
// number of this one. The fill value marks which packet a stored byte came from.
Bytes Packet(std::uint8_t total, std::uint8_t packet, std::size_t bytes, std::uint8_t fill) {
  Bytes reply = {0xFF, 0xF4, 0x01, 0x01, total, packet};
  reply.resize(6 + bytes, fill);
  return reply;
}

// Record i is 32 bytes of firstFill + i, so one byte is enough to identify a record. Two records
// from 0x40 make 6 + 64 = 70 bytes, the second filled with 0x41.
Bytes EventReply(std::uint8_t count, std::uint8_t firstFill) {
  Bytes reply = {0xFF, 0xF4, 0x01, count, 0, 0};
  for (std::uint8_t i = 0; i < count; ++i) reply.resize(reply.size() + 32, static_cast<std::uint8_t>(firstFill + i));
  return reply;
}

Bytes BurstQuery(std::uint32_t first, std::uint16_t count) {
  return Cat({{0xFF, 0xF3, 0x03, 0x01}, MgBeU32(first), {static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)}});
}

// The block number sits in bytes 4 to 7 and the data starts at byte 9, after one more header byte.
Bytes BurstPacket(std::uint32_t block, std::size_t bytes, std::uint8_t fill) {
  Bytes reply = Cat({{0xFF, 0xF4, 0x03, 0x01}, MgBeU32(block), {0x00}});
  reply.resize(9 + bytes, fill);
  return reply;
}

// The callback holds a pointer to this object, so the object must outlive the read it is handed
// to. Pairs are stored as total first, then done.
struct RecordingProgress {
  LogProgress Callback() {
    return [this](std::uint32_t total, std::uint32_t done) { calls.emplace_back(total, done); };
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
};

class MultiGasLogTest : public MultiGasTest {
 protected:
  // Leaves the log type at 3, so a test that goes on to read one kind of log has to set its own
  // type afterwards. A failed assertion ends this helper but not the test that called it.
  void Counts(std::uint32_t blocks, std::uint32_t events) {
    gas.SetDatalogType(3);
    ASSERT_EQ(Reply(kRecordCount, CountReply(0x03, {blocks, events})), 0);
  }
  // One answer holding several packets, as a burst arrives.
  void BurstExchange(const Bytes& request, std::initializer_list<Bytes> packets) {
    Bytes all;
    // Every packet is framed on its own before they are joined, so the receiver has to split the
    // one answer back into packets.
    for (const Bytes& p : packets) all = Cat({all, Pkt(p)});
    script->Expect(Pkt(request), all);
  }
};

TEST_F(MultiGasLogTest, RecordCountFollowsTheRequestedTypes) {
  LogLines logs;
  gas.SetDatalogType(1);
  EXPECT_NE(Reply(kRecordCount, CountReply(0x03, {9, 2})), 0) << "bit 1 was not asked for";
  EXPECT_TRUE(logs.Messages().empty()) << "a foreign bit is refused without a log line";
  gas.SetDatalogType(3);
  ASSERT_EQ(Reply(kRecordCount, CountReply(0x03, {9, 2})), 0);
  EXPECT_EQ(gas.GetFlashBlockAddress0(), 9u);
  EXPECT_EQ(gas.GetFlashBlockAddress1(), 2u);
  // Mask 03 calls for two counts, which is 4 + 8 = 12 bytes, but the reply stops after the first.
  EXPECT_NE(Reply(kRecordCount, CountReply(0x03, {9})), 0);
  EXPECT_TRUE(logs.Contains("but log type number is 2"));
  // The shortest usable reply is 8 bytes, four of header and one count; this one ends after the
  // mask.
  EXPECT_NE(Reply(kRecordCount, {0xFF, 0xF4, 0x00, 0x01}), 0);
  EXPECT_TRUE(logs.Contains("should be more than 7"));
}

TEST_F(MultiGasLogTest, LogDataRepliesInDatalogMode) {
  struct Case {
    const char* name;
    Bytes reply;
    std::uint8_t requestedPacket;
    bool accepted;
    std::uint16_t length;  // packet length afterwards
  };
  // The cases share one reader and depend on their order. The second stores 100 bytes, and each
  // refused reply after it must leave that packet, length included, in place.
  const Case cases[] = {
      {"no data: empty packet", {0xFF, 0xF4, 0x01, 0x00}, 0, true, 0},
      {"one packet", Packet(2, 1, 100, 0xAB), 1, true, 100},
      {"index not below total", Packet(4, 4, 10, 0), 4, false, 100},
      {"other packet than asked", Packet(4, 2, 10, 0), 1, false, 100},
      {"two blocks at once", {0xFF, 0xF4, 0x01, 0x02, 1, 0, 9}, 0, false, 100},
      {"header only", {0xFF, 0xF4, 0x01, 0x01, 1, 0}, 0, false, 100},
      {"more than the packet buffer", Packet(1, 0, 1025, 0xEE), 0, false, 100},
  };
  gas.SetDatalogType(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets the packet number that the next reply has to carry. A packet with another number is
    // refused even if it is well formed.
    gas.SetLogReadMode(c.requestedPacket);
    EXPECT_EQ(Reply(kLogData, c.reply) == 0, c.accepted);
    EXPECT_EQ(gas.logReader_.GetPacketLength(), c.length);
    if (c.accepted && c.length != 0) {
      // Index 99 is the last of the 100 bytes, so the whole packet was copied and not just its
      // start.
      EXPECT_EQ(gas.logReader_.GetPacket()[99], 0xAB);
    }
  }
  EXPECT_EQ(gas.logReader_.GetPacket()[0], 0xAB) << "a refused oversize packet leaves the buffer as it was";
}

TEST_F(MultiGasLogTest, EventRepliesAppendRecordsOf32Bytes) {
  gas.SetDatalogType(2);
  EXPECT_EQ(Reply(kLogData, EventReply(2, 0x40)), 0);
  ASSERT_EQ(gas.GetReceivedRecords().size(), 2u);
  std::uint8_t record[32] = {};
  // Records are numbered from 0, so index 1 is the second one, filled with 0x41.
  gas.GetEventRecord(1, record);
  EXPECT_EQ(record[0], 0x41);
  EXPECT_EQ(record[31], 0x41);

  Bytes bad = EventReply(2, 0);
  bad[3] = 3;  // 64 bytes over three records: 21 each
  EXPECT_NE(Reply(kLogData, bad), 0);
  EXPECT_NE(Reply(kLogData, {0xFF, 0xF4, 0x01, 0x00}), 0) << "an event reply must carry records";
  EXPECT_NE(Reply(kLogData, {0xFF, 0xF4, 0x01, 0x01, 0}), 0) << "shorter than its header";
  // A refused reply adds nothing, not even the records that would have been whole.
  EXPECT_EQ(gas.GetReceivedRecords().size(), 2u);

  LogLines logs;
  std::uint8_t untouched[32] = {};
  gas.GetEventRecord(5, untouched);
  EXPECT_TRUE(logs.Contains("the index of alarm event 5 beyond event count 2"));
}

TEST_F(MultiGasLogTest, ReadLogDataJoinsPacketsAndStoresTheBlockOnce) {
  Counts(3, 2);
  // Needed after Counts, which leaves the type at 3, because the requests scripted below carry
  // type 1.
  gas.SetDatalogType(1);
  RecordingProgress progress;
  // The first packet announces three, and the read then asks for numbers 1 and 2 in turn. The
  // block becomes 400 + 400 + 24 = 824 bytes.
  Exchange(DataQuery(1, 2, 0), Packet(3, 0, 400, 0xA1));
  Exchange(DataQuery(1, 2, 1), Packet(3, 1, 400, 0xA2));
  Exchange(DataQuery(1, 2, 2), Packet(3, 2, 24, 0xA3));
  ASSERT_TRUE(gas.ReadLogData(progress.Callback(), 2));
  ASSERT_EQ(gas.GetLogBlockLength(2), 824);
  // Indexes 399 and 400 lie on either side of the first join, so a lost, repeated or misplaced
  // byte there would be seen.
  EXPECT_EQ(gas.GetLogBlockData(2)[399], 0xA1);
  EXPECT_EQ(gas.GetLogBlockData(2)[400], 0xA2);
  EXPECT_EQ(gas.GetLogBlockData(2)[823], 0xA3);
  EXPECT_EQ(gas.GetLogBlockLength(0), 0) << "blocks below it are created empty";
  ASSERT_EQ(progress.calls.size(), 1u);
  EXPECT_EQ(progress.calls[0], std::make_pair(5u, 2u + 3u)) << "total blocks + events, events + packets read";

  // The second packet carries nothing: the block ends there.
  Exchange(DataQuery(1, 1, 0), Packet(3, 0, 10, 0xB1));
  Exchange(DataQuery(1, 1, 1), {0xFF, 0xF4, 0x01, 0x00});
  ASSERT_TRUE(gas.ReadLogData(progress.Callback(), 1));
  // The empty second packet is no error: the ten bytes of the first are stored as the whole block,
  // although three packets were announced.
  EXPECT_EQ(gas.GetLogBlockLength(1), 10);

  LogLines logs;
  EXPECT_EQ(gas.GetLogBlockData(7), nullptr);
  // Storing block 2 made the list three entries long, so index 7 yields a null pointer and a log
  // line. Callers have to check the pointer before reading.
  EXPECT_TRUE(logs.Contains("the event index 7 beyond event count 3"));
}

TEST_F(MultiGasLogTest, ReadLogDataRefusesABlockLargerThanItsBuffer) {
  gas.SetDatalogType(1);
  Exchange(DataQuery(1, 0, 0), Packet(2, 0, 1000, 1));
  // Each packet is acceptable by itself; it is the sum, 1000 + 25 = 1025, that no longer fits the
  // block buffer.
  Exchange(DataQuery(1, 0, 1), Packet(2, 1, 25, 2));
  LogLines logs;
  EXPECT_FALSE(gas.ReadLogData({}, 0));
  EXPECT_TRUE(logs.Contains("beyond log buffer size for action read datalog"));
  EXPECT_EQ(gas.GetLogBlockCount(), 0u) << "nothing is stored for it";
}

TEST_F(MultiGasLogTest, BurstAsksAgainForTheBlocksItLeftOut) {
  // The burst starts by asking for the record count, and that count sets the range it requests.
  Exchange(CountQuery(1), CountReply(0x01, {10}));
  // The jump from block 4 to block 8 shows that 5 to 7 were left out. They are asked for again as
  // one run, first 5 and count 3, before the missing tail, block 9.
  BurstExchange(BurstQuery(0, 10), {BurstPacket(0, 8, 0), BurstPacket(1, 8, 1), BurstPacket(2, 8, 2),
                                    BurstPacket(3, 8, 3), BurstPacket(4, 8, 4), BurstPacket(8, 8, 8)});
  // Blocks 5-7 are gaps; 9 never came at all.
  BurstExchange(BurstQuery(5, 3), {BurstPacket(5, 8, 5), BurstPacket(6, 8, 6), BurstPacket(7, 8, 7)});
  BurstExchange(BurstQuery(9, 1), {BurstPacket(9, 8, 9)});
  gas.SetDatalogType(1);
  RecordingProgress progress;
  ASSERT_TRUE(gas.BurstReadDatalog(progress.Callback()));
  for (std::uint32_t b = 0; b < 10; ++b) {
    ASSERT_EQ(gas.GetLogBlockLength(b), 8) << b;
    // The fill equals the block number, so a block stored under the wrong index would be caught.
    EXPECT_EQ(gas.GetLogBlockData(b)[0], b);
  }
  ASSERT_FALSE(progress.calls.empty());
  EXPECT_EQ(progress.calls.back(), std::make_pair(10u, 10u));
}

TEST_F(MultiGasLogTest, BurstPacketsOutsideTheRequestAreRefused) {
  // Start 4 with two blocks allows 4 and 5. The refused numbers 3 and 6 are the neighbours on
  // either side of that range.
  gas.SetDatalogStartAddress(4);
  gas.burstBlockCount_ = 2;
  LogLines logs;
  EXPECT_NE(Reply(kBurst, BurstPacket(0xFFFFFFF0, 8, 1)), 0) << "would grow the block list without bound";
  EXPECT_NE(Reply(kBurst, BurstPacket(3, 8, 1)), 0);
  EXPECT_NE(Reply(kBurst, BurstPacket(6, 8, 1)), 0);
  EXPECT_EQ(gas.GetLogBlockCount(), 0u);
  EXPECT_EQ(Reply(kBurst, BurstPacket(5, 8, 1)), 0);
  // Storing block 5 extends the list to six entries, although 0 to 4 have not been received.
  EXPECT_EQ(gas.GetLogBlockCount(), 6u);
  // This reply is the nine header bytes and no data. It is refused because it announces a block,
  // whereas the next one announces none and passes.
  EXPECT_NE(Reply(kBurst, {0xFF, 0xF4, 0x03, 0x01, 0, 0, 0, 5, 0}), 0) << "no data after the header";
  EXPECT_EQ(Reply(kBurst, {0xFF, 0xF4, 0x03, 0x00}), 0) << "count 0: nothing to store";
}

TEST_F(MultiGasLogTest, BurstGivesUpWhenAnswersBringNothing) {
  Exchange(CountQuery(1), CountReply(0x01, {2}));
  // A reply with count 0 is valid, so the command itself succeeds and its retry limit does not
  // help. The burst loop has to end by itself, here after eleven requests that brought no block.
  for (int i = 0; i < 11; ++i) Exchange(BurstQuery(0, 2), {0xFF, 0xF4, 0x03, 0x00});
  gas.SetDatalogType(1);
  EXPECT_FALSE(gas.BurstReadDatalog({}));
}

TEST_F(MultiGasLogTest, EventReadsTakeTheLast50OrAll) {
  Counts(0, 120);
  // The last 50: records 70 to 119, in that order.
  Exchange(CountQuery(2), CountReply(0x02, {120}));
  // With 120 events the last 50 start at 120 - 50 = 70. Each reply holds one record filled with
  // its own number, so record 0 of the result must read 70.
  for (std::uint32_t i = 70; i < 120; ++i) Exchange(DataQuery(2, i, 0), EventReply(1, static_cast<std::uint8_t>(i)));
  RecordingProgress progress;
  ASSERT_TRUE(gas.ReadLogRecords(progress.Callback()));
  ASSERT_EQ(gas.GetReceivedRecords().size(), 50u);
  std::uint8_t record[32] = {};
  gas.GetEventRecord(0, record);
  EXPECT_EQ(record[0], 70);
  EXPECT_EQ(progress.calls.back().first, progress.calls.back().second) << "the read ends complete";

  // Every record, with the running mode switched for the read (and back to 7 after it).
  Exchange({0x00, 0x1D}, {0x00, 0x1E, 0x07});
  Exchange({0x00, 0x1E, 0x08}, {0x00, 0x1F, 0x01});
  // Each reply brings two records, so the next index must advance by what was received and not by
  // one: 0, 2, 4 and so on, 60 requests in all.
  for (std::uint32_t i = 0; i < 120; i += 2) Exchange(DataQuery(2, i, 0), EventReply(2, static_cast<std::uint8_t>(i)));
  Exchange({0x00, 0x1E, 0x07}, {0x00, 0x1F, 0x01});
  // An empty progress callback is accepted, so callers that show no progress can pass {}.
  ASSERT_TRUE(gas.ReadEventRecords({}));
  // 120 and not 170: the 50 records of the earlier read are dropped before the new ones arrive.
  ASSERT_EQ(gas.GetReceivedRecords().size(), 120u);
  gas.GetEventRecord(119, record);
  EXPECT_EQ(record[0], 119);
}

TEST_F(MultiGasLogTest, EventReadEndsOnAFailedRequest) {
  Counts(0, 3);
  // The mode is already 8, yet the request that sets it to 8 is still expected.
  Exchange({0x00, 0x1D}, {0x00, 0x1E, 0x08});
  Exchange({0x00, 0x1E, 0x08}, {0x00, 0x1F, 0x01});
  Exchange(DataQuery(2, 0, 0), EventReply(1, 0));
  // The second record goes unanswered through all four tries, and that ends the read with false.
  Silence(DataQuery(2, 1, 0));
  EXPECT_FALSE(gas.ReadEventRecords({}));
  // The record that arrived before the failure is kept, so callers must go by the return value and
  // not by whether records are present.
  EXPECT_EQ(gas.GetReceivedRecords().size(), 1u);
}

TEST_F(MultiGasLogTest, ClearsSucceedOnlyWithTheirOwnResultByte) {
  struct Case {
    const char* name;
    Bytes reply;
    bool datalogCleared;
  };
  // Answering is not the same as clearing. The second reply has result byte 00, and the third
  // carries the flag of the event log, so its 01 says nothing about the datalog.
  const Case cases[] = {
      {"cleared", {0xFF, 0xF4, 0x02, 0x01, 0x01}, true},
      {"acknowledged, not cleared", {0xFF, 0xF4, 0x02, 0x01, 0x00}, false},
      {"reply about the other log only", {0xFF, 0xF4, 0x02, 0x02, 0x01}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exchange({0xFF, 0xF3, 0x02, 0x01}, c.reply);
    EXPECT_EQ(gas.ClearDatalog(), c.datalogCleared);
  }
  // The flag byte is 02 for the event log where the datalog uses 01, in the request and in the
  // reply.
  Exchange({0xFF, 0xF3, 0x02, 0x02}, {0xFF, 0xF4, 0x02, 0x02, 0x01});
  EXPECT_TRUE(gas.ClearEventLog());
}

TEST_F(MultiGasLogTest, ClearReplyTakesEachResultFromItsByte) {
  // Byte 3 holds the flags, and the results follow without gaps. The place of the event result
  // therefore depends on whether a datalog result comes before it.
  EXPECT_EQ(Reply(kClear, {0xFF, 0xF4, 0x02, 0x02, 0x05}), 0);
  EXPECT_EQ(gas.GetEventLogClearResult(), 0x05) << "event result alone: byte 4";
  EXPECT_EQ(Reply(kClear, {0xFF, 0xF4, 0x02, 0x03, 0x06, 0x07}), 0);
  EXPECT_EQ(gas.GetDatalogClearResult(), 0x06);
  EXPECT_EQ(gas.GetEventLogClearResult(), 0x07) << "both: byte 5";
  LogLines logs;
  // Flags 03 announce two results, which takes six bytes, but the reply has five.
  EXPECT_NE(Reply(kClear, {0xFF, 0xF4, 0x02, 0x03, 0x06}), 0);
  EXPECT_TRUE(logs.Contains("should be equal of 6"));
  EXPECT_NE(Reply(kClear, {0xFF, 0xF4, 0x02}), 0) << "no flags byte";
}

TEST_F(MultiGasLogTest, IntervalAndTimeInAlarmReplies) {
  const auto setInterval = [&](std::uint8_t result) {
    // Calls the parser directly with just the reply, so no request and no retry is involved.
    // Result byte 1 gives 0, byte 0 gives 3, and another value, here 2, gives 7.
    const std::uint8_t reply[] = {0xFF, 0xF4, 0x05, result};
    return gas.ParseDatalogSetDatalogIntervalTime(reply, sizeof reply);
  };
  EXPECT_EQ(setInterval(1), 0);
  EXPECT_EQ(setInterval(0), 3) << "a refusal is told apart from a bad reply";
  EXPECT_EQ(setInterval(2), 7);

  // Filled with 99 so that the zeros expected from index 2 on prove that a shorter reply clears
  // the entries it does not mention.
  gas.timeInAlarm_.fill(99);
  // Three header bytes, the last being the count, and then four bytes for each value: 3 + 2 * 4 =
  // 11.
  const Bytes two = Cat({{0x00, 0x3A, 0x02}, MgBeU32(11), MgBeU32(22)});
  ASSERT_EQ(two.size(), 11u);
  EXPECT_EQ(Reply(kTimeInAlarm, two), 0);
  EXPECT_EQ(gas.GetTimeInAlarm()[1], 22u);
  EXPECT_EQ(gas.GetTimeInAlarm()[2], 0u);
  EXPECT_EQ(gas.GetTimeInAlarm()[6], 0u);
  // Three values are announced but data for two follows, so the reply is refused. The next one
  // announces a single value and has three of its four bytes.
  EXPECT_NE(Reply(kTimeInAlarm, Cat({{0x00, 0x3A, 0x03}, MgBeU32(11), MgBeU32(22)})), 0);
  EXPECT_NE(Reply(kTimeInAlarm, {0x00, 0x3A, 0x01, 0, 0, 0}), 0);
}

TEST_F(MultiGasLogTest, DisplayReadingKeepsOnlyWholeEntries) {
  // The header is twelve bytes with the announced entry count at index 11, and entries of 17 bytes
  // follow. The filler runs from 0x30 to 0x39 and is never zero, so a zero field means that
  // nothing was stored there. The final resize also cuts the header when the length is below 12.
  auto reading = [](std::uint8_t announced, std::size_t length) {
    Bytes reply = {0x01, 0x3F, 0x07, 0xE8, 3, 5, 12, 0, 0, 0xA0, 0xA1, announced};
    for (std::uint8_t i = 0; reply.size() < length; ++i) reply.push_back(static_cast<std::uint8_t>(0x30 + i % 10));
    reply.resize(length);
    return reply;
  };
  DisplayReadingRecord record{};
  // Seven entries make 12 + 17 * 7 = 131 bytes. The status keeps the announced 7, although index 5
  // is the last entry kept.
  ASSERT_EQ(Reply(kDisplayReading, reading(7, 12 + 17 * 7)), 0);
  gas.CopyDisplayReading(record);
  EXPECT_EQ(record.status[2], 7);
  EXPECT_NE(record.entries[5].flags, 0) << "six entries kept";

  // In 40 bytes the first entry ends at 12 + 17 = 29 and is whole. The announced 3 does not count;
  // what has fully arrived does.
  ASSERT_EQ(Reply(kDisplayReading, reading(3, 40)), 0);
  gas.CopyDisplayReading(record);
  EXPECT_NE(record.entries[0].value1, 0);
  EXPECT_EQ(record.entries[1].value1, 0) << "the second entry would end at byte 46";
  // The label must end in a zero byte, because the filler that it is copied from contains none.
  EXPECT_EQ(record.entries[0].label[10], '\0');

  ASSERT_EQ(Reply(kDisplayReading, reading(3, 11)), 0) << "the shortest reply carries no entries";
  gas.CopyDisplayReading(record);
  EXPECT_EQ(record.status[1], 0xA1);
  // The entry stored by the previous reply is cleared, so a reply without entries does not show
  // old readings.
  EXPECT_EQ(record.entries[0].value1, 0);
  // Ten bytes cut off the second status byte, which makes the reply too short to accept.
  EXPECT_NE(Reply(kDisplayReading, reading(0, 10)), 0);
}

}  // namespace
