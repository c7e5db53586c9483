// The station's test log and log files, its relays and docked positions, its search and its
// diagnostic answers.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "model/station/cal_station_fixture.h"
#include "model/log_lines.h"
#include "model/product/device_record.h"
#include "model/product/link_operation.h"

namespace {

// These are group bytes of requests. SubAns adds one to them, so an answer to kLog carries 0xF4,
// the byte that the hand-built answer in LogDataAnswerSplitsIntoEqualRecords sets itself.
constexpr std::uint8_t kLog = 0xF3;
constexpr std::uint8_t kRelay = 0xF5;
constexpr std::uint8_t kDiag = 0xF9;

// The answer repeats the log type 0x04 before the count, which makes a payload of eight bytes:
// three of header, one of type and four of count.
Bytes RecordCountAnswer(std::uint32_t count) { return SubAns(kLog, 0x00, Concat({{0x04}, U32(count)})); }

// A count of zero is a success, not a failure. Only the count exchange is scripted, as no record
// request should follow it.
TEST_F(CalStationTest, EmptyLogDownloadsNothing) {
  Exchange(SubReq(kLog, 0x00, {0x04}), RecordCountAnswer(0));
  EXPECT_TRUE(station.ReadDatalog());
  EXPECT_EQ(station.GetTestRecordCount(), 0u);
}

// Records are asked for one at a time by index. The answer holding zero records counts as a failed
// try, so index 1 goes out twice while index 0 is not asked again.
TEST_F(CalStationTest, DownloadAsksEveryRecordAndRetriesAFailedOne) {
  const Bytes record = {253, 0x00, 'A', 'B', 'C', 0};
  Exchange(SubReq(kLog, 0x00, {0x04}), RecordCountAnswer(2));
  Exchange(SubReq(kLog, 0x01, Concat({{0x04}, U32(0), {1, 0}})), SubAns(kLog, 0x01, Concat({{1, 0, 0}, record})));
  Exchange(SubReq(kLog, 0x01, Concat({{0x04}, U32(1), {1, 0}})), SubAns(kLog, 0x01, {0}));  // no records
  Exchange(SubReq(kLog, 0x01, Concat({{0x04}, U32(1), {1, 0}})), SubAns(kLog, 0x01, Concat({{1, 0, 0}, record})));
  // The callback receives the total first and the finished count second, so the last pair of a
  // complete download is (2, 2).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> progress;
  station.SetDownloadProgress([&](std::uint32_t total, std::uint32_t done) { progress.emplace_back(total, done); });
  ASSERT_TRUE(station.ReadDatalog());
  ASSERT_EQ(station.GetTestRecordCount(), 2u);
  EXPECT_EQ(station.GetTestRecord(1)->number, 1u);
  EXPECT_EQ(station.GetTestRecordLength(0), 5);  // kind, CRC and three characters
  EXPECT_EQ(progress.back(), std::make_pair(2u, 2u));
}

// The limit is eleven failed answers for one record. NamePageEndingEarlyKeepsNothing scripts the
// same number for a page of names.
TEST_F(CalStationTest, RecordThatFailsElevenTimesEndsTheDownload) {
  Exchange(SubReq(kLog, 0x00, {0x04}), RecordCountAnswer(1));
  for (int i = 0; i < 11; ++i) Exchange(SubReq(kLog, 0x01, Concat({{0x04}, U32(0), {1, 0}})), SubAns(kLog, 0x01, {0}));
  EXPECT_FALSE(station.ReadDatalog());
}

TEST_F(CalStationTest, LogDataAnswerSplitsIntoEqualRecords) {
  // Six bytes of header, as in the download answers above, leave 64 of the 70. The count of 2 in
  // byte 3 then gives 32 bytes to each record.
  Bytes answer(70, 0x41);
  answer[0] = 0xFF;
  answer[1] = 0xF4;
  answer[2] = 0x01;
  answer[3] = 2;
  EXPECT_EQ(Reply(0x10FFF301, answer), kProductOk);
  // Now 65 bytes follow the header. Dividing by 2 still gives 32, and the odd byte is dropped
  // without the answer being refused.
  answer.push_back(0x42);  // 71 bytes: the last byte is left over
  EXPECT_EQ(Reply(0x10FFF301, answer), kProductOk);
  // The second answer adds to the list instead of replacing it, and its numbering goes on from the
  // first, so the last of the four records is number 3.
  ASSERT_EQ(station.GetTestRecordCount(), 4u);
  EXPECT_EQ(station.GetTestRecord(3)->data.size(), 33u);  // 32 bytes and the terminator
  EXPECT_EQ(station.GetTestRecord(3)->number, 3u);
}

TEST_F(CalStationTest, RecordCountAnswerChecks) {
  LogLines log;
  // A foreign log type is refused before any complaint about the length. The check that the log
  // lacks that line has to come before the next answer, which writes it.
  EXPECT_EQ(Reply(0x10FFF300, SubAns(kLog, 0x00, Concat({{0x05}, U32(1)}))), kProductRespWrong);
  EXPECT_FALSE(log.Contains("log type number"));
  // One byte too many: 3 + 1 + 4 + 1 gives the 9 in the message, where 8 is right for a single log
  // type.
  EXPECT_EQ(Reply(0x10FFF300, SubAns(kLog, 0x00, Concat({{0x04}, U32(1), {0}}))), kProductRespWrong);
  EXPECT_TRUE(log.Contains("the length of payload is 9 but log type number is 1 for command get log record count"));
}

TEST_F(CalStationTest, ClearNeedsTheTestLogsResultOne) {
  // The type matches, but the result byte is 0, so the clear fails. Only the second exchange, with
  // result 1, succeeds.
  Exchange(SubReq(kLog, 0x02, {0x04}), SubAns(kLog, 0x02, {0x04, 0}));
  EXPECT_FALSE(station.ClearDatalog());
  Exchange(SubReq(kLog, 0x02, {0x04}), SubAns(kLog, 0x02, {0x04, 1}));
  EXPECT_TRUE(station.ClearDatalog());
  EXPECT_EQ(station.GetStationClearResult(2), 1);
}

TEST_F(CalStationTest, LogFileNamesComeInPagesOfFifty) {
  station.SetInstrumentId(kStation16Id);
  Exchange(SubReq(kLog, 0x00, {0x04}), RecordCountAnswer(120));
  // 120 names split into two full pages and a last one of 20. Each request carries the index of
  // its first name in four bytes and the number of names wanted in one.
  for (const auto& [first, count] : {std::pair{0u, 50}, std::pair{50u, 50}, std::pair{100u, 20}}) {
    Bytes names = {static_cast<std::uint8_t>(count)};
    // Names end in a zero byte and repeat every ten, with i starting again on each page. Index 119
    // is i = 19 on the third page, hence "F9" below.
    for (int i = 0; i < count; ++i) names.insert(names.end(), {'F', static_cast<std::uint8_t>('0' + i % 10), 0});
    Exchange(SubReq(kLog, 0x09, Concat({U32(first), {static_cast<std::uint8_t>(count)}})), SubAns(kLog, 0x09, names));
  }
  ASSERT_TRUE(station.ReadLogFileNames());
  EXPECT_EQ(station.GetLogFileNameCount(), 120u);
  EXPECT_STREQ(station.GetLogFileName(119), "F9");
  // The file after the last name is not asked for.
  EXPECT_FALSE(station.ReadLogFile(120));
  // The file is requested by its name, not its index: index 3 was read as "F3" on the first page.
  Exchange(SubReq(kLog, 0x0A, {'F', '3', 0}), SubAns(kLog, 0x0A, {'o', 'k', 0}));
  EXPECT_TRUE(station.ReadLogFile(3));
  EXPECT_STREQ(station.GetLogFileBuffer(), "ok");
}

TEST_F(CalStationTest, NamePageEndingEarlyKeepsNothing) {
  station.SetInstrumentId(kStation16Id);
  Exchange(SubReq(kLog, 0x00, {0x04}), RecordCountAnswer(2));
  // The second name has no terminator, so the whole page is rejected, and even the complete "A" is
  // not kept.
  Exchange(SubReq(kLog, 0x09, Concat({U32(0), {2}})), SubAns(kLog, 0x09, {2, 'A', 0, 'B'}));
  // These answers promise one name and hold none. With the page above they make eleven failures,
  // after which the read gives up.
  for (int i = 0; i < 10; ++i) Exchange(SubReq(kLog, 0x09, Concat({U32(0), {2}})), SubAns(kLog, 0x09, {1}));
  EXPECT_FALSE(station.ReadLogFileNames());
  EXPECT_EQ(station.GetLogFileNameCount(), 0u);
}

// ---- relays ----

TEST_F(CalStationTest, SubDeviceInfoLengthMustMatchTheCount) {
  LogLines log;
  // The relay count has to arrive first, because the id answer is checked against it. With a count
  // of 2 the payload must be 3 + 2 = 5 bytes, so the three ids below, making 6, are refused.
  EXPECT_EQ(Reply(0x10FFF500, SubAns(kRelay, 0x00, {0, 2})), kProductOk);
  EXPECT_EQ(Reply(0x10FFF503, SubAns(kRelay, 0x03, {7, 8, 9})), kProductRespWrong);
  EXPECT_TRUE(log.Contains("the length of payload is 6 but sub device count is 2"));
  EXPECT_EQ(Reply(0x10FFF503, SubAns(kRelay, 0x03, {7, 8})), kProductOk);
  EXPECT_EQ(station.GetSubDeviceId(1), 8);
  // The name is the id written in decimal, and a position past the end of the list gives an empty
  // string.
  EXPECT_EQ(station.GetSubDeviceName(1), "8");
  EXPECT_EQ(station.GetSubDeviceName(2), "");
}

TEST_F(CalStationTest, RelayOnRefusesPositionsOutsideTheList) {
  EXPECT_EQ(Reply(0x10FFF500, SubAns(kRelay, 0x00, {0, 2})), kProductOk);
  // A count of 2 allows positions 0 and 1 only.
  EXPECT_FALSE(station.SetRelayOn(2));  // nothing sent
  Exchange(SubReq(kRelay, 0x01, {0, 1}), SubAns(kRelay, 0x01, {1}));
  EXPECT_TRUE(station.SetRelayOn(1));
  Silence(SubReq(kRelay, 0x02));  // no answer counts as off
  // SetRelayOff returns a number, with 1 meaning off, whereas SetRelayOn returns a bool.
  EXPECT_EQ(station.SetRelayOff(), 1);
}

// A station that answers a relay request late, after the program went on to its next request:
// the late reply is that request's and is passed over, and the next request takes its own.
struct LateRelayCase {
  // Shown by SCOPED_TRACE when a case fails.
  const char* name;
  // The requests in the order they go out, each with the chunks its reads find (none: silent).
  std::vector<std::pair<Bytes, std::deque<Bytes>>> script;
  // The calls, relay on (true) or off, each with whether it succeeds.
  std::vector<std::pair<bool, bool>> calls;
  bool skipped;  // a late reply was passed over
};

TEST_F(CalStationTest, ALateRelayReplyIsPassedOverByTheNextRelayRequest) {
  const Bytes on = Pkt(SubReq(kRelay, 0x01, {0, 0}));
  const Bytes off = Pkt(SubReq(kRelay, 0x02));
  const Bytes onReply = Pkt(SubAns(kRelay, 0x01, {1}));
  const Bytes onRefused = Pkt(SubAns(kRelay, 0x01, {0}));
  const Bytes offReply = Pkt(SubAns(kRelay, 0x02, {1}));
  // What decides is whether an earlier request still lacks its reply. After a silent relay-off, a
  // relay-off reply can be late and is skipped. Once relay-off has been answered, a second such
  // reply belongs to no open request, so relay-on takes it as a wrong answer and fails. Skipping
  // does not soften the real reply: a refusal behind a late reply is still a refusal.
  const LateRelayCase cases[] = {
      {"relay-off silent, its reply before relay-on's", {{off, {}}, {on, {offReply, onReply}}},
       {{false, true}, {true, true}}, true},
      {"relay-off silent, its reply before relay-on's refusal", {{off, {}}, {on, {offReply, onRefused}}},
       {{false, true}, {true, false}}, true},
      {"relay-off answered: a second relay-off reply is a wrong one", {{off, {offReply}}, {on, {offReply, onReply}}},
       {{false, true}, {true, false}}, false},
      // The first relay-on's try runs out; the station answers both asks, the second after the
      // program went on to the relay-off.
      {"relay-on asked again, its second reply before relay-off's", {{on, {}}, {on, {onReply}}, {off, {onReply, offReply}}},
       {{true, true}, {false, true}}, true},
  };
  script->waitsOn = &sleeper;
  for (const LateRelayCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new station for each case, so that no unanswered request from the case before can explain
    // a late reply in this one.
    CalStation s;
    Bind(s);
    s.SetInstrumentId(kStation12Id);
    // One relay makes position 0 valid for the calls below. The 5 is the payload size: three bytes
    // of header and a two-byte count.
    ASSERT_EQ(s.DispatchResponse(0x10FFF500, SubAns(kRelay, 0x00, {0, 1}).data(), 5, FindCommandIndex(0x10FFF500)),
              kProductOk);
    LogLines log;
    for (const auto& [request, chunks] : c.script) script->ExpectChunks(request, chunks);
    const LinkOperation operation(s);
    for (const auto& [relayOn, succeeds] : c.calls) {
      // The comparison with 1 applies to the relay-off branch only; SetRelayOn already gives a
      // bool.
      EXPECT_EQ(relayOn ? s.SetRelayOn(0) : s.SetRelayOff() == 1, succeeds) << (relayOn ? "relay on" : "relay off");
    }
    EXPECT_EQ(operation.Fault(), 0) << "the station answered within the silence limit";
    EXPECT_EQ(log.Contains("skips the late reply of an earlier request"), c.skipped);
    EXPECT_TRUE(script->Done());
    // Drops what a failed case left in the script, so it cannot upset the next one.
    script->pending.clear();
  }
}

TEST_F(CalStationTest, RunBootloaderSucceedsEvenWhenTheLinkStaysAway) {
  LogLines log;
  station.SetDeviceManager(nullptr);  // every reopen fails
  // The answer still counts as a success although the link cannot be reopened; the failure shows
  // only in the log.
  EXPECT_EQ(Reply(0x10FFFB01, SubAns(0xFB, 0x01, {1})), kProductOk);
  EXPECT_TRUE(log.Contains("Failed to setup USB connection"));
  // One wait of a second, then ten of 300 ms: 4000 ms in all, counted by the fake sleeper.
  EXPECT_EQ(sleeper.Elapsed(), std::chrono::milliseconds(1000 + 10 * 300));
}

// ---- diagnostics ----

TEST_F(CalStationTest, AdcAnswerFillsTheMaskedChannels) {
  // Bits 0 and 15 are set, so the answer must hold two 16-bit values, high byte first, handed out
  // from the lowest channel up.
  station.SetAdcChannelMask(0x8001);
  EXPECT_EQ(Reply(0x10FFF990, SubAns(kDiag, 0x90, {0x01, 0x02, 0x03, 0x04})), kProductOk);
  EXPECT_EQ(station.GetAdcValue(0), 0x0102);
  EXPECT_EQ(station.GetAdcValue(15), 0x0304);
  station.SetAdcChannelMask(0);
  // With an empty mask no value is expected: two data bytes are too many, and an answer without
  // data is the right one.
  EXPECT_EQ(Reply(0x10FFF990, SubAns(kDiag, 0x90, {0x01, 0x02})), kProductRespWrong);
  EXPECT_EQ(Reply(0x10FFF990, SubAns(kDiag, 0x90)), kProductOk);
}

TEST_F(CalStationTest, SwitchAndMemoryAnswers) {
  station.SetSwitches(1, 0, 0);
  // The refused answer leaves the valve state set by SetSwitches in place.
  EXPECT_EQ(Reply(0x10FFF984, SubAns(kDiag, 0x84, {2})), kProductRespWrong);
  EXPECT_EQ(station.GetValveState(), 1);
  // The result is the last four bytes, high byte first: 00 00 01 00 is 256.
  EXPECT_EQ(Reply(0x10FFF905, SubAns(kDiag, 0x05, {1, 0, 0, 1, 0})), kProductOk);
  EXPECT_EQ(station.GetWriteDataResult(), 256u);
  Exchange(SubReq(kDiag, 0x00, {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I'}), SubAns(kDiag, 0x00, {1}));
  EXPECT_TRUE(station.UnlockDiagnostic());
}

// ---- search ----

class RecordingSink final : public SearchSink {
 public:
  // Takes ownership of the found product and of each docked one. The copied records keep plain
  // pointers to the same objects, so they are good only while owned holds them.
  void OnDeviceFound(DeviceRecord& record) override {
    records.push_back(record);
    owned.emplace_back(record.model);
    for (auto& docked : record.subDevices) owned.emplace_back(docked.model);
  }
  void OnNoAnswer() override { ++noAnswers; }
  std::vector<DeviceRecord> records;
  std::vector<std::unique_ptr<Product>> owned;
  int noAnswers = 0;
};

class StationSearchTest : public CalStationTest {
 protected:
  // Scripts the identification of a station in the order Search asks. The reply to 0x0021 supplies
  // the name in the label, and those to 0x0043 and 0x0017 its possible endings. The relay count is
  // taken from subDeviceIds, so count and list agree.
  void ExpectIdentify(std::uint32_t id, const Bytes& location, const Bytes& subDeviceIds) {
    Exchange(StationReq(0x0000), StationAns(0x0000, {0x00}));
    Exchange(StationReq(0x0015), StationAns(0x0015, U32(id)));
    Exchange(StationReq(0x001F), StationAns(0x001F, {'G', 'X', 0}));
    Exchange(StationReq(0x0021), StationAns(0x0021, {'D', 'o', 'c', 'k', 0}));
    Exchange(StationReq(0x0017), StationAns(0x0017, {'S', 'T', 'N', '0', '0', '0', '0', '0', '0', '0', '0', '1'}));
    Exchange(StationReq(0x0043), StationAns(0x0043, location));
    Exchange(SubReq(kRelay, 0x00), SubAns(kRelay, 0x00, {0, static_cast<std::uint8_t>(subDeviceIds.size())}));
    Exchange(SubReq(kRelay, 0x03), SubAns(kRelay, 0x03, subDeviceIds));
  }
  RecordingSink sink;
};

TEST_F(StationSearchTest, LabelEndsInTheLocationOrElseTheSerialNumber) {
  station.SetSearchSink(&sink);
  station.SetInstrumentId(0x40F01);
  ExpectIdentify(0x40F01, {'P', 'l', 'a', 'n', 't', ' ', 'A', 0}, {});
  ASSERT_TRUE(station.Search(false));
  // A lone terminator is an empty location, which makes the label fall back to the serial number.
  ExpectIdentify(0x40F01, {0}, {});
  ASSERT_TRUE(station.Search(false));
  ASSERT_EQ(sink.records.size(), 2u);
  EXPECT_EQ(sink.records[0].label, "DOCK - PLANT A");
  // Only the label is put in upper case; the location keeps its spelling.
  EXPECT_STREQ(sink.records[0].location.data(), "Plant A");
  EXPECT_EQ(sink.records[1].label, "DOCK - STN000000001");
  EXPECT_TRUE(sink.records[1].subDevices.empty());  // no position: no relay command either
  // The station is a member of the fixture and not on the heap, so the sink's unique_ptrs must let
  // go of it before they are destroyed.
  for (auto& owned : sink.owned) (void)owned.release();  // the station object belongs to the test
}

TEST_F(StationSearchTest, SilentStationIsReportedAsNoAnswer) {
  station.SetSearchSink(&sink);
  Silence(StationReq(0x0000));
  EXPECT_FALSE(station.Search(false));
  EXPECT_EQ(sink.noAnswers, 1);
}

TEST_F(StationSearchTest, DockedSingleGasIsLabelledWithItsPosition) {
  // Created on the heap, unlike the fixture's station, because the sink will delete it.
  auto owned = std::make_unique<CalStation>();
  CalStation& s = *owned;
  Bind(s);
  s.SetInstrumentId(kStation7Id);
  s.SetSearchSink(&sink);
  // Position 0 has id 5 and position 1 has id 3.
  ExpectIdentify(kStation7Id, {0}, {5, 3});
  // Position 0: nothing answers the relay; position 1: a single-gas instrument.
  Exchange(SubReq(kRelay, 0x02), SubAns(kRelay, 0x02, {1}));
  // Result 0 means that this position is skipped. The relay is switched off before each position
  // is tried and once more after the last.
  Exchange(SubReq(kRelay, 0x01, {0, 0}), SubAns(kRelay, 0x01, {0}));
  Exchange(SubReq(kRelay, 0x02), SubAns(kRelay, 0x02, {1}));
  Exchange(SubReq(kRelay, 0x01, {0, 1}), SubAns(kRelay, 0x01, {1}));
  Exchange(StationReq(0x0000), StationAns(0x0000, {0x00}));
  Exchange(StationReq(0x0015), StationAns(0x0015, U32(0x00010001)));
  Exchange(StationReq(0x0021), StationAns(0x0021, {'Z', 'e', 't', 'a', 0}));
  // Each 0xFF byte turns into the character 0 in the label: "A1" and ten of them give
  // A10000000000.
  Exchange(StationReq(0x0017), StationAns(0x0017, {'A', '1', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  Exchange(StationReq(0x012B), {0xFF, 0xFF});  // no user support
  Exchange(SubReq(kRelay, 0x02), SubAns(kRelay, 0x02, {1}));
  ASSERT_TRUE(s.Search(false));
  ASSERT_EQ(sink.records.size(), 1u);
  ASSERT_EQ(sink.records[0].subDevices.size(), 1u);
  // The number after @ is the id at the position, 3, and not the position, 1.
  EXPECT_EQ(sink.records[0].subDevices[0].label, "ZETA - A10000000000 @3");
  EXPECT_EQ(sink.records[0].subDevices[0].modelFamily, 1);
  EXPECT_EQ(sink.records[0].subDevices[0].position, 1) << "the position it was found at, not its place in the list";
  (void)owned.release();  // the sink owns the station and its docked instrument now
}

}  // namespace
