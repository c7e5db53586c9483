#pragma once

#include <cstdint>

#include "vornedlg/firmware_upgrade_launcher.h"

class CDlgFirmwareUpgrade;
class Prompt;
class QWidget;

// The program's firmware upgrade launcher: the upgrade dialog over the main window, run
// modally through the window's prompt. A quit asked for while an upgrade runs waits for the
// upgrade's result.
class DialogFirmwareUpgradeLauncher final : public FirmwareUpgradeLauncher {
 public:
  DialogFirmwareUpgradeLauncher(QWidget& window, Prompt& prompt) : window_(window), prompt_(prompt) {}

  void RunModal(const FirmwareUpgradeRequest& request) override;
  int GetProductFamily(std::uint32_t productId) override;
  bool IsUpgrading() const override;
  bool LeftIncomplete() const override { return leftIncomplete_; }
  bool Upgraded() const override { return upgraded_; }

  // Closes the window now, or once the running upgrade has shown its result.
  void RequestQuit();

 private:
  QWidget& window_;
  Prompt& prompt_;
  CDlgFirmwareUpgrade* open_ = nullptr;
  bool quitPending_ = false;
  bool leftIncomplete_ = false;
  bool upgraded_ = false;
};
