#include "platform/reader_sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/under_sanitizer.h"

// Rights of newer kernels than the system headers know.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif

namespace {

constexpr std::uint64_t kReadFile = LANDLOCK_ACCESS_FS_READ_FILE;
constexpr std::uint64_t kReadTree = kReadFile | LANDLOCK_ACCESS_FS_READ_DIR;

// Every file-system right the kernel's ABI can restrict: a right left unhandled stays allowed.
std::uint64_t HandledRights(int abi) {
  std::uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // ABI 1: execute .. make symlink
  if (abi >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
  if (abi >= 5) rights |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
  return rights;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

ReaderSandbox::Result Failed(const char* step) {
  return {ReaderSandbox::Outcome::kFailed, std::string(step) + ": " + std::strerror(errno)};
}

bool Allow(int ruleset, int beneath, std::uint64_t rights) {
  landlock_path_beneath_attr rule{};
  rule.allowed_access = rights;
  rule.parent_fd = beneath;
  return ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

bool AllowPath(int ruleset, const char* path, std::uint64_t rights) {
  const Fd place(::open(path, O_PATH | O_CLOEXEC));
  return place.Get() >= 0 && Allow(ruleset, place.Get(), rights);
}

}  // namespace

int ReaderSandbox::KernelAbi() {
  const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return abi > 0 ? static_cast<int>(abi) : 0;
}

ReaderSandbox::Result ReaderSandbox::Enter(int file) {
  // Required to restrict itself without privileges; no program it starts can gain any either.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return Failed("no_new_privs");
  const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  // The version query needs no privilege: EPERM there is a container's syscall filter, which
  // leaves Landlock as unavailable as an old kernel does.
  if (abi < 0 && (errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM)) {
    return {Outcome::kUnavailable, "the kernel has no Landlock file-system sandbox"};
  }
  if (abi < 1) return Failed("Landlock version");

  const std::uint64_t handled = HandledRights(static_cast<int>(abi));
  landlock_ruleset_attr attributes{};
  attributes.handled_access_fs = handled;
  const Fd ruleset(static_cast<int>(
      ::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
  if (ruleset.Get() < 0) return Failed("Landlock ruleset");

  const std::uint64_t usrRights = kReadTree | LANDLOCK_ACCESS_FS_EXECUTE;
  if (!Allow(ruleset.Get(), file, kReadFile)) return Failed("the file's rule");
  if (!AllowPath(ruleset.Get(), "/usr", usrRights)) return Failed("the rule for /usr");
#ifdef DOROD_UNDER_ASAN
  // A sanitizer report reads the process's maps and its own program to name the frames.
  if (!AllowPath(ruleset.Get(), "/proc", kReadTree)) return Failed("the rule for /proc");
  if (!AllowPath(ruleset.Get(), "/proc/self/exe", kReadFile)) return Failed("the rule for the program");
#endif
  if (::syscall(SYS_landlock_restrict_self, ruleset.Get(), 0) != 0) return Failed("Landlock restrict");
  return {Outcome::kEntered, {}};
}
