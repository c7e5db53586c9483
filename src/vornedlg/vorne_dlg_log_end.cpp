// The end of the log operations (download, parse worker, Stop, clear) and the datalog export's
// progress in the status bar.
#include <glog/logging.h>

#include <QLabel>
#include <QProgressBar>

#include "model/product/product.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/kvcommon.h"
#include "views/device_view.h"
#include "views/multi_gas/dlg_gx900_msg.h"
#include "vornedlg/download_control.h"
#include "vornedlg/export_progress.h"
#include "vornedlg/item_data.h"
#include "vornedlg/model_operations.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr int kTextDownloading = 149;
constexpr int kTextCompleted = 153;
constexpr int kTextFailed = 157;
constexpr int kTextClearLinkLost = 1205;
constexpr int kTextPowerOff = 144;
constexpr int kTextGetEvents = 145;
constexpr int kTextExportStarted = 697;
constexpr int kTextExportProgress = 698;
constexpr int kTextExportCompleted = 699;
// Page types of DeviceView::ShowPage.
constexpr int kDatalogPageType = 3;
constexpr int kBumpCalPageType = 5;

}  // namespace

std::optional<std::intptr_t> CVorneDlg::OnLogOperationMessage(unsigned message, std::uintptr_t wParam) {
  namespace M = VorneMsg;
  const auto value = static_cast<std::uint32_t>(wParam);
  switch (message) {
    case M::kDownloadStarted: return OnDownloadStarted(value);
    case M::kDownloadParsing: return OnDownloadParsing();
    case M::kDownloadEnded: return OnDownloadEnded();
    case M::kDownloadFailed: return OnDownloadFailed();
    case M::kClearStarted: return OnClearStarted(value);
    case M::kClearSucceeded: return OnClearEnded(155);
    case M::kClearFailed: return OnClearEnded(value == M::kClearLinkLost ? kTextClearLinkLost : 158);
    case M::kExportStarted: return OnExportStarted(value);
    case M::kExportProgress: return OnExportProgress(value);
    case M::kExportCompleted: return OnExportCompleted();
    default: return std::nullopt;
  }
}

// ---- 0x7F3, 0x7F2, 0x7F7 ----

std::intptr_t CVorneDlg::OnDownloadParsing() {
  // Stop may have come while the download worker was handing over; the parse worker then ends
  // at its first wait.
  if (download_ != nullptr && (download_->IsEnded() || download_->IsCancelled())) return 0;
  SetStatusText(UiText(kTextDownloading));
  panes_[2]->clear();
  panes_[1]->clear();
  UpdateButtons(GetCommonUtils().CurrentOperation(), 3);
  const std::uint32_t code = download_ != nullptr ? download_->ViewCode() : operationTarget_.value_or(0);
  SetViewOperationState(code, 3);
  if (const auto slot = ViewSlotForCode(code)) View(*slot)->ShowDatalogWhileParsing();
  return 0;
}

std::intptr_t CVorneDlg::OnDownloadEnded() {
  ShowDownloadEnd(true);
  return 0;
}

std::intptr_t CVorneDlg::OnDownloadFailed() {
  ShowDownloadEnd(false);
  UpdateButtons(6, 4);
  return 0;
}

// Every worker ends the operation only once it has put the instrument back and closed its link,
// stopped or not: the end closes nothing and asks no instrument anything on this thread, and a
// Stop that came after the worker finished changes nothing here.
void CVorneDlg::ShowDownloadEnd(bool completed) {
  SelectedDevice device;
  if (models_ != nullptr && GetSelectedDevice(device) && device.multiGas != nullptr) {
    EndMultiGasDownload(device);
  }
  progress_->hide();
  SetStatusText(downloadEndNote_.isEmpty() ? UiText(completed ? kTextCompleted : kTextFailed) : downloadEndNote_);
  downloadEndNote_.clear();
  panes_[2]->clear();
  panes_[1]->clear();
  OnOperationEnded();
  UpdateButtons(4, 1);
}

// The download's worker switched the detector's encrypted transfer off as it closed the link.
// The STEL/TWA worker starts only once no download worker touches the sessions any more.
void CVorneDlg::EndMultiGasDownload(const SelectedDevice& device) { models_->StartStelTwaThread(*device.multiGas); }

// The operation's own target, recorded when it raised the busy counter, decides what ends:
// the selection may no longer decode, and the counter must fall once per raise.
void CVorneDlg::OnOperationEnded() {
  std::uint32_t code = 0;
  if (operationTarget_) {
    code = *operationTarget_;
  } else {
    bool inBootLoader = false;
    int parentFamily = 0;
    std::uint32_t channel = 0;
    if (!GetSelectedFamily(inBootLoader, code, parentFamily, channel)) return;
  }
  SetViewOperationState(code, 4);
  const auto slot = ViewSlotForCode(code);
  DeviceView* view = slot ? View(*slot) : nullptr;
  if (view != nullptr && (code == ViewCode::kMultiGas || code == ViewCode::kPid || code == ViewCode::kMultiGas8)) {
    view->EnableRealtimeControls(true);
  }
  if (operationTarget_) {
    --BusyCounter();
    operationTarget_.reset();
  }
  UpdateButtons(GetCommonUtils().CurrentOperation(), 4);
  RestoreViewAfterLog(code);
  StopDownloadTimer();
}

void CVorneDlg::RestoreViewAfterLog(std::uint32_t code) {
  using namespace ViewCode;
  if (IsSingleGasCode(code) || code == kSingleGas17) {
    SetButtonCaption(VorneCtrl::kDownload, kTextPowerOff);
    return;
  }
  const auto slot = ViewSlotForCode(code);
  if (!slot || code == kStation16) return;
  DeviceView* view = View(*slot);
  view->EndLogOperation();
  if (code == kMultiGas) {
    SetButtonCaption(VorneCtrl::kDownload, ButtonText::kDownloadLogAndEvent);
    view->EndDeviceAccess();
    const Product* product = view->GetProduct();
    if (product != nullptr && models_ != nullptr && models_->GetWirelessState(*product) == 0) {
      ShowFirmwareVersionMessage();
    }
  } else if (code == kDiffusionMultiGas) {
    // The download showed the datalog page; without intra mode the view has no tab for it, and
    // the events just read are what the download brought.
    const bool intraMode = SysParaFlag("GX920IntraMode");
    SetButtonCaption(VorneCtrl::kDownload, intraMode ? ButtonText::kDownloadLogAndEvent : kTextGetEvents);
    view->ShowPage(intraMode ? kDatalogPageType : kBumpCalPageType);
  } else if (code == kFamily22) {
    view->EndDeviceAccess();
  } else if (code == kPid) {
    SetButtonCaption(VorneCtrl::kDownload,
                     SysParaFlag("ReadEventFlag") ? ButtonText::kDownloadLogAndEvent : ButtonText::kDownloadLog);
    view->EndDeviceAccess();
  }
}

void CVorneDlg::ShowFirmwareVersionMessage() {
  CDlgGX900Msg message;
  message.SetTitleText(UiText(147));
  message.SetMessageText(UiText(148));
  prompt_->RunModal(message);
}

// Stop: the Clear Log button while a download runs, is paused or resumed, and Yes to the
// question when the window is closed during one. The worker ends the operation itself, as
// stopped, once it has put the instrument back and closed its link: its link is never closed
// under it. A detector's Stop cuts the request in flight short, so that comes moments after the
// press; a station's worker stops before its next record.
void CVorneDlg::StopDownload(std::uint32_t code) {
  if (download_ != nullptr) {
    if (download_->IsEnded() || download_->IsCancelled()) return;
    download_->Cancel();
    UpdateButtons(-1, 1);  // nothing more to press until the end
    return;
  }
  // No download was started: only the view's state is left to end.
  SetViewOperationState(code, 4);
  StopDownloadTimer();
}

// ---- export progress ----

std::intptr_t CVorneDlg::OnExportStarted(std::uint32_t total) {
  UpdateButtons(-1, 1);
  StartOperationTimer(VorneTimer::kExport);
  exportTotal_ = total;
  elapsedSeconds_ = 0;
  SetStatusText(UiText(kTextExportStarted));
  progress_->setValue(0);
  progress_->show();
  return 0;
}

std::intptr_t CVorneDlg::OnExportProgress(std::uint32_t done) {
  progress_->setValue(ExportPercent(done, exportTotal_));
  SetStatusText(QString::number(done) + QLatin1Char(' ') + UiText(kTextExportProgress));
  return 0;
}

std::intptr_t CVorneDlg::OnExportCompleted() {
  StopOperationTimer(VorneTimer::kExport);
  elapsedSeconds_ = 0;
  progress_->hide();
  UpdateButtons(1, 1);
  panes_[1]->clear();
  panes_[2]->clear();
  SetStatusText(UiText(kTextExportCompleted));
  return 0;
}
