// The diffusion multi-gas detector's logs over a scripted link: counts, datalog records joined
// from packets, the buffer limit, retries, progress, event groups and the clear.
#include <gtest/gtest.h>

#include "model/log_lines.h"
#include "model/diffusion/mul_diffu_gas_fixture.h"

namespace {

// Builds the log requests and replies by hand and feeds them to the model through the scripted
// link. Most tests first load the record counts, which later reads depend on, then script the
// packets of one datalog record or the groups of events and check what was stored. Others hand a
// single reply straight to the command's handler to check its validation. Queries share the FF F3
// prefix and replies FF F4, followed by a byte that tells counts (0), data (1) and clear (2)
// apart.
Bytes CountQuery(std::uint8_t type) { return {0xFF, 0xF3, 0x00, type}; }

Bytes CountReply(std::uint8_t mask, std::initializer_list<std::uint32_t> counts) {
  Bytes reply = {0xFF, 0xF4, 0x00, mask};
  for (const std::uint32_t c : counts) {
    const Bytes b = BeU32(c);
    reply.insert(reply.end(), b.begin(), b.end());
  }
  return reply;
}

// Type 1 asks for a datalog record and 2 for events; the packet number, starting at 0, comes last.
Bytes DataQuery(std::uint8_t type, std::uint32_t index, std::uint8_t packet) {
  return Join({{0xFF, 0xF3, 0x01, type}, BeU32(index), {0x01, packet}});
}

// The size excludes the six header bytes, so Packet(2, 0, 300, 0x11) is 306 bytes long. The fourth
// byte is the record count, fixed at one.
Bytes Packet(std::uint8_t total, std::uint8_t packet, std::size_t bytes, std::uint8_t fill) {
  Bytes reply = {0xFF, 0xF4, 0x01, 0x01, total, packet};
  reply.resize(6 + bytes, fill);
  return reply;
}

// Each event is 32 bytes of one value, counting up from the first: Events(2, 0xA0) holds 32 bytes
// of A0, then 32 of A1, behind a six-byte header.
Bytes Events(std::uint8_t count, std::uint8_t first) {
  Bytes reply = {0xFF, 0xF4, 0x01, count, 0x00, 0x00};
  for (std::uint8_t i = 0; i < count; ++i) reply.insert(reply.end(), 32, static_cast<std::uint8_t>(first + i));
  return reply;
}

struct RecordingProgress {
  // The callback captures this object's address, so the recorder must stay alive and in place
  // while the callback is in use.
  LogProgress Callback() {
    return [this](std::uint32_t total, std::uint32_t done) { calls.emplace_back(total, done); };
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
};

class DiffusionLogTest : public MulDiffuGasTest {
 protected:
  // The count request covers both logs (type 3); the datalog type is selected afterwards, for the
  // record reads that follow. A failed assertion here leaves only this helper, not the calling
  // test.
  void Counts(std::uint32_t datalog, std::uint32_t events) {
    Exchange(CountQuery(3), CountReply(3, {datalog, events}));
    ASSERT_TRUE(gas.ReadLogRecordCount(progress.Callback()));
    gas.SetDatalogType(MulDiffuGas::kDatalogType);
  }
  RecordingProgress progress;
};

TEST_F(DiffusionLogTest, CountsReportTheTotalTheSettingsAskFor) {
  Counts(10, 5);
  EXPECT_EQ(gas.GetFlashBlockAddress0(), 10u);
  EXPECT_EQ(gas.GetFlashBlockAddress1(), 5u);
  gas.SetLogFlags({.gx920IntraMode = true});
  Exchange(CountQuery(3), CountReply(3, {10, 5}));
  ASSERT_TRUE(gas.ReadLogRecordCount(progress.Callback()));
  // By default only the 5 events make up the total; with the intra mode flag the 10 datalog
  // records are added, giving 15.
  EXPECT_EQ(progress.calls, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{5, 0}, {15, 0}}));
  // A failed count leaves the counts as they were.
  Silence(CountQuery(3));
  EXPECT_FALSE(gas.ReadLogRecordCount(progress.Callback()));
  EXPECT_EQ(gas.GetFlashBlockAddress0(), 10u);
}

TEST_F(DiffusionLogTest, ARecordIsJoinedFromItsPacketsAndReportsProgress) {
  Counts(10, 5);
  gas.SetLogFlags({.readEvent = true});
  Exchange(DataQuery(1, 9, 0), Packet(2, 0, 300, 0x11));
  Exchange(DataQuery(1, 9, 1), Packet(2, 1, 200, 0x22));
  ASSERT_TRUE(gas.ReadDatalog(progress.Callback(), 9));
  // The 300 and 200 byte payloads are joined without their headers, so byte 0 comes from the first
  // packet and byte 499 from the second.
  ASSERT_EQ(gas.GetDatalogBlockLength(9), 500);
  EXPECT_EQ(gas.GetDatalogBlockData(9)[0], 0x11);
  EXPECT_EQ(gas.GetDatalogBlockData(9)[499], 0x22);
  EXPECT_EQ(progress.calls.back(), (std::pair<std::uint32_t, std::uint32_t>{15, 7}));
  EXPECT_EQ(gas.GetDatalogBlockLength(8), 0) << "never read";
}

TEST_F(DiffusionLogTest, RecordsEndOnTheTotalOrAnEmptyPacket) {
  Counts(2, 0);
  Exchange(DataQuery(1, 1, 0), Packet(1, 0, 40, 0x33));
  ASSERT_TRUE(gas.ReadDatalog(progress.Callback(), 1));
  EXPECT_EQ(gas.GetDatalogBlockLength(1), 40);
  Exchange(DataQuery(1, 0, 0), Packet(3, 0, 40, 0x33));
  // The first reply announced three packets, but a reply with a record count of zero ends the
  // record early, and the 40 bytes already received are kept.
  Exchange(DataQuery(1, 0, 1), {0xFF, 0xF4, 0x01, 0x00});
  ASSERT_TRUE(gas.ReadDatalog(progress.Callback(), 0));
  EXPECT_EQ(gas.GetDatalogBlockLength(0), 40);
}

TEST_F(DiffusionLogTest, ARecordBeyondTheBufferStoresNothing) {
  Counts(1, 0);
  LogLines log;
  Exchange(DataQuery(1, 0, 0), Packet(3, 0, 400, 1));
  Exchange(DataQuery(1, 0, 1), Packet(3, 1, 400, 2));
  // The first two packets make 800 bytes and are accepted; this one would bring the record to
  // 1200. The whole record is then dropped, not cut short.
  Exchange(DataQuery(1, 0, 2), Packet(3, 2, 400, 3));
  EXPECT_FALSE(gas.ReadDatalog(progress.Callback(), 0));
  EXPECT_TRUE(log.Contains("beyond log buffer size for action read datalog"));
  EXPECT_EQ(gas.GetDatalogBlockLength(0), 0);
}

TEST_F(DiffusionLogTest, APacketIsTriedElevenTimesThenTheReadFails) {
  Counts(1, 0);
  // Ten silences still leave one attempt, which succeeds; the eleven further down use up every
  // attempt.
  for (int i = 0; i < 10; ++i) Silence(DataQuery(1, 0, 0));
  Exchange(DataQuery(1, 0, 0), Packet(1, 0, 8, 4));
  EXPECT_TRUE(gas.ReadDatalog(progress.Callback(), 0));
  for (int i = 0; i < 11; ++i) Silence(DataQuery(1, 0, 0));
  EXPECT_FALSE(gas.ReadDatalog(progress.Callback(), 0));
}

TEST_F(DiffusionLogTest, PacketRepliesAreChecked) {
  Counts(1, 0);
  gas.SetLogReadMode(1);
  struct Case {
    const char* name;
    Bytes reply;
  };
  // Packet numbers start at 0, so packet 4 of 4 is already one past the end.
  const Case cases[] = {
      {"packet index beyond the total", Packet(4, 4, 10, 0)},
      {"another packet than asked", Packet(4, 2, 10, 0)},
      {"two records", {0xFF, 0xF4, 0x01, 0x02, 0x01, 0x01, 0x00}},
      {"no data after the header", {0xFF, 0xF4, 0x01, 0x01, 0x01, 0x01}},
      {"over the packet buffer", Packet(4, 1, 1025, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Reply(0x10FFF301, c.reply), 7);
  }
  gas.SetDatalogType(3);
  EXPECT_EQ(Reply(0x10FFF301, Packet(4, 1, 10, 0)), 0) << "both logs: accepted, nothing kept";
}

TEST_F(DiffusionLogTest, EventRecordsArriveInGroupsAndAreBoundsChecked) {
  Counts(0, 3);
  Exchange(DataQuery(2, 0, 0), Events(2, 0xA0));
  Silence(DataQuery(2, 2, 0));
  // The next request starts at index 2, the number of events already received, and is repeated
  // after the silence.
  Exchange(DataQuery(2, 2, 0), Events(1, 0xC0));
  ASSERT_TRUE(gas.ReadEventRecords(progress.Callback()));
  ASSERT_EQ(gas.GetEventRecords().size(), 3u);
  EXPECT_EQ(gas.GetEventRecords()[2].index, 2u);
  std::uint8_t record[32] = {};
  gas.GetEventRecord(1, record);
  EXPECT_EQ(record[0], 0xA1);
  LogLines log;
  // The marker byte shows that an index out of range leaves the caller's buffer alone: with three
  // events, 3 is the first invalid index.
  std::uint8_t untouched[32] = {0x5A};
  gas.GetEventRecord(3, untouched);
  EXPECT_TRUE(log.Contains("the index of alarm event 3 beyond event count 3"));
  EXPECT_EQ(untouched[0], 0x5A);
  // An empty event group is an error, unlike the empty datalog packet that ends a record.
  EXPECT_EQ(Reply(0x10FFF301, Events(0, 0)), 7);
  Bytes odd = Events(3, 0);
  // Three records need 96 bytes after the header, so the claimed count and the length disagree.
  odd.resize(6 + 64);
  EXPECT_EQ(Reply(0x10FFF301, odd), 7) << "64 bytes do not hold three records";
}

TEST_F(DiffusionLogTest, AnEventReadThatNeverAnswersEnds) {
  Counts(0, 1);
  for (int i = 0; i < 11; ++i) Silence(DataQuery(2, 0, 0));
  EXPECT_FALSE(gas.ReadEventRecords(progress.Callback()));
}

TEST_F(DiffusionLogTest, ClearSucceedsOnlyWhenTheInstrumentSaysSo) {
  Exchange({0xFF, 0xF3, 0x02, 0x01}, {0xFF, 0xF4, 0x02, 0x01, 0x01});
  EXPECT_TRUE(gas.ClearDatalog());
  Exchange({0xFF, 0xF3, 0x02, 0x01}, {0xFF, 0xF4, 0x02, 0x01, 0x00});
  EXPECT_FALSE(gas.ClearDatalog());
  gas.SetDatalogType(3);
  // With both logs selected the reply carries two results, datalog then events, and the second is
  // stored as received.
  EXPECT_EQ(Reply(0x10FFF302, {0xFF, 0xF4, 0x02, 0x03, 0x01, 0x07}), 0);
  EXPECT_EQ(gas.GetEventLogClearResult(), 7);
  // Without the second result byte the reply is rejected; this 7 is the handler's error code, not
  // the stored result checked above.
  EXPECT_EQ(Reply(0x10FFF302, {0xFF, 0xF4, 0x02, 0x03, 0x01}), 7);
}

}  // namespace
