#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// Reads an instrument event file of a USB disk for decoding. Nothing when the file is missing,
// cannot be read or is incomplete (IsCompleteEventFile, logged); bytes past the most an event
// file can use are left on the disk.
std::optional<std::vector<std::uint8_t>> ReadDiskEventFile(const std::filesystem::path& file);
