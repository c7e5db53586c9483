// Random bytes into the log-record decoder and the block decoders: every result must come
// without reading past the input, and every getter must answer for whatever was decoded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datalog/datalog_parser.h"

namespace {

class FuzzGasLibrary : public DatalogGasLibrary {
 public:
  bool IsGasIdDefined(std::uint16_t gasId) const override { return gasId < 64; }
  float GetMolecularWeightById(std::uint16_t gasId) const override { return gasId % 3 ? 28.01f : 0.0f; }
  std::string GetNameById(std::uint16_t gasId) const override { return gasId < 64 ? "Gas" : ""; }
};

class FuzzTables : public DatalogTables {
 public:
  bool IsSensorDefined(std::uint16_t type) const override { return (type & 0x0FFF) < 0x52; }
  std::string SensorName(std::uint16_t type) const override { return IsSensorDefined(type) ? "S" : ""; }
  std::string UnitName(std::uint32_t unitId) const override { return (unitId & 0xFF) < 12 ? "u" : ""; }
  std::string UiText(int) const override { return "t"; }
  bool DatesYearFirst() const override { return false; }
  const DatalogGasLibrary& DefaultGasLibrary() const override { return gases; }
  FuzzGasLibrary gases;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzTables tables;
  static DatalogParser parser(tables);
  static std::vector<DatalogSessionGroup> groups;
  parser.SetGasLibrary(&tables.gases);
  // A heap copy of exactly `size` bytes lets ASan catch any read beyond the input.
  const std::vector<std::uint8_t> input(data, data + size);
  const int mode = size > 2 && (data[2] & 1) ? 11 : 5;
  const std::uint16_t result = parser.ParseRecord(input.data(), input.size(), mode);
  parser.SetSensorFormat(size > 3 ? data[3] % 14 : 2, size > 4 ? data[4] % 9 : 1, 1);
  volatile std::size_t sink = parser.RecordText().size() + parser.GetEventNameText().size() +
                              parser.GetUnitText().size();
  if (auto peak = parser.GetPeakText()) sink = sink + peak->size();
  for (int i = 0; i < 10; ++i) {
    sink = sink + parser.GetAlarmRecord().GetFieldText(i).size() +
           parser.GetBumpRecord().GetFieldText(i).size() +
           parser.GetCalibrationRecord().GetFieldText(i).size();
  }
  sink = sink + parser.GetCalibrationRecord().GetReadingText(size > 5 ? data[5] : 0).size();
  if (result == DatalogParser::kSessionBlockDecoded) {
    // Keep the walk bounded: start over now and then.
    if (groups.size() > 64) groups.clear();
    parser.GetSessionStore().WalkRecords(groups, groups.empty() || data[1] % 16 == 0);
  } else if (result == DatalogParser::kSampleBlockDecoded) {
    auto& store = parser.GetSampleStore();
    for (std::size_t c = 0; c <= store.GetSensorCount(); ++c) {
      sink = sink + store.FormatReading(c, c % 12, 0x000A000A).size() + store.GetGasName(c).size();
    }
  } else if (result == 0 && parser.GetKind() == 253) {
    std::vector<DatalogTextLine> lines;
    parser.GetTextRecord().ReadLine(lines);
    sink = sink + lines[0].header.size() + lines[0].body.size();
  }
  // The block decoders straight, without the frame, so random payloads reach every field.
  DatalogSampleStore samples(tables);
  (void)samples.ParseBlock(input.data(), input.size());
  DatalogSessionStore sessions(tables);
  sessions.SetGasLibrary(&tables.gases);
  (void)sessions.ParseBlock(input.data(), input.size(), mode);
  DatalogTextRecord text;
  if (text.Parse(input.data(), input.size(), 0) == 0) {
    std::vector<DatalogTextLine> lines;
    text.ReadLine(lines);
  }
  (void)sink;
  return 0;
}
