#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// Replaces a file in one step: the bytes go to a temporary file beside the target, are flushed
// to disk, and the temporary file is renamed over the target. A crash or a failed write leaves
// the old file as it was. `mode` is applied to the new file (0600 for files holding secrets).
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& target,
                                       std::span<const std::uint8_t> bytes,
                                       std::string* error = nullptr, unsigned mode = 0644);

[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& target, std::string_view text,
                                       std::string* error = nullptr, unsigned mode = 0644);

// Reads a whole file; false (with a reason) when it cannot be opened or is larger than maxBytes.
[[nodiscard]] bool ReadWholeFile(const std::filesystem::path& path, std::string& out,
                                 std::uintmax_t maxBytes, std::string* error = nullptr);
