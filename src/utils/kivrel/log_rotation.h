#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

// Moves folder/fileName to folder/fileName.000 (replacing an older backup) when the file exists,
// is readable and is at least limitBytes long. Failures are ignored: logging must not stop the
// program from starting.
void RotateLogFile(const std::filesystem::path& folder, std::string_view fileName,
                   std::uint64_t limitBytes);

// Removes the regular files of the folder whose names start with baseName (the logging library
// adds a date, time and process id to it; backups add ".000") and that were last written more
// than `days` days before `now`. Returns how many were removed; failures are skipped.
int RemoveOverdueLogFiles(const std::filesystem::path& folder, std::string_view baseName,
                          int days,
                          std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// Days that logs are kept for the LogDays setting's text: a whole number from 1 to 3650;
// anything else (empty, "All", damaged) keeps them the default 7 days, so the folder stays bounded.
int LogKeepDays(std::string_view logDaysText);
