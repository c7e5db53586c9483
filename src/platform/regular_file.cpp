#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

int OpenRegularFileForReading(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  // The check is made on the opened descriptor, so the file cannot be swapped in between.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int cause = errno;
    ::close(fd);
    errno = cause;
    return -1;
  }
  return fd;
}

namespace {

// Into any string type: the caller's chooses the memory the text lands in.
template <class Bytes>
void ReadInto(const std::filesystem::path& path, std::size_t limit, Bytes& bytes, bool& cut, int& error) {
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0) {
    error = errno;
    return;
  }
  struct stat info {};
  // The size only sizes the buffer; a file that grows while read is still cut at the limit.
  const std::size_t expected = ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  bytes.resize(std::min(expected, limit) + 1);
  std::size_t got = 0;
  while (true) {
    if (got == bytes.size()) {
      if (got > limit) break;
      bytes.resize(std::min(limit + 1, std::max<std::size_t>(got * 2, 4096)));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (error != 0) {
    bytes.clear();
    return;
  }
  cut = got > limit;
  bytes.resize(std::min(got, limit));
}

}  // namespace

RegularFileText ReadRegularFile(const std::filesystem::path& path, std::size_t limit) {
  RegularFileText out;
  ReadInto(path, limit, out.bytes, out.cut, out.error);
  return out;
}

int ReadRegularFile(const std::filesystem::path& path, std::size_t limit, std::pmr::string& bytes, bool& cut) {
  int error = 0;
  cut = false;
  ReadInto(path, limit, bytes, cut, error);
  return error;
}

std::string RegularFileErrorText(int error) {
  return error == EINVAL ? std::string("not a regular file") : std::string(std::strerror(error));
}
