// Logging set-up: rotation of oversized files and which files receive which severities.
// glog may be initialised once per process, so this program holds only these tests.
#include "utils/kivrel/log_setup.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "utils/kivrel/log_rotation.h"

namespace {

namespace fs = std::filesystem;

// Creates the file empty, or cuts an existing one to nothing, and then stretches it to the size
// wanted, so a 4 MiB case needs no data written. The stream is closed first because resize_file
// needs the file to exist.
void WriteFileOfSize(const fs::path& path, std::uintmax_t size) {
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, size);
}

// Everything the library wrote to files whose names start with the base name (it appends a
// date, time and process id), except rotated backups.
std::string ReadLogs(const fs::path& folder, const std::string& baseName) {
  // The folder is listed in no fixed order, so the joined text suits only searches for a marker,
  // not checks on which line came first.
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

// The limit is inclusive: a file of 4,194,304 bytes is rotated at that limit and one of 4,194,303
// is not. By the same rule an empty file is rotated at limit 0, while a missing file leaves the
// old backup alone.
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
    // A row that does not rotate leaves its file behind, so each row starts by removing it.
    fs::remove(file);
    WriteFileOfSize(backup, 7);  // an older backup that rotation replaces
    if (c.exists) WriteFileOfSize(file, c.size);
    RotateLogFile(dir.path(), "Warning.dat", c.limit);
    EXPECT_EQ(fs::exists(file), c.exists && !c.rotated);
    // The 7 bytes mark the older backup: that size afterwards means it was not touched, any other
    // means the log took its place.
    EXPECT_EQ(fs::file_size(backup), c.rotated ? c.size : 7u);
  }
}

// Seven days are 168 hours, so the rows at 169 and 167 hours stand on either side of the boundary.
// All ages count back from one `now`, which is also handed to the function, so the running time of
// the test cannot shift them.
TEST(RemoveOverdueLogFiles, AgeAndNameCases) {
  TempDir dir;
  const auto now = fs::file_time_type::clock::now();
  struct Case {
    const char* file;
    int ageHours;
    bool kept;
  };
  const Case cases[] = {
      {"Info.dat20261201-101500.4242", 8 * 24, false},  // a dated file of the library
      {"Info.dat20261208-101500.4242", 6 * 24, true},
      {"Info.dat.000", 7 * 24 + 1, false},               // an old backup
      {"Info.dat", 7 * 24 - 1, true},                    // just inside the days kept
      {"Warning.dat20261201-101500.4242", 30 * 24, true},  // another base name
      {"notes.txt", 30 * 24, true},                        // not a log at all
  };
  for (const auto& c : cases) {
    WriteFileOfSize(dir.path() / c.file, 10);
    // The age is set after the file is written, since writing would make it new again.
    fs::last_write_time(dir.path() / c.file, now - std::chrono::hours(c.ageHours));
  }
  fs::create_directory(dir.path() / "Info.dat.folder");  // only regular files go
  fs::last_write_time(dir.path() / "Info.dat.folder", now - std::chrono::hours(30 * 24));

  // The two removed are the dated file of eight days and the backup of 169 hours.
  EXPECT_EQ(RemoveOverdueLogFiles(dir.path(), "Info.dat", 7, now), 2);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.path() / c.file), c.kept) << c.file;
  EXPECT_TRUE(fs::is_directory(dir.path() / "Info.dat.folder"));
  EXPECT_EQ(RemoveOverdueLogFiles(dir.path() / "missing", "Info.dat", 7, now), 0);
}

// Only a whole number from 1 to 3650 is taken. Any other text, even one with a leading space or
// trailing letters, gives the default of 7.
TEST(LogKeepDays, SettingTexts) {
  const std::pair<const char*, int> cases[] = {
      {"7", 7},  {"30", 30}, {"1", 1},    {"3650", 3650}, {"All", 7}, {"", 7},
      {"0", 7},  {"-3", 7},  {"3651", 7}, {"12x", 7},     {" 5", 7},  {"99999999999", 7},
  };
  for (const auto& [text, days] : cases) EXPECT_EQ(LogKeepDays(text), days) << text;
}

TEST(LogSetup, SeveritiesReachTheirFiles) {
  TempDir dir;
  const fs::path folder = dir.path() / "log";  // created by the set-up
  WriteFileOfSize(dir.path() / "placeholder", 0);
  fs::create_directories(folder);
  const fs::path overdue = folder / "Info.dat20200101-000000.1";
  WriteFileOfSize(overdue, 10);
  // Three days old against the two days kept below, so the set-up has to remove it.
  fs::last_write_time(overdue, fs::file_time_type::clock::now() - std::chrono::hours(3 * 24));
  // Under mask 022 a file created in the usual way would come out as 0644, so the 0600 expected
  // below must come from the logging itself.
  const mode_t oldMask = ::umask(022);
  {
    LogSetup setup("KivrelDorod", folder, 2);
    EXPECT_FALSE(fs::exists(overdue)) << "removed at start";
    EXPECT_TRUE(fs::is_directory(folder));
    LOG(WARNING) << "warning-line-marker";
    LOG(ERROR) << "error-line-marker";
    // glog buffers its lines; flushing from INFO upwards brings all the severities to disk before
    // the files are read.
    google::FlushLogFiles(google::GLOG_INFO);
  }
  ::umask(oldMask);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // glog may put links to its newest files in the folder; following them would count one file
    // twice.
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    ++files;
    struct stat info {};
    ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
  }
  EXPECT_GE(files, 3);
  // glog writes a message to the file of its own severity and to those of the lower ones. The
  // error line is therefore expected in all three files, the warning line in two.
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
