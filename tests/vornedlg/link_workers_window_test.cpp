// A new Search and closing the window end the workers still on a link (its exit event) and wait
// for them before the device records go; a worker whose own call runs the Search is not waited
// for, since it waits for the Search.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

#include "support/fake_device_links.h"
#include "support/fake_prompt.h"
#include "support/noting_directory.h"
#include "support/widget_test_app.h"
#include "utils/tool/common_com.h"
#include "vornedlg/device_search.h"
#include "vornedlg/vorne_dlg.h"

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

}  // namespace
