#include "platform/app_folders.h"

#include <cstdlib>
#include <system_error>

namespace AppFolders {
namespace {

std::filesystem::path Home() {
  const char* home = std::getenv("HOME");
  return (home && *home) ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
}

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path XdgBase(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return value;
  return Home() / fallbackUnderHome;
}

}  // namespace

std::filesystem::path DataRoot() { return XdgBase("XDG_DATA_HOME", ".local/share") / kAppName; }

std::filesystem::path ConfigRoot() { return XdgBase("XDG_CONFIG_HOME", ".config") / kAppName; }

std::filesystem::path LogFolder() {
  return XdgBase("XDG_STATE_HOME", ".local/state") / kAppName / "log";
}

bool EnsureFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace AppFolders
