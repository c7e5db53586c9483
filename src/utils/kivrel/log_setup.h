#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Configures glog once for the process: Info.dat, Warning.dat and Error.dat in the log folder,
// 3 s buffering, 4 MB files (the library starts a new one beyond), files readable by the user
// alone, every line also on stderr. Log files older than the days kept are removed at start. Exactly one may exist at a time
// (a second InitGoogleLogging is fatal in glog).
class LogSetup {
 public:
  static constexpr const char kInfoFile[] = "Info.dat";
  static constexpr const char kWarningFile[] = "Warning.dat";
  static constexpr const char kErrorFile[] = "Error.dat";
  static constexpr std::uint64_t kRotateLimitBytes = 4'194'304;

  // Logs into AppFolders::LogFolder(), created when missing; logs older than the LogDays
  // setting are removed.
  explicit LogSetup(const std::string& programName);
  // Logs into the given folder (tests), keeping logs for keepDays days.
  LogSetup(const std::string& programName, const std::filesystem::path& folder, int keepDays = 7);
  ~LogSetup();

  LogSetup(const LogSetup&) = delete;
  LogSetup& operator=(const LogSetup&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  // glog keeps a pointer to the program name for the whole logging lifetime.
  std::string programName_;
  std::filesystem::path folder_;
};
