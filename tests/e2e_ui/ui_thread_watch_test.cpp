// The screen-reader watch itself: it tells what a worker makes of Qt objects, and not what Qt's
// own thread pool makes when it starts a thread for the raster engine's drawing (which happens
// whenever the pool's idle threads have expired, as they do after 30 s without drawing).
#include <gtest/gtest.h>

#include <QObject>
#include <QThreadPool>

#include <thread>

#include "e2e_ui/ui_thread_watch.h"
#include "support/widget_test_app.h"

namespace {

TEST(UiThreadWatch, TellsAWorkersObjectsButNotTheThreadsOfQtsOwnPool) {
  TestApp();
  UiThreadWatch watch;
  QThreadPool pool;  // as the raster engine's: each start here begins a thread of its own
  pool.start([] {});
  ASSERT_TRUE(pool.waitForDone(-1));
  EXPECT_TRUE(watch.OffUiThread().empty()) << watch.OffUiThread().front();

  std::thread worker([] { QObject made; });
  worker.join();
  ASSERT_EQ(watch.OffUiThread().size(), 1u);
  EXPECT_EQ(watch.OffUiThread().front().rfind("QObject made under", 0), 0u) << watch.OffUiThread().front();
}

}  // namespace
