// The session walk against a plain reference: random datalogs (several channels, gaps that fit
// or do not, clock drift, channel changes, midnights, daylight-saving changes in three zones,
// blocks counted to a mark, a hand-over to a second decoder as the parse worker does) walked by
// the store and by a row-by-row walk that inserts each older sample at the front, as the walk
// was first written. Both must give the same sessions, field by field.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "datalog/datalog_parser.h"
#include "fake_tables.h"
#include "record_builder.h"

namespace {

// One sample row of the reference. values holds one entry per channel, in the order of
// RefGroup::channels.
struct RefSample {
  std::int64_t time = 0;
  std::uint8_t flag = 0;
  std::vector<std::uint32_t> values;
};

// A session, or a block not yet walked, with samples oldest first; Walk relies on front() being
// the earliest and back() the latest.
struct RefGroup {
  std::uint16_t interval = 0;
  std::vector<DatalogSessionChannel> channels;
  std::vector<RefSample> samples;
};

// The walk over rows, newest block first, each older sample inserted at the front.
class ReferenceWalk {
 public:
  // Takes the block the store has just parsed, adds each session that ends to groups, and returns
  // how many ended. Calls must go from the newest block to the oldest, with first set for the
  // newest.
  int Walk(const DatalogSessionStore& store, std::vector<RefGroup>& groups, bool first, std::uint16_t unit,
           std::uint16_t decimals) {
    RefGroup block = Block(store, unit, decimals);
    int count = 0;
    // An empty block leaves current as it is, so the next older block can still join it.
    if (!first && block.samples.empty()) return 0;
    // The order of the tests matters: Continues reads the front of current and the back of the
    // block, so both must hold samples by then. An empty first block leaves current empty, and the
    // next block simply takes its place.
    if (first || current.samples.empty() || !Continues(block)) {
      if (!first) count += Close(groups, current);
      if (HasDateChange(block)) {
        RefGroup tail{block.interval, block.channels, {}};
        // from moves back to the first sample of the newest date. A block from 23:50 to 00:10 at
        // 60 s has 21 samples and from ends at 10: eleven go to tail, ten stay. HasDateChange has
        // ruled out an empty block, so size() - 1 cannot wrap.
        std::size_t from = block.samples.size() - 1;
        while (from > 0 && Date(block.samples[from - 1]) == Date(block.samples[from])) --from;
        tail.samples.assign(block.samples.begin() + static_cast<std::ptrdiff_t>(from), block.samples.end());
        // Only the newest date is cut off. A long block, such as 100 samples at 3600 s, still
        // spans several dates here and stays together in current.
        block.samples.resize(from);
        count += Close(groups, tail);
      }
      current = block;
      // The first call gives 1 whatever was closed, even for an empty block; later calls give the
      // sessions added.
      return first ? 1 : count;
    }
    // Taken once before the loop. The inserted samples have this same date, so it stays true while
    // current grows at the front.
    const int sessionDate = Date(current.samples.front());
    while (!block.samples.empty() && Date(block.samples.back()) == sessionDate) {
      current.samples.insert(current.samples.begin(), block.samples.back());
      block.samples.pop_back();
    }
    // Used up entirely: the session stays open for still older blocks. Otherwise what is left
    // belongs to an earlier date, so current is complete and the rest begins the next session.
    if (block.samples.empty()) return 0;
    count += Close(groups, current);
    current = block;
    return count;
  }
  // Adds the session still open after the oldest block; Walk itself only adds a session once an
  // older one replaces it.
  void Append(std::vector<RefGroup>& groups) const { Close(groups, current); }

  RefGroup current;

 private:
  // Local date as one number, 31 March 2024 giving 20240331. It follows the TZ in force at the
  // call.
  static int Date(const RefSample& s) {
    const auto t = static_cast<time_t>(s.time);
    tm local{};
    localtime_r(&t, &local);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
  }
  // Rebuilds the block from the store's getters, so it must run before the next record is parsed.
  // Unit and decimals come from the caller and have to match SetChannelFormat.
  static RefGroup Block(const DatalogSessionStore& store, std::uint16_t unit, std::uint16_t decimals) {
    RefGroup block;
    block.interval = store.GetInterval();
    for (std::size_t c = 0; c < store.GetChannelCount(); ++c) {
      block.channels.push_back({store.GetSensorId(c), unit, decimals, store.GetGasId(c)});
    }
    const DatalogRawTime& raw = store.GetStartTime();
    tm local{};
    local.tm_year = ReadU16Be(raw.data()) - 1900;
    local.tm_mon = raw[2] - 1;
    local.tm_mday = raw[3];
    local.tm_hour = raw[4];
    local.tm_min = raw[5];
    local.tm_sec = raw[6];
    // Lets mktime work out whether daylight saving applies, as the raw time carries only the wall
    // clock.
    local.tm_isdst = -1;
    const std::int64_t start = mktime(&local);
    for (std::size_t k = 0; k < store.GetSampleCount(); ++k) {
      // Times advance in real seconds from the start, so a clock change inside the block does not
      // alter the spacing. The one flag of the block goes to each sample.
      RefSample s{start + std::int64_t{block.interval} * static_cast<std::int64_t>(k), store.GetSampleFlag(), {}};
      for (std::size_t c = 0; c < store.GetChannelCount(); ++c) s.values.push_back(store.GetSample(c, k));
      block.samples.push_back(s);
    }
    return block;
  }
  static bool HasDateChange(const RefGroup& g) {
    for (std::size_t i = 1; i < g.samples.size(); ++i) {
      if (Date(g.samples[i - 1]) != Date(g.samples[i])) return true;
    }
    return false;
  }
  // True when the block ends one interval before current begins, give or take a second, with the
  // same interval, channels and local date. At 60 s, gaps of 59, 60 and 61 pass, 58 and 62 do not.
  // Blocks that meet exactly at midnight stay apart.
  bool Continues(const RefGroup& older) const {
    if (older.interval != current.interval || older.channels != current.channels) return false;
    const std::int64_t gap = current.samples.front().time - older.samples.back().time;
    const std::int64_t i = current.interval;
    return ((gap > i - 2 && gap < i + 2) || gap == i) && Date(older.samples.back()) == Date(current.samples.front());
  }
  // Copies the group unless it is empty; the 0 or 1 returned is summed into the count of Walk.
  static int Close(std::vector<RefGroup>& groups, const RefGroup& g) {
    if (g.samples.empty()) return 0;
    groups.push_back(g);
    return 1;
  }
};

// Empty when equal; else the first difference.
std::string Difference(const DatalogSessionGroup& got, const RefGroup& want) {
  std::ostringstream out;
  // The shape is compared first, as the loops below index got by the sizes of want.
  if (got.interval != want.interval) out << "interval " << got.interval << " != " << want.interval;
  else if (got.channels != want.channels) out << "channels differ";
  else if (got.samples.Size() != want.samples.size()) out << "samples " << got.samples.Size() << " != " << want.samples.size();
  else if (got.samples.ChannelCount() != got.channels.size()) out << "value columns " << got.samples.ChannelCount();
  if (!out.str().empty()) return out.str();
  for (std::size_t k = 0; k < want.samples.size(); ++k) {
    const RefSample& s = want.samples[k];
    if (got.samples.Time(k) != s.time || got.samples.Flag(k) != s.flag) {
      out << "sample " << k << " time " << got.samples.Time(k) << " != " << s.time << " or flag";
      return out.str();
    }
    for (std::size_t c = 0; c < s.values.size(); ++c) {
      if (got.samples.Value(k, c) != s.values[c]) {
        out << "sample " << k << " channel " << c << " value " << got.samples.Value(k, c) << " != " << s.values[c];
        return out.str();
      }
    }
  }
  return {};
}

// What one record is built from. declared is the count written into the header and written the
// rows actually filled in, so the two can differ when a mark ends the block.
struct Block {
  tm local{};
  std::uint16_t interval = 60;
  std::uint8_t flag = 0;
  std::uint16_t declared = 10;  // 0xFFFF: up to a mark
  std::size_t written = 10;     // samples in the block
  std::vector<std::uint16_t> sensors;
  std::vector<std::uint16_t> gases;
  std::uint32_t firstValue = 0;
};

// Lays out the 1022 bytes: channel count, sensor ids, interval, start time, flag, declared count,
// gas ids, then rows of one 32-bit value per channel. With n channels the rows start at 14 + 4n,
// which is 18 for one channel and 26 for three.
std::vector<std::uint8_t> Payload(const Block& b) {
  std::vector<std::uint8_t> p(1022, 0);
  const std::size_t n = b.sensors.size();
  p[0] = static_cast<std::uint8_t>(n);
  for (std::size_t c = 0; c < n; ++c) WriteU16Be(&p[1 + 2 * c], b.sensors[c]);
  std::uint8_t* at = &p[1 + 2 * n];
  WriteU16Be(at, b.interval);
  PutTime(at + 2, b.local.tm_year + 1900, b.local.tm_mon + 1, b.local.tm_mday, b.local.tm_hour, b.local.tm_min,
          b.local.tm_sec);
  at[9] = b.flag;
  WriteU16Be(at + 10, b.declared);
  for (std::size_t c = 0; c < n; ++c) WriteU16Be(at + 13 + 2 * c, b.gases[c]);
  std::size_t pos = 14 + 4 * n;
  // Stops before a row that would run past the end, whatever written asks for.
  for (std::size_t k = 0; k < b.written && pos + 4 * n <= 1022; ++k, pos += 4 * n) {
    // Steps of 7 per row and 1 per channel keep the values within a block distinct, so a swapped
    // row or channel shows up.
    for (std::size_t c = 0; c < n; ++c) WriteU32Be(&p[pos + 4 * c], b.firstValue + static_cast<std::uint32_t>(k * 7 + c));
  }
  // The mark takes the upper two bytes of the value slot after the last row.
  if (b.declared == 0xFFFF && pos + 1 < 1022) p[pos] = p[pos + 1] = 0xFF;
  return p;
}

// Blocks oldest first, around a midnight or a clock change of the zone in force.
std::vector<Block> RandomDatalog(std::mt19937& rng, std::int64_t anchor) {
  static const std::uint16_t kIntervals[] = {1, 10, 60, 600, 3600};
  std::vector<Block> blocks;
  // Starts up to a day before or after the anchor. The caller must have set the zone already, as
  // localtime_r below uses it.
  std::int64_t clock = anchor - 86400 + static_cast<std::int64_t>(rng() % (2 * 86400));
  std::uint16_t interval = kIntervals[rng() % 5];
  std::vector<std::uint16_t> sensors{0x01};
  std::vector<std::uint16_t> gases{1};
  std::uint32_t value = 0;
  for (int i = 0; i < 60; ++i) {
    if (rng() % 8 == 0) interval = kIntervals[rng() % 5];
    // About one block in ten draws new channels; they may come out the same as before, in which
    // case the session can go on.
    if (rng() % 10 == 0) {
      const std::size_t n = 1 + rng() % 3;
      sensors.assign(n, 0x01);
      gases.assign(n, 1);
      for (std::size_t c = 0; c < n; ++c) {
        sensors[c] = std::array<std::uint16_t, 3>{0x01, 0x02, 0x19}[rng() % 3];
        gases[c] = std::array<std::uint16_t, 3>{1, 2, 40}[rng() % 3];
      }
    }
    Block b;
    const auto t = static_cast<time_t>(clock);
    localtime_r(&t, &b.local);
    b.interval = interval;
    b.flag = static_cast<std::uint8_t>(rng() % 4);
    b.sensors = sensors;
    b.gases = gases;
    // Rows that fit after the header: 251 for one channel, 125 for two, 83 for three.
    const std::size_t fit = (1022 - 14 - 4 * sensors.size()) / (4 * sensors.size());
    // About one block in six is empty, which tests that the walk passes over it.
    b.written = rng() % 6 == 0 ? 0 : 1 + rng() % fit;
    b.declared = rng() % 3 == 0 ? 0xFFFF : static_cast<std::uint16_t>(b.written);
    // A full single-channel block drops from 251 to 250 rows, leaving bytes 1018 to 1021 for the
    // mark.
    if (b.declared == 0xFFFF && b.written >= fit) b.written = fit - 1;  // the last slot is never read
    b.firstValue = value;
    value += 1000;
    blocks.push_back(b);
    // Mostly the next block goes on where this one ended; sometimes the clock drifts or jumps.
    static const std::int64_t kDrift[] = {0, 0, 0, 0, 0, 1, -1, 2, -2, 3600, 90000};
    // After a block with samples, the gap to the next is the interval plus the drift: 0, 1 and -1
    // may join, 2 and -2 must not. An empty block still moves the clock on by one interval.
    clock += std::int64_t{interval} * static_cast<std::int64_t>(std::max<std::size_t>(b.written, 1)) +
             kDrift[rng() % std::size(kDrift)];
  }
  return blocks;
}

// Restores the TZ variable after each test, since the tests change it for the whole process.
class SessionReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = getenv("TZ")) oldZone_ = tz;
  }
  void TearDown() override {
    if (oldZone_) {
      setenv("TZ", oldZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was not set at all, which differs from being set to an empty string.
  std::optional<std::string> oldZone_;
};

TEST_F(SessionReferenceTest, StoreGivesTheSessionsOfThePlainWalk) {
  struct Zone {
    const char* name;
    std::int64_t anchor;  // a clock change (or a plain day) of 2024 in that zone, UTC
  };
  const Zone kZones[] = {{"UTC", 1717200000},
                         {"Europe/Berlin", 1711846800},      // 31 March 01:00 UTC, spring forward
                         {"Europe/Berlin", 1729990800},      // 27 October 01:00 UTC, fall back
                         {"America/Santiago", 1712458800},   // 7 April: 24:00 back to 23:00
                         {"America/Santiago", 1725768000},   // 8 September: midnight skipped
                         {"Australia/Lord_Howe", 1712415600}};  // half-hour change
  FakeTables tables;
  // The fixed seed repeats the same datalogs on each run; the generator runs on across zones and
  // rounds, so each round draws its own.
  std::mt19937 rng(20241214);
  for (const Zone& zone : kZones) {
    setenv("TZ", zone.name, 1);
    tzset();
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(std::string(zone.name) + " round " + std::to_string(round));
      const std::vector<Block> blocks = RandomDatalog(rng, zone.anchor);
      // The block before which the decoder is replaced. If it is the newest one, nothing has been
      // walked yet and the round runs without a hand-over.
      const std::size_t handover = rng() % blocks.size();
      std::optional<DatalogParser> parser(std::in_place, tables);
      parser->SetGasLibrary(&tables.gases);
      parser->GetSessionStore().SetChannelFormat(2, 1);
      std::vector<DatalogSessionGroup> groups;
      std::vector<RefGroup> want;
      ReferenceWalk reference;
      bool first = true;
      for (std::size_t i = blocks.size(); i-- > 0;) {
        if (i == handover && !first) {
          // The parse worker continues with a copy of the session the download had begun.
          const DatalogSessionGroup saved = parser->GetSessionStore().GetCurrentGroup();
          ASSERT_EQ(Difference(saved, reference.current), "") << "handed-over session";
          // Destroys the first parser and builds a new one in its place, so saved has to be a copy
          // taken beforehand. Gas library and channel format are set again, as the session's
          // channels are compared with those of later blocks.
          parser.emplace(tables);
          parser->SetGasLibrary(&tables.gases);
          parser->GetSessionStore().SetChannelFormat(2, 1);
          parser->GetSessionStore().SetCurrentGroup(saved);
        }
        const auto record = Frame(254, Payload(blocks[i]));
        ASSERT_EQ(parser->ParseRecord(record.data(), record.size(), DatalogSessionStore::kModeAnyGas), 254) << i;
        const int got = parser->GetSessionStore().WalkRecords(groups, first);
        // The reference reads the block back out of the store, so this checks the walk and not the
        // decoding of the record.
        ASSERT_EQ(got, reference.Walk(parser->GetSessionStore(), want, first, 2, 1)) << "block " << i;
        first = false;
      }
      // Both walks still hold their oldest session; without these two calls it would be missing
      // from the comparison.
      parser->GetSessionStore().AppendCurrentGroup(groups);
      reference.Append(want);
      ASSERT_EQ(groups.size(), want.size());
      for (std::size_t g = 0; g < want.size(); ++g) ASSERT_EQ(Difference(groups[g], want[g]), "") << "session " << g;
    }
  }
}

// Date keys of whole blocks equal one look-up per time, across every kind of clock change.
TEST_F(SessionReferenceTest, BlockDateKeysMatchOneLookUpPerTime) {
  const std::pair<const char*, std::int64_t> kZones[] = {{"Europe/Berlin", 1711846800},
                                                         {"America/Santiago", 1712458800},
                                                         {"America/Santiago", 1725768000},
                                                         {"Australia/Lord_Howe", 1712415600}};
  for (const auto& [zone, anchor] : kZones) {
    setenv("TZ", zone, 1);
    tzset();
    // With 255 keys, a step of 1 covers about four minutes and a step of 3600 more than ten days,
    // so a run may cross no midnight or many.
    for (const std::int64_t step : {1, 7, 60, 599, 3600}) {
      // 3571 is no multiple of a minute, so the starts fall at shifting minutes and seconds around
      // the clock change.
      for (std::int64_t start = anchor - 86400; start < anchor + 86400; start += 3571) {
        std::vector<int> keys(255);
        LocalDateKeys(start, step, keys);
        for (std::size_t k = 0; k < keys.size(); ++k) {
          ASSERT_EQ(keys[k], LocalDateKey(start + step * static_cast<std::int64_t>(k)))
              << zone << " start " << start << " step " << step << " k " << k;
        }
      }
    }
  }
}

}  // namespace
