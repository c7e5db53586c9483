#pragma once

#include <string>

// One HID device found by vendor and product id.
struct HidDeviceInfo {
  std::string path;          // the system's device path (hidraw node)
  std::string serialNumber;  // UTF-8
};
