/*
 * Turns what a view asks for into traffic with the main window. Status texts, button locking and
 * export progress go out through window_.Send as private messages, with their arguments packed
 * into wParam and lParam; workers, hold watches, prompts and dialog helpers are calls straight
 * into the window. The host keeps no state beyond its reference to the window; the busy count
 * lives in BusyCounter().
 */
#include "vornedlg/vorne_view_host.h"

#include "utils/kivrel/busy_counter.h"
#include "views/queued_call.h"
#include "vornedlg/device_search.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

// Clearing shares the error message: code 0 with value 0, exactly what ShowErrorCode(0, 0) would
// send.
void VorneViewHost::ClearStatusText() { window_.Send(VorneMsg::kShowError, 0, 0); }

void VorneViewHost::ShowErrorCode(int code, std::uint32_t value) {
  window_.Send(VorneMsg::kShowError, static_cast<std::uintptr_t>(code), static_cast<std::intptr_t>(value));
}

// wParam 1: the view's own texts come without the warning beep.
void VorneViewHost::ShowStatusTextId(int textId) { window_.Send(VorneMsg::kStatusTextId, 1, textId); }

void VorneViewHost::ShowStatusText(const QString& text) {
  // The message carries only the address of this local buffer, so the receiver must finish with
  // the text or copy it before Send returns.
  const QByteArray utf8 = text.toUtf8();
  window_.Send(VorneMsg::kStatusText, 1, reinterpret_cast<std::intptr_t>(utf8.constData()));
}

void VorneViewHost::SuspendButtons() { window_.Send(VorneMsg::kSuspendButtons); }

void VorneViewHost::ResumeButtons() { window_.Send(VorneMsg::kResumeButtons); }

bool VorneViewHost::Press(const std::function<void()>& handler) { return window_.PressForView(handler); }

bool VorneViewHost::StartWorker(std::function<void(std::stop_token)> body) {
  return window_.StartViewWorker(std::move(body));
}

bool VorneViewHost::StartReadingsWorker(std::function<void(std::stop_token)> body) {
  return window_.StartReadingsWorker(std::move(body));
}

bool VorneViewHost::OperationHeld() const { return window_.OperationHeld(); }

std::shared_ptr<void> VorneViewHost::WatchHold(std::function<void(bool held)> changed) {
  return window_.WatchHold(std::move(changed));
}

void VorneViewHost::RaiseBusy() { ++BusyCounter(); }

void VorneViewHost::LowerBusy() {
  // Lowered first, so that a window looking at the count from NoteBusyLowered finds it already
  // reduced.
  --BusyCounter();
  window_.NoteBusyLowered();
}

int VorneViewHost::BusyCount() const { return BusyCounter().load(); }

// A view's finished operation is reported with the message of a successful read, without
// arguments.
void VorneViewHost::OperationSucceeded() { window_.Send(VorneMsg::kReadSucceeded); }

void VorneViewHost::ExportStarted(std::uint32_t sessions) { window_.Send(VorneMsg::kExportStarted, sessions); }

void VorneViewHost::ExportProgress(std::uint32_t sessionsDone) { window_.Send(VorneMsg::kExportProgress, sessionsDone); }

void VorneViewHost::ExportCompleted() { window_.Send(VorneMsg::kExportCompleted); }

Prompt& VorneViewHost::GetPrompt() { return window_.GetPrompt(); }

QWidget* VorneViewHost::DialogParent() { return &window_; }

ReportDialogOpener& VorneViewHost::DialogOpener() { return window_.GetReportDialogs(); }

UserTableFactory VorneViewHost::UserTables() { return window_.Search().GetUserTableFactory(); }

bool VorneViewHost::CallOnUi(const std::function<void()>& call) { return window_.CallOnUi(call); }

// Dropped with the window when it goes first, as a posted message to a destroyed window is.
void VorneViewHost::Post(std::function<void()> call) { PostQueuedCall(&window_, std::move(call)); }
