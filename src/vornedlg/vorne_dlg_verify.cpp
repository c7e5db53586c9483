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

CVorneDlg::ControlStates CVorneDlg::DisableOperationControls() {
  ControlStates states;
  states.tree = tree_->isEnabled();
  for (std::size_t i = 0; i < VorneCtrl::kOperationButtons.size(); ++i) {
    QPushButton* button = Button(VorneCtrl::kOperationButtons[i]);
    states.buttons[i] = button->isEnabled();
    button->setEnabled(false);
  }
  tree_->setEnabled(false);
  return states;
}

void CVorneDlg::RestoreOperationControls(const ControlStates& states) {
  tree_->setEnabled(states.tree);
  for (std::size_t i = 0; i < VorneCtrl::kOperationButtons.size(); ++i) {
    Button(VorneCtrl::kOperationButtons[i])->setEnabled(states.buttons[i]);
  }
}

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
  const ControlStates states = DisableOperationControls();
  // The worker holds the status as plain text: a QString it let go of would be counted down
  // with atomics inside Qt, out of ThreadSanitizer's sight.
  const std::string statusBefore = panes_[3]->text().toStdString();
  SetStatusText(UiText(kTextPleaseWait));
  ModelOperations* models = models_;
  const bool started = workers_.Start([this, models, device, states, statusBefore, then](std::stop_token stop) {
    const std::uint8_t verdict = VerifyDevice(*models, device);
    if (stop.stop_requested()) return;
    CommonCom::ReleaseClaims();  // the operation's worker starts on these links from the call
    bridge_.Call([&] {
      RestoreOperationControls(states);
      SetStatusText(QString::fromStdString(statusBefore));
      then(verdict);
    });
  });
  if (!started) {
    RestoreOperationControls(states);
    SetStatusText(QString::fromStdString(statusBefore));
  }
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
