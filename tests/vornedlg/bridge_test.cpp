// Workers reaching the user-interface thread: where calls run, refusal once closing, and a
// window that closes while its workers keep sending.
#include <gtest/gtest.h>

#include <QLabel>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "support/fake_prompt.h"
#include "support/widget_test_app.h"
#include "vornedlg/ui_bridge.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"
#include "vornedlg/worker_pool.h"

namespace {

using namespace std::chrono_literals;

TEST(UiBridge, WorkerCallRunsOnTheUiThreadAndWaits) {
  TestApp();
  UiBridge bridge;
  QThread* ranOn = nullptr;
  std::atomic<bool> returned{false};
  bool ran = false;
  std::thread worker([&] {
    ran = bridge.Call([&] { ranOn = QThread::currentThread(); });
    returned = true;
  });
  ASSERT_TRUE(ProcessEventsUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, QThread::currentThread());

  // On the user-interface thread the call runs directly.
  int direct = 0;
  EXPECT_TRUE(bridge.Call([&] { ++direct; }));
  EXPECT_EQ(direct, 1);
}

TEST(UiBridge, ClosedBridgeRefusesAtOnce) {
  TestApp();
  UiBridge bridge;
  bridge.Close();
  bool called = false;
  bool ran = true;
  std::thread worker([&] { ran = bridge.Call([&] { called = true; }); });
  worker.join();  // returns without any event processing
  EXPECT_FALSE(ran);
  EXPECT_FALSE(bridge.Call([&] { called = true; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(called);
}

TEST(UiBridge, CloseReleasesAWorkerWaitingForTheUiThread) {
  TestApp();
  UiBridge bridge;
  std::atomic<bool> waiting{false};
  bool called = false;
  bool ran = true;
  std::thread worker([&] {
    waiting = true;
    ran = bridge.Call([&] { called = true; });
  });
  while (!waiting) std::this_thread::yield();
  std::this_thread::sleep_for(20ms);  // let the worker queue its call and block
  bridge.Close();                     // the user-interface thread never processed it
  worker.join();
  EXPECT_FALSE(ran);
  QCoreApplication::processEvents();  // the dropped call must not run late
  EXPECT_FALSE(called);
}

TEST(WorkerPool, StopsAndJoinsWithinTheWait) {
  WorkerPool pool;
  std::atomic<int> ended{0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pool.Start([&](std::stop_token stop) {
      while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
      ++ended;
    }));
  }
  EXPECT_TRUE(pool.StopAndJoin(kHangGuard));
  EXPECT_EQ(ended, 3);
  EXPECT_EQ(pool.Running(), 0);
  EXPECT_FALSE(pool.Start([](std::stop_token) {}));  // no new worker once stopping
}

// An operation's workers hand over to one another; whoever watches the pool hears once that the
// last of them is ending, while it still counts as running, and once that none runs.
TEST(WorkerPool, TellsTheLastWorkerEndingBeforeItStopsCountingAndThenThatNoneRuns) {
  WorkerPool pool;
  std::mutex mutex;
  std::vector<std::pair<WorkerPool::Ending, int>> told;  // with the workers running then
  std::atomic<bool> allEnded{false};
  pool.SetEndingHook([&](WorkerPool::Ending ending) {
    std::lock_guard lock(mutex);
    told.emplace_back(ending, ending == WorkerPool::Ending::kAllEnded ? -1 : pool.Running());
    if (ending == WorkerPool::Ending::kAllEnded) allEnded = true;
  });
  std::atomic<bool> secondStarted{false};
  std::atomic<bool> handedOver{false};
  ASSERT_TRUE(pool.Start([&](std::stop_token) {
    EXPECT_TRUE(pool.Start([&](std::stop_token) {
      while (!handedOver) std::this_thread::sleep_for(1ms);
    }));
    secondStarted = true;
  }));
  while (!secondStarted || pool.Running() != 1) std::this_thread::sleep_for(1ms);  // the first has ended
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(told.empty()) << "a worker that handed over is not the operation's last";
  }
  handedOver = true;
  while (!allEnded) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(pool.Running(), 0);
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], std::make_pair(WorkerPool::Ending::kLastEnding, 1));
    EXPECT_EQ(told[1].first, WorkerPool::Ending::kAllEnded);
    told.clear();
  }
  // Once stopping, nobody is told: the hook's owner may be going.
  ASSERT_TRUE(pool.Start([](std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
  }));
  EXPECT_TRUE(pool.StopAndJoin(kHangGuard));
  std::lock_guard lock(mutex);
  EXPECT_TRUE(told.empty());
}

// Live readings give way to a new selection, Search and close only while nothing else runs;
// the last of them still counts as giving way while its end is told.
TEST(WorkerPool, TellsWhetherOnlyWorkersThatGiveWayRun) {
  WorkerPool pool;
  std::atomic<int> toldGivingWay{-1};
  pool.SetEndingHook([&](WorkerPool::Ending ending) {
    if (ending == WorkerPool::Ending::kLastEnding) toldGivingWay = pool.OnlyGivingWay() ? 1 : 0;
  });
  EXPECT_FALSE(pool.OnlyGivingWay()) << "none runs";
  std::atomic<bool> holdingEnds{false};
  ASSERT_TRUE(pool.Start([&](std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
  }, WorkerPool::Kind::kGivesWay));
  EXPECT_TRUE(pool.OnlyGivingWay());
  ASSERT_TRUE(pool.Start([&](std::stop_token) {
    while (!holdingEnds) std::this_thread::sleep_for(1ms);
  }));
  EXPECT_FALSE(pool.OnlyGivingWay()) << "another operation's worker runs beside it";
  holdingEnds = true;
  while (pool.Running() != 1) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(pool.OnlyGivingWay());
  EXPECT_TRUE(pool.StopRunning({}, kHangGuard, {}));
  EXPECT_EQ(toldGivingWay.load(), 1);
  EXPECT_FALSE(pool.OnlyGivingWay());
  EXPECT_TRUE(pool.StopAndJoin(kHangGuard));
}

TEST(WorkerPool, AWorkerThatIgnoresStopIsLeftAfterTheBoundedWait) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    // Lets the worker go after the guard, so that a wait that is not bounded fails here
    // instead of hanging.
    std::jthread guard([release](std::stop_token stop) {
      const auto end = std::chrono::steady_clock::now() + kHangGuard;
      while (!stop.stop_requested() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
      *release = true;
    });
    WorkerPool pool;
    ASSERT_TRUE(pool.Start([release, finished](std::stop_token) {
      while (!*release) std::this_thread::sleep_for(1ms);
      *finished = true;
    }));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(pool.StopAndJoin(50ms)) << "the worker was let go by the guard: the wait was not bounded";
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 50ms) << "the pool waited its wait";
    EXPECT_FALSE(*finished);
  }  // the pool goes while its detached worker still runs
  *release = true;
  while (!*finished) std::this_thread::sleep_for(1ms);
}

// A stop that is not the window's close: the workers are asked to stop and waited for, except
// one that waits for the caller, and the pool takes new workers after.
TEST(WorkerPool, StopRunningWaitsForAllButTheParkedAndStaysOpen) {
  WorkerPool pool;
  std::atomic<int> ended{0};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(pool.Start([&](std::stop_token stop) {
      while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
      ++ended;
    }));
  }
  std::atomic<bool> release{false};
  std::atomic<std::thread::id> parkedId{};
  ASSERT_TRUE(pool.Start([&](std::stop_token) {
    parkedId = std::this_thread::get_id();
    while (!release) std::this_thread::sleep_for(1ms);
  }));
  while (parkedId.load() == std::thread::id{}) std::this_thread::yield();
  EXPECT_TRUE(pool.StopRunning({}, kHangGuard,
                               [&](std::thread::id id) { return id == parkedId.load(); }));
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(pool.Running(), 1);
  release = true;
  std::atomic<bool> ran{false};
  EXPECT_TRUE(pool.Start([&](std::stop_token) { ran = true; }));
  EXPECT_TRUE(pool.StopAndJoin(kHangGuard));
  EXPECT_TRUE(ran);
}

// Workers keep sending status messages; the window closes while they do. Closing must neither
// hang nor run a handler afterwards.
TEST(MainWindowBridge, CloseWhileWorkersSendDoesNotDeadlock) {
  TestApp();
  FakePrompt prompt;
  auto window = std::make_unique<CVorneDlg>(nullptr, &prompt);
  std::atomic<int> sent{0};
  std::atomic<int> refused{0};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(window->Workers().Start([&, w = window.get()](std::stop_token stop) {
      // Like a worker that does not look at its stop token between messages.
      while (true) {
        if (w->Send(VorneMsg::kStatusTextId, 1, 138) == 0 && stop.stop_requested()) {
          ++refused;
          return;
        }
        ++sent;
      }
    }));
  }
  ASSERT_TRUE(ProcessEventsUntil([&] { return sent.load() > 20; }));
  window->close();  // no event processing from here on; a deadlock hangs here
  EXPECT_TRUE(window->WorkersJoined());
  EXPECT_EQ(refused, 4);
  const int sentAtClose = sent;
  EXPECT_EQ(window->Send(VorneMsg::kStatusTextId, 1, 129), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(sent, sentAtClose);
  EXPECT_EQ(window->findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus))->text(), "Search completed.");
}

}  // namespace

namespace {

// The core reports cipher failures through the window while it is open.
TEST(MainWindowBridge, WindowIsTheErrorSinkWhileItLives) {
  TestApp();
  FakePrompt prompt;
  {
    CVorneDlg window(nullptr, &prompt);
    std::thread worker([] { GetErrorSink().ShowError(ErrorSink::kCodeFileCipherFailed, 0x2a); });
    std::atomic<bool> done{false};
    std::thread waiter([&] { worker.join(); done = true; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return done.load(); }));
    waiter.join();
    EXPECT_EQ(window.findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus))->text(),
              "Encrypt file failed! error : 0x2a.");
    EXPECT_EQ(&GetErrorSink(), &window);
  }
  EXPECT_EQ(dynamic_cast<CVorneDlg*>(&GetErrorSink()), nullptr);  // back to the logging sink
}

}  // namespace
