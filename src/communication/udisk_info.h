#pragma once

#include <string>

// One removable disk. The mount folder stands where a drive letter stood; an empty one marks
// a missing disk.
struct UDiskInfo {
  static constexpr std::size_t kMaxVendorIdLength = 15;
  static constexpr std::size_t kMaxSerialNumberLength = 31;

  std::string drive;         // mount folder
  std::string vendorId;      // at most kMaxVendorIdLength bytes
  std::string serialNumber;  // at most kMaxSerialNumberLength bytes; empty when the disk has none

  bool IsMissing() const { return drive.empty(); }
};
