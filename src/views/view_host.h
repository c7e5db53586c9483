#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

#include "model/product/user_table.h"
#include "views/report_dialog_opener.h"

class Prompt;
class QWidget;

// What a device view, page or dialog may ask of the main window. The main window gives one to
// every view it creates; a view reaches the main window only through it, never through the
// window class itself. Tests give a recording host.
//
// Calls marked "any thread" may come from a worker (the disk loaders, the export); the host
// runs the main window's part on the user-interface thread and returns when it is done. The
// others are user-interface thread only.
class ViewHost {
 public:
  virtual ~ViewHost() = default;

  // ---- the status pane ----
  // Empties the main window's message text; views do so before an apply, a template load or
  // save, and before validating an interval.
  virtual void ClearStatusText() = 0;
  // The text of an error code with its value (codes 4 to 11 range and input errors, 12 a file
  // that cannot be opened with the system's error code); any thread.
  virtual void ShowErrorCode(int code, std::uint32_t value) = 0;
  // A user-interface text by id, or a text; any thread.
  virtual void ShowStatusTextId(int textId) = 0;
  virtual void ShowStatusText(const QString& text) = 0;

  // ---- the operation buttons ----
  // Saves the enabled state of the eight operation buttons and disables them (entering a live
  // readings page); ResumeButtons restores them unless the selected view's download runs.
  virtual void SuspendButtons() = 0;
  virtual void ResumeButtons() = 0;

  // ---- one operation at a time (user-interface thread) ----
  // A view's control that starts device work (a page's Save, Read or Write) was pressed: handler
  // runs as an operation of the window, which it holds from the press, before any question or
  // worker, until the handler has returned and every worker it started through StartWorker has
  // ended. While another operation holds the window the press is refused, its reason shown, and
  // false is returned without running handler.
  virtual bool Press(const std::function<void()>& handler) = 0;
  // Starts a view's device worker among the window's own workers: the window stays held while it
  // runs, and Search, a new selection and close end it and wait for it before anything it may use
  // goes. The body shows its end (through CallOnUi) before it returns and returns soon after its
  // stop token is triggered. False, with nothing started, once the window is closing.
  virtual bool StartWorker(std::function<void(std::stop_token)> body) = 0;
  // Starts the worker of readings the user watches for as long as wanted (live readings) of the
  // selected instrument. It holds the window as StartWorker's does, but gives way: a new
  // selection, Search and close end it (its stop token) and wait for it where they would be
  // refused. An instrument docked in a station is reached through it, the station's relay
  // switched to it before body runs and back off once body has returned; when the station does
  // not switch, body runs with its stop already requested. body runs once whenever true is
  // returned.
  virtual bool StartReadingsWorker(std::function<void(std::stop_token)> body) { return StartWorker(std::move(body)); }
  // Whether an operation holds the window; a view keeps its device controls off meanwhile.
  virtual bool OperationHeld() const = 0;
  // changed(held) runs on the user-interface thread whenever the hold is taken or let go, until
  // the returned watch is dropped.
  [[nodiscard]] virtual std::shared_ptr<void> WatchHold(std::function<void(bool held)> changed) = 0;

  // ---- the busy count (any thread) ----
  // A view raises it when it starts loading from a disk and lowers it once when that load ends,
  // however it ends; the main window's buttons follow it.
  virtual void RaiseBusy() = 0;
  virtual void LowerBusy() = 0;
  virtual int BusyCount() const = 0;
  // An operation that a view ran ended (a disk loader reports its end this way, whatever it
  // found); any thread.
  virtual void OperationSucceeded() = 0;

  // ---- export progress of a whole-datalog export (any thread) ----
  virtual void ExportStarted(std::uint32_t sessions) = 0;
  virtual void ExportProgress(std::uint32_t sessionsDone) = 0;
  virtual void ExportCompleted() = 0;

  // ---- prompts and windows ----
  // Every message box, modal dialog, file choice and print dialog; user-interface thread.
  virtual Prompt& GetPrompt() = 0;
  // The parent for a view's dialogs.
  virtual QWidget* DialogParent() = 0;

  // The certificate and summary dialogs; by default none (see UnavailableReportDialogs).
  virtual ReportDialogOpener& DialogOpener() {
    static UnavailableReportDialogs none;
    return none;
  }

  // ---- the user database ----
  // Makes accessors of the user table; empty without a database.
  virtual UserTableFactory UserTables() { return {}; }

  // ---- calls between threads and queued calls ----
  // Runs call on the user-interface thread and waits for it (a worker's synchronous message);
  // false, with the call not run, once the window is closing.
  virtual bool CallOnUi(const std::function<void()>& call) = 0;
  // Queues call to run on the user-interface thread after the current event (a posted message:
  // a cell edit completed, the user list changed, a sensor's unit changed); any thread.
  virtual void Post(std::function<void()> call) = 0;
};
