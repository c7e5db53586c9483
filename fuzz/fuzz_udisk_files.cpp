// Random bytes as the files of a docking box's USB disk, read from a disk folder as the views
// read them (both configuration files, a firmware file expanded), and as the mount table the
// disk search reads: refused or read, never a crash or a read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "communication/udisk_enum.h"
#include "fuzz_files.h"
#include "model/udisk/config_doxa.h"
#include "model/udisk/config_doxa_dock.h"
#include "model/udisk/doxa_block_file.h"

namespace {

// A fake /proc and /sys with one removable disk "sdz" and one fixed disk "sda".
UDiskSources FakeSystem() {
  const auto root = FuzzFolder() / "system";
  for (const char* disk : {"sdz", "sda"}) {
    const auto block = root / "sys" / "block" / disk;
    std::filesystem::create_directories(block / "device");
    const std::uint8_t removable = disk[2] == 'z' ? '1' : '0';
    WriteFuzzFile(block / "removable", &removable, 1);
    const std::uint8_t vendor[] = "VENDOR";
    WriteFuzzFile(block / "device" / "vendor", vendor, sizeof vendor - 1);
  }
  std::filesystem::create_directories(root / "sys" / "block" / "sdz" / "sdz1");
  return {root / "proc", root / "sys"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const UDiskSources sources = FakeSystem();
  UDiskInfo disk;
  disk.drive = (FuzzFolder() / "disk").string();
  {
    CCfgDoxa unit;
    WriteFuzzFile(doxa_block_file::ConfigPath(disk, unit), data, size);
    (void)doxa_block_file::ReadConfigFile(disk, unit);
    CCfgDoxaDock dock;
    WriteFuzzFile(doxa_block_file::ConfigPath(disk, dock), data, size);
    (void)doxa_block_file::ReadConfigFile(disk, dock);
  }
  {
    CCfgDoxa image;
    const auto firmware = doxa_block_file::FirmwarePath(disk, image);
    WriteFuzzFile(firmware, data, size);
    const auto result = doxa_block_file::ExpandFile(firmware, image);
    if (result.ok() && image.GetData().size() != image.GetImageLength()) std::abort();
  }
  WriteFuzzFile(sources.procRoot / "self" / "mounts", data, size);
  std::vector<UDiskInfo> disks;
  const int found = EnumRemovableDisks(disks, sources);
  if ((found == 1) != !disks.empty()) std::abort();
  for (const auto& info : disks) {
    if (info.vendorId.size() > UDiskInfo::kMaxVendorIdLength ||
        info.serialNumber.size() > UDiskInfo::kMaxSerialNumberLength) {
      std::abort();
    }
  }
  return 0;
}
