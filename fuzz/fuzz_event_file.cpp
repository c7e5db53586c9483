// Random event-file images as a USB disk may hold them: the header read, only whole records
// inside the image decoded, and every text the event pages show of each record answered.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "datalog/event_file_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DefaultDatalogTables tables;
  // A heap copy of exactly `size` bytes lets ASan catch any read beyond the image.
  const std::vector<std::uint8_t> input(data, data + size);
  const auto file = ReadEventFileImage(input);
  if (!file) return 0;
  DatalogParser parser(tables);
  parser.SetGasLibrary(&tables.DefaultGasLibrary());
  for (std::size_t i = 0; i < file->Count(); ++i) {
    const std::span<const std::uint8_t> record = file->Record(i);
    if (parser.ParseRecord(record.data(), record.size(), 255) != DatalogParser::kEventDecoded) continue;
    // Units and decimals as the host derives them from the record itself.
    parser.SetBumpCalFormat(static_cast<std::uint8_t>(record[2] % 13), record[3] % 4);
    parser.SetSensorFormat(static_cast<std::uint8_t>(record[2] % 13), record[3] % 4, record[4]);
    const DatalogAlarmRecord& alarm = parser.GetAlarmRecord();
    for (int field = 0; field < 8; ++field) (void)alarm.GetFieldText(field);
    (void)alarm.GetPeakReadingText();
    (void)alarm.GetDurationText();
    const DatalogBumpRecord& bump = parser.GetBumpRecord();
    for (int field = 0; field < 6; ++field) (void)bump.GetFieldText(field);
    (void)bump.GetFieldName(2);
    const DatalogCalibrationRecord& calibration = parser.GetCalibrationRecord();
    for (int field = 0; field < 10; ++field) (void)calibration.GetFieldText(field);
    (void)calibration.GetGasText();
    (void)calibration.GetReadingText(0xFFFFFFFFu);
  }
  return 0;
}
