#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The identity file in the root of a docking box's or calibration case's disk: its first four
// bytes hold the device's instrument id (little-endian).
class UDiskDatFile {
 public:
  static constexpr const char* kFileName = "KIVREL.DAT";

  // The instrument id of the disk in the mount folder drive. Nullopt when the file is missing,
  // cannot be opened or is shorter than the id; the last two put the reason in error.
  std::optional<std::uint32_t> ReadInstrumentId(const std::filesystem::path& drive,
                                                std::string* error = nullptr) const;

  bool ReadProductId(const std::filesystem::path& drive, std::string* error = nullptr) const;
  bool IsGX811Disk(const std::filesystem::path& drive, std::string* error = nullptr) const;
  bool IsGX810Disk(const std::filesystem::path& drive, std::string* error = nullptr) const;
  bool IsGX800T1Disk(const std::filesystem::path& drive, std::string* error = nullptr) const;
};
