// STEL and TWA of a multi-gas datalog: the window averages, the sensors without exposure
// limits, the same-day history from older sessions, and the worker that walks the sessions
// while views wait for one of them.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "model/multi_gas/multi_gas_stel_twa.h"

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

using StelTwaTest = UtcZone;

TEST_F(StelTwaTest, AveragesDivideByTheFullWindow) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint32_t>> rows;
    std::vector<std::uint32_t> stel;
    std::vector<std::uint32_t> twa;
  };
  const Case cases[] = {
      {"one low reading truncates to 0", {{10}}, {0}, {0}},
      {"one reading counts its own interval", {{1000}}, {66}, {2}},
      // From the second row on, only the steps after the first sample count.
      {"first reading of a run does not count", {{100}, {200}}, {6, 13}, {0, 0}},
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

TEST_F(StelTwaTest, OldSamplesLeaveTheWindow) {
  StelTwaQueue queue;
  for (const StelTwaSample& s : {StelTwaSample{900, 60, 0}, {900, 60, 200}, {450, 60, 1000}}) queue.Push(s);
  // 1000 - 0 > 900: the first sample goes; 450 x 800 remains.
  EXPECT_EQ(StelTwaWorker::TimeWeightedAverage(queue, 900), 400u);
  EXPECT_EQ(queue.Size(), 2u);
  // The window is kept for the next call: 100 x 100 more.
  queue.Push({100, 60, 1100});
  EXPECT_EQ(StelTwaWorker::TimeWeightedAverage(queue, 900), (450u * 800 + 100 * 100) / 900);
  EXPECT_EQ(queue.Size(), 3u) << "a span of exactly the window stays";
  EXPECT_EQ(StelTwaWorker::TimeWeightedAverage(queue, 0), 0u) << "no window, no division";
}

// The queue keeps its sum as it goes; it must equal a walk over what is left in the window,
// also with steps backwards in time and long gaps.
TEST_F(StelTwaTest, RunningSumMatchesAWalkOverTheWindow) {
  // The plain form: one sample counts its own interval; otherwise drop what left the window
  // and walk the rest.
  const auto walk = [](std::deque<StelTwaSample>& q, std::uint32_t window) -> std::uint32_t {
    if (q.size() == 1) return static_cast<std::uint32_t>(double(q[0].value) * q[0].duration / window);
    while (q.size() > 1 && q.back().time - q.front().time > window) q.pop_front();
    std::uint64_t sum = 0;
    for (std::size_t i = 1; i < q.size(); ++i) {
      const double x = double(q[i].value) * double(q[i].time - q[i - 1].time);
      sum += x > 0 ? static_cast<std::uint64_t>(x) : 0;
    }
    return static_cast<std::uint32_t>(double(sum) / window);
  };
  StelTwaQueue queue;
  std::deque<StelTwaSample> reference;
  std::uint32_t seed = 12345;
  std::int64_t t = 0;
  for (int i = 0; i < 5000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::int64_t step = (seed >> 16) % 7 == 0 ? -30 : (seed >> 16) % 97 == 0 ? 2000 : 15;
    t += step;
    const StelTwaSample sample{(seed >> 8) % 5000, 15, t};
    queue.Push(sample);
    reference.push_back(sample);
    const std::uint32_t want = walk(reference, 900);
    ASSERT_EQ(StelTwaWorker::TimeWeightedAverage(queue, 900), want) << "sample " << i;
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
  EXPECT_EQ(samples.Stel(1, 2), 60u) << "900 x 60 / 900";
}

TEST_F(StelTwaTest, HistoryComesFromOlderSessionsOfTheSameDayOnly) {
  std::vector<DatalogSessionGroup> sessions{
      Session(kT0, 60, {kCo}, {{0}}),                                      // 0: newest
      Session(kT0 - 300, 60, {kH2s}, {{5000}, {5000}}),                    // 1: same day, no CO
      Session(kT0 - 600, 60, {kH2s, kCo}, {{1, 900}, {1, 900}, {1, 900}, {1, 900}, {1, 900}}),  // 2
      Session(kT0 - 7800, 60, {kCo}, {{100000}, {100000}}),                // 3: the day before
  };
  StelTwaWorker::ComputeSessionStelTwa(sessions, 0);
  // Session 2's CO readings at T0-600 .. T0-360 then 0 at T0: 900 x 60 x 4 steps = 216000.
  EXPECT_EQ(sessions[0].samples.Stel(0, 0), 216000u / 900);
  EXPECT_EQ(sessions[0].samples.Twa(0, 0), 216000u / 28800) << "yesterday's session must not count";

  StelTwaWorker::ComputeSessionStelTwa(sessions, 3);
  EXPECT_EQ(sessions[3].samples.Twa(1, 0), 100000u * 60 / 28800) << "the oldest session has no history";
}

TEST_F(StelTwaTest, SessionWithoutSensorsStaysAsItIs) {
  std::vector<DatalogSessionGroup> sessions{Session(kT0, 60, {}, {{}, {}})};
  StelTwaWorker::ComputeSessionStelTwa(sessions, 0);
  StelTwaWorker::ComputeSessionStelTwa(sessions, 5);  // not a session
  EXPECT_FALSE(sessions[0].samples.HasExposure());
}

TEST_F(StelTwaTest, WorkerWalksEverySessionAndViewsWaitForTheirs) {
  std::vector<DatalogSessionGroup> sessions;
  for (int i = 0; i < 5; ++i) sessions.push_back(Session(kT0 - 3600 * i, 60, {kCo}, {{1000}, {1000}}));
  StelTwaWorker worker;
  worker.SetPause(1ms);
  EXPECT_EQ(worker.WaitSessionComputed(0), StelTwaWorker::kNoWorker) << "before any run";
  EXPECT_FALSE(worker.AllSessionsComputed());

  worker.Start(sessions);
  EXPECT_EQ(worker.WaitSessionComputed(4), StelTwaWorker::kComputed);
  EXPECT_TRUE(worker.IsSessionComputed(4));
  EXPECT_EQ(sessions[4].samples.Stel(1, 0), 66u);
  EXPECT_EQ(worker.WaitSessionComputed(5), StelTwaWorker::kNoWorker) << "not a session index";
  EXPECT_EQ(worker.WaitSessionComputed(-1), StelTwaWorker::kNoWorker);
  for (int i = 0; i < 1000 && !worker.AllSessionsComputed(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(worker.AllSessionsComputed());

  // A session that arrived after the run began is never reached: the wait gives up.
  sessions.push_back(Session(kT0 - 3600 * 6, 60, {kCo}, {{1}}));
  EXPECT_EQ(worker.WaitSessionComputed(5), StelTwaWorker::kNoWorker);

  worker.Cleanup();
  EXPECT_FALSE(worker.IsSessionComputed(0));
  EXPECT_EQ(worker.WaitSessionComputed(0), StelTwaWorker::kNoWorker);
}

TEST_F(StelTwaTest, SessionBeingComputedAnswersAtOnce) {
  std::vector<DatalogSessionGroup> sessions{Session(kT0, 60, {kCo}, {{1000}})};
  StelTwaWorker worker;
  worker.SetPause(1ms);
  worker.Lock();  // a view holds the object: the worker stops inside session 0
  worker.Start(sessions);
  for (int i = 0; i < 5000 && worker.GetComputingSession() != 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(worker.WaitSessionComputed(0), StelTwaWorker::kComputing);
  worker.Unlock();
  for (int i = 0; i < 5000 && !worker.IsSessionComputed(0); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(worker.WaitSessionComputed(0), StelTwaWorker::kComputed);
}

TEST_F(StelTwaTest, CleanupEndsALongRunAtOnce) {
  std::vector<DatalogSessionGroup> sessions;
  for (int i = 0; i < 200; ++i) sessions.push_back(Session(kT0 - 60 * i, 60, {kCo}, {{1}}));
  const auto begin = std::chrono::steady_clock::now();
  {
    StelTwaWorker worker;  // the default pause: 200 sessions would take 20 s
    worker.Start(sessions);
    worker.Start(sessions);  // a second start ends the first run
  }
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
}

}  // namespace
