/*
 * Declares the adapter through which views reach the main window without including its header:
 * views work against ViewHost, and this class passes their calls on to the CVorneDlg it was built
 * with.
 */
#pragma once

#include "views/view_host.h"

class CVorneDlg;

// The main window as its views see it: each call is the private message the view sent.
class VorneViewHost final : public ViewHost {
 public:
  explicit VorneViewHost(CVorneDlg& window) : window_(window) {}

  void ClearStatusText() override;
  void ShowErrorCode(int code, std::uint32_t value) override;
  void ShowStatusTextId(int textId) override;
  void ShowStatusText(const QString& text) override;
  void SuspendButtons() override;
  void ResumeButtons() override;
  bool Press(const std::function<void()>& handler) override;
  bool StartWorker(std::function<void(std::stop_token)> body) override;
  bool StartReadingsWorker(std::function<void(std::stop_token)> body) override;
  bool OperationHeld() const override;
  std::shared_ptr<void> WatchHold(std::function<void(bool held)> changed) override;
  void RaiseBusy() override;
  // Must follow a RaiseBusy, one for one, or the shared count does not return to where it started.
  void LowerBusy() override;
  int BusyCount() const override;
  void OperationSucceeded() override;
  void ExportStarted(std::uint32_t sessions) override;
  void ExportProgress(std::uint32_t sessionsDone) override;
  void ExportCompleted() override;
  Prompt& GetPrompt() override;
  QWidget* DialogParent() override;
  ReportDialogOpener& DialogOpener() override;
  UserTableFactory UserTables() override;
  bool CallOnUi(const std::function<void()>& call) override;
  void Post(std::function<void()> call) override;

 private:
  // Not owned; the window must outlive this host, since nearly every call here goes through it.
  CVorneDlg& window_;
};
