#pragma once

// A ViewHost for testing a view, page or dialog without the main window: records every call in
// order, keeps the status text and the busy count, answers prompts with a FakePrompt and
// serves cross-thread and queued calls on the test's event loop.
//
//   RecordingViewHost host;
//   MyView view;  view.SetHost(&host);
//   host.prompt.ExpectSaveFile(path);
//   ... drive the view ...
//   EXPECT_EQ(host.Calls(), (std::vector<std::string>{"ClearStatusText", "ShowStatusTextId(239)"}));
#include <QApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_prompt.h"
#include "support/recording_report_dialogs.h"
#include "views/queued_call.h"
#include "views/view_host.h"

class RecordingViewHost : public ViewHost {
 public:
  void ClearStatusText() override {
    Record("ClearStatusText");
    SetStatus({});
  }
  void ShowErrorCode(int code, std::uint32_t value) override {
    Record("ShowErrorCode(" + std::to_string(code) + ", " + std::to_string(value) + ")");
  }
  void ShowStatusTextId(int textId) override { Record("ShowStatusTextId(" + std::to_string(textId) + ")"); }
  void ShowStatusText(const QString& text) override {
    Record("ShowStatusText(" + text.toStdString() + ")");
    SetStatus(text);
  }
  void SuspendButtons() override { Record("SuspendButtons"); }
  void ResumeButtons() override { Record("ResumeButtons"); }
  // One operation at a time, as the main window keeps it: a press while held is refused; the
  // hold lasts while the press runs and until the workers it started have ended.
  bool Press(const std::function<void()>& handler) override {
    Record("Press");
    if (OperationHeld()) {
      Record("PressRefused");
      return false;
    }
    ++pressing_;
    ShowHold();
    handler();
    --pressing_;
    ShowHold();
    return true;
  }
  bool StartWorker(std::function<void(std::stop_token)> body) override {
    Record("StartWorker");
    ++workersRunning_;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, body = std::move(body)](std::stop_token stop) {
      body(stop);
      // The hold goes on this thread, as the window lets its own go, so that whoever sees it
      // gone finds the views already told.
      PostQueuedCall(&postReceiver_, [this] {
        --workersRunning_;
        ShowHold();
      });
    });
    return true;
  }
  bool OperationHeld() const override { return pressing_ > 0 || workersRunning_.load() > 0; }
  std::shared_ptr<void> WatchHold(std::function<void(bool held)> changed) override {
    auto watch = std::make_shared<std::function<void(bool)>>(std::move(changed));
    holdWatches_.push_back(watch);
    return watch;
  }
  // Ends the workers the views started and waits for them, as Search does: their calls onto
  // this thread are served meanwhile.
  void StopWorkers() {
    std::vector<std::jthread> workers;
    {
      std::lock_guard lock(mutex_);
      workers.swap(workers_);
    }
    for (auto& worker : workers) worker.request_stop();
    while (workersRunning_.load() > 0) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    workers.clear();
  }
  ~RecordingViewHost() override { StopWorkers(); }

  void RaiseBusy() override {
    Record("RaiseBusy");
    ++busy_;
  }
  void LowerBusy() override {
    Record("LowerBusy");
    --busy_;
  }
  int BusyCount() const override { return busy_.load(); }
  UserTableFactory UserTables() override { return userTables; }
  void OperationSucceeded() override { Record("OperationSucceeded"); }
  void ExportStarted(std::uint32_t sessions) override { Record("ExportStarted(" + std::to_string(sessions) + ")"); }
  void ExportProgress(std::uint32_t done) override { Record("ExportProgress(" + std::to_string(done) + ")"); }
  void ExportCompleted() override { Record("ExportCompleted"); }
  Prompt& GetPrompt() override { return prompt; }
  QWidget* DialogParent() override { return nullptr; }
  ReportDialogOpener& DialogOpener() override { return dialogs; }

  // From a worker the call waits for the test's event loop (ProcessEventsUntil or
  // WaitForQueuedCalls on the test thread); on the test thread it runs at once.
  bool CallOnUi(const std::function<void()>& call) override {
    if (QThread::currentThread() == qApp->thread()) {
      call();
      return true;
    }
    // Waited for through a future rather than Qt's blocking call, whose semaphore
    // ThreadSanitizer cannot see: what the call read is then ordered before the worker goes on.
    std::promise<void> done;
    std::future<void> served = done.get_future();
    PostQueuedCall(qApp, [&call, &done] {
      call();
      done.set_value();
    });
    served.wait();
    return true;
  }
  // Runs when the test next serves queued calls (WaitForQueuedCalls); dropped when the host
  // goes first, as the main window's are, so that a load still running at the end of one test
  // reaches no host of the next.
  void Post(std::function<void()> call) override {
    Record("Post");
    PostQueuedCall(&postReceiver_, std::move(call));
  }

  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  // The status text as the main window would show it (ShowStatusText and ClearStatusText;
  // texts by id or error code are in Calls()).
  QString StatusText() const {
    std::lock_guard lock(mutex_);
    return status_;
  }

  FakePrompt prompt;
  // The certificate and summary dialogs the view asked for.
  RecordingReportDialogs dialogs;
  // What UserTables() gives the views (none unless a test sets one).
  UserTableFactory userTables;

 private:
  void Record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  void SetStatus(const QString& text) {
    std::lock_guard lock(mutex_);
    status_ = text;
  }

  // Tells the watches the hold as it is now.
  void ShowHold() {
    const auto watches = holdWatches_;
    for (const auto& weak : watches) {
      if (const auto watch = weak.lock()) (*watch)(OperationHeld());
    }
  }

  QObject postReceiver_;
  int pressing_ = 0;
  std::atomic<int> workersRunning_{0};
  std::vector<std::jthread> workers_;
  std::vector<std::weak_ptr<std::function<void(bool)>>> holdWatches_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  QString status_;
  std::atomic<int> busy_{0};
};
