/*
 * Turns a session's channels into list columns and renders single cells from them.
 * DatalogSensorColumns settles unit, decimals, gas and name for the channels, and
 * DatalogListColumns puts the time and any user and site columns in front and builds the captions.
 * DatalogListCellText later needs just a finished column and a row, so a column has to carry every
 * setting its values are formatted with.
 */
#include "datalog/datalog_list_columns.h"

#include "datalog/datalog_value_text.h"
#include "protocol/instrument_id.h"
#include "protocol/measurement_unit.h"
#include "protocol/sensor_type.h"

namespace {

constexpr int kStartTimeText = 188;
constexpr int kUserIdText = 284;
constexpr int kSiteIdText = 591;
constexpr int kRawCountText = 666;

// Rows of these kinds hold raw sensor counts, not readings.
bool IsCountRow(std::uint8_t flag) { return flag == 2 || flag == 3; }

}  // namespace

std::vector<DatalogSensorColumn> DatalogSensorColumns(DatalogSource source,
                                                      const std::vector<DatalogSessionChannel>& channels,
                                                      const DatalogSensorLookup& lookup) {
  const bool firstRecord = source == DatalogSource::kHcho || source == DatalogSource::kPid;
  // Points into the lookup's own list, so it is valid only while that list is unchanged; null
  // means there are no sensor records.
  const DatalogSensorInfo* first = lookup.Sensors().empty() ? nullptr : &lookup.Sensors().front();
  std::vector<DatalogSensorColumn> columns;
  for (std::size_t c = 0; c < channels.size(); ++c) {
    const std::uint32_t id = DatalogSensorLookup::SensorInstrumentId(channels[c].sensorId);
    // Decimals start as kNone. If no first sensor record replaces them, DatalogListCellText leaves
    // the cell blank instead of printing a number with a guessed scale.
    DatalogSensorColumn column{static_cast<int>(c), 0, DatalogSensorLookup::kNone, 0, {}};
    if (firstRecord) {
      if (first != nullptr) {
        column.unit = first->unit;
        column.decimals = first->decimals;
        column.gasId = first->gasId;
      }
    } else {
      // For the RQ130 the unit of an LEL41 sensor comes from this lookup object; other ids get
      // theirs from the static function, which needs no session data.
      column.unit = source == DatalogSource::kRq130 && InstrumentId::IsLel41Sensor(id)
                        ? lookup.GetLel41SensorUnit(id)
                        : DatalogSensorLookup::GetSensorUnit(id);
      column.decimals = lookup.GetSensorDecimals(id);
      column.gasId = lookup.GetSensorGasId(id);
    }
    // Has to follow the settings above, because the gas name is found through column.gasId.
    // Sensors that are neither PID nor LEL are named by their type instead.
    column.name = firstRecord || InstrumentId::IsPidOrLelSensor(id) ? lookup.GetGasName(column.gasId)
                                                                    : std::string(SensorType::GetName(channels[c].sensorId));
    columns.push_back(std::move(column));
  }
  return columns;
}

std::vector<DatalogListColumn> DatalogListColumns(DatalogSource source, bool wireless, const DatalogSessionGroup& session,
                                                  const DatalogSensorLookup& lookup, const DatalogUiText& text) {
  using Kind = DatalogListColumn::Kind;
  std::vector<DatalogListColumn> columns;
  columns.push_back({Kind::kTime, -1, false, 0, 0, 0, text(kStartTimeText)});
  // This source gets exactly two columns whatever its channels are: the time, and channel 0 with
  // rawCount set, so its cells print the integer without unit or decimals.
  if (source == DatalogSource::kHcho) {
    columns.push_back({Kind::kValue, 0, true, 0, 0, 0, text(kRawCountText)});
    return columns;
  }
  // Narrowed once here, so that both the user and site columns and the break in the loop below
  // apply to kPid alone.
  wireless = wireless && source == DatalogSource::kPid;
  if (wireless) {
    columns.push_back({Kind::kUserId, -1, false, 0, 0, 0, text(kUserIdText)});
    columns.push_back({Kind::kSiteId, -1, false, 0, 0, 0, text(kSiteIdText)});
  }
  // A caption can name one unit only, so the first sample decides for the whole list: flag 2 or 3
  // in row 0 gives "CTS". An empty session keeps the sensor units.
  const bool counts = !session.samples.Empty() && IsCountRow(session.samples.Flag(0));
  for (DatalogSensorColumn& sensor : DatalogSensorColumns(source, session.channels, lookup)) {
    const std::string unit = counts ? std::string("CTS") : std::string(MeasurementUnit::GetName(sensor.unit));
    columns.push_back({Kind::kValue, sensor.channel, false, sensor.unit, sensor.decimals, sensor.gasId,
                       sensor.name + "(" + unit + ")"});
    if (wireless) break;  // one value column after the user and site
  }
  return columns;
}

std::string DatalogListCellText(const DatalogListColumn& column, const DatalogSampleColumns& samples, std::size_t row,
                                const DatalogSensorLookup& lookup, std::string_view userId, std::string_view siteId,
                                std::string_view localeName) {
  if (row >= samples.Size()) return {};
  switch (column.kind) {
    case DatalogListColumn::Kind::kTime: return DatalogTimeText(samples.Time(row), localeName);
    case DatalogListColumn::Kind::kUserId: return std::string(userId);
    case DatalogListColumn::Kind::kSiteId: return std::string(siteId);
    case DatalogListColumn::Kind::kValue: break;
  }
  // A column may refer to a channel these samples do not have; its cell is then blank. The sign is
  // tested before the cast to an unsigned type.
  if (column.channel < 0 || static_cast<std::size_t>(column.channel) >= samples.ChannelCount()) return {};
  const std::uint32_t raw = samples.Value(row, static_cast<std::size_t>(column.channel));
  // The flag is read per row, and before the decimals test, so counts still appear for a column
  // whose decimals are kNone.
  if (column.rawCount || IsCountRow(samples.Flag(row))) return std::to_string(raw);
  if (column.decimals == DatalogSensorLookup::kNone) return {};
  return lookup.ValueText(raw, column.unit, column.decimals, column.gasId);
}
