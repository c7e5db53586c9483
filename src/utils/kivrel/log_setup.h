#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Configures glog once for the process: Info.dat, Warning.dat and Error.dat in the log folder,
// 3 s buffering, 4 MB files (the library starts a new one beyond), files readable by the user
// alone, every line also on stderr. Exactly one may exist at a time
// (a second InitGoogleLogging is fatal in glog).
class LogSetup {
 public:
  static constexpr const char kInfoFile[] = "Info.dat";
  static constexpr const char kWarningFile[] = "Warning.dat";
  static constexpr const char kErrorFile[] = "Error.dat";
  static constexpr std::uint64_t kRotateLimitBytes = 4'194'304;

  // Logs into AppFolders::LogFolder(), created when missing. The settings are not opened here,
  // so that every line of their start reaches the files; once they are, the caller removes the
  // overdue logs (RemoveOverdueFiles with KeepDaysFromSettings).
  explicit LogSetup(const std::string& programName);
  // Logs into the given folder (tests), removing logs older than keepDays days when given.
  LogSetup(const std::string& programName, const std::filesystem::path& folder,
           std::optional<int> keepDays = 7);
  ~LogSetup();

  LogSetup(const LogSetup&) = delete;
  LogSetup& operator=(const LogSetup&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }

  // Removes the log files older than keepDays days.
  void RemoveOverdueFiles(int keepDays);
  // The days the LogDays setting keeps logs (opens the settings).
  static int KeepDaysFromSettings();

 private:
  // glog keeps a pointer to the program name for the whole logging lifetime.
  std::string programName_;
  std::filesystem::path folder_;
};
