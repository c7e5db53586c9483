/*
 * Runs the workbook parser in a child process and turns whatever becomes of that child into a
 * column or a reason. ReadColumn opens the file, finds the program, prepares the arguments and
 * forks; the child limits itself and executes the program, while the parent collects the reply
 * from a pipe and then reaps the child. The outcome is judged in a fixed order: time or size
 * overrun, signal, exit status, and last the reply text. The unreadable flag separates trouble
 * with the file from trouble with running the reader.
 */
#include "platform/workbook_helper.h"

#include <fcntl.h>
#include <glog/logging.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/reader_sandbox.h"
#include "platform/regular_file.h"
#include "platform/under_sanitizer.h"
#include "platform/workbook_transfer.h"

#ifndef DOROD_WORKBOOK_READER_INSTALLED
#define DOROD_WORKBOOK_READER_INSTALLED ""
#endif
#ifndef DOROD_WORKBOOK_READER_BUILT
#define DOROD_WORKBOOK_READER_BUILT ""
#endif


extern char** environ;

namespace {

constexpr char kProgramName[] = "dorod-workbook-reader";
constexpr char kDamaged[] = "the workbook is damaged: its reader stopped";

// Leaves unreadable false, for failures that say nothing about what the file holds.
WorkbookColumn Refused(std::string reason) {
  WorkbookColumn column;
  column.error = std::move(reason);
  return column;
}

// The reader ran on the file and could not read it.
WorkbookColumn Unreadable(std::string reason) {
  WorkbookColumn column = Refused(std::move(reason));
  column.unreadable = true;
  return column;
}

// Owns one descriptor, -1 standing for none. It cannot be copied, since two owners would close the
// same number twice, and the second close could hit a descriptor opened in between.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Soft and hard limit are set alike, so that an unprivileged helper cannot raise the soft one
// again.
void Limit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  ::setrlimit(resource, &limit);
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void RunHelper(const char* program, int input, int output, char* const argv[], char* const envp[]) {
  // The copies dup2 makes lack the close-on-exec flag that pipe2 gave the originals, so they
  // outlive execve. _exit is used because exit would run the parent's exit handlers and flush its
  // copied stdio buffers in the child.
  if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0) ::_exit(126);
  // Standard error stays the program's: the helper's sanitizer reports and log lines land there.
  ::close_range(STDERR_FILENO + 1, ~0U, 0);
  Limit(RLIMIT_CPU, WorkbookHelper::kCpuSeconds);
#ifndef DOROD_UNDER_TSAN
  // ThreadSanitizer's runtime writes a file in /tmp before main; a limit of 0 kills it there.
  Limit(RLIMIT_FSIZE, 0);
#endif
  Limit(RLIMIT_CORE, 0);
  Limit(RLIMIT_NOFILE, 32);
#if !defined(DOROD_UNDER_ASAN) && !defined(DOROD_UNDER_TSAN)
  // The sanitizers reserve terabytes of address space for their shadow; it bounds nothing then.
  Limit(RLIMIT_AS, WorkbookHelper::kMemoryBytes);
#endif
  ::execve(program, argv, envp);
  ::_exit(127);
}

// Reads the helper's reply until it closes its end, the reply grows past its bound, or the time
// is up; false in the last two cases.
bool ReadReply(int fd, std::string& reply) {
  // The deadline is set once and each poll gets only what is left of it, so a helper that sends a
  // few bytes now and then cannot stretch the time.
  const auto deadline = std::chrono::steady_clock::now() + WorkbookHelper::kWallTime;
  std::array<char, 65536> buffer{};
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait without end, so the time is checked before the call.
    // Less than a millisecond left rounds down to 0 and counts as expired.
    if (left.count() <= 0) return false;
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // 0 means that the write end is closed. A read error ends the reply as well; if text is
    // missing then, Decode refuses it for want of its closing line.
    if (n <= 0) return true;
    // Checked before appending, so the reply never holds more than the bound.
    if (reply.size() + static_cast<std::size_t>(n) > WorkbookHelper::kMaxReplyBytes) return false;
    reply.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

// The sanitizer settings are passed on, so that a helper built with them reports as the
// program does; nothing else of the environment reaches it.
std::vector<std::string> HelperEnvironment() {
  std::vector<std::string> kept;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    for (const char* name : {"ASAN_OPTIONS=", "UBSAN_OPTIONS=", "LSAN_OPTIONS="}) {
      if (text.starts_with(name)) kept.emplace_back(text);
    }
  }
  return kept;
}

}  // namespace

std::filesystem::path WorkbookHelper::ProgramPath() {
  std::error_code ec;
  // The link names the running binary itself, whatever the working directory or argv[0] may be.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::vector<std::filesystem::path> places;
  if (!ec) places.push_back(self.parent_path() / kProgramName);
  for (const char* place : {DOROD_WORKBOOK_READER_INSTALLED, DOROD_WORKBOOK_READER_BUILT}) {
    if (*place != '\0') places.emplace_back(place);
  }
  for (const std::filesystem::path& place : places) {
    // access grants X_OK for a searchable directory too, hence the second test.
    if (::access(place.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(place, ec)) return place;
  }
  return {};
}

WorkbookColumn WorkbookHelper::ReadColumn(const std::filesystem::path& file, std::uint32_t column,
                                          std::uint32_t firstRow) {
  const Descriptor input(OpenRegularFileForReading(file));
  if (input.Get() < 0) return Refused("the workbook cannot be opened: " + RegularFileErrorText(errno));
  const std::filesystem::path program = ProgramPath();
  if (program.empty()) {
    LOG(ERROR) << "workbook: the helper " << kProgramName << " is not installed";
    return Refused(std::string("the workbook reader ") + kProgramName + " is missing");
  }
  int pipeEnds[2];
  // With O_CLOEXEC a program started by another thread at this moment does not inherit the write
  // end, which would hold back the end of the reply.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return Refused("the workbook reader cannot be started");
  Descriptor replyEnd(pipeEnds[0]);
  Descriptor helperEnd(pipeEnds[1]);

  // Everything the child needs is made before the fork: it may not allocate afterwards.
  std::string columnText = std::to_string(column);
  std::string firstRowText = std::to_string(firstRow);
  std::string programText = program.string();
  char* const argv[] = {programText.data(), columnText.data(), firstRowText.data(), nullptr};
  std::vector<std::string> environment = HelperEnvironment();
  std::vector<char*> envp;
  // These pointers lead into the strings of environment, which must stay unchanged until the fork.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) return Refused("the workbook reader cannot be started");
  if (child == 0) RunHelper(programText.c_str(), input.Get(), helperEnd.Get(), argv, envp.data());
  // The parent's own write end has to go before reading: while it is open the pipe reports no end,
  // and ReadReply would wait until the time is up.
  helperEnd.Reset();

  std::string reply;
  const bool whole = ReadReply(replyEnd.Get(), reply);
  // A helper that is still running must be killed before the wait, which would otherwise last as
  // long as the helper does. The process id cannot pass to another process until waitpid has
  // reaped the child.
  if (!whole) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Tested before the status, which would show the SIGKILL sent above as if the helper had
  // crashed.
  if (!whole) {
    LOG(WARNING) << "workbook: the reader of " << file << " took too long or answered too much; stopped";
    return Unreadable("the workbook could not be read in time; it is damaged or too large");
  }
  if (WIFSIGNALED(status)) {
    LOG(WARNING) << "workbook: the reader of " << file << " stopped on signal " << WTERMSIG(status);
    return Unreadable(std::string(kDamaged) + " (signal " + std::to_string(WTERMSIG(status)) + ")");
  }
  // Must come before the general test for a nonzero status: here the sandbox failed, not the file,
  // so unreadable stays false.
  if (WIFEXITED(status) && WEXITSTATUS(status) == ReaderSandbox::kRefusedExitStatus) {
    LOG(ERROR) << "workbook: the reader of " << file << " could not shut itself off from other files";
    return Refused("the workbook could not be read: its reader could not be sandboxed");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    LOG(WARNING) << "workbook: the reader of " << file << " failed with exit status " << WEXITSTATUS(status);
    return Unreadable(std::string(kDamaged) + " (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
  }
  WorkbookColumn read = WorkbookTransfer::Decode(reply);
  if (!read.Ok()) {
    LOG(WARNING) << "workbook: " << file << " refused: " << read.error;
    // The reply format has no place for this flag, so it is set here, both for a reason the helper
    // gave and for a reply that Decode rejected.
    read.unreadable = true;
  }
  return read;
}
