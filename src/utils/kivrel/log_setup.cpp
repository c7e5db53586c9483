/*
 * Ties glog's lifetime to one object: the constructor starts the library, prepares the folder and
 * files and sets the options, and the destructor shuts it down. Overdue files are removed during
 * construction only when a number of days is passed.
 */
#include "utils/kivrel/log_setup.h"

#include <glog/logging.h>

#include "platform/app_folders.h"
#include "utils/kivrel/log_rotation.h"
#include "utils/kivrel/settings_store.h"

LogSetup::LogSetup(const std::string& programName) : LogSetup(programName, AppFolders::LogFolder(), std::nullopt) {}

LogSetup::LogSetup(const std::string& programName, const std::filesystem::path& folder,
                   std::optional<int> keepDays)
    : programName_(programName), folder_(folder) {
  google::InitGoogleLogging(programName_.c_str());
  AppFolders::EnsureFolder(folder_);
  // Uses the same size as the 4 MB limit set below: 4 * 1024 * 1024 is 4194304 bytes.
  for (const char* name : {kInfoFile, kWarningFile, kErrorFile}) RotateLogFile(folder_, name, kRotateLimitBytes);
  // Packet lines may show serial numbers and settings: the files are the user's alone.
  FLAGS_logfile_mode = 0600;
  // glog also writes a message to the files of the lower severities, so this one receives warnings
  // and errors too.
  google::SetLogDestination(google::GLOG_INFO, (folder_ / kInfoFile).c_str());
  google::SetLogDestination(google::GLOG_WARNING, (folder_ / kWarningFile).c_str());
  google::SetLogDestination(google::GLOG_ERROR, (folder_ / kErrorFile).c_str());
  // These override GLOG_logbufsecs and GLOG_max_log_size from the environment on purpose.
  FLAGS_logbufsecs = 3;
  FLAGS_max_log_size = 4;
  google::SetStderrLogging(google::GLOG_INFO);
  if (keepDays) RemoveOverdueFiles(*keepDays);
}

void LogSetup::RemoveOverdueFiles(int keepDays) {
  for (const char* name : {kInfoFile, kWarningFile, kErrorFile}) RemoveOverdueLogFiles(folder_, name, keepDays);
}

int LogSetup::KeepDaysFromSettings() {
  std::string text;
  GetSettingsStore().GetLogDays(text);
  // Text left empty by the store gives the default of 7 days.
  return LogKeepDays(text);
}

// Members are destroyed after this body, so the program name glog points to outlives the shutdown.
LogSetup::~LogSetup() { google::ShutdownGoogleLogging(); }
