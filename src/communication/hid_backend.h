#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "communication/hid_device_info.h"

class ExitEvent;

// One open HID device, seen as whole reports with the report id as their first byte (0 for a
// device without numbered reports), whatever the system's reads leave out.
class HidDeviceHandle {
 public:
  virtual ~HidDeviceHandle() = default;

  // Report sizes in bytes, the report id byte included.
  virtual std::size_t OutputReportLength() const = 0;
  virtual std::size_t InputReportLength() const = 0;
  // Bytes written, the report id included; -1 on failure.
  virtual int WriteReport(const std::uint8_t* report, std::size_t length,
                          std::chrono::milliseconds limit, const ExitEvent* exit) = 0;
  // Bytes of one input report, the report id included; 0 when none came within the limit or the
  // exit event was set; -1 on failure.
  virtual int ReadReport(std::uint8_t* report, std::size_t length, std::chrono::milliseconds limit,
                         const ExitEvent* exit) = 0;
};

// The system's HID devices. Tests use a fake with report queues.
class HidBackend {
 public:
  virtual ~HidBackend() = default;

  // Null with an errno value in error when the device cannot be opened.
  virtual std::unique_ptr<HidDeviceHandle> Open(const std::string& path, int& error) = 0;
  // The devices with these ids that can be opened now, serial numbers as the devices give them
  // (possibly empty); false when the system's device list cannot be had.
  virtual bool Enumerate(std::uint16_t vendorId, std::uint16_t productId,
                         std::vector<HidDeviceInfo>& found) = 0;
};
