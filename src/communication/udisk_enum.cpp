/*
 * Joins the mount table under procRoot with the block device tree under sysRoot to find the
 * mounted removable disks. A mount line gives a device and a folder; the device is led back to its
 * whole disk, whose removable flag decides, and whose directory then leads to the vendor and
 * serial texts. Records gather in a local list that is sorted before it is appended, so what the
 * caller's vector already held stays in front, in its old order.
 */
#include "communication/udisk_enum.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Takes the first line only. A file that cannot be opened gives the same empty text as a blank
// one, so absent attributes need no handling by the callers.
std::string ReadTrimmed(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Cuts a UTF-8 text to at most max bytes without splitting a character.
std::string CutUtf8(std::string text, std::size_t max) {
  if (text.size() <= max) return text;
  // text[end] is the first byte dropped; while it is a continuation byte the cut lies inside a
  // character. With max 15 and a two-byte character at 14 and 15, end moves back to 14.
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// Mount fields escape space, tab, newline and backslash as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A first digit of at most 3 keeps the value within one byte: \040 gives 0 * 64 + 4 * 8 + 0 =
    // 32, a space. A backslash without three such digits is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// The whole disk under /sys/block that holds the block device (itself or a partition of it).
std::string DiskOf(const fs::path& sysBlock, const std::string& name) {
  std::error_code ec;
  if (fs::exists(sysBlock / name, ec)) return name;
  // A partition's directory lies inside its disk's: sdb1 is found as sdb/sdb1 and gives sdb.
  for (const auto& disk : fs::directory_iterator(sysBlock, ec)) {
    if (fs::exists(disk.path() / name, ec)) return disk.path().filename().string();
  }
  return {};
}

// The USB device above the disk carries the serial number (none for other buses).
std::string UsbSerialOf(const fs::path& sysRoot, const fs::path& diskDir) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(sysRoot, ec);
  // Entries of /sys/block are symbolic links; only the resolved path has the hardware above the
  // disk as its parent folders.
  fs::path at = fs::canonical(diskDir, ec);
  if (ec) return {};
  for (at = at.parent_path(); at.has_relative_path() && at != root; at = at.parent_path()) {
    if (fs::exists(at / "idVendor", ec)) return ReadTrimmed(at / "serial");
  }
  return {};
}

}  // namespace

int EnumRemovableDisks(std::vector<UDiskInfo>& disks, const UDiskSources& sources) {
  std::ifstream mounts(sources.procRoot / "self" / "mounts");
  const fs::path sysBlock = sources.sysRoot / "block";
  std::vector<UDiskInfo> found;
  std::set<std::string> folders;
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device;
    std::string folder;
    if (!(fields >> device >> folder) || device.rfind("/dev/", 0) != 0) continue;
    std::error_code ec;
    fs::path node(device);
    // When the link cannot be resolved node becomes empty, DiskOf then gives no disk and the line
    // is skipped.
    if (fs::is_symlink(node, ec)) node = fs::canonical(node, ec);  // /dev/disk/by-*
    const std::string disk = DiskOf(sysBlock, node.filename().string());
    if (disk.empty() || ReadTrimmed(sysBlock / disk / "removable") != "1") continue;
    folder = Unescape(folder);
    if (!folders.insert(folder).second) continue;
    UDiskInfo info;
    info.drive = folder;
    info.vendorId = CutUtf8(ReadTrimmed(sysBlock / disk / "device" / "vendor"),
                            UDiskInfo::kMaxVendorIdLength);
    info.serialNumber = CutUtf8(UsbSerialOf(sources.sysRoot, sysBlock / disk),
                                UDiskInfo::kMaxSerialNumberLength);
    found.push_back(std::move(info));
  }
  std::sort(found.begin(), found.end(),
            [](const UDiskInfo& a, const UDiskInfo& b) { return a.drive < b.drive; });
  for (UDiskInfo& info : found) disks.push_back(std::move(info));
  // Moving the elements out leaves found's size as it was, so empty() still tells whether there
  // were records.
  return found.empty() ? 0 : 1;
}
