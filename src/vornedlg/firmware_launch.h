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
// Said when a docked instrument in its boot loader cannot be told from the others in its station.
inline constexpr int kTextDockedChannelUnknown = 7890;

// What the upgrade of a device in its boot loader opens: the request by view family code, a
// docked instrument's with its station channel; none for codes that have no upgrade, nor when
// the channel is not known, then with the text id of why.
struct BootLoaderLaunch {
  std::optional<FirmwareUpgradeRequest> request;
  int refusal = 0;
};
BootLoaderLaunch BootLoaderRequestFor(const SelectedDevice& device);

// The Firmware Upgrade button and the boot-loader launch of the main window.
class FirmwareLaunch {
 public:
  explicit FirmwareLaunch(CVorneDlg& dlg) : dlg_(dlg) {}

  void OnBnClickedFirmwareUpgrade();
  void OpenFirmwareUpgrade();
  // The rest of the button's work once the instrument was asked.
  void LaunchVerified(std::uint8_t verdict);

 private:
  void Run(const FirmwareUpgradeRequest& request);
  // The last run left half an image in a flash part.
  bool LeftIncomplete() const;
  // Closes the link on a worker, then runs the dialog on this thread and ends the upgrade.
  void ClosePortThenRun(Product& product, const FirmwareUpgradeRequest& request);

  CVorneDlg& dlg_;
};
