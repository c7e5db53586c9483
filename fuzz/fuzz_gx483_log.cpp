// Random bytes as the instrument event log GX483.LOG in a disk's root, read as the disk's event
// view reads it: its first record, its count of whole records and every record in one read. A
// trailing part record is no record; every record counted reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "communication/udisk_log_file.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path drive = FuzzFolder() / "disk";
  WriteFuzzFile(drive / UDiskLogFile::kFileName, data, size);
  UDiskLogFile log;
  (void)log.ReadFirstRecord(drive);
  if (log.Drive() != drive) std::abort();  // the file exists
  const int count = log.GetRecordCount();
  if (count != static_cast<int>(size / UDiskLogFile::kRecordSize)) std::abort();
  std::vector<UDiskLogRecord> records;
  if (count > 0) {
    if (!log.ReadRecords(0, count, records) || records.size() != static_cast<std::size_t>(count)) std::abort();
    for (const UDiskLogRecord& record : records) {
      if (record.serialNumber[12] != '\0' || record.notes[5] != '\0') std::abort();
    }
    UDiskLogRecord last;
    if (!log.ReadRecord(count - 1, last)) std::abort();
  }
  UDiskLogRecord beyond;
  if (log.ReadRecords(count, 1, records) || log.ReadRecord(count, beyond)) std::abort();
  return 0;
}
