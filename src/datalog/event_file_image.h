#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// An instrument event file as a docking unit writes it to its USB disk: the instrument id
// (little-endian), 12 serial characters, a record count (little-endian) and the 32-byte log
// records. The disk is outside input: only whole records inside the image are handed out.
struct EventFileImage {
  static constexpr std::size_t kHeaderSize = 18;
  static constexpr std::size_t kRecordSize = 32;
  static constexpr std::size_t kSerialChars = 12;
  // The most bytes a file can use: its header and 65,535 records.
  static constexpr std::size_t kMaxBytes = kHeaderSize + kRecordSize * 0xFFFF;

  std::uint32_t instrumentId = 0;
  std::string serial;  // up to the first NUL, at most 12 characters
  std::span<const std::uint8_t> records;

  std::size_t Count() const { return records.size() / kRecordSize; }
  std::span<const std::uint8_t> Record(std::size_t index) const {
    return records.subspan(index * kRecordSize, kRecordSize);
  }
};

// Nothing for an image shorter than its header; a count reaching past the image is cut to the
// whole records it holds. Both are logged.
std::optional<EventFileImage> ReadEventFileImage(std::span<const std::uint8_t> image);

// Whether an event file holds its header and every record its count claims; when not, a log
// line names it. Bytes after the last counted record are allowed.
bool IsCompleteEventFile(std::span<const std::uint8_t> image, std::string_view name);
