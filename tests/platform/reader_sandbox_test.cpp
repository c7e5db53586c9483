// The workbook reader's sandbox, entered in a forked child: the given file and /usr stay
// readable, nothing else of the file system can be read, listed, created, written or removed.
#include "platform/reader_sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// errno of opening `path` with `flags`, 0 when it opened.
int OpenError(const std::string& path, int flags) {
  // The mode 0600 counts only when flags hold O_CREAT; the other opens ignore it.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ReaderSandbox, OnlyTheGivenFileAndUsrAreReachable) {
  if (ReaderSandbox::KernelAbi() < 1) GTEST_SKIP() << "the kernel has no Landlock (or it is turned off)";
  TempDir dir;
  const fs::path workbook = dir.path() / "workbook.xls";
  const fs::path other = dir.path() / "other.xls";
  WriteFile(workbook, "cells");
  WriteFile(other, "secret");
  // Opened before the fork, so the child inherits the same descriptor number, and /proc/self/fd/N
  // leads to this file there too.
  const int file = ::open(workbook.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  const std::string byDescriptor = "/proc/self/fd/" + std::to_string(file);

  const struct {
    const char* what;
    std::string path;
    int flags;
    // The errno OpenError must give, with 0 for an open that has to succeed.
    int error;
  } cases[] = {
      {"the file through its descriptor", byDescriptor, O_RDONLY, 0},
      {"the file by name", workbook.string(), O_RDONLY, 0},
      {"the file for writing", workbook.string(), O_WRONLY, EACCES},
      {"another file beside it", other.string(), O_RDONLY, EACCES},
      {"its folder's list", dir.path().string(), O_RDONLY | O_DIRECTORY, EACCES},
      {"a new file", (dir.path() / "new.txt").string(), O_WRONLY | O_CREAT | O_EXCL, EACCES},
      {"a file under /etc", "/etc/passwd", O_RDONLY, EACCES},
      {"a file under /usr", "/usr/lib/os-release", O_RDONLY, 0},
      {"a folder under /usr", "/usr/lib", O_RDONLY | O_DIRECTORY, 0},
  };

  // gtest failures recorded in the child would never reach this process, so the child sends plain
  // errno values through the pipe and the parent judges them.
  int results[2];
  ASSERT_EQ(::pipe(results), 0);
  // A Landlock restriction cannot be lifted from a process again. Entered here, it would also stop
  // later tests from writing their temporary files.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(results[0]);
    const ReaderSandbox::Result entered = ReaderSandbox::Enter(file);
    // Exit codes from 10 up carry the outcome, so a sandbox that was not entered differs in the
    // status message from a failed write, which exits with 1.
    if (entered.outcome != ReaderSandbox::Outcome::kEntered) ::_exit(10 + static_cast<int>(entered.outcome));
    // Two slots follow the table's: one for the file's content, one for the unlink.
    int errors[std::size(cases) + 2];
    for (std::size_t i = 0; i < std::size(cases); ++i) errors[i] = OpenError(cases[i].path, cases[i].flags);
    // The file's content through the descriptor the reader was given.
    char bytes[8] = {};
    // The buffer is zeroed and longer than the 5 bytes expected, so it ends in a null when
    // compared as a string.
    errors[std::size(cases)] = ::pread(file, bytes, sizeof bytes, 0) == 5 && std::string(bytes) == "cells" ? 0 : -1;
    errors[std::size(cases) + 1] = ::unlink(other.c_str()) == 0 ? 0 : errno;
    ::_exit(::write(results[1], errors, sizeof errors) == static_cast<ssize_t>(sizeof errors) ? 0 : 1);
  }
  ::close(results[1]);
  ::close(file);
  int errors[std::size(cases) + 2] = {};
  // With the parent's write end closed, a child that dies early gives end of file here instead of
  // a read that never returns.
  const ssize_t got = ::read(results[0], errors, sizeof errors);
  ::close(results[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Checked before the values: without a clean exit, the array may still hold its initial zeros,
  // which would read as successful opens.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof errors));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(errors[i], cases[i].error) << cases[i].what << ": " << std::strerror(errors[i]);
  }
  EXPECT_EQ(errors[std::size(cases)], 0) << "the file's bytes through its descriptor";
  EXPECT_EQ(errors[std::size(cases) + 1], EACCES) << "removing another file";
  // Looked up from the parent, which is not sandboxed, so the answer does not depend on what the
  // child may see.
  EXPECT_TRUE(fs::exists(other));
}

}  // namespace
