/*
 * Keeps a log folder bounded in two independent ways: by renaming a file that has grown to a size
 * limit, and by deleting files past an age limit. A third function turns the setting's text into
 * that age in days. File system errors go into error codes and mostly mean that the file is left
 * alone.
 */
#include "utils/kivrel/log_rotation.h"

#include <charconv>
#include <fstream>
#include <string>
#include <system_error>

void RotateLogFile(const std::filesystem::path& folder, std::string_view fileName,
                   std::uint64_t limitBytes) {
  const std::filesystem::path path = folder / std::string(fileName);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  // Opened only to test that the file is readable; the temporary stream closes again before the
  // rename.
  if (!std::ifstream(path, std::ios::binary).is_open()) return;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size < limitBytes) return;
  std::filesystem::path backup = path;
  backup += ".000";
  std::filesystem::remove(backup, ec);
  std::filesystem::rename(path, backup, ec);
}

int RemoveOverdueLogFiles(const std::filesystem::path& folder, std::string_view baseName, int days,
                          std::filesystem::file_time_type now) {
  const auto limit = now - std::chrono::hours(24) * days;
  int removed = 0;
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) return 0;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(baseName) || !entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    const auto written = entry.last_write_time(ec);
    // With 7 days the limit lies 168 hours before now; a file written exactly then is kept.
    if (ec || written >= limit) continue;
    if (std::filesystem::remove(entry.path(), ec)) ++removed;
  }
  return removed;
}

int LogKeepDays(std::string_view logDaysText) {
  constexpr int kDefaultDays = 7;
  int days = 0;
  const char* end = logDaysText.data() + logDaysText.size();
  const auto [last, error] = std::from_chars(logDaysText.data(), end, days);
  // Requires the number to use up the whole text: "7x" parses as 7 but stops early, so the default
  // applies.
  if (logDaysText.empty() || error != std::errc() || last != end || days < 1 || days > 3650) {
    return kDefaultDays;
  }
  return days;
}
