// The formaldehyde detector's logs over a scripted link: record counts, datalog records joined
// from packets and their limits, sampling records, the clear, and the alarm-event loop that
// keeps only the first ten events.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/hcho/hcho_gas_fixture.h"
#include "model/log_lines.h"

namespace {

// The flags say which counts follow, lowest bit first: 0x0B is 0x01 + 0x02 + 0x08, for datalog,
// events and samples. Flags and counts are not matched here, so a test can build a reply that
// contradicts itself.
Bytes CountAnswer(std::uint8_t flags, std::initializer_list<std::uint32_t> counts) {
  Bytes answer = {0xFF, 0xF4, 0x00, flags};
  for (const std::uint32_t c : counts) answer = Concat({answer, U32(c)});
  return answer;
}

// LogDataQuery(1, 2, 0) gives FF F3 01 01, then 00 00 00 02 for the record, then 01 00 with the
// packet index last.
Bytes LogDataQuery(std::uint8_t type, std::uint32_t index, std::uint8_t packet) {
  return Concat({{0xFF, 0xF3, 0x01, type}, U32(index), {0x01, packet}});
}

// One packet of a datalog record: its bytes all carry the packet index.
Bytes PacketAnswer(std::uint8_t total, std::uint8_t packet, std::size_t length) {
  // Six header bytes come before the data. The fourth is 1 when data follows; a reply with 0 there
  // carries none.
  return Concat({{0xFF, 0xF4, 0x01, 0x01, total, packet}, Bytes(length, packet)});
}

class HchoLogTest : public HchoGasTest {
 protected:
  // Record reads depend on a known count, so this plants one without a request. A failed ASSERT
  // leaves just this helper, and the calling test runs on.
  void SetCounts(std::uint8_t flags, std::initializer_list<std::uint32_t> counts) {
    ASSERT_EQ(Reply(0x10FFF300, CountAnswer(flags, counts)), 0);
    // The type is 1 even for the sampling tests, whose queries still go out with type 8: that read
    // picks its own type.
    gas.SetLogType(1);
  }
};

TEST_F(HchoLogTest, RecordCountRepliesStoreEachCountUnderItsOwnType) {
  struct Case {
    const char* name;
    Bytes reply;
    bool accepted;
    std::uint32_t datalog, events, samples;
  };
  // The refused rows must leave all counts at 0. With flags 0x03 and a single count, the datalog
  // value is present but may not be stored, because the events count is missing.
  const Case cases[] = {
      {"all three", CountAnswer(0x0B, {5, 6, 7}), true, 5, 6, 7},
      {"sampling alone", CountAnswer(0x08, {9}), true, 0, 0, 9},
      {"unknown type 4", CountAnswer(0x04, {1}), false, 0, 0, 0},
      {"a count missing", CountAnswer(0x03, {1}), false, 0, 0, 0},
      {"too short", {0xFF, 0xF4, 0x00, 0x01, 0x00}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one detector, so the counts of an accepted row would otherwise show up in the
    // next.
    gas.ResetState();
    EXPECT_EQ(Reply(0x10FFF300, c.reply) == 0, c.accepted);
    EXPECT_EQ(gas.GetLogRecordCount(), c.datalog);
    EXPECT_EQ(gas.GetLogEventCount(), c.events);
    EXPECT_EQ(gas.GetLogSampleCount(), c.samples);
  }
}

TEST_F(HchoLogTest, CountSwitchesToRunModeEightAndReportsTheTotal) {
  // The first exchange reads the run mode, which is 1, and the second sets it to 8. A count for
  // type 8 is asked for only after that.
  Exchange({0x00, 0x1D}, {0x00, 0x1E, 0x01});
  Exchange({0x00, 0x1E, 0x08}, {0x00, 0x1F, 0x01});
  gas.SetLogType(8);
  Exchange({0xFF, 0xF3, 0x00, 0x08}, CountAnswer(0x08, {3}));
  std::vector<std::pair<std::uint32_t, std::uint32_t>> progress;
  ASSERT_TRUE(gas.ReadLogRecordCount([&](std::uint32_t t, std::uint32_t d) { progress.push_back({t, d}); }));
  EXPECT_EQ(gas.GetLogSampleCount(), 3u);
  // The type was 8 before the call; reading the count leaves it at 1, so a caller that needs 8 has
  // to set it again.
  EXPECT_EQ(gas.GetLogType(), 1);
  // The callback runs once, with the total of 3 and nothing done yet.
  EXPECT_EQ(progress, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 0}}));
}

TEST_F(HchoLogTest, PacketsJoinIntoOneRecordAndARecordPastTheBufferStopsTheRead) {
  SetCounts(0x01, {3});
  // Packets of 400, 400 and 200 bytes join to 1000. The bytes checked at 0, 400 and 999 fall into
  // packets 0, 1 and 2, so a wrong offset or order would show.
  for (std::uint8_t p = 0; p < 3; ++p) Exchange(LogDataQuery(1, 2, p), PacketAnswer(3, p, p == 2 ? 200 : 400));
  ASSERT_TRUE(gas.ReadLogData(nullptr, 2));
  ASSERT_EQ(gas.GetDataBlockLength(2), 1000);
  const std::uint8_t* block = gas.GetDataBlock(2);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[400], 1);
  EXPECT_EQ(block[999], 2);
  EXPECT_EQ(gas.GetDataBlockLength(0), 0);  // never read

  LogLines logs;
  // The same three sizes plus 100 make 1100, which no longer fits. The record is dropped whole,
  // not cut: its length stays 0.
  for (std::uint8_t p = 0; p < 4; ++p) Exchange(LogDataQuery(1, 1, p), PacketAnswer(4, p, p == 3 ? 100 : (p == 2 ? 200 : 400)));
  EXPECT_FALSE(gas.ReadLogData(nullptr, 1));
  EXPECT_TRUE(logs.Contains("beyond log buffer size"));
  EXPECT_EQ(gas.GetDataBlockLength(1), 0);
}

TEST_F(HchoLogTest, AnEmptyReplyEndsARecordAndAWrongPacketIsAskedForAgain) {
  SetCounts(0x01, {1});
  // The packet announces three in total, yet the record ends after one. The empty reply decides
  // the end, and the 10 bytes received so far count as a success.
  Exchange(LogDataQuery(1, 0, 0), PacketAnswer(3, 0, 10));
  Exchange(LogDataQuery(1, 0, 1), PacketAnswer(3, 2, 10));  // not the packet asked for
  Exchange(LogDataQuery(1, 0, 1), {0xFF, 0xF4, 0x01, 0x00});
  ASSERT_TRUE(gas.ReadLogData(nullptr, 0));
  EXPECT_EQ(gas.GetDataBlockLength(0), 10);
}

TEST_F(HchoLogTest, APacketIsTriedElevenTimes) {
  SetCounts(0x01, {1});
  // The first try and ten repeats make eleven, after which the read fails.
  for (int i = 0; i < 11; ++i) Silence(LogDataQuery(1, 0, 0));
  EXPECT_FALSE(gas.ReadLogData(nullptr, 0));
}

TEST_F(HchoLogTest, ClearLogBufferDropsTheBlocksOfAnEarlierDownload) {
  // The temporary lives until the end of this statement, so its pointer is good for the call
  // alone.
  gas.SetDataBlock(4, Bytes(8, 1).data(), 8);
  gas.ClearLogBuffer();
  EXPECT_EQ(gas.GetDataBlockLength(4), 0);
  EXPECT_EQ(gas.GetDataBlock(4), nullptr);
}

TEST_F(HchoLogTest, DatalogReadAsksForEveryRecordInOrder) {
  // ReadDatalog asks for the count itself, and with type 1 no run-mode exchange comes before it.
  Exchange({0xFF, 0xF3, 0x00, 0x01}, CountAnswer(0x01, {2}));
  gas.SetLogType(1);
  Exchange(LogDataQuery(1, 0, 0), PacketAnswer(1, 0, 20));
  Exchange(LogDataQuery(1, 1, 0), PacketAnswer(1, 0, 30));
  ASSERT_TRUE(gas.ReadDatalog());
  EXPECT_EQ(gas.GetDataBlockLength(0), 20);
  EXPECT_EQ(gas.GetDataBlockLength(1), 30);
}

TEST_F(HchoLogTest, SamplingRecordsAreReadOnePerRequest) {
  SetCounts(0x08, {0});
  // A count of zero is a success with no request sent, not an error.
  EXPECT_TRUE(gas.ReadLogRecords(nullptr));  // nothing asked

  SetCounts(0x08, {2});
  Exchange(LogDataQuery(8, 0, 0), Concat({{0xFF, 0xF4, 0x01, 0x01, 0x01, 0x00}, Bytes(64, 0xA1)}));
  Exchange(LogDataQuery(8, 1, 0), Concat({{0xFF, 0xF4, 0x01, 0x01, 0x01, 0x00}, Bytes(64, 0xA2)}));
  ASSERT_TRUE(gas.ReadLogRecords(nullptr));
  ASSERT_EQ(gas.GetSamplingRecords().size(), 2u);
  std::array<std::uint8_t, 1024> sample{};
  gas.GetLogSample(1, sample.data());
  EXPECT_EQ(sample[0], 0xA2);
  // The record has 64 bytes. The zero just past them shows that nothing beyond its end reaches the
  // caller's larger buffer.
  EXPECT_EQ(sample[64], 0x00);
}

// An instrument that answers "nothing" for a record it counted must not hold the read.
TEST_F(HchoLogTest, SamplingReadEndsWhenTheInstrumentKeepsAnsweringNothing) {
  SetCounts(0x08, {1});
  // For sampling records an empty reply counts as a failed try. In a datalog record the same reply
  // ends the record successfully.
  for (int i = 0; i < 11; ++i) Exchange(LogDataQuery(8, 0, 0), {0xFF, 0xF4, 0x01, 0x00});
  EXPECT_FALSE(gas.ReadLogRecords(nullptr));
}

TEST_F(HchoLogTest, ClearSucceedsOnlyOnTheDatalogsOwnResult) {
  // The result follows as a pair of log type and outcome: 01 01 means the datalog was cleared, 01
  // 00 that it was not.
  Exchange({0xFF, 0xF3, 0x02, 0x01}, {0xFF, 0xF4, 0x02, 0x01, 0x01});
  EXPECT_TRUE(gas.ClearDatalog());
  // A reply that leaves the datalog's result out is not taken for the earlier success.
  Exchange({0xFF, 0xF3, 0x02, 0x01}, {0xFF, 0xF4, 0x02, 0x02, 0x01});
  EXPECT_FALSE(gas.ClearDatalog());
  Exchange({0xFF, 0xF3, 0x02, 0x01}, {0xFF, 0xF4, 0x02, 0x01, 0x00});
  EXPECT_FALSE(gas.ClearDatalog());
}

TEST_F(HchoLogTest, OnlyTheFirstTenAlarmEventsAreKept) {
  // Queries 0 to 10 each return an event and query 11 returns none, which ends the loop. Reading
  // goes on past the tenth event, and the eleventh is logged and dropped.
  for (std::uint32_t i = 0; i <= 11; ++i) {
    const Bytes query = Concat({{0x00, 0x11}, U32(i), {0x00, 0x01}});
    if (i == 11) {
      Exchange(query, {0x00, 0x12, 0x00, 0x00});
    } else {
      Exchange(query, Concat({{0x00, 0x12, 0x00, 0x01}, Bytes(32, static_cast<std::uint8_t>(i + 1))}));
    }
  }
  LogLines logs;
  EXPECT_EQ(gas.ExecuteCommandById(0x10001100), 0);
  EXPECT_EQ(gas.GetAlarmEventCount(), 10);
  std::array<std::uint8_t, 32> event{};
  gas.GetAlarmEvent(9, event.data());
  // Event i is filled with i + 1, so index 9 holds 10. A buffer that wrapped round would hold
  // something else.
  EXPECT_EQ(event[0], 10);
  EXPECT_TRUE(logs.Contains("the number of alarm event 10 is more than 10"));
}

TEST_F(HchoLogTest, FlashLayoutBlocksMustSplitIntoWholeSegments) {
  // The block spans 0 to 65535, or 65536 bytes with both ends counted. Segments of 2048 divide it
  // into 32, while 12288 goes in five times with a remainder.
  const auto info = [](std::uint32_t segment) {
    return Concat({{0xFF, 0xFC, 0x04, 0x01}, U32(0), U32(65535), U32(segment)});
  };
  EXPECT_EQ(Reply(0x10FFFB04, info(2048)), 0);
  EXPECT_EQ(gas.GetFlashBlockSegmentSize(0), 2048u);
  EXPECT_NE(Reply(0x10FFFB04, info(12288)), 0);
}

}  // namespace
