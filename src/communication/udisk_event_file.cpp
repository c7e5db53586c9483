#include "communication/udisk_event_file.h"

#include <glog/logging.h>

#include <algorithm>

#include "communication/udisk_file_reader.h"
#include "datalog/event_file_image.h"
#include "protocol/byte_reader.h"

namespace {

constexpr std::size_t kCountOffset = 16;

}  // namespace

std::optional<DiskEventFile> ReadDiskEventFile(const std::filesystem::path& file) {
  const std::int64_t length = DiskFileLength(file, nullptr);
  if (length < 0) return std::nullopt;
  DiskEventFile read;
  read.image.resize(std::min<std::uint64_t>(static_cast<std::uint64_t>(length), EventFileImage::kMaxBytes));
  // A file that shrank since its length was taken reads as too short and is skipped.
  if (!read.image.empty() &&
      ReadDiskFileBytes(file, 0, read.image.data(), read.image.size(), nullptr) != DiskFileRead::kOk) {
    return std::nullopt;
  }
  if (IsCompleteEventFile(read.image, file.string())) return read;
  if (read.image.size() < EventFileImage::kHeaderSize) return std::nullopt;
  // An instrument writes its records one after another: those before the cut are whole and kept.
  const std::size_t whole = (read.image.size() - EventFileImage::kHeaderSize) / EventFileImage::kRecordSize;
  read.image.resize(EventFileImage::kHeaderSize + whole * EventFileImage::kRecordSize);
  WriteU16Le(read.image.data() + kCountOffset, static_cast<std::uint16_t>(whole));
  read.cut = true;
  LOG(WARNING) << "event file " << file.string() << " is cut; its " << whole << " whole records are read";
  return read;
}
