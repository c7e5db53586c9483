/*
 * Replaces files through a temporary file and a rename, reads files whole, and clears away or sets
 * aside what failures left. The one-call functions drive AtomicFileWriter through Open, Write and
 * Commit. Write gathers bytes in buffer_; a full buffer is swapped with the piece of a second
 * thread, and Commit ends that thread before it writes the rest, flushes and renames. A failure is
 * recorded first and the temporary file dropped after, since the message needs errno and the name.
 * The process id in a temporary's name lets a later process tell whether its writer still runs.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/regular_file.h"

namespace {

// TemporaryPrefix writes this mark and both cleanup functions look for it, so temporaries named
// with another mark would no longer be found by it.
constexpr std::string_view kTemporaryMark = ".dorod-";
constexpr std::size_t kRandomLength = 6;  // mkstemp's characters

// Read by the second thread as well as by callers, hence atomic; relaxed order is enough because
// no other data is published through it.
std::atomic<bool> diskSync{true};

// ".<name>.dorod-<pid>-" before mkstemp's six characters.
std::string TemporaryPrefix(const std::filesystem::path& target) {
  return std::string(".") + target.filename().string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-";
}

// The writing process of a temporary this program names, when the name is one.
std::optional<pid_t> TemporaryWriter(std::string_view name) {
  // The shortest name that can pass is ".a.dorod-1-" plus six characters: 2 + 7 + 2 + 6 = 17.
  if (name.size() < 2 + kTemporaryMark.size() + 2 + kRandomLength || name.front() != '.') return std::nullopt;
  const std::string_view head = name.substr(0, name.size() - kRandomLength - 1);  // up to "<pid>"
  if (name[name.size() - kRandomLength - 1] != '-') return std::nullopt;
  // The last mark counts, because the target's own name may contain one. For
  // ".a.ini.dorod-4711-Ab3xYz" head is ".a.ini.dorod-4711" and digits becomes "4711".
  const std::size_t mark = head.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view digits = head.substr(mark + kTemporaryMark.size());
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  // The number must fill digits to the end, so "47x" is refused. Zero and negative numbers are
  // refused too, since kill would take them for process groups.
  if (ec != std::errc{} || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
  return pid;
}

// Signal 0 delivers nothing and only checks that the process exists. EPERM means it runs under
// another user, so only ESRCH counts as gone.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Reads errno, so it must run before any other call that could change it.
void SetError(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
}

// write may take only part of the bytes, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated. On false, errno holds the reason.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable.
void SyncFolder(const std::filesystem::path& folder) {
  if (!diskSync.load(std::memory_order_relaxed)) return;
  // A folder that cannot be opened is passed over: the rename has already happened, and Commit
  // still reports success.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

// Pieces are gathered up to this size before they go to the file: a file that fits is written
// at Commit; a longer one goes out a buffer at a time through the second thread.
constexpr std::size_t kWriteBufferSize = 1024 * 1024;

// The second thread and the piece it writes. `pending` is set while a piece waits for or is in
// its write; `error` keeps the errno of a write that failed.
struct AtomicFileWriter::Background {
  explicit Background(int fd) : thread([this, fd] { Run(fd); }) {}

  void Run(int fd) {
    std::unique_lock lock(mutex);
    off_t offset = 0;
    for (;;) {
      // Wakes for a piece or for the end. Testing pending before stop means that a piece handed
      // over just before StopBackground is still written.
      changed.wait(lock, [this] { return pending || stop; });
      if (!pending) return;
      // The write runs unlocked so that the caller can fill its buffer meanwhile. Nobody touches
      // piece during it, because Flush waits for pending to clear before it swaps.
      lock.unlock();
      const bool written = WriteAll(fd, reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
      const int failure = written ? 0 : errno;
      // The disk starts on each piece now, so that the flush at Commit has little left to do.
      if (written && diskSync.load(std::memory_order_relaxed)) {
        ::sync_file_range(fd, offset, static_cast<off_t>(piece.size()), SYNC_FILE_RANGE_WRITE);
      }
      offset += static_cast<off_t>(piece.size());
      lock.lock();
      // Stored under the same lock and before pending is cleared, so whoever sees the piece
      // finished also sees its error.
      if (!written && error == 0) error = failure;
      pending = false;
      changed.notify_all();
    }
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::string piece;
  bool pending = false;
  bool stop = false;
  int error = 0;
  std::thread thread;  // last: starts once the rest is made
};

AtomicFileWriter::AtomicFileWriter(std::filesystem::path target, unsigned mode, std::filesystem::path tempFolder)
    : target_(std::move(target)), mode_(mode), tempFolder_(std::move(tempFolder)) {}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

// Keeps only the first reason; later failures are often just its consequences. Call it before
// Discard, which clears temp_ and may change errno.
void AtomicFileWriter::Fail(const std::string& what) {
  if (!failed_) SetError(&error_, what);
  failed_ = true;
}

// Takes the error as a number because it may come from the second thread, whose errno is not the
// caller's; it is put into errno here for SetError to read.
void AtomicFileWriter::FailWrite(int error) {
  errno = error;
  Fail("cannot write " + temp_);
  Discard();
}

// The thread must end before the descriptor is closed, or it could write to a file that has since
// been given the same number. May be called repeatedly: fd_ and temp_ are reset, and a successful
// Commit leaves both empty, so the destructor then removes nothing.
void AtomicFileWriter::Discard() {
  StopBackground();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool AtomicFileWriter::Open() {
  if (failed_ || fd_ >= 0) return false;
  const std::filesystem::path folder = !tempFolder_.empty()       ? tempFolder_
                                       : target_.has_parent_path() ? target_.parent_path()
                                                                   : std::filesystem::path(".");
  temp_ = (folder / (TemporaryPrefix(target_) + "XXXXXX")).string();
  // Replaces the six X characters inside temp_ itself, so temp_ holds the real name afterwards.
  fd_ = ::mkstemp(temp_.data());
  if (fd_ < 0) {
    temp_.clear();
    Fail("cannot create a temporary file beside " + target_.string());
    return false;
  }
  // mkstemp creates the file for its owner alone; fchmod then sets the wanted mode exactly,
  // without the umask cutting it.
  if (::fchmod(fd_, mode_) != 0) {
    Fail("cannot set the mode of " + temp_);
    Discard();
    return false;
  }
  return true;
}

bool AtomicFileWriter::PieceWritten() {
  if (!background_) return true;
  std::unique_lock lock(background_->mutex);
  background_->changed.wait(lock, [this] { return !background_->pending; });
  if (background_->error == 0) return true;
  const int error = background_->error;
  // FailWrite reaches StopBackground, which takes this same mutex, so it must be released first.
  lock.unlock();
  FailWrite(error);
  return false;
}

void AtomicFileWriter::StopBackground() {
  if (!background_) return;
  {
    const std::lock_guard lock(background_->mutex);
    background_->stop = true;
  }
  background_->changed.notify_all();
  background_->thread.join();
  // Needs no lock: after join no other thread is left to touch it.
  const int error = background_->error;
  background_.reset();
  // When the failure was already recorded, Discard is under way and must not be entered again.
  // Otherwise this is where an error in the last piece comes to light.
  if (error != 0 && !failed_) FailWrite(error);
}

bool AtomicFileWriter::WriteBuffer() {
  if (!WriteAll(fd_, reinterpret_cast<const std::uint8_t*>(buffer_.data()), buffer_.size())) {
    FailWrite(errno);
    return false;
  }
  buffer_.clear();
  return true;
}

// Hands the buffer to the second thread once the piece before it is written; the caller goes
// on with the other buffer.
bool AtomicFileWriter::Flush() {
  if (!PieceWritten()) return false;
  if (!background_) {
    try {
      background_ = std::make_unique<Background>(fd_);
    } catch (const std::system_error&) {
      return WriteBuffer();  // no thread to be had: the caller waits for the write
    }
  }
  {
    const std::lock_guard lock(background_->mutex);
    // Swapping copies no bytes: the written piece's memory comes back as buffer_, and clear
    // usually leaves its capacity for the next round.
    background_->piece.swap(buffer_);
    background_->pending = true;
  }
  background_->changed.notify_all();
  buffer_.clear();
  return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (failed_ || fd_ < 0) return false;
  // The limit is checked after appending, so a piece may exceed it: three writes of 400 KiB stay
  // in memory at 400 and 800, and go out together as one piece of 1200 KiB.
  buffer_.append(bytes);
  return buffer_.size() < kWriteBufferSize || Flush();
}

bool AtomicFileWriter::Commit() {
  if (failed_ || fd_ < 0) return false;
  // Both threads write at the descriptor's one position, so the earlier pieces must be finished
  // before the rest of the buffer follows them.
  StopBackground();
  if (failed_ || !WriteBuffer()) return false;
  // Must come before the rename; otherwise a crash could leave the new name on a file whose
  // contents never reached the disk.
  if (diskSync.load(std::memory_order_relaxed) && ::fsync(fd_) != 0) {
    Fail("cannot write " + temp_);
    Discard();
    return false;
  }
  const int fd = fd_;
  // Forgotten before close, so that Discard does not close the same number again when close
  // reports an error.
  fd_ = -1;
  if (::close(fd) != 0) {
    Fail("cannot close " + temp_);
    Discard();
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    Fail("cannot replace " + target_.string());
    Discard();
    return false;
  }
  // The temporary name no longer exists; clearing it keeps the destructor from unlinking it.
  temp_.clear();
  const std::filesystem::path folder =
      target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
  SyncFolder(folder);
  return true;
}

void SetDiskSync(bool on) { diskSync.store(on, std::memory_order_relaxed); }

namespace {

bool WriteAll(AtomicFileWriter& writer, std::span<const std::uint8_t> bytes, std::string* error) {
  const bool done =
      writer.Open() &&
      writer.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) &&
      writer.Commit();
  if (!done && error) *error = writer.Error();
  return done;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         std::string* error, unsigned mode) {
  AtomicFileWriter writer(target, mode);
  return WriteAll(writer, bytes, error);
}

bool WriteFileAtomicallyVia(const std::filesystem::path& target, const std::filesystem::path& tempFolder,
                            std::span<const std::uint8_t> bytes, std::string* error) {
  AtomicFileWriter writer(target, 0644, tempFolder);
  return WriteAll(writer, bytes, error);
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view text,
                         std::string* error, unsigned mode) {
  return WriteFileAtomically(
      target,
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
      error, mode);
}

namespace {

bool TellReadFailure(const std::filesystem::path& path, int failure, bool cut, std::uintmax_t maxBytes,
                     std::string* error) {
  if (failure != 0) {
    if (error) *error = "cannot read " + path.string() + ": " + RegularFileErrorText(failure);
    return false;
  }
  if (cut) {
    if (error) *error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  return true;
}

// Narrows without wrapping: where size_t has 32 bits, a limit of 4 GiB would otherwise become 0.
// Stopping at SIZE_MAX - 1 leaves limit + 1 representable.
std::size_t ReadLimit(std::uintmax_t maxBytes) {
  return static_cast<std::size_t>(std::min<std::uintmax_t>(maxBytes, SIZE_MAX - 1));
}

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::uintmax_t maxBytes,
                   std::string* error) {
  RegularFileText file = ReadRegularFile(path, ReadLimit(maxBytes));
  // On failure out keeps its former contents, as it is assigned only after the check.
  if (!TellReadFailure(path, file.error, file.cut, maxBytes, error)) return false;
  out = std::move(file.bytes);
  return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::pmr::string& out, std::uintmax_t maxBytes,
                   std::string* error) {
  bool cut = false;
  const int failure = ReadRegularFile(path, ReadLimit(maxBytes), out, cut);
  return TellReadFailure(path, failure, cut, maxBytes, error);
}

int RemoveStaleTemporaries(const std::filesystem::path& target) {
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  // The names AtomicFileWriter::Open gives, "." + name + ".dorod-<pid>-" + six mkstemp
  // characters, and those of earlier versions, "." + name + "." + six characters.
  const std::string prefix = std::string(".") + target.filename().string() + ".";
  const std::string marked = std::string(".") + target.filename().string() + std::string(kTemporaryMark);
  int removed = 0;
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) return 0;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    const bool earlier = name.size() == prefix.size() + kRandomLength && name.starts_with(prefix);
    // Both tests are needed: the prefix ties the name to this target, and the parse rejects names
    // such as ".a.ini.dorod-notes". The writer's process is not checked.
    const bool ours = name.starts_with(marked) && TemporaryWriter(name).has_value();
    if (!earlier && !ours) continue;
    // is_regular_file follows links, so a link to a plain file needs the second test to be passed
    // over.
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    if (std::filesystem::remove(entry.path(), ec)) ++removed;
  }
  return removed;
}

int RemoveAbandonedTemporaries(const std::filesystem::path& folder) {
  int removed = 0;
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) return 0;
  for (const auto& entry : entries) {
    const auto writer = TemporaryWriter(entry.path().filename().string());
    // A process id that has since been given to another process counts as running, so such a file
    // stays until a later call.
    if (!writer || *writer == ::getpid() || !ProcessGone(*writer)) continue;
    if (entry.is_symlink(ec) || !entry.is_regular_file(ec)) continue;
    if (std::filesystem::remove(entry.path(), ec)) ++removed;
  }
  return removed;
}

namespace {

// Whether aside is a plain file of file's size and modification time: a copy made earlier.
bool IsCopyOf(const std::filesystem::path& aside, const std::filesystem::path& file) {
  struct stat a {};
  struct stat f {};
  if (::lstat(aside.c_str(), &a) != 0 || ::stat(file.c_str(), &f) != 0 || !S_ISREG(a.st_mode)) return false;
  return a.st_size == f.st_size && a.st_mtim.tv_sec == f.st_mtim.tv_sec && a.st_mtim.tv_nsec == f.st_mtim.tv_nsec;
}

}  // namespace

std::filesystem::path KeepFileAside(const std::filesystem::path& file, bool move) {
  std::error_code ec;
  for (int n = 1; n < 10000; ++n) {
    std::filesystem::path aside = file;
    aside += ".bad." + std::to_string(n);
    if (!move && IsCopyOf(aside, file)) return aside;
    // exists follows links and reports false for a dangling one, so is_symlink is asked as well;
    // either way the name is taken.
    if (std::filesystem::exists(aside, ec) || std::filesystem::is_symlink(aside, ec)) continue;
    if (move) {
      // link + unlink never replaces a name another process took in between.
      if (::link(file.c_str(), aside.c_str()) != 0) {
        // Another process took the name after the check above, so the next number is tried; any
        // other error ends the search.
        if (errno == EEXIST) continue;
        return {};
      }
      ::unlink(file.c_str());
    } else {
      if (!std::filesystem::copy_file(file, aside, std::filesystem::copy_options::none, ec)) {
        if (std::filesystem::exists(aside)) continue;
        return {};
      }
      std::filesystem::permissions(aside, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_write, ec);
      // Gives the copy the file's time, by which IsCopyOf recognises it at the next call.
      const auto modified = std::filesystem::last_write_time(file, ec);
      if (!ec) std::filesystem::last_write_time(aside, modified, ec);
    }
    return aside;
  }
  return {};
}
