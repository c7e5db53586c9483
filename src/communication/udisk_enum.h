#pragma once

#include <filesystem>
#include <vector>

#include "communication/udisk_info.h"

// Where mounts and block devices are read from; tests point these at a fake tree.
struct UDiskSources {
  std::filesystem::path procRoot = "/proc";
  std::filesystem::path sysRoot = "/sys";
};

// Appends one record per mounted file system of a removable block device (the disk's
// removable flag), in mount folder order, with the disk's vendor text and its USB serial
// number. Returns 1 when at least one record was appended, else 0.
int EnumRemovableDisks(std::vector<UDiskInfo>& disks, const UDiskSources& sources = {});
