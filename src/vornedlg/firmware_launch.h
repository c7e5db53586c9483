#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "vornedlg/firmware_upgrade_launcher.h"

class CVorneDlg;
class Product;
struct SelectedDevice;

// The request of the Firmware Upgrade button: the objects from the first kind of object the
// record holds.
FirmwareUpgradeRequest UpgradeRequestFor(const SelectedDevice& device, std::uint32_t productId);
// The request for a device in its boot loader, by view family code; none for codes that have
// no upgrade.
std::optional<FirmwareUpgradeRequest> BootLoaderRequestFor(const SelectedDevice& device);

// The Firmware Upgrade button and the boot-loader launch of the main window.
class FirmwareLaunch {
 public:
  explicit FirmwareLaunch(CVorneDlg& dlg) : dlg_(dlg) {}

  void OnBnClickedFirmwareUpgrade();
  void OpenFirmwareUpgradeThen(std::function<void(bool shown)> then);
  // The rest of the button's work once the instrument was asked.
  void LaunchVerified(std::uint8_t verdict);

 private:
  void Run(const FirmwareUpgradeRequest& request);
  // Closes the link on a worker, then runs the dialog on this thread; then(true) once the
  // instrument was listed again.
  void ClosePortThenRun(Product& product, const FirmwareUpgradeRequest& request,
                        std::function<void(bool shown)> then);

  CVorneDlg& dlg_;
};
