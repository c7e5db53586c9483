#include "utils/kivrel/log_rotation.h"

#include <fstream>
#include <string>
#include <system_error>

void RotateLogFile(const std::filesystem::path& folder, std::string_view fileName,
                   std::uint64_t limitBytes) {
  const std::filesystem::path path = folder / std::string(fileName);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  if (!std::ifstream(path, std::ios::binary).is_open()) return;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size < limitBytes) return;
  std::filesystem::path backup = path;
  backup += ".000";
  std::filesystem::remove(backup, ec);
  std::filesystem::rename(path, backup, ec);
}
