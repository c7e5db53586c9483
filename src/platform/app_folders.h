#pragma once

#include <filesystem>

// Where the program keeps its files on Linux. Each folder is computed on every call from the
// XDG environment variables, so tests point them at a temporary folder with setenv().
namespace AppFolders {

inline constexpr const char kAppName[] = "KivrelDorod";

// $XDG_DATA_HOME/KivrelDorod (default ~/.local/share/KivrelDorod): the writable data folders.
std::filesystem::path DataRoot();
// $XDG_CONFIG_HOME/KivrelDorod (default ~/.config/KivrelDorod): settings files and the
// registry replacement.
std::filesystem::path ConfigRoot();
// $XDG_STATE_HOME/KivrelDorod/log (default ~/.local/state/KivrelDorod/log): the log files.
std::filesystem::path LogFolder();

// The read-only data that ships with the program (the default certificate logo): share/kivreldorod
// under the install prefix beside the program's bin folder; run from the build tree, the source
// tree's copy.
std::filesystem::path ShareRoot();
// The same for a program at exePath.
std::filesystem::path ShareRootFor(const std::filesystem::path& exePath);

// Creates the folder and its parents when missing; false when it cannot be made.
bool EnsureFolder(const std::filesystem::path& folder);

}  // namespace AppFolders
