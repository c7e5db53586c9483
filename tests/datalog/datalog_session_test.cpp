// Session blocks and the session walk: joins by gap and channels, splits at local midnight,
// daylight-saving changes, and a property check that walking never loses or doubles a sample.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <random>
#include <string>

#include "datalog/datalog_parser.h"
#include "fake_tables.h"
#include "record_builder.h"

namespace {

// The defaults give one channel with ten samples from 10:00 to 10:09 and values 1000 to 1009; each
// test changes only what it is about.
struct BlockShape {
  int year = 2024, month = 5, day = 10, hour = 10, minute = 0, second = 0;
  std::uint16_t interval = 60;
  std::uint16_t count = 10;
  std::vector<std::uint16_t> gases = {1};
  std::uint32_t firstValue = 1000;
};

// Builds a session payload with sensor 0x01 in each channel and the flag left at zero. All
// channels of a row carry the same value, firstValue plus the row number.
std::vector<std::uint8_t> SessionBlock(const BlockShape& s) {
  std::vector<std::uint8_t> p(1022, 0);
  const std::size_t n = s.gases.size();
  p[0] = static_cast<std::uint8_t>(n);
  for (std::size_t c = 0; c < n; ++c) WriteU16Be(&p[1 + 2 * c], 0x01);
  std::uint8_t* at = &p[1 + 2 * n];
  WriteU16Be(at, s.interval);
  PutTime(at + 2, s.year, s.month, s.day, s.hour, s.minute, s.second);
  WriteU16Be(at + 10, s.count);
  for (std::size_t c = 0; c < n; ++c) WriteU16Be(at + 13 + 2 * c, s.gases[c]);
  // A count of 0xFFFF writes neither samples nor a mark; the test fills those in itself.
  const std::size_t samples = s.count == 0xFFFF ? 0 : s.count;
  // Row k ends at 14 + 4n(k + 2), so for one channel k = 250 ends exactly at 1022 and is the last
  // that fits. The header keeps the larger count.
  for (std::size_t k = 0; k < samples && 14 + 4 * n * (k + 2) <= 1022; ++k) {
    for (std::size_t c = 0; c < n; ++c) {
      WriteU32Be(&p[14 + 4 * n * (k + 1) + 4 * c], s.firstValue + static_cast<std::uint32_t>(k));
    }
  }
  return p;
}

// Runs each test under a given zone and puts the machine's zone back afterwards.
class SessionWalkTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* old = getenv("TZ");
    hadZone_ = old != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv.
    if (hadZone_) oldZone_ = old;
    setenv("TZ", GetParam(), 1);
    tzset();
    parser_.SetGasLibrary(&tables_.gases);
  }
  void TearDown() override {
    if (hadZone_) {
      setenv("TZ", oldZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // Frames the payload as record type 254 and returns the parser's result: 254 when the block is
  // accepted, another code when it is refused.
  std::uint16_t Parse(const std::vector<std::uint8_t>& payload, int mode = 5) {
    const auto record = Frame(254, payload);
    return parser_.ParseRecord(record.data(), record.size(), mode);
  }
  // Parses and walks a block; returns the walk's count.
  int Walk(const BlockShape& shape, bool first) {
    // A refused block is reported here but the walk still runs, so later failures in the same test
    // may follow from this one.
    EXPECT_EQ(Parse(SessionBlock(shape)), 254);
    return parser_.GetSessionStore().WalkRecords(groups_, first);
  }
  DatalogSessionGroup Current() const { return store().GetCurrentGroup(); }
  // The cast is needed because GetSessionStore is called on a non-const parser; the returned
  // reference is const, so tests can only read through it.
  const DatalogSessionStore& store() const { return const_cast<DatalogParser&>(parser_).GetSessionStore(); }

  // Must stay ahead of parser_, which is built from it: members are initialised in the order of
  // declaration.
  FakeTables tables_;
  DatalogParser parser_{tables_};
  std::vector<DatalogSessionGroup> groups_;

 private:
  bool hadZone_ = false;
  std::string oldZone_;
};

TEST_P(SessionWalkTest, BlockChecksByField) {
  struct Case {
    const char* name;
    BlockShape shape;
    std::uint16_t result;
  };
  // Six channels with an interval of 3601 give 8, not the 6 that seven channels give, so the
  // channel count is not what is refused here.
  BlockShape sixAt3601;
  sixAt3601.gases = std::vector<std::uint16_t>(6, 1);
  sixAt3601.interval = 3601;
  BlockShape seven;
  seven.gases = std::vector<std::uint16_t>(7, 1);
  BlockShape unknownGas;
  unknownGas.gases = {1, 99};
  const Case kCases[] = {{"six channels at 3601 s", sixAt3601, 8},
                         {"seven channels", seven, 6},
                         {"unknown gas", unknownGas, 13}};
  for (const auto& c : kCases) {
    EXPECT_EQ(Parse(SessionBlock(c.shape)), c.result) << c.name;
  }
  // The block refused with 13 above passes in this mode, so the unknown gas was the only
  // objection. Its two channels make three columns.
  EXPECT_EQ(Parse(SessionBlock(unknownGas), DatalogSessionStore::kModeAnyGas), 254);
  EXPECT_EQ(parser_.GetColumnCount(), 3);
}

TEST_P(SessionWalkTest, SampleCountToTheMarkOrToTheEnd) {
  BlockShape shape;
  shape.count = 0xFFFF;
  auto payload = SessionBlock(shape);
  // Fills all 251 slots, the last at 1018, so that the 250 expected next comes from the reader and
  // not from missing data.
  for (std::size_t k = 0; k < 300 && 18 + 4 * k + 4 <= 1022; ++k) WriteU32Be(&payload[18 + 4 * k], 7);
  ASSERT_EQ(Parse(payload), 254);
  EXPECT_EQ(store().GetSampleCount(), 250) << "offsets 18 to 1017; 1018 to 1021 is not read";
  // Only the upper two bytes are 0xFFFF; the lower ones are not, which shows that the upper half
  // alone makes the mark. It sits in slot 40, so samples 0 to 39 count.
  WriteU32Be(&payload[18 + 4 * 40], 0xFFFF0001);
  ASSERT_EQ(Parse(payload), 254);
  EXPECT_EQ(store().GetSampleCount(), 40);
  // With a declared count the slot at 1018 is read too, hence one sample more than in the search
  // for a mark.
  shape.count = 255;  // declared beyond the block: the 251 that fit
  ASSERT_EQ(Parse(SessionBlock(shape)), 254);
  EXPECT_EQ(store().GetSampleCount(), 251);
}

TEST_P(SessionWalkTest, OlderBlockJoinsWhenTheGapFitsTheInterval) {
  struct GapCase {
    int gap;
    bool joins;
  };
  for (const GapCase c : {GapCase{58, false}, GapCase{59, true}, GapCase{60, true},
                          GapCase{61, true}, GapCase{62, false}}) {
    SCOPED_TRACE(c.gap);
    // Parser and groups live on through the loop; clearing the list and walking with first set
    // begins each case anew.
    groups_.clear();
    BlockShape newer;  // 10:00:00 onwards
    ASSERT_EQ(Walk(newer, true), 1) << "a walk begins with a count of 1";
    BlockShape older = newer;
    // For a gap of 59 this is 35401 s, or 09:50:01, so the tenth sample falls at 09:59:01.
    const int start = 10 * 3600 - c.gap - 9 * 60;  // last of 10 samples `gap` before 10:00
    older.hour = start / 3600;
    older.minute = start % 3600 / 60;
    older.second = start % 60;
    older.firstValue = 1;
    // 0 means the block was taken into the open session; 1 means the newer session was closed and
    // the older block became the current one.
    EXPECT_EQ(Walk(older, false), c.joins ? 0 : 1);
    EXPECT_EQ(groups_.size(), c.joins ? 0u : 1u);
    EXPECT_EQ(Current().samples.Size(), c.joins ? 20u : 10u);
  }
}

TEST_P(SessionWalkTest, ChannelWithAnotherGasStartsANewSession) {
  BlockShape newer;
  newer.gases = {1, 2};
  Walk(newer, true);
  BlockShape older = newer;
  older.minute = 0;
  older.hour = 9;
  // 09:50 puts the last sample at 09:59, one interval before 10:00. The gap fits, so the second
  // gas alone causes the break.
  older.minute = 50;
  older.gases = {1, 1};
  EXPECT_EQ(Walk(older, false), 1);
  ASSERT_EQ(groups_.size(), 1u);
  EXPECT_EQ(groups_[0].channels[1].gasId, 2);
  EXPECT_EQ(Current().channels[1].gasId, 1);
}

TEST_P(SessionWalkTest, BlockOverMidnightIsSplit) {
  BlockShape shape;  // 23:50 to 00:10
  shape.hour = 23;
  shape.minute = 50;
  // Ten samples lie before midnight and eleven from 00:00 on.
  shape.count = 21;
  ASSERT_EQ(Walk(shape, true), 1);
  ASSERT_EQ(groups_.size(), 1u);
  EXPECT_EQ(groups_[0].samples.Size(), 11u);
  // The closed part starts with sample 10, value 1000 + 10, taken at 00:00.
  EXPECT_EQ(groups_[0].samples.Value(0, 0), 1010u);
  EXPECT_EQ(Current().samples.Size(), 10u);
  EXPECT_FALSE(DatalogSessionStore::HasDateChange(Current()));

  // Walked later (not first), the part after midnight joins the newer session of that date.
  groups_.clear();
  BlockShape newer;
  newer.day = 11;
  newer.hour = 0;
  newer.minute = 11;
  Walk(newer, true);
  // Eleven samples join the ten from 00:11, which closes that session with 21; the ten before
  // midnight become current.
  EXPECT_EQ(Walk(shape, false), 1);
  ASSERT_EQ(groups_.size(), 1u);
  EXPECT_EQ(groups_[0].samples.Size(), 21u) << "00:00 to 00:10 joined 00:11 onwards";
  EXPECT_EQ(Current().samples.Size(), 10u);
}

TEST_P(SessionWalkTest, AppendCurrentGroupAddsTheLastSession) {
  Walk(BlockShape{}, true);
  // After a single block the session exists only as the current group; this call puts it into the
  // list.
  parser_.GetSessionStore().AppendCurrentGroup(groups_);
  ASSERT_EQ(groups_.size(), 1u);
  EXPECT_EQ(groups_[0].samples.Size(), 10u);
  EXPECT_EQ(groups_[0].interval, 60);
}

// The suffix function is needed because test names may not contain the slash of Europe/Berlin.
INSTANTIATE_TEST_SUITE_P(Zones, SessionWalkTest, ::testing::Values("UTC", "Europe/Berlin"),
                         [](const auto& param) {
                           return std::string(param.param[0] == 'U' ? "Utc" : "Berlin");
                         });

// Walk across the 2024 daylight-saving changes in Berlin: sample times are real seconds, so a
// block continues another across the change when the real gap fits the interval.
class BerlinDstTest : public SessionWalkTest {};

// Going by the wall clock, the spring blocks would lie 61 minutes apart and the autumn ones would
// overlap; in real seconds both gaps are 60.
TEST_P(BerlinDstTest, JoinsAcrossTheClockChange) {
  struct Case {
    const char* name;
    BlockShape older;
    BlockShape newer;
  };
  BlockShape springOlder;  // 01:00 CET, 120 samples: last at 03:59 CEST
  springOlder.month = 3;
  springOlder.day = 31;
  springOlder.hour = 1;
  springOlder.count = 120;
  BlockShape springNewer = springOlder;
  springNewer.hour = 4;
  springNewer.count = 5;
  // From 01:00 to 03:20 the wall clock shows 140 minutes, but the repeated hour makes it 200,
  // exactly the 200 samples.
  BlockShape autumnOlder;  // 01:00 CEST, 200 samples: last at 03:19 CET
  autumnOlder.month = 10;
  autumnOlder.day = 27;
  autumnOlder.hour = 1;
  autumnOlder.count = 200;
  BlockShape autumnNewer = autumnOlder;
  autumnNewer.hour = 3;
  autumnNewer.minute = 20;
  autumnNewer.count = 5;
  for (const auto& c : {Case{"spring", springOlder, springNewer}, Case{"autumn", autumnOlder, autumnNewer}}) {
    SCOPED_TRACE(c.name);
    groups_.clear();
    Walk(c.newer, true);
    // A count of 0 means the whole older block was joined: both blocks lie on one local date, so
    // nothing is left over.
    EXPECT_EQ(Walk(c.older, false), 0);
    const auto group = Current();
    ASSERT_EQ(group.samples.Size(), c.older.count + 5u);
    for (std::size_t i = 1; i < group.samples.Size(); ++i) {
      ASSERT_EQ(group.samples.Time(i) - group.samples.Time(i - 1), 60) << i;
    }
  }
}

// A suite of its own keeps this test out of the UTC run, where the spring blocks would not join.
INSTANTIATE_TEST_SUITE_P(Dst, BerlinDstTest, ::testing::Values("Europe/Berlin"));

// Random datalogs, walked newest first as a download does: the sessions hold exactly the
// samples of the blocks, each session in time order on one local date, newest session first.
TEST_P(SessionWalkTest, WalkNeitherLosesNorDoublesSamples) {
  std::mt19937 rng(20240331);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    std::vector<BlockShape> blocks;  // oldest first
    // Starts between 20:00 on 30 March and 20:00 the next day, so a round can cross midnight and,
    // in Berlin, the skipped hour. No wall time repeats in spring, so each start converts back to
    // the same second.
    std::int64_t clock = LocalTimeToSeconds({2024, 3, 30, 20, 0, 0}) + rng() % 86400;
    std::uint32_t value = 0;
    for (int b = 0; b < 40; ++b) {
      BlockShape shape;
      shape.interval = std::array<std::uint16_t, 3>{1, 10, 60}[rng() % 3];
      shape.gases = rng() % 4 == 0 ? std::vector<std::uint16_t>{1, 2} : std::vector<std::uint16_t>{1};
      // At most 240 samples for one channel or 120 for two, below the 251 and 125 that fit, so no
      // block is cut short.
      shape.count = static_cast<std::uint16_t>(1 + rng() % 240 / shape.gases.size());
      shape.firstValue = value;
      // Values run on from block to block, so each sample of a round has a value of its own and a
      // lost or doubled one cannot hide behind another.
      value += shape.count;
      const auto t = static_cast<time_t>(clock);
      tm local{};
      localtime_r(&t, &local);
      shape.year = local.tm_year + 1900;
      shape.month = local.tm_mon + 1;
      shape.day = local.tm_mday;
      shape.hour = local.tm_hour;
      shape.minute = local.tm_min;
      shape.second = local.tm_sec;
      blocks.push_back(shape);
      // Mostly continue the session, sometimes leave a gap.
      clock += static_cast<std::int64_t>(shape.interval) * shape.count + (rng() % 5 == 0 ? rng() % 7200 : 0);
    }
    groups_.clear();
    std::vector<std::pair<std::int64_t, double>> expected;
    for (std::size_t i = blocks.size(); i-- > 0;) {
      ASSERT_EQ(Parse(SessionBlock(blocks[i])), 254);
      const auto start = LocalTimeToSeconds({blocks[i].year, blocks[i].month, blocks[i].day,
                                             blocks[i].hour, blocks[i].minute, blocks[i].second});
      for (std::size_t k = 0; k < store().GetSampleCount(); ++k) {
        // Collected straight after the parse, since the store holds this block only until the next
        // one. Channel 0 is enough, as all channels carry the same values.
        expected.emplace_back(start + blocks[i].interval * static_cast<std::int64_t>(k),
                              store().GetSample(0, k));
      }
      // The first flag is set only for the last index, the newest block, where the loop begins.
      parser_.GetSessionStore().WalkRecords(groups_, i + 1 == blocks.size());
    }
    parser_.GetSessionStore().AppendCurrentGroup(groups_);
    std::vector<std::pair<std::int64_t, double>> walked;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      const auto& samples = groups_[g].samples;
      ASSERT_FALSE(samples.Empty());
      for (std::size_t i = 0; i < samples.Size(); ++i) {
        walked.emplace_back(samples.Time(i), samples.Value(i, 0));
        if (i > 0) {
          // Strictly rising times within a session rule out a repeated sample as well as a wrong
          // order.
          ASSERT_LT(samples.Time(i - 1), samples.Time(i));
          ASSERT_EQ(LocalDateKey(samples.Time(i - 1)), LocalDateKey(samples.Time(i)));
        }
      }
      if (g > 0) {
        ASSERT_GT(groups_[g - 1].samples.Time(0), samples.Time(samples.Size() - 1)) << "newest first";
      }
    }
    // The two lists were gathered in different orders. Sorting leaves duplicates in place, so the
    // comparison still catches a sample that appears twice.
    std::sort(expected.begin(), expected.end());
    std::sort(walked.begin(), walked.end());
    ASSERT_EQ(walked, expected);
  }
}

}  // namespace
