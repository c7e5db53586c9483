#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

// Moves folder/fileName to folder/fileName.000 (replacing an older backup) when the file exists,
// is readable and is at least limitBytes long. Failures are ignored: logging must not stop the
// program from starting.
void RotateLogFile(const std::filesystem::path& folder, std::string_view fileName,
                   std::uint64_t limitBytes);
