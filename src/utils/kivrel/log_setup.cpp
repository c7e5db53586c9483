#include "utils/kivrel/log_setup.h"

#include <glog/logging.h>

#include "platform/app_folders.h"
#include "utils/kivrel/log_rotation.h"

LogSetup::LogSetup(const std::string& programName) : LogSetup(programName, AppFolders::LogFolder()) {}

LogSetup::LogSetup(const std::string& programName, const std::filesystem::path& folder)
    : programName_(programName), folder_(folder) {
  google::InitGoogleLogging(programName_.c_str());
  AppFolders::EnsureFolder(folder_);
  for (const char* name : {kInfoFile, kWarningFile, kErrorFile}) {
    RotateLogFile(folder_, name, kRotateLimitBytes);
  }
  google::SetLogDestination(google::GLOG_INFO, (folder_ / kInfoFile).c_str());
  google::SetLogDestination(google::GLOG_WARNING, (folder_ / kWarningFile).c_str());
  google::SetLogDestination(google::GLOG_ERROR, (folder_ / kErrorFile).c_str());
  // These override GLOG_logbufsecs and GLOG_max_log_size from the environment on purpose.
  FLAGS_logbufsecs = 3;
  FLAGS_max_log_size = 4;
  google::SetStderrLogging(google::GLOG_INFO);
}

LogSetup::~LogSetup() { google::ShutdownGoogleLogging(); }
