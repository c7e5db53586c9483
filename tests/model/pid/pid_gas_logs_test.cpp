// The photo-ionisation detector's logs over a scripted link: record counts by mask, datalog
// records joined from packets into data blocks, retries, oversize records, event records,
// the clear, the live reading and the empty-block search.
#include <gtest/gtest.h>

#include "model/log_lines.h"
#include "model/pid/pid_gas_fixture.h"

namespace {

// These tests enter the model by two routes: Reply hands one payload straight to a response
// action, while Exchange and Silence script whole requests, in order, for the calls that talk to
// the link. A uid holds the frame's own bytes: 0x10FFF300 is command FF F3 with sub-command 00,
// and its reply starts with FF F4 00. The counts come first in most tests, since the record reads
// work from them.
constexpr std::uint32_t kRecordCount = 0x10FFF300;
constexpr std::uint32_t kLogData = 0x10FFF301;

// The number of counts is not checked against the mask, so a test can build a reply that is one
// count short on purpose.
Bytes CountReply(std::uint8_t mask, std::initializer_list<std::uint32_t> counts) {
  Bytes reply = {0xFF, 0xF4, 0x00, mask};
  for (const std::uint32_t c : counts) {
    const Bytes b = BeU32(c);
    reply.insert(reply.end(), b.begin(), b.end());
  }
  return reply;
}

// Index in four bytes, highest first, then a fixed 01 and the packet number: DataQuery(1, 2, 0) is
// FF F3 01 01 00 00 00 02 01 00.
Bytes DataQuery(std::uint8_t type, std::uint32_t index, std::uint8_t packet) {
  return Join({{0xFF, 0xF3, 0x01, type}, BeU32(index), {0x01, packet}});
}

// The byte count covers the data without the six-byte head, so Packet(2, 0, 1000, 0xA1) is 1006
// bytes long. A distinct fill per packet lets a test tell which packet a stored byte came from.
Bytes Packet(std::uint8_t total, std::uint8_t packet, std::size_t bytes, std::uint8_t fill) {
  Bytes reply = {0xFF, 0xF4, 0x01, 0x01, total, packet};
  reply.resize(6 + bytes, fill);
  return reply;
}

// The callback holds a pointer to this object, which must therefore stay in place until the read
// has returned.
struct RecordingProgress {
  LogProgress Callback() {
    return [this](std::uint32_t total, std::uint32_t done) { calls.emplace_back(total, done); };
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
};

// Mask 0x0B is 11, that is bits 0, 1 and 3 (1 + 2 + 8), and the same values serve as the type byte
// of the data queries. The log type is set first because a reply with a bit outside it is refused.
class PidLogTest : public PidGasTest {
 protected:
  // Log type 11 counts datalog, event and sampling records in that order.
  void Counts(std::uint32_t datalog, std::uint32_t events, std::uint32_t samples) {
    gas.SetLogType(11);
    ASSERT_EQ(Reply(kRecordCount, CountReply(0x0B, {datalog, events, samples})), 0);
  }
};

TEST_F(PidLogTest, RecordCountsFollowTheMaskAndTheModel) {
  gas.SetLogType(11);
  ASSERT_EQ(Reply(kRecordCount, CountReply(0x0B, {40, 2, 3})), 0);
  EXPECT_EQ(gas.GetLogRecordCount(), 40u);
  EXPECT_EQ(gas.GetLogEventCount(), 2u);
  EXPECT_EQ(gas.GetLogSampleCount(), 3u);
  EXPECT_NE(Reply(kRecordCount, CountReply(0x0B, {40, 2})), 0) << "three counts expected";
  // 4 is not part of 11 = 1 + 2 + 8.
  EXPECT_NE(Reply(kRecordCount, CountReply(0x04, {1})), 0) << "bit 2 was not asked for";
  gas.SetInstrumentId(kPidIdNoSampling);
  gas.SetLogType(3);
  EXPECT_NE(Reply(kRecordCount, CountReply(0x0B, {40, 2})), 0) << "bit 3 outside the request";
  gas.SetLogType(11);
  // The same mask with two counts was refused above for the sampling model; the instrument id
  // alone decides how many counts bit 3 calls for.
  ASSERT_EQ(Reply(kRecordCount, CountReply(0x0B, {41, 2})), 0) << "bit 3 carries no count here";
  EXPECT_EQ(gas.GetLogRecordCount(), 41u);
  // The 3 stored for the first model must not survive.
  EXPECT_EQ(gas.GetLogSampleCount(), 0u);
}

// Index 2 is the last of three records, and 1000 + 24 bytes give a block of 1024.
TEST_F(PidLogTest, ReadLogDataJoinsPacketsAndRetriesAFailedOne) {
  Counts(3, 0, 0);
  gas.SetLogType(1);
  RecordingProgress progress;
  Exchange(DataQuery(1, 2, 0), Packet(2, 0, 1000, 0xA1));
  Silence(DataQuery(1, 2, 1));  // asked again after a lost packet
  // The retry repeats packet 1 alone; packet 0 is kept and not asked for again.
  Exchange(DataQuery(1, 2, 1), Packet(2, 1, 24, 0xA2));
  ASSERT_TRUE(gas.ReadLogData(progress.Callback(), 2));
  ASSERT_EQ(gas.GetDataBlockLength(2), 1024);
  // Bytes 999 and 1000 lie on either side of the joint between the packets.
  EXPECT_EQ(gas.GetDataBlock(2)[999], 0xA1);
  EXPECT_EQ(gas.GetDataBlock(2)[1000], 0xA2);
  EXPECT_EQ(gas.GetDataBlockLength(0), 0) << "blocks below are created empty";
  ASSERT_EQ(progress.calls.size(), 1u);
  // The total is the datalog count, 3; the second number counts records read in this call, so it
  // is 1 and not the index 2.
  EXPECT_EQ(progress.calls[0], std::make_pair(3u, 1u));
}

// The block count is the highest index plus one, 59999 + 1, while the held count shows that one
// block takes up storage.
TEST_F(PidLogTest, ARecordFarDownTheCountHoldsOnlyItsOwnBlock) {
  Counts(60000, 0, 0);
  gas.SetLogType(1);
  Exchange(DataQuery(1, 59999, 0), Packet(1, 0, 10, 0x5A));
  ASSERT_TRUE(gas.ReadLogData(nullptr, 59999));
  EXPECT_EQ(gas.GetDataBlockLength(59999), 10);
  EXPECT_EQ(gas.GetDataBlockCount(), 60000u);
  EXPECT_EQ(gas.GetHeldDataBlockCount(), 1u) << "nothing is held for the records not read";
  EXPECT_FALSE(gas.ReadLogData(nullptr, PidGas::kMaxDataBlocks)) << "beyond the 16-bit count";
  EXPECT_EQ(gas.GetHeldDataBlockCount(), 1u);
}

// The first packet announces three, but an answer with flags 00 ends the record early and the 100
// bytes so far count as a success.
TEST_F(PidLogTest, EmptyPacketEndsARecordAndOversizeRecordsFail) {
  Counts(2, 0, 0);
  gas.SetLogType(1);
  Exchange(DataQuery(1, 0, 0), Packet(3, 0, 100, 0x11));
  Exchange(DataQuery(1, 0, 1), {0xFF, 0xF4, 0x01, 0x00});
  ASSERT_TRUE(gas.ReadLogData(nullptr, 0));
  EXPECT_EQ(gas.GetDataBlockLength(0), 100);

  LogLines log;
  // Two packets make 800 bytes; the third would make 1200, more than the 1024 that a joined record
  // reaches above. The 800 bytes already received are not kept as a block.
  for (std::uint8_t p = 0; p < 3; ++p) Exchange(DataQuery(1, 1, p), Packet(3, p, 400, 0x22));
  EXPECT_FALSE(gas.ReadLogData(nullptr, 1));
  EXPECT_TRUE(log.Contains("beyond log buffer size for action read datalog"));
  EXPECT_EQ(gas.GetDataBlockLength(1), 0);
}

TEST_F(PidLogTest, ARecordThatNeverArrivesFailsAfterItsRetries) {
  Counts(1, 0, 0);
  gas.SetLogType(1);
  // The retries come on top of the first request, hence the <= in the loop.
  for (int i = 0; i <= PidGas::kPacketRetries; ++i) Silence(DataQuery(1, 0, 0));
  EXPECT_FALSE(gas.ReadLogData(nullptr, 0));
}

// The refused 31-byte reply costs a retry of index 1, not a skipped record; the 0x33 below shows
// that its 0x32 bytes were not stored.
TEST_F(PidLogTest, EventRecordsMustBeThirtyTwoBytes) {
  Counts(0, 2, 0);
  Exchange(DataQuery(2, 0, 0), Packet(0, 0, 32, 0x31));
  Exchange(DataQuery(2, 1, 0), Packet(0, 0, 31, 0x32));  // refused: asked again
  Exchange(DataQuery(2, 1, 0), Packet(0, 0, 32, 0x33));
  ASSERT_TRUE(gas.ReadLogRecords(nullptr));
  ASSERT_EQ(gas.GetEventRecordCount(), 2u);
  std::uint8_t record[32];
  ASSERT_TRUE(gas.GetLogEvent(1, record));
  EXPECT_EQ(record[0], 0x33);
  // Two records have indexes 0 and 1, so an index equal to the count is refused.
  EXPECT_FALSE(gas.GetLogEvent(2, record));
}

// Each try is answered here, so the retry limit has to count answers without data as well as
// silences.
TEST_F(PidLogTest, EventReadGivesUpOnAnInstrumentWithoutTheRecord) {
  Counts(0, 1, 0);
  for (int i = 0; i <= PidGas::kPacketRetries; ++i) Exchange(DataQuery(2, 0, 0), {0xFF, 0xF4, 0x01, 0x00});
  EXPECT_FALSE(gas.ReadLogRecords(nullptr)) << "an answer without data must not loop for ever";
}

TEST_F(PidLogTest, SamplingRecordsAreKeptInOrder) {
  Counts(0, 0, 2);
  Exchange(DataQuery(8, 0, 0), Packet(0, 0, 200, 0x41));
  Exchange(DataQuery(8, 1, 0), Packet(0, 0, 1024, 0x42));
  ASSERT_TRUE(gas.ReadLogRecordRange(nullptr));
  // GetLogSample is given no size, so the caller's buffer must hold the longest record, here 1024
  // bytes.
  std::vector<std::uint8_t> sample(1024);
  ASSERT_TRUE(gas.GetLogSample(1, sample.data()));
  EXPECT_EQ(sample[1023], 0x42);
}

TEST_F(PidLogTest, ClearNeedsTheDatalogResultOne) {
  Exchange({0xFF, 0xF3, 0x02, 0x01}, {0xFF, 0xF4, 0x02, 0x01, 0x01});
  EXPECT_TRUE(gas.ClearDatalog());
  Exchange({0xFF, 0xF3, 0x02, 0x01}, {0xFF, 0xF4, 0x02, 0x01, 0x00});
  EXPECT_FALSE(gas.ClearDatalog());
  // The one result byte is 1, yet the clear fails: the flags are checked against the length before
  // a good result can count.
  Exchange({0xFF, 0xF3, 0x02, 0x01}, {0xFF, 0xF4, 0x02, 0x03, 0x01});
  EXPECT_FALSE(gas.ClearDatalog()) << "flags 3 need two result bytes";
}

TEST_F(PidLogTest, LiveReadingNeedsOneWholeEntry) {
  Bytes reply(28, 0);
  reply[0] = 0x01;
  reply[1] = 0x3F;
  EXPECT_NE(Reply(0x10013E00, reply), 0);
  // 29 bytes is the shortest reply taken: byte 28 completes the one entry, whose value lies at 12
  // and 13, high byte first, and whose ten label characters lie at 18 to 27.
  reply.resize(29, 0);
  reply[11] = 6;  // six stated, one present
  reply[12] = 0x01;
  reply[13] = 0x02;
  for (int i = 0; i < 10; ++i) reply[18 + i] = static_cast<std::uint8_t>('0' + i);
  ASSERT_EQ(Reply(0x10013E00, reply), 0);
  DisplayReadingRecord reading{};
  gas.GetDisplayReading(reading);
  EXPECT_EQ(reading.status[2], 1);
  EXPECT_EQ(reading.entries[0].value1, 0x0102);
  EXPECT_STREQ(reading.entries[0].label, "0123456789");
}

// The search returns the first empty block at or after the start and the length of its run: from 0
// it skips block 0 and finds 1 and 2, from 3 it finds 4. With nothing to find it returns the start
// and a count of 0.
TEST_F(PidLogTest, EmptyBlockRun) {
  const std::uint16_t lengths[] = {5, 0, 0, 7, 0};
  const std::uint8_t byte = 1;
  for (std::size_t i = 0; i < 5; ++i) {
    // The block is created even when it stays empty, so that the run has blocks to count.
    gas.GetOrAddDataBlock(i);
    if (lengths[i] != 0) gas.SetDataBlock(i, &byte, 1);
  }
  std::size_t count = 0;
  EXPECT_EQ(gas.FindEmptyDataBlockRun(0, count), 1u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(gas.FindEmptyDataBlockRun(3, count), 4u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(gas.FindEmptyDataBlockRun(9, count), 9u);
  EXPECT_EQ(count, 0u);
}

// The run mode is queried, answered with 2 and set to 8 before the counts are asked for. The total
// is 5 + 1 + 0 = 6, reported with no record done, and the log type drops from 11 to 1, the type
// the datalog reads use.
TEST_F(PidLogTest, CountReadSwitchesToRunModeEightFirst) {
  RecordingProgress progress;
  gas.SetLogType(11);
  Exchange({0x00, 0x1D}, {0x00, 0x1E, 0x02});
  Exchange({0x00, 0x1E, 0x08}, {0x00, 0x1F, 0x01});
  Exchange({0xFF, 0xF3, 0x00, 0x0B}, CountReply(0x0B, {5, 1, 0}));
  ASSERT_TRUE(gas.ReadLogRecordCount(progress.Callback()));
  EXPECT_EQ(gas.GetLogType(), 1);
  EXPECT_EQ(gas.GetLogTotal(), 6);
  ASSERT_EQ(progress.calls.size(), 1u);
  EXPECT_EQ(progress.calls[0], std::make_pair(6u, 0u));
}

}  // namespace
