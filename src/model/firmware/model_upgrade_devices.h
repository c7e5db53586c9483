#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "model/firmware/upgrade_device.h"

class FixedHeldQuestion;
class FixedSettingsStore;
class Product;

// The model objects the upgrade dialog was given, by position (index = position - 1):
// station, single-gas, formaldehyde, PID, multi-gas, diffusion multi-gas, fixed, gateway.
using UpgradeProducts = std::array<Product*, 8>;
namespace UpgradePosition {
enum : int { kStation = 0, kSingleGas, kHcho, kPid, kMultiGas, kDiffusion, kFixed, kGateway };
}

// The devices of one upgrade run: the attached product of the dialog family, and the station
// a docked instrument is reached through. Either may be missing.
struct UpgradeDevices {
  std::unique_ptr<UpgradeDevice> attached;
  std::unique_ptr<UpgradeDevice> station;
};

// The attached product of a dialog family (null for a family without one, or when the main
// window passed none); the station for 5, 7, 12, 15 and 16.
Product* AttachedProduct(int family, const UpgradeProducts& products);

// The adapters for the families the worker upgrades (1-4, 17-20 single-gas; 5, 7, 12, 15, 16
// station; 8, 11 multi-gas; 9 formaldehyde; 10 photo-ionisation; 14, 22 diffusion multi-gas;
// 24 gateway; 26 fixed). A missing or mistyped object gives no device. A fixed detector's
// settings not written back are held in `held` for a later run; `question` asks the user which
// detector one in its boot loader is (none: it gets no held settings).
UpgradeDevices MakeUpgradeDevices(int family, const UpgradeProducts& products, FixedSettingsStore& held,
                                  FixedHeldQuestion* question = nullptr);
