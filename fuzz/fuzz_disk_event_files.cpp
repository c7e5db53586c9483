// Random bytes as an instrument event file on a docking station's USB disk, read as the alarm
// tab reads it: found in the disk's LOGS folders, read with its cut records left out, decoded.
// A file is read whole, read up to a cut (its whole records kept and counted, the image then
// complete) or skipped, and counted as unreadable unless read whole; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "communication/station_event_files.h"
#include "communication/udisk_event_file.h"
#include "datalog/default_datalog_tables.h"
#include "datalog/event_file_image.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DefaultDatalogTables tables;
  static const std::filesystem::path logs = FuzzFolder() / "disk" / StationEventFiles::kLogsFolder;
  const std::filesystem::path file = logs / "GX0600" / "A00001" / "202403.EVT";
  WriteFuzzFile(file, data, size);

  const std::optional<DiskEventFile> read = ReadDiskEventFile(file);
  if (read) {
    if (read->image.size() > EventFileImage::kMaxBytes || read->image.size() > size) std::abort();
    if (!IsCompleteEventFile(read->image, "fuzz")) std::abort();
  }

  StationEventFiles events(tables);
  if (!events.Scan(logs)) std::abort();  // the file is there
  events.Read(logs);
  const bool whole = read && !read->cut;
  if (events.Unreadable() != (whole ? 0u : 1u)) std::abort();
  for (const auto& entry : events.Entries()) {
    if (std::strlen(entry.serial) > 12) std::abort();
  }
  return 0;
}
