// The datalog download's block loop and the parse worker that continues it, against a fake
// block server and the real decoder: the hand-over at 30 sessions, newest-first order, the
// continued session, tries, and pause and Stop taking effect only between two block requests.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <thread>

#include "datalog/datalog_parser.h"
#include "fake_block_server.h"
#include "vornedlg/datalog_parse_worker.h"
#include "vornedlg/download_control.h"
#include "vornedlg/download_operation.h"
#include "vornedlg/export_progress.h"

namespace {

using namespace std::chrono_literals;

std::vector<int> Descending(int from, int to) {
  std::vector<int> v;
  for (int i = from; i >= to; --i) v.push_back(i);
  return v;
}

class DatalogDownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* zone = getenv("TZ");
    hadZone_ = zone != nullptr;
    if (hadZone_) zone_ = zone;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadZone_) {
      setenv("TZ", zone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  SessionDownloadResult Download(FakeBlockServer& server, int tries = 5) { return Download(server, control, tries); }
  static SessionDownloadResult Download(FakeBlockServer& server, DownloadControl& control, int tries = 5) {
    DatalogParser parser(server.tables);
    parser.SetGasLibrary(server.GasLibrary());
    return DownloadSessionBlocks(server, parser, server.PrepareDatalog(), 11, tries, control, {});
  }
  bool Continue(FakeBlockServer& server, const SessionDownloadResult& result, std::vector<int>* filled = nullptr,
                std::stop_token stop = {}) {
    return ContinueEnd(server, result, filled, stop).completed;
  }
  ParseEnd ContinueEnd(FakeBlockServer& server, const SessionDownloadResult& result, std::vector<int>* filled = nullptr,
                       std::stop_token stop = {}) {
    DatalogParser second(server.tables);
    return ContinueSessionBlocks(server, second, {result.stopIndex, result.savedGroup, server.GasLibrary()}, control,
                                 stop, [&](int index) { if (filled) filled->push_back(index); }, 1ms);
  }

  static void ExpectNewestFirst(const std::vector<DatalogSessionGroup>& sessions) {
    for (std::size_t k = 0; k + 1 < sessions.size(); ++k) {
      ASSERT_FALSE(sessions[k].samples.Empty());
      ASSERT_FALSE(sessions[k + 1].samples.Empty());
      EXPECT_GT(sessions[k].samples.Time(0), sessions[k + 1].samples.Time(sessions[k + 1].samples.Size() - 1)) << k;
    }
  }

  DownloadControl control{0x40000};

 private:
  bool hadZone_ = false;
  std::string zone_;
};

TEST_F(DatalogDownloadTest, HandsOverAtThirtySessionsAndTheWorkerContinuesTheOpenSession) {
  // 40 blocks, one session a day, except that blocks 9 and 10 are one session across the
  // hand-over point: block 10 is the 30th newest, block 9 continues it ten minutes earlier.
  auto blocks = DailyBlocks(40);
  blocks[9] = SessionBlockAt(10, 10, 0);
  blocks[10] = SessionBlockAt(10, 10, 10, 10, 5000);
  FakeBlockServer server(blocks);

  const SessionDownloadResult result = Download(server);
  EXPECT_FALSE(result.cancelled);
  ASSERT_TRUE(result.anyDecoded);
  EXPECT_EQ(result.stopIndex, 10);
  EXPECT_EQ(server.Requests(), Descending(39, 10)) << "newest block first, nothing beyond the limit";
  EXPECT_EQ(server.sessions.size(), 29u) << "the 30th session is still open";
  EXPECT_EQ(result.savedGroup.samples.Size(), 10u);

  std::vector<int> filled;
  EXPECT_TRUE(Continue(server, result, &filled));
  EXPECT_EQ(server.Requests(), Descending(39, 0));
  ASSERT_EQ(server.sessions.size(), 39u);
  EXPECT_EQ(server.sessions[29].samples.Size(), 20u) << "blocks 10 and 9 joined into one session";
  EXPECT_EQ(server.sessions[29].samples.Value(0, 0), 1000u);
  EXPECT_EQ(server.sessions[29].samples.Value(19, 0), 5009u);
  ExpectNewestFirst(server.sessions);
  // Every session added by the worker reaches the tree once, in order; then the last again.
  std::vector<int> want(10);
  std::iota(want.begin(), want.end(), 29);
  EXPECT_EQ(filled, want);
}

TEST_F(DatalogDownloadTest, FewerSessionsThanTheLimitAreAllDecodedByTheDownload) {
  FakeBlockServer server(DailyBlocks(5));
  const SessionDownloadResult result = Download(server);
  EXPECT_EQ(result.stopIndex, -1);
  EXPECT_EQ(server.sessions.size(), 5u);
  ExpectNewestFirst(server.sessions);
}

TEST_F(DatalogDownloadTest, TheOpenSessionSurvivesAHandOverAtTheOldestBlock) {
  FakeBlockServer server(DailyBlocks(30));
  const SessionDownloadResult result = Download(server);
  ASSERT_EQ(result.stopIndex, 0);
  std::vector<int> filled;
  EXPECT_TRUE(Continue(server, result, &filled));
  EXPECT_EQ(server.sessions.size(), 30u) << "no block is left, yet the saved session must be kept";
  EXPECT_EQ(filled, std::vector<int>{29});
}

// A block that never arrives ends the download: an older block read past the gap would join
// sessions across it, and the list must not pass for the whole datalog. The newer sessions stay.
TEST_F(DatalogDownloadTest, ABlockThatNeverArrivesEndsTheDownloadIncomplete) {
  auto blocks = DailyBlocks(4);
  blocks[2].clear();
  FakeBlockServer server(blocks);
  const SessionDownloadResult result = Download(server, 5);
  EXPECT_EQ(server.Requests(), (std::vector<int>{3, 2, 2, 2, 2, 2})) << "no block after the missing one";
  EXPECT_TRUE(result.incomplete);
  EXPECT_FALSE(result.cancelled);
  EXPECT_EQ(result.blocksDecoded, 1);
  EXPECT_EQ(server.sessions.size(), 1u) << "the newest session, read before the gap, stays";
  FakeBlockServer empty(std::vector<std::vector<std::uint8_t>>(3));
  const SessionDownloadResult none = Download(empty, 1);
  EXPECT_FALSE(none.anyDecoded);
  EXPECT_TRUE(none.incomplete) << "a link that never answered is no empty datalog";
  EXPECT_EQ(none.blocksDecoded, 0);
}

// A block that arrives but never decodes is asked for its tries, then skipped: the session being
// built closes at the gap, and every older block is still read. Both workers do so; the blocks
// either side of the gap belong to one session, which must not be joined across it.
TEST_F(DatalogDownloadTest, ABlockThatDoesNotDecodeIsSkippedAndTheSessionClosesAtTheGap) {
  auto badCrc = SessionBlockAt(5, 10, 10);
  badCrc[1] ^= 0xFF;
  const struct {
    const char* name;
    std::vector<std::uint8_t> block;
  } cases[] = {{"damaged record check", badCrc}, {"not a session block", Frame(1, {0, 0})}};
  // Blocks 6, 5 and 4 are one session (day 5, 10:00 to 10:30); 40 blocks, so that block 5 falls to
  // the download and block 36's twin to the parse worker.
  for (const int bad : {36, 5}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (bad == 36 ? ", download" : ", parse worker"));
      auto blocks = DailyBlocks(40);
      const int day = bad;
      blocks[bad + 1] = SessionBlockAt(day, 10, 20, 10, 7000);
      blocks[bad] = c.block;
      blocks[bad - 1] = SessionBlockAt(day, 10, 0, 10, 5000);
      FakeBlockServer server(blocks);
      const SessionDownloadResult result = Download(server, 5);
      EXPECT_FALSE(result.incomplete);
      ParseEnd end;
      if (result.stopIndex >= 0) end = ContinueEnd(server, result);
      EXPECT_TRUE(end.completed);
      EXPECT_EQ(end.failedBlock, -1);
      const auto requests = server.Requests();
      EXPECT_EQ(requests.back(), 0) << "every older block is read";
      const int tries = bad == 36 ? 5 : 1;  // the parse worker asks each block once
      EXPECT_EQ(std::count(requests.begin(), requests.end(), bad), tries);
      EXPECT_EQ(result.undecodable + end.undecodable, 1);
      EXPECT_EQ(result.blocksRead + end.blocksRead, 40) << "the skipped block arrived";
      ASSERT_EQ(server.sessions.size(), 39u) << "the blocks either side of the gap stay two sessions";
      const DatalogSessionGroup& newer = server.sessions[static_cast<std::size_t>(39 - (bad + 1))];
      const DatalogSessionGroup& older = server.sessions[static_cast<std::size_t>(39 - bad)];
      EXPECT_EQ(newer.samples.Value(0, 0), 7000u);
      EXPECT_EQ(older.samples.Value(0, 0), 5000u);
      EXPECT_EQ(older.samples.Size(), 10u);
      ExpectNewestFirst(server.sessions);
    }
  }
}

// A request that Stop cut short brings nothing: that is the Stop, not a lost instrument.
TEST_F(DatalogDownloadTest, ARequestCutShortByStopEndsAsStoppedNotIncomplete) {
  for (const int cut : {36, 5}) {
    SCOPED_TRACE(cut == 36 ? "download" : "parse worker");
    DownloadControl local{0x40000};
    auto blocks = DailyBlocks(40);
    blocks[static_cast<std::size_t>(cut)].clear();
    FakeBlockServer server(blocks);
    server.onRequest = [&](int index) {
      if (index == cut) local.Cancel();
    };
    const SessionDownloadResult result = Download(server, local, 1);
    if (cut == 36) {
      EXPECT_TRUE(result.cancelled);
      EXPECT_FALSE(result.incomplete);
      continue;
    }
    DatalogParser second(server.tables);
    const ParseEnd end = ContinueSessionBlocks(server, second, {result.stopIndex, result.savedGroup, server.GasLibrary()},
                                               local, {}, [](int) {}, 1ms);
    EXPECT_FALSE(end.completed);
    EXPECT_EQ(end.failedBlock, -1);
  }
}

// A pause pressed while a request runs lets that request finish; the next one waits for Resume.
// A request that brings no block while the links still hold (the instrument answered, but its
// model refused the reply or the block came empty) is a block that does not decode: it is skipped
// and counted, and every older block is read, by either worker. Only a block lost to the link
// ends the datalog as incomplete; a request Stop cut short is still the Stop.
TEST_F(DatalogDownloadTest, ANoBlockAnswerIsSkippedWhileTheLinkHoldsAndEndsTheDatalogOnlyWhenLost) {
  const struct {
    const char* name;
    bool linkHolds;
    bool stop;
  } cases[] = {{"link holds", true, false}, {"link lost", false, false}, {"Stop cut it short", true, true}};
  for (const int gap : {36, 5}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (gap == 36 ? ", download" : ", parse worker"));
      DownloadControl local{0x40000};
      auto blocks = DailyBlocks(40);
      blocks[static_cast<std::size_t>(gap)].clear();
      FakeBlockServer server(blocks);
      if (c.stop) {
        server.onRequest = [&](int index) {
          if (index == gap) local.Cancel();
        };
      }
      const LinkHolds holds = [&] { return c.linkHolds; };
      DatalogParser parser(server.tables);
      parser.SetGasLibrary(server.GasLibrary());
      const SessionDownloadResult result =
          DownloadSessionBlocks(server, parser, server.PrepareDatalog(), 11, 5, local, {}, {}, holds);
      ParseEnd end;
      if (!result.cancelled && !result.incomplete && result.stopIndex >= 0) {
        DatalogParser second(server.tables);
        end = ContinueSessionBlocks(server, second, {result.stopIndex, result.savedGroup, server.GasLibrary()}, local,
                                    {}, [](int) {}, 1ms, {}, holds);
      }
      const bool skipped = c.linkHolds && !c.stop;
      EXPECT_EQ(result.cancelled || !end.completed, c.stop);
      EXPECT_EQ(result.incomplete || end.failedBlock >= 0, !c.linkHolds);
      EXPECT_EQ(result.undecodable + end.undecodable, skipped ? 1 : 0);
      const auto requests = server.Requests();
      if (skipped) {
        EXPECT_EQ(requests.back(), 0) << "every older block is read";
        EXPECT_EQ(result.blocksRead + end.blocksRead, 40) << "the instrument answered for the skipped block";
        EXPECT_EQ(server.sessions.size(), 39u);
        ExpectNewestFirst(server.sessions);
      } else {
        EXPECT_EQ(*std::min_element(requests.begin(), requests.end()), gap) << "no block after the gap";
      }
    }
  }
}

TEST_F(DatalogDownloadTest, PauseHoldsTheDownloadOnlyBetweenTwoRequests) {
  FakeBlockServer server(DailyBlocks(10));
  bool pausedInside = false;
  server.onRequest = [&](int index) {
    if (index != 6 || pausedInside) return;
    pausedInside = true;
    control.SetState(2);
  };
  SessionDownloadResult result;
  std::jthread worker([&] { result = Download(server); });
  ASSERT_TRUE(server.WaitForRequests(4));
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(server.Requests(), Descending(9, 6)) << "held after block 6, before block 5";
  control.SetState(3);
  worker.join();
  EXPECT_EQ(server.Requests(), Descending(9, 0));
  EXPECT_EQ(server.sessions.size(), 10u) << "block 6, requested as the pause came, was kept";
}

TEST_F(DatalogDownloadTest, StopEndsTheDownloadAtTheNextBoundaryKeepingWhatWasDecoded) {
  for (const bool pausedFirst : {false, true}) {
    SCOPED_TRACE(pausedFirst ? "paused, then Stop" : "Stop while running");
    DownloadControl local{0x40000};
    FakeBlockServer server(DailyBlocks(10));
    server.onRequest = [&](int index) {
      if (index == 7 && pausedFirst) local.SetState(2);
      if (index == 7 && !pausedFirst) local.Cancel();
    };
    SessionDownloadResult result;
    std::jthread worker([&] { result = Download(server, local); });
    if (pausedFirst) {
      ASSERT_TRUE(server.WaitForRequests(3));
      std::this_thread::sleep_for(50ms);
      local.Cancel();
    }
    worker.join();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(server.Requests(), Descending(9, 7));
    EXPECT_EQ(server.sessions.size(), 3u);
  }
}

TEST_F(DatalogDownloadTest, StopDuringParsingEndsWithinTheWaitAndKeepsTheOpenSession) {
  FakeBlockServer server(DailyBlocks(60));
  const SessionDownloadResult result = Download(server);
  ASSERT_EQ(result.stopIndex, 30);
  server.onRequest = [&](int index) {
    if (index == 25) control.Cancel();
  };
  std::vector<int> filled;
  EXPECT_FALSE(Continue(server, result, &filled));
  EXPECT_EQ(server.Requests().back(), 25) << "no request after Stop";
  EXPECT_EQ(server.sessions.size(), 35u) << "29 + blocks 30 to 26 closed + block 25 open";
  ASSERT_FALSE(filled.empty());
  EXPECT_EQ(filled.back(), 34);
}

TEST_F(DatalogDownloadTest, ParseWorkerHeldByPauseIsLetGoByStop) {
  FakeBlockServer server(DailyBlocks(35));
  const SessionDownloadResult result = Download(server);
  ASSERT_EQ(result.stopIndex, 5);
  control.SetState(2);
  bool completed = true;
  std::jthread worker([&] { completed = Continue(server, result); });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server.Requests().size(), 30u) << "held before its first block";
  control.Cancel();
  worker.join();
  EXPECT_FALSE(completed);
  EXPECT_EQ(server.Requests().size(), 30u);
}

TEST(DownloadControlTest, OnlyOneEndIsClaimed) {
  DownloadControl control{0x130000};
  int ends = 0;
  {
    std::vector<std::jthread> racers;
    std::atomic<int> claimed{0};
    for (int i = 0; i < 8; ++i) racers.emplace_back([&] { claimed += control.ClaimEnd() ? 1 : 0; });
    racers.clear();
    ends = claimed.load();
  }
  EXPECT_EQ(ends, 1);
}

// What a pause may have changed on the link is put back only after a pause that ends in Resume:
// a boundary passed without one goes straight on, and Stop ends the download there (its end
// steps are the worker's).
TEST(DownloadControlTest, OnlyAPauseEndedByResumePutsTheLinkBack) {
  struct Case {
    const char* name;
    bool pause;
    bool stop;
    bool passes;
    int putBacks;
  };
  const Case cases[] = {
      {"no pause", false, false, true, 0},
      {"pause, then Resume", true, false, true, 1},
      {"pause, then Stop", true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadControl control{0x40000};
    if (c.pause) control.SetState(2);
    std::stop_source stop;
    int putBacks = 0;
    bool passed = false;
    std::jthread worker([&] { passed = control.PassBlockBoundary(stop.get_token(), [&] { ++putBacks; }); });
    if (c.stop) {
      control.Cancel();
    } else {
      control.SetState(3);
    }
    worker.join();
    EXPECT_EQ(passed, c.passes);
    EXPECT_EQ(putBacks, c.putBacks);
  }
}

// Stop interrupts the link only while a worker has armed it, once, and the worker's disarm
// makes the link usable again only when Stop had interrupted it.
TEST(DownloadControlTest, StopInterruptsTheLinkOnlyWhileArmed) {
  struct Case {
    const char* what;
    bool armBeforeStop;
    bool stop;
    bool armAfterStop;
    int interrupts;
    int rearms;
  };
  const Case cases[] = {
      {"stop while armed", true, true, false, 1, 1},
      {"armed, no stop", true, false, false, 0, 0},
      {"stop before the worker arms", false, true, true, 1, 1},
      {"stop while nobody holds the link", false, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    DownloadControl control{0x130000};
    int interrupts = 0;
    int rearms = 0;
    control.SetLinkInterrupt([&] { ++interrupts; }, [&] { ++rearms; });
    if (c.armBeforeStop) control.ArmInterrupt();
    if (c.stop) {
      control.Cancel();
      control.Cancel();  // a second Stop does not interrupt twice
    }
    if (c.armAfterStop) control.ArmInterrupt();
    control.DisarmInterrupt();
    control.Cancel();  // after the disarm the link is left alone
    EXPECT_EQ(interrupts, c.interrupts) << c.what;
    EXPECT_EQ(rearms, c.rearms) << c.what;
  }
}

TEST(ExportProgressTest, PercentOfTheAnnouncedTotal) {
  struct Case {
    std::uint32_t done, total;
    int percent;
  };
  const Case cases[] = {{1, 4, 25}, {2, 4, 50}, {3, 4, 75}, {4, 4, 100}, {1, 3, 33},
                        {5, 0, 0},  {0, 0, 0},  {7, 4, 100}, {0xFFFFFFFFu, 0xFFFFFFFFu, 100}};
  for (const Case& c : cases) EXPECT_EQ(ExportPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

}  // namespace
