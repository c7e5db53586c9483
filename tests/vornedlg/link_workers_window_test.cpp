// A new Search and closing the window end the workers still on a link (its exit event) and wait
// for them before the device records go; a worker whose own call runs the Search is not waited
// for, since it waits for the Search.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "support/fake_device_links.h"
#include "support/fake_prompt.h"
#include "support/glog_capture.h"
#include "support/noting_directory.h"
#include "support/widget_test_app.h"
#include "utils/tool/common_com.h"
#include "views/view_host.h"
#include "vornedlg/device_search.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

class LinkWorkersWindowTest : public testing::Test {
 protected:
  LinkWorkersWindowTest() {
    TestApp();
    links->ports = {"/dev/ttyFAKE0"};
    window = std::make_unique<CVorneDlg>(nullptr, &prompt);
    window->SetDeviceLinkFactory(links);
    window->SetDeviceDirectory(&directory);
    // A link lent to a model object, as a search lends it; the next search finds nothing.
    CommonCom& manager = window->Search().Manager();
    EXPECT_EQ(manager.EnumerateDevices(), 1);
    link = manager.CopyDeviceEntry(*manager.GetDeviceEntry(0));
    links->ports.clear();
  }
  ~LinkWorkersWindowTest() override {
    directory.onFree = nullptr;  // it may use the test's own
    window.reset();
    EXPECT_TRUE(workerEnded);
  }

  // A worker of the window inside a read on the link that only the exit event ends.
  void StartWorkerInRead() {
    links->serial->blockReads = true;
    CommonCom* manager = &window->Search().Manager();
    ASSERT_TRUE(window->Workers().Start([this, manager, entry = link](std::stop_token) {
      (void)manager->Read(*entry);
      workerEnded = true;
    }));
    ASSERT_TRUE(ProcessEventsUntil([&] {
      std::lock_guard lock(links->serial->mutex);
      return links->serial->reads == 1;
    }));
  }
  QString Status() { return window->findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus))->text(); }
  QPushButton* Button(int id) { return window->findChild<QPushButton*>(QString::number(id)); }
  int ReadsEndedByExit() {
    std::lock_guard lock(links->serial->mutex);
    return links->serial->readsEndedByExit;
  }

  std::shared_ptr<FakeDeviceLinkFactory> links = std::make_shared<FakeDeviceLinkFactory>();
  std::atomic<bool> workerEnded{false};
  NotingDirectory directory{workerEnded};
  FakePrompt prompt;
  std::unique_ptr<CVorneDlg> window;
  std::shared_ptr<DeviceEntry> link;
};

TEST_F(LinkWorkersWindowTest, SearchEndsTheWorkerOnALinkBeforeTheRecordsGo) {
  StartWorkerInRead();
  prompt.ExpectMessage(Prompt::Answer::kOk, QString("No communication port is available."));
  window->RunSearch();
  EXPECT_EQ(ReadsEndedByExit(), 1) << "the read ended by the link's exit event";
  EXPECT_EQ(directory.frees, 1);
  EXPECT_EQ(directory.freesUnderTheWorker, 0);
  // The window goes on starting workers after the search.
  std::atomic<bool> ran{false};
  EXPECT_TRUE(window->Workers().Start([&](std::stop_token) { ran = true; }));
  EXPECT_TRUE(ProcessEventsUntil([&] { return ran.load(); }));
}

TEST_F(LinkWorkersWindowTest, CloseEndsTheWorkerOnALinkBeforeTheRecordsGo) {
  StartWorkerInRead();
  window->close();
  EXPECT_TRUE(window->WorkersJoined());
  EXPECT_EQ(ReadsEndedByExit(), 1) << "the read ended by the link's exit event";
  window.reset();
  EXPECT_EQ(directory.frees, 1);
  EXPECT_EQ(directory.freesUnderTheWorker, 0);
}

// A worker that ends by having the window search again (a fixed detector that did not answer)
// waits in its call for the search: the search does not wait for it in turn.
TEST_F(LinkWorkersWindowTest, SearchRunFromAWorkersCallDoesNotWaitForThatWorker) {
  prompt.ExpectMessage(Prompt::Answer::kOk, QString("No communication port is available."));
  CVorneDlg* dlg = window.get();
  ASSERT_TRUE(window->Workers().Start([this, dlg](std::stop_token) {
    dlg->CallOnUi([dlg] { dlg->RunSearch(); });
    workerEnded = true;
  }));
  ASSERT_TRUE(ProcessEventsUntil([&] { return workerEnded.load(); }));
  EXPECT_EQ(directory.frees, 1) << "the search went on";
}

// The link guard behind the hold: a worker whose link another thread holds is refused at once,
// without waiting for it, and the window says that another operation is using the link.
TEST_F(LinkWorkersWindowTest, ARefusedClaimEndsTheOperationWithItsOwnText) {
  GlogCapture log;
  CommonCom* manager = &window->Search().Manager();
  std::promise<void> holding;
  std::promise<void> letGo;
  std::thread holder([&, entry = link] {
    EXPECT_TRUE(manager->OpenDevice(*entry));
    holding.set_value();
    letGo.get_future().wait();
  });
  holding.get_future().wait();
  std::atomic<int> written{-1};
  ASSERT_TRUE(window->Workers().Start([&, manager, entry = link](std::stop_token) {
    const std::uint8_t data[2] = {0x00, 0x01};
    written = manager->Write(*entry, data, 2);
    workerEnded = true;
  }));
  EXPECT_TRUE(ProcessEventsUntil([&] { return window->Workers().Running() == 0; }));
  letGo.set_value();
  holder.join();
  EXPECT_EQ(written.load(), 0);
  EXPECT_FALSE(log.Contains("write waits")) << "the claim waited for the other operation";
  EXPECT_EQ(Status(), UiText(7881));
}

// A Search run while an operation's worker does not end (it neither looks at its stop nor waits
// on a link) gives up at its limit: it says so, leaves the records to the worker, and offers
// Search again while the worker holds the window; the next Search after the worker ended runs.
TEST_F(LinkWorkersWindowTest, ASearchWhoseWorkersDoNotEndSaysSoAndGivesSearchBack) {
  window->SetSearchStopLimit(std::chrono::milliseconds(1));
  std::atomic<bool> release{false};
  ViewHost& host = window->Host();
  ASSERT_TRUE(host.Press([&] {
    EXPECT_TRUE(host.StartWorker([&](std::stop_token) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      workerEnded = true;
    }));
  }));
  ASSERT_TRUE(window->OperationHeld());
  // As an operation's end that searches again runs it.
  window->RunSearch();
  for (const int attempt : {1, 2}) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(Status(), UiText(7882));
    EXPECT_EQ(directory.frees, 0) << "the records went under the worker";
    EXPECT_TRUE(Button(VorneCtrl::kSearch)->isEnabled()) << "Search was not given back";
    for (const int id : {VorneCtrl::kRead, VorneCtrl::kWrite, VorneCtrl::kDownload, VorneCtrl::kClear}) {
      EXPECT_FALSE(Button(id)->isEnabled()) << id;
    }
    EXPECT_FALSE(window->findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree))->isEnabled());
    window->findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus))->clear();
    Button(VorneCtrl::kSearch)->click();  // tried again while the worker still runs
  }
  release = true;
  // The window is free as the worker ends, a moment before the worker is gone: the Search waits
  // for that end only as long as its limit, so the worker's end is waited for here.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !window->OperationHeld() && window->Workers().Running() == 0; }));
  prompt.ExpectMessage(Prompt::Answer::kOk, QString("No communication port is available."));
  Button(VorneCtrl::kSearch)->click();
  EXPECT_EQ(directory.frees, 1) << "the search after the worker ended";
}

// Search pressed again after it gave up is an operation of its own: when the worker it gave up on
// ends during the new Search's wait, the window stays held until the new Search's link has
// reported, so no hold watcher hears "free" in between and a view's press meanwhile is refused.
TEST_F(LinkWorkersWindowTest, ASearchPressedAgainHoldsTheWindowUntilItsOwnEnd) {
  window->SetSearchStopLimit(std::chrono::milliseconds(1));
  std::atomic<bool> release{false};
  ViewHost& host = window->Host();
  ASSERT_TRUE(host.Press([&] {
    EXPECT_TRUE(host.StartWorker([&](std::stop_token) {
      release.wait(false);
      workerEnded = true;
    }));
  }));
  window->RunSearch();
  ASSERT_EQ(Status(), UiText(7882));

  // The new Search finds one link, whose worker waits in a read until the link's exit event.
  links->ports = {"/dev/ttyFAKE0"};
  links->serial->blockReads = true;
  window->SetSearchStopLimit(std::chrono::minutes(1));  // the worker is let go within it
  std::vector<bool> told;
  std::optional<bool> reportedWhenFree;
  const auto watch = host.WatchHold([&](bool held) {
    told.push_back(held);
    DeviceSearch& search = window->Search();
    if (!held) reportedWhenFree = search.Accounting().AllReported() && search.RunningWorkers() == 0;
  });
  int viewPressesRun = 0;
  const auto pressView = [&] { return host.Press([&] { ++viewPressesRun; }); };
  std::optional<bool> pressedAfterTheWorker;
  directory.onFree = [&] { pressedAfterTheWorker = pressView(); };
  // Let go while the new Search waits for the workers.
  QMetaObject::invokeMethod(
      window.get(),
      [&] {
        release = true;
        release.notify_all();
      },
      Qt::QueuedConnection);
  Button(VorneCtrl::kSearch)->click();

  EXPECT_TRUE(workerEnded);
  EXPECT_EQ(directory.frees, 1) << "the new Search went on once the worker ended";
  EXPECT_EQ(pressedAfterTheWorker, std::optional<bool>(false)) << "a view's press within the new Search ran";
  ASSERT_TRUE(ProcessEventsUntil([&] {
    std::lock_guard lock(links->serial->mutex);
    return links->serial->reads == 1;
  }));
  EXPECT_FALSE(pressView()) << "a view's press while the new Search's link is out ran";
  EXPECT_EQ(viewPressesRun, 0);
  EXPECT_EQ(std::count(told.begin(), told.end(), false), 0) << "the hold was let go within the new Search";
  EXPECT_TRUE(window->OperationHeld());

  window->Workers().RequestStop();  // the link's read ends and the link reports
  ASSERT_TRUE(ProcessEventsUntil([&] { return !window->OperationHeld(); }));
  EXPECT_EQ(std::count(told.begin(), told.end(), false), 1);
  EXPECT_FALSE(told.back());
  EXPECT_EQ(reportedWhenFree, std::optional<bool>(true)) << "the hold was let go before the link reported";
}

}  // namespace
