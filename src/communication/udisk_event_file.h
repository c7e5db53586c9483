#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// An instrument event file of a USB disk, ready for decoding.
struct DiskEventFile {
  std::vector<std::uint8_t> image;
  // The file ends before the records its count claims: the image keeps the whole records before
  // the cut and counts only them.
  bool cut = false;
};

// Reads an instrument event file of a USB disk for decoding. Nothing when the file is missing,
// cannot be read or is shorter than its header (logged); bytes past the most an event file can
// use are left on the disk.
std::optional<DiskEventFile> ReadDiskEventFile(const std::filesystem::path& file);
