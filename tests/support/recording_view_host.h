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
#include <mutex>
#include <string>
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
    return QMetaObject::invokeMethod(qApp, call, Qt::BlockingQueuedConnection);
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

  QObject postReceiver_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  QString status_;
  std::atomic<int> busy_{0};
};
