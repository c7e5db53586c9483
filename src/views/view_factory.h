#pragma once

#include <array>
#include <functional>

class DeviceView;
class QWidget;

// The twelve views of the main window, in creation order.
enum class ViewSlot {
  kGX800,        // docking and calibration stations
  kGX600,        // single-gas detectors
  kGX610,        // family-17 single-gas detectors of sub-types 1 and 2
  kGX680,        // photo-ionisation detectors
  kGX900,        // multi-gas detectors of family 11
  kGX920,        // diffusion multi-gas detectors of family 14
  kGX920Second,  // detectors of family 22
  kGX670,        // formaldehyde detectors
  kRQ130,        // multi-gas detectors of family 8
  kGX920UDisk,   // docking-product USB disks
  kGX483UDisk,   // GX483 SD cards
  kGX800T1U,     // station TF cards
  kCount
};

inline constexpr int kViewCount = static_cast<int>(ViewSlot::kCount);

// The object name of each view (the second GX920 view gets a suffix to stay unique).
extern const std::array<const char*, kViewCount> kViewNames;

// Builds the view of the slot as a child of parent.
DeviceView* CreateDeviceView(ViewSlot slot, QWidget* parent);

// Replaces the views that CreateDeviceView builds (tests record what the window asks of its
// views); an empty function restores the program's own.
using DeviceViewFactory = std::function<DeviceView*(ViewSlot slot, QWidget* parent)>;
void SetDeviceViewFactory(DeviceViewFactory factory);
