// Logging set-up: rotation of oversized files and which files receive which severities.
// glog may be initialised once per process, so this program holds only these tests.
#include "utils/kivrel/log_setup.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "utils/kivrel/log_rotation.h"

namespace {

namespace fs = std::filesystem;

void WriteFileOfSize(const fs::path& path, std::uintmax_t size) {
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, size);
}

// Everything the library wrote to files whose names start with the base name (it appends a
// date, time and process id), except rotated backups.
std::string ReadLogs(const fs::path& folder, const std::string& baseName) {
  std::string all;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(baseName, 0) != 0 || name.ends_with(".000") || !entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    all += text.str();
  }
  return all;
}

TEST(RotateLogFile, SizeLimitCases) {
  TempDir dir;
  struct Case {
    const char* name;
    bool exists;
    std::uintmax_t size;
    std::uint64_t limit;
    bool rotated;
  };
  const Case cases[] = {
      {"exactly the limit", true, 4'194'304, 4'194'304, true},
      {"one byte below", true, 4'194'303, 4'194'304, false},
      {"empty with limit 0", true, 0, 0, true},
      {"missing file", false, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path() / "Warning.dat";
    const fs::path backup = dir.path() / "Warning.dat.000";
    fs::remove(file);
    WriteFileOfSize(backup, 7);  // an older backup that rotation replaces
    if (c.exists) WriteFileOfSize(file, c.size);
    RotateLogFile(dir.path(), "Warning.dat", c.limit);
    EXPECT_EQ(fs::exists(file), c.exists && !c.rotated);
    EXPECT_EQ(fs::file_size(backup), c.rotated ? c.size : 7u);
  }
}

TEST(LogSetup, SeveritiesReachTheirFiles) {
  TempDir dir;
  const fs::path folder = dir.path() / "log";  // created by the set-up
  WriteFileOfSize(dir.path() / "placeholder", 0);
  {
    LogSetup setup("KivrelDorod", folder);
    EXPECT_TRUE(fs::is_directory(folder));
    LOG(WARNING) << "warning-line-marker";
    LOG(ERROR) << "error-line-marker";
    google::FlushLogFiles(google::GLOG_INFO);
  }
  const std::string info = ReadLogs(folder, "Info.dat");
  const std::string warning = ReadLogs(folder, "Warning.dat");
  const std::string error = ReadLogs(folder, "Error.dat");
  EXPECT_NE(info.find("warning-line-marker"), std::string::npos);
  EXPECT_NE(warning.find("warning-line-marker"), std::string::npos);
  EXPECT_EQ(error.find("warning-line-marker"), std::string::npos);
  EXPECT_NE(info.find("error-line-marker"), std::string::npos);
  EXPECT_NE(warning.find("error-line-marker"), std::string::npos);
  EXPECT_NE(error.find("error-line-marker"), std::string::npos);
  EXPECT_NE(info.find("log_setup_test.cpp:"), std::string::npos) << "source file and line";
}

}  // namespace
