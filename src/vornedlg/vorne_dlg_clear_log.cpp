// Clear Log: erases the selected instrument's datalog after a confirmation, on a worker; the
// same button stops the download that holds the window.
#include <glog/logging.h>

#include <QLabel>
#include <QProgressBar>

#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/kvcommon.h"
#include "views/device_view.h"
#include "vornedlg/datalog_device.h"
#include "vornedlg/device_link_watch.h"
#include "vornedlg/download_control.h"
#include "vornedlg/item_data.h"
#include "vornedlg/prompt.h"
#include "vornedlg/read_operation.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr int kTextSelectDevice = 130;
constexpr int kTextNotSupported = 109;
constexpr int kTextOpenFailed = 132;
constexpr int kTextConfirm = 135;
constexpr int kTextErasing = 152;
constexpr int kTextLinkLost = 1205;

bool IsClearableCode(std::uint32_t code) {
  using namespace ViewCode;
  switch (code) {
    case kStation5: case kStation12: case kStation15: case kMultiGas: case kMultiGas8:
    case kDiffusionMultiGas: case kFamily22: case kPid: case kFormaldehyde: case kSingleGas17:
      return true;
    default:
      return false;
  }
}

// Views whose pages must not send commands while the clear runs.
bool HoldsDeviceAccess(std::uint32_t code) {
  using namespace ViewCode;
  return code == kMultiGas || code == kMultiGas8 || code == kPid || code == kFamily22;
}

}  // namespace

void CVorneDlg::OnBnClickedClearLog() {
  Press(VorneCtrl::kClear, [this] { ClearLogPressed(); });
}

void CVorneDlg::ClearLogPressed() {
  bool inBootLoader = false;
  std::uint32_t code = 0, channel = 0;
  int parentFamily = 0;
  if (!GetSelectedFamily(inBootLoader, code, parentFamily, channel)) {
    Dispatch(VorneMsg::kStatusTextId, 0, kTextSelectDevice);
    return;
  }
  if (!IsClearableCode(code)) return;
  VerifiedForLogOperationThen([this] {
    SelectedDevice device;
    if (!GetSelectedDevice(device)) {
      Dispatch(VorneMsg::kStatusTextId, 0, kTextSelectDevice);
      return;
    }
    HoldChangesInstrument();  // a close waits for the clear; the check before it is cut
    workers_.Start([this, device](std::stop_token) { ClearLogThread(device); });
  });
}

bool CVorneDlg::StopHeldDownload() {
  if (download_ == nullptr || download_->IsEnded() || !IsClearableCode(download_->ViewCode())) return false;
  const std::uint32_t code = download_->ViewCode();
  const int state = GetViewOperationState(code);
  if (state != 1 && state != 2 && state != 3) return false;
  StopDownload(code);
  return true;
}

void CVorneDlg::ClearLogThread(SelectedDevice device) {
  std::unique_ptr<DatalogClearDevice> clear = logDevices_ != nullptr ? logDevices_->ClearDevice(device) : nullptr;
  if (clear == nullptr) {
    // A family without a clear says so instead of ending as if it had cleared.
    Send(VorneMsg::kStatusTextId, 0, kTextNotSupported);
  } else {
    const auto slot = ViewSlotForCode(device.viewCode);
    DeviceView* view = nullptr;
    if (slot && HoldsDeviceAccess(device.viewCode)) {
      OnUi([&] {
        view = View(*slot);
        if (view != nullptr) view->BeginDeviceAccess();
      });
    }
    if (models_ != nullptr) {
      // One operation on the links: once one is lost or silent, nothing more waits on it.
      const DeviceLinkWatch links(*models_, device);
      RunClearLog(*clear, &links);
    } else {
      RunClearLog(*clear, nullptr);
    }
    if (view != nullptr) OnUi([view] { view->EndDeviceAccess(); });
  }
  OnUi([this] { UpdateButtons(GetCommonUtils().CurrentOperation(), 1); });
}

// 0x7F8 goes out only once the link is open, so that a result message always follows it. The
// question comes before the first request: however long it stands, it is no silence of the
// instrument.
void CVorneDlg::RunClearLog(DatalogClearDevice& device, const DeviceLinkWatch* links) {
  Prompt::Answer answer = Prompt::Answer::kCancel;
  OnUi([&] {
    answer = prompt_->ShowMessage(this, UiText(kTextConfirm), Prompt::Icon::kQuestion, Prompt::Buttons::kOkCancel);
  });
  if (answer != Prompt::Answer::kOk) return;
  if (!device.OpenLink()) {
    // A link that opened and then lost its instrument on the way to it (a station that stopped
    // answering while it switches its relay) is no port that failed to open.
    const bool lost = links != nullptr && links->InstrumentLost();
    Send(VorneMsg::kStatusTextId, 0, lost ? kTextLinkLost : kTextOpenFailed);
    return;
  }
  Send(VorneMsg::kClearStarted, device.StartedCode());
  const bool cleared = device.ClearDatalog();
  // A clear whose link failed in the operation has failed, whatever its steps made of their own
  // results, and says that the instrument was lost.
  const bool lost = links != nullptr && links->LinkFailed();
  if (cleared && !lost) {
    Send(VorneMsg::kClearSucceeded);
  } else {
    Send(VorneMsg::kClearFailed, lost ? VorneMsg::kClearLinkLost : 0);
  }
  device.CloseLink();
}

std::intptr_t CVorneDlg::OnClearStarted(std::uint32_t code) {
  SetStatusText(UiText(kTextErasing));
  progress_->setValue(0);
  progress_->show();
  UpdateButtons(-1, 1);
  ++BusyCounter();
  // The end acts on the selected family's view: 0x7F8 carries 0 for single-gas instruments.
  bool inBootLoader = false;
  std::uint32_t selected = 0, channel = 0;
  int parentFamily = 0;
  operationTarget_ = GetSelectedFamily(inBootLoader, selected, parentFamily, channel) ? selected : code;
  using namespace ViewCode;
  if (code == kFormaldehyde || code == kPid || code == kMultiGas8 || code == kMultiGas ||
      code == kDiffusionMultiGas || code == kFamily22) {
    if (const auto slot = ViewSlotForCode(code)) View(*slot)->BeginDatalogClear();
  }
  return 0;
}

std::intptr_t CVorneDlg::OnClearEnded(int statusTextId) {
  progress_->hide();
  panes_[1]->clear();
  panes_[2]->clear();
  SetStatusText(UiText(statusTextId));
  OnOperationEnded();
  return 0;
}
