#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One decoded record of an instrument event log on a disk.
struct UDiskLogRecord {
  std::int8_t eventCode = 0;
  std::uint8_t unused = 0;
  char serialNumber[13] = {};  // 12 characters and a terminator
  std::uint16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t channel = 0;
  std::uint8_t alarmType = 0;
  float reading = 0.0f;
  char notes[6] = {};  // 5 characters and a terminator
};

// The instrument event log "GX483.LOG" in the root of a disk: 32-byte records, no header; a
// trailing partial record is not a record.
class UDiskLogFile {
 public:
  static constexpr const char* kFileName = "GX483.LOG";
  static constexpr std::uint32_t kRecordSize = 32;
  // The most records an instrument keeps in its log (32 MiB); a longer file is none an
  // instrument wrote and is not read.
  static constexpr std::uint32_t kMaxRecords = 1u << 20;
  // Event codes the event views know.
  static constexpr int kFirstEventCode = 18;
  static constexpr int kLastEventCode = 29;

  // Whether the disk in the mount folder carries an event log whose first record has a known
  // event code. Remembers the folder when the file exists.
  bool ReadFirstRecord(const std::filesystem::path& drive, std::string* error = nullptr);
  // Whole records in the remembered disk's log; -1 when it is missing or cannot be opened.
  int GetRecordCount(std::string* error = nullptr) const;
  // Whether the remembered disk's log holds no more than kMaxRecords whole records; when not,
  // the reason, naming the file's size, goes to error (when given) and the log.
  bool IsWithinBound(std::string* error = nullptr) const;
  // Decodes record index. A missing file zeroes the record; a file that cannot be opened or a
  // record beyond the whole records leaves it unchanged. True when a record was decoded.
  bool ReadRecord(int index, UDiskLogRecord& record, std::string* error = nullptr) const;
  // Decodes count records from index first in one read (a whole log would otherwise be opened
  // once a record); false, records empty, when they are not all there.
  bool ReadRecords(int first, int count, std::vector<UDiskLogRecord>& records, std::string* error = nullptr) const;

  static UDiskLogRecord Decode(const std::uint8_t (&bytes)[kRecordSize]);

  const std::filesystem::path& Drive() const { return drive_; }

 private:
  std::filesystem::path File() const { return drive_ / kFileName; }

  std::filesystem::path drive_;
};
