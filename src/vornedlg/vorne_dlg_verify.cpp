// Whether the selected instrument is still the one its tree item was made for, asked on a
// worker before Write, Download Log, Clear Log and Firmware Upgrade: a silent instrument takes
// seconds to give up, and the window stays usable meanwhile.
#include <glog/logging.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <string>

#include "utils/tool/common_com.h"
#include "vornedlg/device_verification.h"
#include "vornedlg/selected_device.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr int kTextPleaseWait = 196;

}  // namespace

void CVorneDlg::VerifySelectedDeviceThen(std::function<void(std::uint8_t verdict)> then) {
  SelectedDevice device;
  if (!GetSelectedDevice(device)) {
    LOG(INFO) << "Failed to get selected device info.";
    then(Verification::kNoAnswer);
    return;
  }
  if (models_ == nullptr) {
    LOG(WARNING) << "No model operations; the device cannot be asked";
    then(Verification::kNoAnswer);
    return;
  }
  // The worker holds the status as plain text: a QString it let go of would be counted down
  // with atomics inside Qt, out of ThreadSanitizer's sight.
  const std::string statusBefore = panes_[3]->text().toStdString();
  SetStatusText(UiText(kTextPleaseWait));
  ModelOperations* models = models_;
  // The operation's hold keeps the tree and the buttons off until the operation the verdict
  // lets start has ended too.
  const bool started = workers_.Start([this, models, device, statusBefore, then](std::stop_token stop) {
    const std::uint8_t verdict = VerifyDevice(*models, device);
    if (stop.stop_requested()) return;
    CommonCom::ReleaseClaims();  // the operation's worker starts on these links from the call
    bridge_.Call([&] {
      SetStatusText(QString::fromStdString(statusBefore));
      then(verdict);
    });
  });
  if (!started) SetStatusText(QString::fromStdString(statusBefore));
}

void CVorneDlg::VerifiedForLogOperationThen(std::function<void()> next) {
  VerifySelectedDeviceThen([this, next = std::move(next)](std::uint8_t verdict) {
    if (verdict == Verification::kSameDevice) {
      next();
      return;
    }
    Dispatch(VorneMsg::kStatusTextId, 0, VerificationTextId(verdict));
  });
}
