// Alarm events of the single-gas model: the per-event query loop, the event-log read and
// clear, over a scripted link; and replies that would overrun the table or never end.
#include <gtest/gtest.h>

#include "model/log_lines.h"
#include "model/single_gas/single_gas_fixture.h"

namespace {

constexpr std::uint32_t kAlarmEvents = 0x10001100;
constexpr std::uint32_t kRecordCount = 0x10FFF300;

// The index fills four bytes, most significant first, because the endless stream below counts up
// to 4095, which goes out as 00 00 0F FF.
Bytes EventQuery(std::uint32_t index) {
  return {0x00, 0x11, static_cast<std::uint8_t>(index >> 24), static_cast<std::uint8_t>(index >> 16),
          static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index), 0x00, 0x01};
}

// A 32-byte record whose bytes all carry the tag.
Bytes Record(std::uint8_t tag) { return Bytes(32, tag); }

// An answer with n records tagged from the first.
Bytes EventAnswer(std::uint16_t n, std::uint8_t firstTag = 1) {
  // The count takes two bytes and 32 bytes per record follow, so three records make 4 + 96 = 100
  // bytes. Tags rise by one from record to record, which lets a test see which record landed in
  // which slot.
  Bytes answer = {0x00, 0x12, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  for (std::uint16_t i = 0; i < n; ++i) {
    const Bytes r = Record(static_cast<std::uint8_t>(firstTag + i));
    answer.insert(answer.end(), r.begin(), r.end());
  }
  return answer;
}

// A count of zero is how the instrument says that it has no more events; this answer ends the
// query loop.
const Bytes kNoEvent = EventAnswer(0);

// The mask of types and the list of counts are set separately, so that a test can make them
// disagree.
Bytes RecordCountAnswer(std::uint8_t types, std::initializer_list<std::uint32_t> counts) {
  Bytes answer = {0xFF, 0xF4, 0x00, types};
  for (const std::uint32_t c : counts) {
    answer.insert(answer.end(), {static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c >> 16),
                                 static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
  }
  return answer;
}

// The record index is four bytes with only the last one filled, enough for the 50 records the
// table holds.
Bytes LogDataQuery(std::uint8_t record) { return {0xFF, 0xF3, 0x01, 0x02, 0, 0, 0, record, 0x01, 0x00}; }

// The fourth byte is 01 when a record follows; the answer without a record has 00 there and stops
// after it.
Bytes LogDataAnswer(std::uint8_t tag) {
  Bytes answer = {0xFF, 0xF4, 0x01, 0x01, 0x00, 0x00};
  const Bytes r = Record(tag);
  answer.insert(answer.end(), r.begin(), r.end());
  return answer;
}

// The third byte selects the operation: 00 counts, 01 reads a record and 02 clears. The last byte
// is the mask of event types asked for.
const Bytes kCountQuery = {0xFF, 0xF3, 0x00, 0x02};
const Bytes kClearQuery = {0xFF, 0xF3, 0x02, 0x02};

class EventLogTest : public SingleGasTest {
 protected:
  // A fresh state on the same link, as a new configuration read finds it.
  void Renew() {
    gas.ResetState();
    Bind(gas);
    gas.SetInstrumentId(kSingleGasId);
    ASSERT_TRUE(gas.OpenPort());
    gas.SetLastActivityTick(gas.CurrentTick());
  }
  Bytes Event(std::uint16_t index) {
    // The filling is a byte that no scripted record uses, so a call that copies nothing can be
    // told from one that copied a record.
    Bytes out(32, 0xEE);
    gas.GetAlarmEvent(index, out.data());
    return out;
  }
};

TEST_F(EventLogTest, AlarmEventLoopAsksUntilTheInstrumentHasNoMore) {
  struct Case {
    const char* name;
    std::uint16_t events;
  };
  for (const Case c : {Case{"none", 0}, Case{"three", 3}}) {
    SCOPED_TRACE(c.name);
    Renew();
    for (std::uint16_t i = 0; i < c.events; ++i) {
      // Each event has its own tag, 10, 11 and 12, so a record stored in the wrong slot would be
      // noticed.
      Exchange(EventQuery(i), EventAnswer(1, static_cast<std::uint8_t>(10 + i)));
    }
    // The closing query carries the number of events as its index: after events 0 to 2 it asks for
    // 3.
    Exchange(EventQuery(c.events), kNoEvent);
    EXPECT_EQ(gas.ExecuteCommandById(kAlarmEvents), kProductOk);
    EXPECT_EQ(gas.GetAlarmEventCount(), c.events);
    for (std::uint16_t i = 0; i < c.events; ++i) EXPECT_EQ(Event(i), Record(10 + i));
    EXPECT_TRUE(script->Done());
  }
}

// An instrument that stops answering part way: the events that came are kept and counted, the
// rest are not shown as alarms, and the model says that the events are incomplete.
TEST_F(EventLogTest, AlarmEventsThatStopComingAreCountedAsReadAndMarkedIncomplete) {
  struct Case {
    const char* name;
    std::uint16_t answered;
    bool complete;
  };
  // With no answer at all, with two, and with a proper end after five, only the last may count as
  // complete.
  for (const Case c : {Case{"first query silent", 0, false}, Case{"two of five", 2, false},
                       Case{"all five", 5, true}}) {
    SCOPED_TRACE(c.name);
    Renew();
    LogLines log;
    for (std::uint16_t i = 0; i < c.answered; ++i) {
      Exchange(EventQuery(i), EventAnswer(1, static_cast<std::uint8_t>(10 + i)));
    }
    if (c.complete) {
      Exchange(EventQuery(c.answered), kNoEvent);
    } else {
      Silence(EventQuery(c.answered));
    }
    // The silence must fail the command, yet the count and the records checked below stay as read.
    EXPECT_EQ(gas.ExecuteCommandById(kAlarmEvents) == kProductOk, c.complete);
    EXPECT_EQ(gas.GetAlarmEventCount(), c.answered);
    EXPECT_EQ(gas.AreAlarmEventsIncomplete(), !c.complete);
    for (std::uint16_t i = 0; i < c.answered; ++i) EXPECT_EQ(Event(i), Record(10 + i));
    // The expected line has the number 2 written out, which fits because only one incomplete case
    // has any events. Another such case would need its own number there.
    if (!c.complete && c.answered > 0) {
      EXPECT_TRUE(log.Contains("alarm events incomplete: 2 read, then the instrument stopped answering"));
    }
    EXPECT_TRUE(script->Done());
  }
}

TEST_F(EventLogTest, AnswerLargerThanTheRoomLeftIsCutAtTheTable) {
  LogLines log;
  // 49 records of 32 bytes take 1568 of the table's 1600 bytes and leave room for exactly one
  // more.
  for (std::uint16_t i = 0; i < 49; ++i) Exchange(EventQuery(i), EventAnswer(1));
  Exchange(EventQuery(49), EventAnswer(3, 0x70));  // 96 bytes where 32 are left
  // The index goes up by one per request and not per record, so after an answer with three records
  // the next query is 50, not 52.
  Exchange(EventQuery(50), kNoEvent);
  EXPECT_EQ(gas.ExecuteCommandById(kAlarmEvents), kProductOk);
  EXPECT_TRUE(log.Contains("alarm event buffer size 32 less than event length 96"));
  EXPECT_EQ(gas.GetAlarmEventCount(), 50);
  // Of the three records the first, 0x70, fills the last slot; 0x71 and 0x72 are dropped.
  EXPECT_EQ(Event(49), Record(0x70));
}

TEST_F(EventLogTest, EventsPastTheTableAreNotKeptAndAnEndlessStreamFails) {
  LogLines log;
  // 60 events: the last ten are asked for and dropped; the read still succeeds.
  for (std::uint16_t i = 0; i < 60; ++i) Exchange(EventQuery(i), EventAnswer(1, 1));
  Exchange(EventQuery(60), kNoEvent);
  EXPECT_EQ(gas.ExecuteCommandById(kAlarmEvents), kProductOk);
  EXPECT_EQ(gas.GetAlarmEventCount(), 50);
  EXPECT_TRUE(log.Contains("the number of alarm event 50 is more than 50"));

  // An instrument that never says "no more" is given up on with a failure.
  Renew();
  // The limit is on requests, not on stored events: indexes 0 to 4095 are all answered with a
  // record, and the read gives up without sending a query for 4096.
  for (std::uint32_t i = 0; i < 4096; ++i) Exchange(EventQuery(i), EventAnswer(1));
  EXPECT_EQ(gas.ExecuteCommandById(kAlarmEvents), kProductSendOrRespFailed);
  EXPECT_LE(gas.GetAlarmEventCount(), 50);
  EXPECT_TRUE(log.Contains("alarm events still coming after 4096 requests"));
}

TEST_F(EventLogTest, MalformedEventAnswersFailTheQuery) {
  struct Case {
    const char* name;
    Bytes answer;
    const char* line;
  };
  // The expected length is 4 + 32 * count. One record with a stray byte is 37 instead of 36, and a
  // count of 2 with no records is 4 instead of 68.
  const Case cases[] = {
      {"too short", {0x00, 0x12, 0x00}, "the length of payload is 3 should be more than 3"},
      {"count and length differ", Concat({EventAnswer(1), Bytes{0x00}}),
       "the length of payload is 37 but expect 36"},
      {"count without records", {0x00, 0x12, 0x00, 0x02}, "the length of payload is 4 but expect 68"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogLines log;
    // The query is scripted once, as a malformed answer fails the command without a second try.
    Exchange(EventQuery(0), c.answer);
    EXPECT_EQ(gas.ExecuteCommandById(kAlarmEvents), kProductSendOrRespFailed);
    EXPECT_TRUE(log.Contains(c.line)) << log.All();
    // SetUp has already prepared the first case, so the reset comes at the end, ready for the next
    // one.
    Renew();
  }
}

TEST_F(EventLogTest, ReadDatalogReadsTheCountedRecordsAndCapsTheCountAt50) {
  LogLines log;
  Exchange(kCountQuery, RecordCountAnswer(0x02, {75}));
  // The instrument reports 75 records but only 0 to 49 are scripted; a read that trusted the
  // reported count would ask for record 50.
  for (std::uint8_t i = 0; i < 50; ++i) Exchange(LogDataQuery(i), LogDataAnswer(i));
  EXPECT_TRUE(gas.ReadDatalog());
  EXPECT_TRUE(log.Contains("alarm event count is 75, set to 50"));
  EXPECT_EQ(gas.GetAlarmEventCount(), 50);
  EXPECT_EQ(Event(0), Record(0));
  EXPECT_EQ(Event(49), Record(49));
}

TEST_F(EventLogTest, ReadDatalogRetriesARecordAndGivesUpAfterElevenAttempts) {
  // Record 0 fails once and then comes; record 1 is answered with no record for ever.
  Exchange(kCountQuery, RecordCountAnswer(0x02, {2}));
  // This answer has neither the expected fourth byte nor a record, so the same record is asked for
  // again.
  Exchange(LogDataQuery(0), {0xFF, 0xF4, 0x01, 0x05});
  Exchange(LogDataQuery(0), LogDataAnswer(7));
  const Bytes empty = {0xFF, 0xF4, 0x01, 0x00};
  // One first attempt and ten repeats. Record 0 has already failed once, and record 1 still gets
  // all eleven, so attempts are counted for each record separately.
  for (int i = 0; i < 11; ++i) Exchange(LogDataQuery(1), empty);
  EXPECT_FALSE(gas.ReadDatalog());
  EXPECT_EQ(Event(0), Record(7));  // what was read stays
}

TEST_F(EventLogTest, RecordCountWithATypeNotAskedForFailsTheReadQuietly) {
  LogLines log;
  // The query asks with mask 02 and the answer has 03, a type too many; its two counts do fit that
  // mask, so the length is not what fails it.
  Exchange(kCountQuery, RecordCountAnswer(0x03, {1, 2}));
  EXPECT_FALSE(gas.ReadDatalog());
  EXPECT_EQ(log.Count("for command get log record count"), 0u) << log.All();
}

// The event-log type mask as another family sets it, to reach the type-3 rule.
class MaskedGas : public SingleGas {
 public:
  void SetMask(std::uint8_t mask) { eventLogTypeMask_ = mask; }
  // Hands the answer straight to the parser, so the test needs no link and no script.
  std::uint8_t Parse(const Bytes& answer) {
    return ParseLogRecordCount(answer.data(), static_cast<std::uint16_t>(answer.size()));
  }
};

TEST(EventLogRecordCount, TypeThreeCountsUnlessTheInstrumentNeverListsIt) {
  struct Case {
    const char* name;
    std::uint32_t instrumentId;
    Bytes answer;
    std::uint8_t want;
  };
  // Mask 0x0A has two bits set, which normally calls for two counts. For the first two ids the
  // answer is complete with one. Those ids differ only in bits 12 to 15, which must not affect the
  // rule; the other id needs both counts and returns 7 when one is absent.
  const Case cases[] = {
      {"left out", 0x000A0005, RecordCountAnswer(0x0A, {4}), 0},
      {"left out, other variant bits", 0x000AF005, RecordCountAnswer(0x0A, {4}), 0},
      {"counted, one count short", 0x00010001, RecordCountAnswer(0x0A, {4}), 7},
      {"counted", 0x00010001, RecordCountAnswer(0x0A, {4, 9}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the model that holds a pointer to it, so it is destroyed after the model.
    FakeSleeper sleeper;
    MaskedGas gas;
    gas.SetSleeper(&sleeper);
    gas.SetInstrumentId(c.instrumentId);
    gas.SetMask(0x0A);
    EXPECT_EQ(gas.Parse(c.answer), c.want);
    if (c.want == 0) {
      // In the last case the result is the first count, 4, and not the sum 4 + 9.
      EXPECT_EQ(gas.GetAlarmEventCount(), 4);
    }
  }
}

TEST_F(EventLogTest, ClearDatalogIsTrueOnlyWhenTheAlarmEventTypeWasCleared) {
  struct Case {
    const char* name;
    Bytes answer;
    bool want;
  };
  // After the mask comes one result byte per set bit, lowest bit first. With mask 03 and results
  // 01 00 it is the second, for the type asked to be cleared, that was refused. Mask 01 reports
  // success for a different type, and mask 02 without a result byte is too short.
  const Case cases[] = {
      {"cleared", {0xFF, 0xF4, 0x02, 0x02, 0x01}, true},
      {"refused", {0xFF, 0xF4, 0x02, 0x02, 0x00}, false},
      {"both types, second refused", {0xFF, 0xF4, 0x02, 0x03, 0x01, 0x00}, false},
      {"type 2 missing", {0xFF, 0xF4, 0x02, 0x01, 0x01}, false},
      {"length wrong", {0xFF, 0xF4, 0x02, 0x02}, false},
  };
  // A success before must not make a later answer without type 2 look like one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each clear is preceded by a busy query, so both exchanges are scripted for every case.
    Exchange(kBusyRequest, kBusyIdle);
    Exchange(kClearQuery, c.answer);
    EXPECT_EQ(gas.ClearDatalog(), c.want);
  }
}

TEST_F(EventLogTest, GetAlarmEventAtTheCountLogsAndCopiesNothing) {
  Exchange(EventQuery(0), EventAnswer(1, 5));
  Exchange(EventQuery(1), kNoEvent);
  ASSERT_EQ(gas.ExecuteCommandById(kAlarmEvents), kProductOk);
  LogLines log;
  // With one event stored, index 0 is the last valid one. Index 1 equals the count and must be
  // refused, leaving the caller's buffer as it was.
  EXPECT_EQ(Event(1), Bytes(32, 0xEE));
  EXPECT_TRUE(log.Contains("the index of alarm event 1 beyond event count 1"));
}

}  // namespace
