#include "communication/udisk_event_file.h"

#include <algorithm>

#include "communication/udisk_file_reader.h"
#include "datalog/event_file_image.h"

std::optional<std::vector<std::uint8_t>> ReadDiskEventFile(const std::filesystem::path& file) {
  const std::int64_t length = DiskFileLength(file, nullptr);
  if (length < 0) return std::nullopt;
  std::vector<std::uint8_t> image(std::min<std::uint64_t>(static_cast<std::uint64_t>(length), EventFileImage::kMaxBytes));
  // A file that shrank since its length was taken reads as too short and is skipped.
  if (!image.empty() && ReadDiskFileBytes(file, 0, image.data(), image.size(), nullptr) != DiskFileRead::kOk) {
    return std::nullopt;
  }
  if (!IsCompleteEventFile(image, file.string())) return std::nullopt;
  return image;
}
