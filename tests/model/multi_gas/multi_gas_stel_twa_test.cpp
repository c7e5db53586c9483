// STEL and TWA of a multi-gas datalog: the window averages against reference values and against a
// plain evaluation in Python, the sensors without exposure limits, the same-day history from older
// sessions, and the worker that walks the sessions while views wait for one of them.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "model/multi_gas/multi_gas.h"
#include "model/multi_gas/multi_gas_stel_twa.h"
#include "support/hang_guard.h"
#include "support/run_command.h"
#include "support/session_computed.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

using namespace std::chrono_literals;

// 2024-03-05 02:00:00 UTC: close enough after midnight that the TWA window reaches back into
// the day before.
constexpr std::int64_t kT0 = 1709604000;
constexpr std::uint16_t kCo = 0x01;
constexpr std::uint16_t kH2s = 0x02;
constexpr std::uint16_t kO2 = 0x03;
constexpr std::uint16_t kLel = 0x19;
constexpr std::uint16_t kCo2 = 0x1F;
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// Sessions in local time: the day boundary is the machine's, so the tests pin the zone.
class UtcZone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

DatalogSessionGroup Session(std::int64_t start, std::uint16_t interval, std::vector<std::uint16_t> sensors,
                            const std::vector<std::vector<std::uint32_t>>& rows) {
  DatalogSessionGroup session;
  session.interval = interval;
  for (const std::uint16_t id : sensors) session.channels.push_back({id, 1, 0, id});
  session.samples = DatalogSampleColumns(sensors.size());
  std::int64_t t = start;
  for (const auto& values : rows) {
    session.samples.Append(t, 0, values);
    t += interval;
  }
  return session;
}

// One sensor's rows: `count` readings of `value` after one another.
struct Stretch {
  int count;
  std::uint32_t value;
};

std::vector<std::vector<std::uint32_t>> Rows(std::initializer_list<Stretch> stretches) {
  std::vector<std::vector<std::uint32_t>> rows;
  for (const Stretch& s : stretches) rows.insert(rows.end(), static_cast<std::size_t>(s.count), {s.value});
  return rows;
}

using StelTwaTest = UtcZone;

// Every reading counts for the interval before its row, and the sum over a window is divided by
// the whole window, also while less than a window has been logged.
TEST_F(StelTwaTest, AveragesDivideByTheFullWindow) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint32_t>> rows;
    std::vector<std::uint32_t> stel;
    std::vector<std::uint32_t> twa;
  };
  const Case cases[] = {
      {"one low reading truncates to 0", {{10}}, {0}, {0}},
      {"one reading counts its own interval", {{1000}}, {66}, {2}},  // 60000 / 900, / 28800
      // 100 x 60 + 200 x 60 = 18000: both readings count.
      {"the first reading of a run counts too", {{100}, {200}}, {6, 20}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DatalogSessionGroup> sessions{Session(kT0, 60, {kCo}, c.rows)};
    StelTwaWorker::ComputeSessionStelTwa(sessions, 0);
    ASSERT_TRUE(sessions[0].samples.HasExposure());
    for (std::size_t q = 0; q < c.stel.size(); ++q) {
      EXPECT_EQ(sessions[0].samples.Stel(q, 0), c.stel[q]) << "row " << q;
      EXPECT_EQ(sessions[0].samples.Twa(q, 0), c.twa[q]) << "row " << q;
    }
  }
}

// The published worked example and constant exposures: a constant reading shows itself once
// the window is covered, whatever the logging interval.
TEST_F(StelTwaTest, ReferenceExposures) {
  struct Check {
    std::size_t row;
    std::uint32_t stel;
    std::uint32_t twa;
  };
  struct Case {
    const char* name;
    std::uint16_t interval;
    std::vector<std::vector<std::uint32_t>> rows;
    std::vector<Check> checks;
  };
  const Case cases[] = {
      // (150 x 2 h + 75 x 2 h + 50 x 4 h) / 8 h = 81.25
      {"worked example", 60, Rows({{120, 150}, {120, 75}, {240, 50}}), {{479, 50, 81}}},
      {"4 h at 75, then 4 h at 25", 60, Rows({{240, 75}, {240, 25}}), {{239, 75, 37}, {479, 25, 50}}},
      // 14 rows cover 840 s of the 900, 15 all of them; 479 rows 28740 s, 480 the whole 8 h.
      {"constant 100 at 60 s", 60, Rows({{480, 100}}), {{0, 6, 0}, {13, 93, 2}, {14, 100, 3}, {478, 100, 99}, {479, 100, 100}}},
      {"constant 100 at 120 s", 120, Rows({{240, 100}}), {{6, 93, 2}, {7, 100, 3}, {238, 100, 99}, {239, 100, 100}}},
      {"constant 100 at 600 s", 600, Rows({{48, 100}}), {{0, 66, 2}, {1, 100, 4}, {46, 100, 97}, {47, 100, 100}}},
      // One row covers more than the STEL window.
      {"constant 100 at 3600 s", 3600, Rows({{8, 100}}), {{0, 100, 12}, {1, 100, 25}, {6, 100, 87}, {7, 100, 100}}},
      // Rows 0-14 lie in the window of row 14: 5 x 60 x 90 / 900; in row 15's only rows 1-4 do.
      {"90 in the first five rows", 60, Rows({{5, 90}, {20, 0}}), {{14, 30, 0}, {15, 24, 0}, {19, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DatalogSessionGroup> sessions{Session(kT0, c.interval, {kCo}, c.rows)};
    StelTwaWorker::ComputeSessionStelTwa(sessions, 0);
    for (const Check& check : c.checks) {
      EXPECT_EQ(sessions[0].samples.Stel(check.row, 0), check.stel) << "row " << check.row;
      EXPECT_EQ(sessions[0].samples.Twa(check.row, 0), check.twa) << "row " << check.row;
    }
  }
}

// Readings that are no exposure (the computation takes the float a session holds; stored
// instrument numbers are never negative or NaN, other sources of readings may be) count as 0;
// huge ones saturate.
TEST_F(StelTwaTest, ReadingsThatAreNoExposureCountAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<float> readings;  // at 60 s
    std::uint32_t lastStel;
  };
  const Case cases[] = {
      {"NaN", {900, nan, 900}, 120},  // (900 + 0 + 900) x 60 / 900
      {"negative", {900, -900, 900}, 120},
      {"minus infinity", {900, -inf, 900}, 120},
      {"negative zero", {-0.0f, 900}, 60},
      {"a fraction", {0.25f, 14.75f}, 1},  // 15 x 60 / 900
      {"the largest instrument number, as a float", {4294967295.0f}, 286331153},  // 2^32 x 60 / 900
      {"too large for the result", {3.0e38f}, kMax},
      {"infinity", {inf, 900}, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> stel(c.readings.size(), 7);
    StelTwaWorker::TimeWeightedAverages({}, {kT0, 60, c.readings}, StelTwaWorker::kStelWindow, stel);
    EXPECT_EQ(stel.back(), c.lastStel);
  }
}

// A reading leaves the window second by second: only the part of its interval inside the window
// counts, also for a reading of an earlier series.
TEST_F(StelTwaTest, OldSamplesLeaveTheWindow) {
  const std::vector<float> older{900, 900};  // covering (-200, 0] and (0, 200]
  const std::vector<float> later{450, 100};  // covering (200, 1000] and (1000, 1800]
  const ExposureSeries history[] = {{0, 200, older}};
  std::vector<std::uint32_t> stel(2);
  StelTwaWorker::TimeWeightedAverages(history, {1000, 800, later}, 900, stel);
  // (100, 1000]: 100 s of the second 900 and 800 s of 450.
  EXPECT_EQ(stel[0], (900u * 100 + 450 * 800) / 900);
  // (900, 1800]: 100 s of 450 and 800 s of 100; the older series has left.
  EXPECT_EQ(stel[1], (450u * 100 + 100 * 800) / 900);
  StelTwaWorker::TimeWeightedAverages(history, {1000, 800, later}, 0, stel);
  EXPECT_EQ(stel, (std::vector<std::uint32_t>{0, 0})) << "no window, no division";
}

// The running sums must equal a walk over every reading in the window of each row, also with
// earlier series that overlap, come after the rows or leave long gaps.
TEST_F(StelTwaTest, RunningSumMatchesAWalkOverTheWindow) {
  std::mt19937 rng(12345);
  std::vector<std::vector<float>> readings(5);
  std::vector<ExposureSeries> series;
  const std::int32_t intervals[] = {15, 7, 600, 1, 15};
  const std::int64_t starts[] = {-30000, -2000, -5000, 300, 0};  // the last is the one computed
  for (std::size_t i = 0; i < readings.size(); ++i) {
    readings[i].resize(i == 4 ? 4000 : 300 + rng() % 300);
    for (float& v : readings[i]) v = static_cast<float>(rng() % 97 == 0 ? 0 : rng() % 5000);
    series.push_back({starts[i], intervals[i], readings[i]});
  }
  const ExposureSeries& own = series.back();
  for (const std::uint32_t window : {StelTwaWorker::kStelWindow, StelTwaWorker::kTwaWindow}) {
    std::vector<std::uint32_t> averages(own.readings.size());
    StelTwaWorker::TimeWeightedAverages(std::span(series).first(4), own, window, averages);
    for (std::size_t q = 0; q < averages.size(); ++q) {
      const std::int64_t t = own.firstTime + own.interval * static_cast<std::int64_t>(q);
      std::uint64_t sum = 0;
      for (const ExposureSeries& s : series) {
        for (std::size_t r = 0; r < s.readings.size(); ++r) {
          const std::int64_t end = s.firstTime + s.interval * static_cast<std::int64_t>(r);
          const std::int64_t seconds = std::min(end, t) - std::max(end - s.interval, t - std::int64_t{window});
          if (seconds > 0) sum += static_cast<std::uint64_t>(s.readings[r]) * static_cast<std::uint64_t>(seconds);
        }
      }
      ASSERT_EQ(averages[q], sum / window) << "window " << window << ", row " << q;
    }
  }
}

TEST_F(StelTwaTest, OxygenAndLelHaveNoExposureValues) {
  std::vector<DatalogSessionGroup> sessions{Session(kT0, 60, {kO2, kLel, kCo2}, {{209000, 50, 900}, {209000, 50, 900}})};
  DatalogSampleColumns& samples = sessions[0].samples;
  samples.AllocateExposure();
  for (std::size_t c = 0; c < 3; ++c) {
    for (auto& v : samples.StelColumn(c)) v = 7;  // stale values of an earlier computation
    for (auto& v : samples.TwaColumn(c)) v = 7;
  }
  StelTwaWorker::ComputeSessionStelTwa(sessions, 0);
  for (std::size_t q = 0; q < samples.Size(); ++q) {
    EXPECT_EQ(samples.Stel(q, 0), 0u);
    EXPECT_EQ(samples.Twa(q, 0), 0u);
    EXPECT_EQ(samples.Stel(q, 1), 0u);
    EXPECT_EQ(samples.Twa(q, 1), 0u);
  }
  EXPECT_EQ(samples.Stel(1, 2), 120u) << "900 x 120 / 900";
}

TEST_F(StelTwaTest, HistoryComesFromOlderSessionsOfTheSameDayOnly) {
  std::vector<DatalogSessionGroup> sessions{
      Session(kT0, 60, {kCo}, {{0}}),                                      // 0: newest
      Session(kT0 - 300, 60, {kH2s}, {{5000}, {5000}}),                    // 1: same day, no CO
      Session(kT0 - 600, 60, {kH2s, kCo}, {{1, 900}, {1, 900}, {1, 900}, {1, 900}, {1, 900}}),  // 2
      Session(kT0 - 7800, 60, {kCo}, {{100000}, {100000}}),                // 3: the day before
  };
  StelTwaWorker::ComputeSessionStelTwa(sessions, 0);
  // Session 2's CO readings cover (T0-660, T0-360]: 900 x 300 s, all inside both windows.
  EXPECT_EQ(sessions[0].samples.Stel(0, 0), 270000u / 900);
  EXPECT_EQ(sessions[0].samples.Twa(0, 0), 270000u / 28800) << "yesterday's session must not count";

  StelTwaWorker::ComputeSessionStelTwa(sessions, 3);
  EXPECT_EQ(sessions[3].samples.Twa(1, 0), 100000u * 120 / 28800) << "the oldest session has no history";

  // An hour at 100 that ended two hours before a session at 100 counts its whole hour; the two
  // hours between the sessions count nothing.
  const std::int64_t t1 = kT0 + 6 * 3600;
  std::vector<DatalogSessionGroup> day{Session(t1, 60, {kCo}, {{100}}), Session(t1 - 3 * 3600 + 60, 60, {kCo}, Rows({{60, 100}}))};
  StelTwaWorker::ComputeSessionStelTwa(day, 0);
  EXPECT_EQ(day[0].samples.Twa(0, 0), (100u * 3600 + 100 * 60) / 28800);  // 12
  EXPECT_EQ(day[0].samples.Stel(0, 0), 100u * 60 / 900);
}

TEST_F(StelTwaTest, SessionWithoutSensorsStaysAsItIs) {
  std::vector<DatalogSessionGroup> sessions{Session(kT0, 60, {}, {{}, {}})};
  StelTwaWorker::ComputeSessionStelTwa(sessions, 0);
  StelTwaWorker::ComputeSessionStelTwa(sessions, 5);  // not a session
  EXPECT_FALSE(sessions[0].samples.HasExposure());
}

// ---- against a plain evaluation of the definitions ----

std::string ReadingText(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[64];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(v));
  return text;
}

// Random sessions (days, overlaps, order, intervals of 0, rowless ones, sensors coming and going,
// huge readings) and random series of float readings (NaN, negative, infinite); every row's STEL
// and TWA must equal what tests/scripts/stel_twa_reference.py computes from the definitions.
TEST_F(StelTwaTest, AgreesWithAPlainEvaluationOnRandomSessions) {
  std::mt19937 rng(20261214);
  const auto pick = [&rng](auto const& options) { return options[rng() % std::size(options)]; };
  const std::uint16_t intervals[] = {0, 1, 7, 60, 60, 120, 600, 3600};
  const std::uint16_t sensorIds[] = {kCo, kH2s, kO2, kLel, kCo2};
  const auto instrumentNumber = [&rng]() -> std::uint32_t {
    const std::uint32_t kind = rng() % 10;
    if (kind == 0) return 0;
    if (kind == 1) return rng();  // up to 2^32 - 1, beyond a float's exact integers
    return rng() % 2000;
  };
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), -250.0f, -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::infinity(), 1.0e20f, 3.0e38f, 0.5f, 2.75f, 4294967295.0f};

  TempDir dir;
  const auto casesFile = dir.path() / "cases.txt";
  std::ofstream out(casesFile);
  std::vector<std::vector<DatalogSessionGroup>> sessionCases;
  std::vector<std::vector<std::vector<float>>> seriesCases;  // history first, the computed one last
  std::vector<std::vector<std::pair<std::int64_t, std::int32_t>>> seriesTimes;
  for (int c = 0; c < 120; ++c) {
    std::vector<DatalogSessionGroup> sessions(1 + rng() % 6);
    out << "sessions " << sessions.size() << '\n';
    for (DatalogSessionGroup& session : sessions) {
      // Most sessions on one day, some the day before, in any order and overlapping.
      const std::int64_t start = kT0 - 2 * 3600 - (rng() % 4 == 0 ? 86400 : 0) + static_cast<std::int64_t>(rng() % 86400);
      std::vector<std::uint16_t> ids;
      for (const std::uint16_t id : sensorIds) {
        if (rng() % 3 == 0) ids.push_back(id);
      }
      const std::size_t rows = rng() % 8 == 0 ? 0 : rng() % 40;
      session.interval = pick(intervals);
      for (const std::uint16_t id : ids) session.channels.push_back({id, 1, 0, id});
      session.samples = DatalogSampleColumns(ids.size());
      out << "session " << start << ' ' << session.interval << ' ' << ids.size();
      for (const std::uint16_t id : ids) out << ' ' << id;
      out << ' ' << rows << '\n';
      for (std::size_t q = 0; q < rows; ++q) {
        std::vector<std::uint32_t> values(ids.size());
        for (auto& v : values) v = instrumentNumber();
        // Only the first row's time counts; the others' own times are off on purpose.
        const std::int64_t jitter = q == 0 ? 0 : static_cast<std::int64_t>(rng() % 5) - 2;
        session.samples.Append(start + std::int64_t{session.interval} * static_cast<std::int64_t>(q) + jitter, 0, values);
        for (std::size_t k = 0; k < values.size(); ++k) out << (k ? " " : "") << values[k];
        out << '\n';
      }
    }
    sessionCases.push_back(std::move(sessions));
  }
  for (int c = 0; c < 120; ++c) {
    const std::size_t count = 1 + rng() % 4;
    std::vector<std::vector<float>> readings(count);
    std::vector<std::pair<std::int64_t, std::int32_t>> times;
    out << "series " << count - 1 << '\n';
    for (auto& r : readings) {
      times.emplace_back(static_cast<std::int64_t>(rng() % 60000) - 30000, pick(intervals));
      r.resize(rng() % 40);
      for (float& v : r) v = rng() % 6 == 0 ? pick(specials) : static_cast<float>(rng() % 3000);
      out << times.back().first << ' ' << times.back().second;
      for (const float v : r) out << ' ' << ReadingText(v);
      out << '\n';
    }
    seriesCases.push_back(std::move(readings));
    seriesTimes.push_back(std::move(times));
  }
  out.close();

  int exitCode = 0;
  const std::string output = RunCommand(
      "/usr/bin/python3 " + (TestSourceDir() / "scripts/stel_twa_reference.py").string() + " " + casesFile.string(),
      &exitCode);
  ASSERT_EQ(exitCode, 0) << "the reference script failed";
  std::istringstream lines(output);
  const auto expectRow = [&lines](std::uint32_t stel, std::uint32_t twa) {
    std::uint64_t wantStel = 0, wantTwa = 0;
    if (!(lines >> wantStel >> wantTwa)) return ::testing::AssertionFailure() << "the reference has fewer rows";
    if (stel != wantStel || twa != wantTwa) {
      return ::testing::AssertionFailure() << "STEL/TWA " << stel << '/' << twa << ", reference " << wantStel << '/' << wantTwa;
    }
    return ::testing::AssertionSuccess();
  };
  for (std::size_t c = 0; c < sessionCases.size(); ++c) {
    std::vector<DatalogSessionGroup>& sessions = sessionCases[c];
    for (std::size_t s = 0; s < sessions.size(); ++s) StelTwaWorker::ComputeSessionStelTwa(sessions, static_cast<int>(s));
    for (std::size_t s = 0; s < sessions.size(); ++s) {
      const DatalogSampleColumns& samples = sessions[s].samples;
      if (sessions[s].channels.empty() || samples.Empty()) continue;
      for (std::size_t k = 0; k < sessions[s].channels.size(); ++k) {
        for (std::size_t q = 0; q < samples.Size(); ++q) {
          ASSERT_TRUE(expectRow(samples.Stel(q, k), samples.Twa(q, k)))
              << "sessions case " << c << ", session " << s << ", sensor " << k << ", row " << q;
        }
      }
    }
  }
  for (std::size_t c = 0; c < seriesCases.size(); ++c) {
    std::vector<ExposureSeries> series;
    for (std::size_t i = 0; i < seriesCases[c].size(); ++i) {
      series.push_back({seriesTimes[c][i].first, seriesTimes[c][i].second, seriesCases[c][i]});
    }
    const ExposureSeries& own = series.back();
    std::vector<std::uint32_t> stel(own.readings.size()), twa(own.readings.size());
    const std::span<const ExposureSeries> history = std::span(series).first(series.size() - 1);
    StelTwaWorker::TimeWeightedAverages(history, own, StelTwaWorker::kStelWindow, stel);
    StelTwaWorker::TimeWeightedAverages(history, own, StelTwaWorker::kTwaWindow, twa);
    for (std::size_t q = 0; q < stel.size(); ++q) {
      ASSERT_TRUE(expectRow(stel[q], twa[q])) << "series case " << c << ", row " << q;
    }
  }
  std::string rest;
  EXPECT_FALSE(lines >> rest) << "the reference has more rows";
}

// ---- the worker ----

// Sessions of a day each at 1 s with `sensors` sensors: long enough that a test can act while
// one is being computed.
std::vector<DatalogSessionGroup> LongSessions(int count, std::size_t sensors) {
  std::vector<DatalogSessionGroup> sessions;
  std::vector<std::uint16_t> ids(sensors, kCo);
  for (int i = 0; i < count; ++i) {
    DatalogSessionGroup session = Session(kT0 - 86400 * i, 1, ids, {});
    std::vector<std::uint32_t> values(sensors);
    for (std::int64_t q = 0; q < 86400; ++q) {
      for (std::size_t k = 0; k < sensors; ++k) values[k] = static_cast<std::uint32_t>((q + k) % 100);
      session.samples.Append(kT0 - 86400 * i + q, 0, values);
    }
    sessions.push_back(std::move(session));
  }
  return sessions;
}

void WaitUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + kHangGuard;
  while (!condition() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(condition());
}

TEST_F(StelTwaTest, WorkerWalksEverySessionAndViewsWaitForTheirs) {
  std::vector<DatalogSessionGroup> sessions;
  for (int i = 0; i < 5; ++i) sessions.push_back(Session(kT0 - 3600 * i, 60, {kCo}, {{1000}, {1000}}));
  StelTwaWorker worker;
  EXPECT_EQ(worker.WaitSessionComputed(0), StelTwaWorker::kNoWorker) << "before any run";
  EXPECT_FALSE(worker.AllSessionsComputed());

  worker.Start(sessions);
  EXPECT_EQ(WaitUntilSessionComputed(worker, 4), StelTwaWorker::kComputed);
  EXPECT_TRUE(worker.IsSessionComputed(4));
  // The day before T0's; both rows count: 1000 x 120 / 900.
  EXPECT_EQ(sessions[4].samples.Stel(1, 0), 133u);
  EXPECT_EQ(worker.WaitSessionComputed(5), StelTwaWorker::kNoWorker) << "not a session index";
  EXPECT_EQ(worker.WaitSessionComputed(-1), StelTwaWorker::kNoWorker);
  WaitUntil([&] { return worker.AllSessionsComputed(); });
  EXPECT_EQ(worker.WaitSessionComputed(0), StelTwaWorker::kComputed);

  // A session that arrived after the run began is not one of its sessions.
  sessions.push_back(Session(kT0 - 3600 * 6, 60, {kCo}, {{1}}));
  EXPECT_EQ(worker.WaitSessionComputed(5), StelTwaWorker::kNoWorker);

  worker.Cleanup();
  EXPECT_FALSE(worker.IsSessionComputed(0));
  EXPECT_EQ(worker.WaitSessionComputed(0), StelTwaWorker::kNoWorker);
}

TEST_F(StelTwaTest, SessionBeingComputedAnswersAtOnce) {
  std::vector<DatalogSessionGroup> sessions{Session(kT0, 60, {kCo}, {{1000}})};
  StelTwaWorker worker;
  worker.Lock();  // a view holds the object: the worker stops inside session 0
  worker.Start(sessions);
  WaitUntil([&] { return worker.GetComputingSession() == 0; });
  EXPECT_EQ(worker.WaitSessionComputed(0), StelTwaWorker::kComputing);
  worker.Unlock();
  WaitUntil([&] { return worker.IsSessionComputed(0); });
  EXPECT_EQ(worker.WaitSessionComputed(0), StelTwaWorker::kComputed);
}

// The datalog page waits for the session the user selected: it is computed before the ones the
// walk would reach first.
TEST_F(StelTwaTest, RequestedSessionIsComputedNext) {
  std::vector<DatalogSessionGroup> sessions;
  for (int i = 0; i < 6; ++i) sessions.push_back(Session(kT0 - 86400 * i, 60, {kCo}, {{1000}}));
  StelTwaWorker worker;
  worker.Lock();
  worker.Start(sessions);
  WaitUntil([&] { return worker.GetComputingSession() == 0; });
  int answer = -1;
  std::thread view([&] { answer = worker.WaitSessionComputed(4); });
  WaitUntil([&] { return worker.GetRequestedSession() == 4; });
  worker.Unlock();
  view.join();
  EXPECT_EQ(answer, StelTwaWorker::kComputed);
  WaitUntil([&] { return worker.AllSessionsComputed(); });
  EXPECT_EQ(worker.GetComputedSessions(), (std::vector<int>{0, 4, 1, 2, 3, 5}));
}

// A stop is seen between the sensors of a session, not only between sessions (a day logged at
// 1 s is one session).
TEST_F(StelTwaTest, CleanupEndsALongRunAtOnce) {
  std::vector<DatalogSessionGroup> sessions = LongSessions(2, 16);
  std::atomic<bool> stop{true};
  EXPECT_FALSE(StelTwaWorker::ComputeSessionStelTwa(sessions, 0, &stop));
  EXPECT_EQ(sessions[0].samples.Stel(86399, 0), 0u) << "nothing computed after the stop";
  stop = false;
  auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(StelTwaWorker::ComputeSessionStelTwa(sessions, 0, &stop));
  const auto wholeSession = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(sessions[0].samples.Stel(86399, 15), 49u);

  {
    StelTwaWorker worker;
    worker.Lock();  // holds the worker at the start of session 0
    worker.Start(sessions);
    WaitUntil([&] { return worker.GetComputingSession() == 0; });
    worker.Unlock();
    begin = std::chrono::steady_clock::now();
    worker.Start(sessions);  // a second start ends the first run
    worker.Cleanup();
    EXPECT_FALSE(worker.IsSessionComputed(0));
  }
  // Two stops, each within one sensor of sixteen.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, wholeSession);
}

// Whatever ends a run while a view waits for a session, the view gets 0 and nothing races
// (the ThreadSanitizer build runs this).
TEST_F(StelTwaTest, ViewsWaitingWhenTheRunEnds) {
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<MultiGas>&)> end;
  };
  const Case cases[] = {
      {"Cleanup", [](std::unique_ptr<MultiGas>& gas) { gas->Cleanup(); }},
      {"ClearDatalogSessions", [](std::unique_ptr<MultiGas>& gas) { gas->ClearDatalogSessions(); }},
      {"a new start", [](std::unique_ptr<MultiGas>& gas) { gas->StartStelTwaThread(); }},
      {"destruction", [](std::unique_ptr<MultiGas>& gas) { gas.reset(); }},
  };
  const std::vector<DatalogSessionGroup> sessions = LongSessions(3, 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto gas = std::make_unique<MultiGas>();
    gas->GetDatalogSessions() = sessions;
    gas->Lock();  // holds the worker at the start of session 0 until the view waits
    gas->StartStelTwaThread();
    StelTwaWorker& worker = gas->GetStelTwaWorker();
    WaitUntil([&] { return worker.GetComputingSession() == 0; });
    int answer = -1;
    MultiGas* view = gas.get();
    std::thread viewThread([&answer, view] { answer = view->WaitSessionComputed(2); });
    WaitUntil([&] { return worker.GetRequestedSession() == 2; });
    gas->Unlock();
    c.end(gas);  // while session 0 is computed
    viewThread.join();
    EXPECT_EQ(answer, StelTwaWorker::kNoWorker);
    if (gas) {
      EXPECT_EQ(gas->WaitSessionComputed(7), StelTwaWorker::kNoWorker) << "outside the list";
      gas.reset();
    }
  }
}

}  // namespace

// The datalog page asks without waiting: the selected session is put next and reported once;
// a dropped or replaced request is never reported, and a run that ends reports 0.
TEST_F(StelTwaTest, RequestWithoutWaitingIsReportedOnce) {
  std::vector<DatalogSessionGroup> sessions;
  for (int i = 0; i < 4; ++i) sessions.push_back(Session(kT0 - 86400 * i, 60, {kCo}, {{1000}}));
  StelTwaWorker worker;
  EXPECT_EQ(worker.RequestSession(0, [](int) { ADD_FAILURE() << "no run, no report"; }), StelTwaWorker::kNoWorker);

  std::mutex lock;
  std::vector<std::pair<int, int>> reports;  // {request, answer}
  const auto report = [&](int request) {
    return [&, request](int answer) {
      std::lock_guard guard(lock);
      reports.emplace_back(request, answer);
    };
  };
  worker.Lock();
  worker.Start(sessions);
  WaitUntil([&] { return worker.GetComputingSession() == 0; });
  EXPECT_EQ(worker.RequestSession(0, report(0)), StelTwaWorker::kComputing) << "being computed";
  EXPECT_EQ(worker.RequestSession(2, report(2)), StelTwaWorker::kComputing) << "replaces the first";
  EXPECT_EQ(worker.RequestSession(3, report(3)), StelTwaWorker::kComputing) << "replaces the second";
  worker.Unlock();
  WaitUntil([&] { return worker.AllSessionsComputed(); });
  EXPECT_EQ(worker.GetComputedSessions(), (std::vector<int>{0, 3, 1, 2}));
  {
    std::lock_guard guard(lock);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{3, StelTwaWorker::kComputed}}));
  }
  EXPECT_EQ(worker.RequestSession(1, report(1)), StelTwaWorker::kComputed) << "answered at once, no report";

  worker.Lock();
  worker.Start(sessions);
  WaitUntil([&] { return worker.GetComputingSession() == 0; });
  EXPECT_EQ(worker.RequestSession(2, report(20)), StelTwaWorker::kComputing);
  worker.DropRequest();
  EXPECT_EQ(worker.RequestSession(3, report(30)), StelTwaWorker::kComputing);
  worker.Unlock();
  worker.Cleanup();  // may end before or after session 3: reported either way, exactly once
  std::lock_guard guard(lock);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].first, 30);
  EXPECT_TRUE(reports[1].second == StelTwaWorker::kComputed || reports[1].second == StelTwaWorker::kNoWorker);
}
