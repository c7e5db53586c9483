#pragma once

#include <array>
#include <cstdint>

class Product;

// What the firmware upgrade dialog is given: the product id it upgrades and the model objects
// at its eight positions (1 station or base object, 2 single-gas, 3 formaldehyde, 4 PID,
// 5 multi-gas, 6 diffusion multi-gas, 7 fixed detector, 8 gateway; index = position - 1).
struct FirmwareUpgradeRequest {
  std::uint32_t productId = 0;
  std::array<Product*, 8> products{};

  bool operator==(const FirmwareUpgradeRequest&) const = default;
};

// Runs the firmware upgrade dialog modally.
class FirmwareUpgradeLauncher {
 public:
  virtual ~FirmwareUpgradeLauncher() = default;
  virtual void RunModal(const FirmwareUpgradeRequest& request) = 0;
  // The model family the dialog upgrades for a product id (24 gateways, 26 fixed detectors).
  virtual int GetProductFamily(std::uint32_t productId) = 0;
  // Whether an upgrade is running now; quitting waits for it.
  virtual bool IsUpgrading() const { return false; }
  // Whether the last dialog's run left half an image in a flash part: the instrument may wait in
  // its boot loader now.
  virtual bool LeftIncomplete() const { return false; }
  // Whether the last dialog's run ended in success: only such an instrument is called upgraded.
  virtual bool Upgraded() const { return false; }
};
