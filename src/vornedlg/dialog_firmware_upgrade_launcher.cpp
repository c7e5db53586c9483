/*
 * Runs the firmware upgrade dialog modally, copies its outcome before the dialog is destroyed, and
 * then carries out a quit that RequestQuit had put off.
 */
#include "vornedlg/dialog_firmware_upgrade_launcher.h"

#include <glog/logging.h>

#include <QMetaObject>
#include <QWidget>

#include "views/dlg_firmware_upgrade.h"
#include "vornedlg/prompt.h"

void DialogFirmwareUpgradeLauncher::RunModal(const FirmwareUpgradeRequest& request) {
  CDlgFirmwareUpgrade dialog(prompt_, &window_);
  dialog.SetProductId(request.productId);
  dialog.SetProducts(request.products);
  open_ = &dialog;
  prompt_.RunModal(dialog);
  // The dialog is a local object, so the pointer is cleared before it goes; IsUpgrading then
  // answers false.
  open_ = nullptr;
  leftIncomplete_ = dialog.LeftIncomplete();
  upgraded_ = dialog.Upgraded();
  if (quitPending_) {
    QWidget* window = &window_;
    // Queued, so the window closes from the event loop and not inside this call.
    QMetaObject::invokeMethod(window, [window] { window->close(); }, Qt::QueuedConnection);
  }
}

int DialogFirmwareUpgradeLauncher::GetProductFamily(std::uint32_t productId) {
  return CDlgFirmwareUpgrade::GetProductFamily(productId);
}

bool DialogFirmwareUpgradeLauncher::IsUpgrading() const { return open_ != nullptr && open_->IsBusy(); }

void DialogFirmwareUpgradeLauncher::RequestQuit() {
  if (IsUpgrading()) {
    LOG(INFO) << "quit waits for the firmware upgrade's result";
    quitPending_ = true;
    return;
  }
  window_.close();
}
