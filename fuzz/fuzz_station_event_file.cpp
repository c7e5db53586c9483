// Random event files of a station's USB disk: the completeness check, the alarm decoding, the
// newest-first sort, the display formats and the CSV lines of every alarm taken.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "communication/station_event_files.h"
#include "datalog/default_datalog_tables.h"
#include "datalog/event_file_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DefaultDatalogTables tables;
  // A heap copy of exactly `size` bytes lets ASan catch any read beyond the image.
  const std::vector<std::uint8_t> input(data, data + size);
  if (!IsCompleteEventFile(input, "fuzz")) return 0;
  StationEventFiles events(tables);
  events.DecodeEventFile(input);
  // The same file twice: equal times across files.
  events.DecodeEventFile(input);
  events.SortNewestFirst();
  events.FormatEntries();
  const std::string csv = AlarmEventCsv(events.Entries(), events.Tables(), size % 2 == 0, [](int id) { return std::to_string(id); });
  if (!events.Entries().empty() && csv.empty()) __builtin_trap();
  return 0;
}
