/*
 * Works out the program's folders from the environment and the location of its executable. Nothing
 * is cached and only EnsureFolder creates anything, so a caller about to write must call it first.
 */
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
  // A relative or empty value falls through to the folder under the home folder.
  if (value && *value == '/') return value;
  return Home() / fallbackUnderHome;
}

}  // namespace

std::filesystem::path DataRoot() { return XdgBase("XDG_DATA_HOME", ".local/share") / kAppName; }

std::filesystem::path ConfigRoot() { return XdgBase("XDG_CONFIG_HOME", ".config") / kAppName; }

std::filesystem::path LogFolder() {
  return XdgBase("XDG_STATE_HOME", ".local/state") / kAppName / "log";
}

std::filesystem::path ShareRootFor(const std::filesystem::path& exePath) {
  std::error_code ec;
  // For /opt/app/bin/prog the two parent steps give /opt/app, and the folder tried is
  // /opt/app/share/kivreldorod.
  const std::filesystem::path installed = exePath.parent_path().parent_path() / "share" / "kivreldorod";
  if (std::filesystem::is_directory(installed, ec)) return installed;
  return DOROD_SOURCE_SHARE_DIR;
}

std::filesystem::path ShareRoot() {
  std::error_code ec;
  return ShareRootFor(std::filesystem::read_symlink("/proc/self/exe", ec));
}

bool EnsureFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Asking afterwards makes an existing folder count as success, and a plain file of that name as
  // failure.
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace AppFolders
