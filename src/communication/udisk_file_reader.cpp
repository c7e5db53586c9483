/*
 * Reads byte ranges and lengths of files on a mounted disk, opening and closing the file within
 * each call, so that no descriptor keeps the disk busy between calls. A missing file is told by
 * errno and returned without a message; other failures pass through Report, which logs the text
 * and hands it to the caller.
 */
#include "communication/udisk_file_reader.h"

#include <fcntl.h>
#include <glog/logging.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/regular_file.h"

namespace {

void Report(std::string text, std::string* error) {
  LOG(INFO) << text;
  if (error != nullptr) *error = std::move(text);
}

std::string OpenFailedText(const std::filesystem::path& file) {
  return "Open file '" + file.string() + "' failed";
}

// -1 with errno ENOENT for a missing file; anything but a regular file is refused.
int OpenForReading(const std::filesystem::path& file) { return OpenRegularFileForReading(file); }

}  // namespace

DiskFileRead ReadDiskFileBytes(const std::filesystem::path& file, std::uint64_t offset,
                               std::uint8_t* bytes, std::size_t count, std::string* error) {
  const int fd = OpenForReading(file);
  if (fd < 0) {
    // errno is tested before Report runs, since logging may overwrite it.
    if (errno == ENOENT) return DiskFileRead::kMissing;
    Report(OpenFailedText(file), error);
    return DiskFileRead::kOpenFailed;
  }
  std::size_t got = 0;
  bool failed = false;
  while (got < count) {
    // pread may deliver less than asked, so the loop goes on at offset + got. A result of 0 is the
    // end of the file: failed stays false and the short count becomes kTooShort, with bytes
    // perhaps partly filled.
    const ssize_t n = ::pread(fd, bytes + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    failed = n < 0;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed) {
    Report("Read file '" + file.string() + "' failed", error);
    return DiskFileRead::kReadFailed;
  }
  if (got < count) {
    Report("File '" + file.string() + "' ends at " + std::to_string(offset + got) +
               " bytes, before the " + std::to_string(count) + " bytes at " +
               std::to_string(offset),
           error);
    return DiskFileRead::kTooShort;
  }
  return DiskFileRead::kOk;
}

std::int64_t DiskFileLength(const std::filesystem::path& file, std::string* error) {
  const int fd = OpenForReading(file);
  if (fd < 0) {
    if (errno != ENOENT) Report(OpenFailedText(file), error);
    return -1;
  }
  struct stat st {};
  // Asking the open descriptor measures the very file that was opened, even if the path has since
  // come to name another.
  const bool ok = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (!ok) {
    Report(OpenFailedText(file), error);
    return -1;
  }
  return static_cast<std::int64_t>(st.st_size);
}
