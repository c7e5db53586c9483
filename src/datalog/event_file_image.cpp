/*
 * Reads the fixed layout of an event file: id at byte 0, serial at 4, count at 16, records from
 * 18. One function cuts a short file to what it holds, the other rejects it.
 */
#include "datalog/event_file_image.h"

#include <glog/logging.h>

#include <algorithm>

#include "protocol/byte_reader.h"

std::optional<EventFileImage> ReadEventFileImage(std::span<const std::uint8_t> image) {
  if (image.size() < EventFileImage::kHeaderSize) {
    LOG(WARNING) << "event file of " << image.size() << " bytes is shorter than its " << EventFileImage::kHeaderSize
                 << "-byte header; nothing read";
    return std::nullopt;
  }
  EventFileImage file;
  file.instrumentId = ReadU32Le(image.data());
  const auto* serial = reinterpret_cast<const char*>(image.data() + 4);
  // The search is bounded by the field, so a serial that fills all 12 characters needs no NUL.
  file.serial.assign(serial, std::find(serial, serial + EventFileImage::kSerialChars, '\0'));
  std::size_t count = ReadU16Le(image.data() + 16);
  // The size check above keeps this subtraction from wrapping. An image of 100 bytes gives (100 -
  // 18) / 32 = 2 whole records; the 18 bytes left over are ignored.
  const std::size_t whole = (image.size() - EventFileImage::kHeaderSize) / EventFileImage::kRecordSize;
  if (count > whole) {
    LOG(WARNING) << "event file of " << file.serial << " counts " << count << " records but holds " << whole
                 << "; the first " << whole << " are read";
    count = whole;
  }
  // The records are a view into the image, not a copy, so the image's bytes must outlive the
  // returned file.
  file.records = image.subspan(EventFileImage::kHeaderSize, count * EventFileImage::kRecordSize);
  return file;
}

bool IsCompleteEventFile(std::span<const std::uint8_t> image, std::string_view name) {
  if (image.size() < EventFileImage::kHeaderSize) {
    LOG(WARNING) << "event file " << name << " of " << image.size() << " bytes is shorter than its "
                 << EventFileImage::kHeaderSize << "-byte header; skipped";
    return false;
  }
  const std::size_t count = ReadU16Le(image.data() + 16);
  // A count of 3 needs 18 + 32 * 3 = 114 bytes.
  const std::size_t needed = EventFileImage::kHeaderSize + EventFileImage::kRecordSize * count;
  if (image.size() < needed) {
    LOG(WARNING) << "event file " << name << " counts " << count << " records in " << needed << " bytes but holds "
                 << image.size();
    return false;
  }
  return true;
}
