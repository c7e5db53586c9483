#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

enum class DiskFileRead {
  kOk,
  kMissing,     // no such file: never an error
  kOpenFailed,  // error: "Open file '<path>' failed"
  kTooShort,    // the file ends before the bytes asked for
  kReadFailed,  // error: "Read file '<path>' failed"
};

// Reads exactly count bytes at offset of a file on an instrument disk. The reason of a failure
// other than a missing file goes to error (when given) and the log.
DiskFileRead ReadDiskFileBytes(const std::filesystem::path& file, std::uint64_t offset,
                               std::uint8_t* bytes, std::size_t count, std::string* error);

// The file's length, -1 when it is missing or cannot be opened (error as above).
std::int64_t DiskFileLength(const std::filesystem::path& file, std::string* error);
