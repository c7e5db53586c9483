/*
 * Reads fixed-size event records from a disk's log and decodes them. ReadFirstRecord has to come
 * first: it stores the mount folder in drive_, without which the other reads have no file and give
 * their empty answers. Later calls open the file again and find record i at byte i * kRecordSize.
 * The read methods do not apply IsWithinBound themselves; it is for the caller to ask before
 * reading a whole log.
 */
#include "communication/udisk_log_file.h"

#include <glog/logging.h>

#include <bit>
#include <cstring>

#include "communication/udisk_file_reader.h"

namespace {

// Field offsets in a record.
constexpr std::size_t kSerialAt = 2;
// This size and kNotesSize are one less than the record's char arrays, whose zeroed last byte
// stays as the terminator.
constexpr std::size_t kSerialSize = 12;
constexpr std::size_t kYearAt = 14;  // big-endian
constexpr std::size_t kMonthAt = 16;
constexpr std::size_t kReadingAt = 23;  // IEEE float, little-endian
constexpr std::size_t kNotesAt = 27;
constexpr std::size_t kNotesSize = 5;

}  // namespace

UDiskLogRecord UDiskLogFile::Decode(const std::uint8_t (&b)[kRecordSize]) {
  UDiskLogRecord r;
  r.eventCode = static_cast<std::int8_t>(b[0]);
  r.unused = b[1];
  std::memcpy(r.serialNumber, b + kSerialAt, kSerialSize);
  // High byte first, unlike the reading: 07 E8 gives 2024.
  r.year = static_cast<std::uint16_t>(b[kYearAt] << 8 | b[kYearAt + 1]);
  r.month = b[kMonthAt];
  r.day = b[kMonthAt + 1];
  r.hour = b[kMonthAt + 2];
  r.minute = b[kMonthAt + 3];
  r.second = b[kMonthAt + 4];
  r.channel = b[kMonthAt + 5];
  r.alarmType = b[kMonthAt + 6];
  // The float starts at the odd offset 23, so its bits are gathered from single bytes rather than
  // read through a float pointer, which would need alignment and a little-endian host.
  const std::uint32_t bits =
      static_cast<std::uint32_t>(b[kReadingAt]) | static_cast<std::uint32_t>(b[kReadingAt + 1]) << 8 |
      static_cast<std::uint32_t>(b[kReadingAt + 2]) << 16 |
      static_cast<std::uint32_t>(b[kReadingAt + 3]) << 24;
  r.reading = std::bit_cast<float>(bits);
  std::memcpy(r.notes, b + kNotesAt, kNotesSize);
  return r;
}

bool UDiskLogFile::ReadFirstRecord(const std::filesystem::path& drive, std::string* error) {
  std::uint8_t bytes[kRecordSize] = {};
  const DiskFileRead read = ReadDiskFileBytes(drive / kFileName, 0, bytes, kRecordSize, error);
  if (read == DiskFileRead::kMissing) return false;
  // Remembered once the file exists, even if it is then unreadable or its first code unknown. A
  // missing file leaves the former folder in place, so later calls still refer to that disk.
  drive_ = drive;
  if (read != DiskFileRead::kOk) return false;
  const int code = static_cast<std::int8_t>(bytes[0]);
  return code >= kFirstEventCode && code <= kLastEventCode;
}

int UDiskLogFile::GetRecordCount(std::string* error) const {
  if (drive_.empty()) return -1;
  const std::int64_t length = DiskFileLength(File(), error);
  if (length < 0) return -1;
  // The division drops a trailing partial record: 100 bytes hold 3 records.
  const std::int64_t count = length / kRecordSize;
  return count > INT32_MAX ? INT32_MAX : static_cast<int>(count);
}

bool UDiskLogFile::IsWithinBound(std::string* error) const {
  if (drive_.empty()) return true;
  const std::int64_t length = DiskFileLength(File(), nullptr);
  // A log that is missing or cannot be measured counts as within bound; the read that follows
  // gives the reason. Whole records are compared, so a partial one after the last allowed record
  // does no harm.
  if (length < 0 || static_cast<std::uint64_t>(length) / kRecordSize <= kMaxRecords) return true;
  const std::string text = "File '" + File().string() + "' is " + std::to_string(length) +
                           " bytes long, more than the " + std::to_string(std::uint64_t{kMaxRecords} * kRecordSize) +
                           " bytes (" + std::to_string(kMaxRecords) + " records) an instrument writes; it is not read";
  LOG(WARNING) << text;
  if (error != nullptr) *error = text;
  return false;
}

bool UDiskLogFile::ReadRecord(int index, UDiskLogRecord& record, std::string* error) const {
  if (drive_.empty()) {
    record = UDiskLogRecord{};
    return false;
  }
  if (index < 0) {
    if (error != nullptr) *error = "Record " + std::to_string(index) + " does not exist";
    return false;
  }
  std::uint8_t bytes[kRecordSize] = {};
  const DiskFileRead read = ReadDiskFileBytes(
      File(), static_cast<std::uint64_t>(index) * kRecordSize, bytes, kRecordSize, error);
  if (read == DiskFileRead::kMissing) {
    record = UDiskLogRecord{};
    return false;
  }
  if (read != DiskFileRead::kOk) return false;
  record = Decode(bytes);
  return true;
}

bool UDiskLogFile::ReadRecords(int first, int count, std::vector<UDiskLogRecord>& records, std::string* error) const {
  records.clear();
  if (drive_.empty() || first < 0 || count <= 0) return false;
  // Memory for all the records is taken before the file is opened: 1000 records need 32000 bytes.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kRecordSize);
  if (ReadDiskFileBytes(File(), static_cast<std::uint64_t>(first) * kRecordSize, bytes.data(), bytes.size(), error) !=
      DiskFileRead::kOk) {
    return false;
  }
  records.reserve(static_cast<std::size_t>(count));
  // Decode takes a reference to an array of exactly kRecordSize bytes, so each slice is copied
  // into one first.
  std::uint8_t record[kRecordSize];
  for (std::size_t at = 0; at < bytes.size(); at += kRecordSize) {
    std::memcpy(record, bytes.data() + at, kRecordSize);
    records.push_back(Decode(record));
  }
  return true;
}
