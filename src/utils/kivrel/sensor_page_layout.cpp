/*
 * Decides what the sensor parameter page shows for a sensor: its display unit, the units offered,
 * the rows and the place of each control. ChooseSensorUnit turns a record into a unit and a layout
 * variant; SensorLayoutRows turns that variant and the model family into a constant row table;
 * BuildLayoutEntries turns the table into one entry per control. The functions share only constant
 * tables, and the row spans they return point into those, so they stay valid for the whole run.
 */
#include "utils/kivrel/sensor_page_layout.h"

#include <glog/logging.h>

#include <algorithm>

#include "model/multi_gas/multi_gas_record.h"
#include "protocol/check_valid.h"
#include "protocol/instrument_id.h"
#include "protocol/value_codec.h"

namespace {

using R = SensorRow;

// A row shown with its edit, combo or box enabled, or shown as it is.
constexpr SensorRowShown E(R row) { return {row, true}; }
constexpr SensorRowShown S(R row) { return {row, false}; }

// The first control listed for a row supplies the id that marks the row's place in
// BuildLayoutEntries, so reordering controls within a row moves whatever is placed there. Each row
// needs at least one control here, else its mark would stay 0.
constexpr std::array<SensorLayoutControl, kSensorLayoutControls> kControls = {{
    {1411, R::kSn},      {1107, R::kSn},      {1370, R::kVersion}, {1113, R::kVersion},
    {1405, R::kRange},   {1074, R::kRange},   {1178, R::kRange},   {1444, R::kUnit},
    {1089, R::kUnit},    {1406, R::kHigh},    {1040, R::kHigh},    {1053, R::kHigh},
    {1407, R::kLow},     {1041, R::kLow},     {1058, R::kLow},     {1408, R::kStel},
    {1046, R::kStel},    {1054, R::kStel},    {1409, R::kTwa},     {1047, R::kTwa},
    {1060, R::kTwa},     {1410, R::kSpan},    {1048, R::kSpan},    {1056, R::kSpan},
    {1024, R::kThreePoint}, {1217, R::kSpan2}, {1085, R::kSpan2},  {1099, R::kSpan2},
    {1258, R::kCalInt},  {1045, R::kCalInt},  {1346, R::kCalInt},  {1253, R::kBumpInt},
    {1218, R::kBumpInt}, {1345, R::kBumpInt}, {1169, R::kCalGas},  {1247, R::kCalGas},
    {1414, R::kCalCf},   {1358, R::kCalCf},   {1171, R::kMeasGas}, {1250, R::kMeasGas},
    {1415, R::kMeasCf},  {1359, R::kMeasCf},  {1173, R::kLastCal}, {1187, R::kLastCal},
    {1110, R::kLastCal}, {1186, R::kLastBump}, {1201, R::kLastBump}, {1111, R::kLastBump},
}};

// The rows of each table, top to bottom; a gas row brings its correction-factor row.
constexpr SensorRowShown kV0F11[] = {S(R::kSn), S(R::kVersion), S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow),
                                     E(R::kStel), E(R::kTwa), E(R::kSpan), E(R::kCalInt), E(R::kBumpInt),
                                     S(R::kLastCal), S(R::kLastBump)};
constexpr SensorRowShown kV0F8[] = {S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow), E(R::kStel), E(R::kTwa),
                                    E(R::kSpan), S(R::kLastCal)};
constexpr SensorRowShown kV0F14[] = {S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow), E(R::kStel), E(R::kTwa),
                                     E(R::kSpan), S(R::kLastCal), S(R::kLastBump)};
// Adds the two interval rows, kCalInt and kBumpInt, to the rows of kV0F14.
constexpr SensorRowShown kV0F14Toxic[] = {S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow), E(R::kStel),
                                          E(R::kTwa), E(R::kSpan), E(R::kCalInt), E(R::kBumpInt), S(R::kLastCal),
                                          S(R::kLastBump)};
constexpr SensorRowShown kV1F11[] = {S(R::kSn), S(R::kVersion), S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow),
                                     E(R::kSpan), E(R::kCalInt), E(R::kBumpInt), S(R::kLastCal), S(R::kLastBump)};
// Also variant 1 on family 22, variant 3 and variant 6 on family 8.
constexpr SensorRowShown kV1F8[] = {S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow), E(R::kSpan), S(R::kLastCal)};
constexpr SensorRowShown kV1F14[] = {S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow), E(R::kSpan),
                                     S(R::kLastCal), S(R::kLastBump)};
constexpr SensorRowShown kV1F14Toxic[] = {S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow), E(R::kSpan),
                                          E(R::kCalInt), E(R::kBumpInt), S(R::kLastCal), S(R::kLastBump)};
// The one table that shows all 19 rows, so here each row keeps its own place.
constexpr SensorRowShown kV4[] = {S(R::kSn), S(R::kVersion), S(R::kRange), E(R::kUnit), E(R::kHigh), E(R::kLow),
                                  E(R::kStel), E(R::kTwa), E(R::kSpan), E(R::kThreePoint), E(R::kSpan2),
                                  E(R::kCalInt), E(R::kBumpInt), E(R::kCalGas), S(R::kCalCf), E(R::kMeasGas),
                                  S(R::kMeasCf), S(R::kLastCal), S(R::kLastBump)};
constexpr SensorRowShown kV4F8[] = {S(R::kRange), E(R::kUnit), E(R::kHigh), E(R::kLow), E(R::kSpan), E(R::kCalGas),
                                    S(R::kCalCf), E(R::kMeasGas), S(R::kMeasCf), S(R::kLastCal)};
constexpr SensorRowShown kV5F11[] = {S(R::kSn), S(R::kVersion), S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow),
                                     E(R::kSpan), E(R::kCalInt), E(R::kBumpInt), E(R::kCalGas), S(R::kCalCf),
                                     E(R::kMeasGas), S(R::kMeasCf), S(R::kLastCal), S(R::kLastBump)};
constexpr SensorRowShown kV5F8[] = {S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow), E(R::kSpan), E(R::kCalGas),
                                    S(R::kCalCf), E(R::kMeasGas), S(R::kMeasCf), S(R::kLastCal)};
constexpr SensorRowShown kV5F14[] = {S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow), E(R::kSpan),
                                     E(R::kCalInt), E(R::kBumpInt), E(R::kCalGas), S(R::kCalCf), E(R::kMeasGas),
                                     S(R::kMeasCf), S(R::kLastCal), S(R::kLastBump)};
// Same rows as kV5F8, but the measuring gas is shown without being enabled.
constexpr SensorRowShown kV5F22[] = {S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow), E(R::kSpan), E(R::kCalGas),
                                     S(R::kCalCf), S(R::kMeasGas), S(R::kMeasCf), S(R::kLastCal)};
// Same rows as kV1F11 with the unit enabled. On families 8 and 14 variant 6 takes the variant 1
// tables, where the unit is shown but not enabled.
constexpr SensorRowShown kV6F11[] = {S(R::kSn), S(R::kVersion), S(R::kRange), E(R::kUnit), E(R::kHigh), E(R::kLow),
                                     E(R::kSpan), E(R::kCalInt), E(R::kBumpInt), S(R::kLastCal), S(R::kLastBump)};
constexpr SensorRowShown kV7F11[] = {S(R::kSn), S(R::kVersion), S(R::kRange), E(R::kUnit), E(R::kHigh), E(R::kLow),
                                     E(R::kSpan), E(R::kThreePoint), E(R::kSpan2), E(R::kCalInt), E(R::kBumpInt),
                                     S(R::kLastCal), S(R::kLastBump)};
// Unlike the other family 8 tables, this one has the calibration and bump interval rows.
constexpr SensorRowShown kV7F8[] = {S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow), E(R::kSpan),
                                    E(R::kThreePoint), E(R::kSpan2), E(R::kCalInt), E(R::kBumpInt), S(R::kLastCal)};
constexpr SensorRowShown kV7F14[] = {S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow), E(R::kSpan),
                                     E(R::kThreePoint), E(R::kSpan2), S(R::kLastCal), S(R::kLastBump)};
constexpr SensorRowShown kV7F14Toxic[] = {S(R::kRange), S(R::kUnit), E(R::kHigh), E(R::kLow), E(R::kSpan),
                                          E(R::kThreePoint), E(R::kSpan2), E(R::kCalInt), E(R::kBumpInt),
                                          S(R::kLastCal), S(R::kLastBump)};

// These four tables are page tails and must stay in step with the full tables: kSpan2Other equals
// the end of kV4 from kSpan2 down, and kSpan2Ch4 equals the end of kV7F11.
constexpr SensorRowShown kSpan2Other[] = {E(R::kSpan2), E(R::kCalInt), E(R::kBumpInt), E(R::kCalGas), S(R::kCalCf),
                                          E(R::kMeasGas), S(R::kMeasCf), S(R::kLastCal), S(R::kLastBump)};
constexpr SensorRowShown kNoSpan2Other[] = {E(R::kCalInt), E(R::kBumpInt), E(R::kCalGas), S(R::kCalCf),
                                            E(R::kMeasGas), S(R::kMeasCf), S(R::kLastCal), S(R::kLastBump)};
constexpr SensorRowShown kSpan2Ch4[] = {E(R::kSpan2), E(R::kCalInt), E(R::kBumpInt), S(R::kLastCal), S(R::kLastBump)};
constexpr SensorRowShown kNoSpan2Ch4[] = {E(R::kCalInt), E(R::kBumpInt), S(R::kLastCal), S(R::kLastBump)};

constexpr std::uint32_t kFamily8 = 8, kFamily11 = 11, kFamily14 = 14, kFamily22 = 22;

// The tables are arrays of different lengths, which the two arms of a conditional expression
// cannot mix; turning both into spans gives them one type.
template <std::size_t N>
constexpr std::span<const SensorRowShown> Rows(const SensorRowShown (&rows)[N]) {
  return rows;
}

// The table of a pair, or an empty span.
std::span<const SensorRowShown> Find(int variant, std::uint32_t family, bool toxic) {
  switch (variant) {
    case 0:
    case 2:
      if (family == kFamily11) return kV0F11;
      // Variant 2 shares the family 11 table with variant 0, but on families 8 and 14 it takes the
      // variant 1 tables, which have no STEL and TWA rows. These tests must stay ahead of the
      // plain family tests below, which would otherwise pick the variant 0 tables.
      if (variant == 2 && family == kFamily8) return kV1F8;
      if (variant == 2 && family == kFamily14) return toxic ? Rows(kV1F14Toxic) : Rows(kV1F14);
      if (family == kFamily8) return kV0F8;
      if (family == kFamily14) return toxic ? Rows(kV0F14Toxic) : Rows(kV0F14);
      return {};
    case 1:
      if (family == kFamily11) return kV1F11;
      if (family == kFamily8 || family == kFamily22) return kV1F8;
      if (family == kFamily14) return toxic ? Rows(kV1F14Toxic) : Rows(kV1F14);
      return {};
    case 3:
      return family == kFamily8 ? Rows(kV1F8) : std::span<const SensorRowShown>();
    case 4:
      // Variant 4 has a table for any family, so it never reaches the fallback in
      // SensorLayoutRows.
      return family == kFamily8 ? Rows(kV4F8) : Rows(kV4);
    case 5:
      if (family == kFamily11) return kV5F11;
      if (family == kFamily8) return kV5F8;
      if (family == kFamily14) return kV5F14;
      if (family == kFamily22) return kV5F22;
      return {};
    case 6:
      if (family == kFamily11) return kV6F11;
      if (family == kFamily8) return kV1F8;
      if (family == kFamily14) return toxic ? Rows(kV1F14Toxic) : Rows(kV1F14);
      return {};
    case 7:
      if (family == kFamily11) return kV7F11;
      if (family == kFamily8) return kV7F8;
      if (family == kFamily14) return toxic ? Rows(kV7F14Toxic) : Rows(kV7F14);
      return {};
    default:
      return {};
  }
}

}  // namespace

std::span<const SensorLayoutControl, kSensorLayoutControls> SensorLayoutControls() { return kControls; }

bool HasSensorLayout(int variant, std::uint32_t modelFamily, std::uint32_t productId) {
  // The toxic flag only picks between two tables that both have rows, so the product id does not
  // change this answer.
  return !Find(variant, modelFamily, InstrumentId::IsToxicSubsetSensor(productId)).empty();
}

std::span<const SensorRowShown> SensorLayoutRows(int variant, std::uint32_t modelFamily, std::uint32_t productId) {
  const bool toxic = InstrumentId::IsToxicSubsetSensor(productId);
  auto rows = Find(variant, modelFamily, toxic);
  if (!rows.empty()) return rows;
  LOG(INFO) << "no sensor page layout for variant " << variant << " on model family " << modelFamily
            << "; the family " << (modelFamily == kFamily22 ? 14 : 11) << " layout is used";
  // Variant 7 on family 22 takes kV7F14, whatever the product id. The second search can come back
  // empty too, for variant 3 or a variant outside 0 to 7; kV0F11 then stands in, so the caller
  // always gets some rows.
  rows = modelFamily == kFamily22 ? Find(variant, kFamily14, false) : Find(variant, kFamily11, toxic);
  // Variant 3 exists on family 8 only.
  return rows.empty() ? Rows(kV0F11) : rows;
}

std::span<const SensorRowShown> SensorSpan2Rows(bool ch4Sensor, bool span2Shown) {
  if (ch4Sensor) return span2Shown ? Rows(kSpan2Ch4) : Rows(kNoSpan2Ch4);
  return span2Shown ? Rows(kSpan2Other) : Rows(kNoSpan2Other);
}

std::array<SensorPageLayoutEntry, kSensorLayoutControls> BuildLayoutEntries(std::span<const SensorRowShown> rows) {
  // The first control of each row marks the row's place.
  std::array<std::uint32_t, kSensorRowCount> rowMark{};
  // Walks backwards so that the first control of a row is written last and its id remains. For
  // kHigh the ids 1053, 1040 and 1406 are written in turn, and 1406 stays.
  for (auto it = kControls.rbegin(); it != kControls.rend(); ++it) rowMark[static_cast<std::size_t>(it->row)] = it->id;
  std::array<SensorPageLayoutEntry, kSensorLayoutControls> entries{};
  for (std::size_t i = 0; i < kControls.size(); ++i) {
    const SensorLayoutControl& control = kControls[i];
    // Starts each control as hidden and disabled in its own place; a control whose row is not in
    // the table keeps this entry.
    entries[i] = {control.id, control.id, 0, 0};
    const auto shown = std::find_if(rows.begin(), rows.end(), [&](const SensorRowShown& r) { return r.row == control.row; });
    if (shown == rows.end()) continue;
    // The index among the shown rows is used as an index into the full row order, which closes the
    // gaps left by hidden rows. kV0F8 starts with kRange, so the kRange controls get place 0 and
    // the mark 1411 of kSn, and the kUnit controls get place 1 and the mark 1370. A table may
    // therefore hold at most kSensorRowCount rows.
    const auto place = static_cast<std::size_t>(shown - rows.begin());
    // These four still get the place and enable flag of their row, so showing one later needs no
    // new placement. Controls 1173 and 1186 of the same rows are shown at once.
    const bool datePair = control.id == 1187 || control.id == 1110 || control.id == 1201 || control.id == 1111;
    entries[i] = {control.id, rowMark[place], datePair ? 0u : 5u, shown->enabled ? 1u : 0u};
  }
  return entries;
}

SensorUnitList LoadSensorUnitRow(std::uint32_t modelFamily, std::uint32_t sensorId, bool lelAsMethane) {
  constexpr std::uint32_t kLel19 = 0xFFFE0019;
  constexpr std::uint32_t kMethane26 = 0xFFFE0026;
  // Outside family 14 this turns the single unit {4} of type 0x19 into {4, 9}. The list returned
  // then carries the methane sensor id, not the one passed in.
  if (lelAsMethane && (sensorId & InstrumentId::kLookupMask) == kLel19) sensorId = kMethane26;
  return SensorUnitLists::GetSensorUnitList(static_cast<std::uint8_t>(modelFamily), sensorId);
}

std::uint32_t GetUnitCodeAt(const SensorUnitList& row, int position) {
  if (position < 0 || static_cast<std::size_t>(position) >= row.units.size()) return 0;
  // A zero ends the used entries, so nothing behind one counts. With units {4, 9}, position 1
  // gives 9 and position 2 gives 0; an empty row gives 0 at any position.
  for (int i = 0; i < position; ++i) {
    if (row.units[static_cast<std::size_t>(i)] == 0) return 0;
  }
  return row.units[static_cast<std::size_t>(position)];
}

int FindUnitIndex(const SensorUnitList& row, std::uint32_t unit) {
  // Stopping at the first zero also means that unit 0 is never found in the unused entries; it
  // gives -1.
  for (std::size_t i = 0; i < row.units.size() && row.units[i] != 0; ++i) {
    if (row.units[i] == unit) return static_cast<int>(i);
  }
  return -1;
}

namespace {

// The unit the High alarm picked must be the one the row offers at the chosen position, else the
// page would show values in one unit and write them in another: a row that lacks it (family 14
// builds its rows by sensor kind) becomes that one unit.
void HoldShownUnit(SensorUnitChoice& choice, std::uint32_t sensorId) {
  // With units {2, 6}, position 1 and unit 9, the row offers 6, so it is replaced by {9} at
  // position 0. A position past the used entries reads as 0 and is replaced in the same way.
  if (GetUnitCodeAt(choice.unitRow, choice.unitPosition) == choice.unit) return;
  choice.unitRow = SensorUnitList{sensorId, {choice.unit}};
  choice.unitPosition = 0;
}

}  // namespace

// Two sensor kinds return early with a unit worked out from their alarm or range, and
// HoldShownUnit makes the offered row agree with it. The others keep the unit of the record and
// differ only in the variant, where the first matching test wins, so the order of the tests
// matters.
SensorUnitChoice ChooseSensorUnit(const MultiGasSensorRecord& record, std::uint32_t modelFamily,
                                  std::string_view sensorVersion, bool lelAsMethane) {
  constexpr std::uint32_t kUnitPpm = 2, kUnitLel = 4, kUnitVol = 9;
  constexpr std::uint32_t kLel41OnlyPpmRange = 10000000;
  constexpr std::uint32_t kLel41LelFromHigh = 7500000;
  constexpr std::string_view kFirmwareThreshold = "0.0.7.8";
  const std::uint32_t id = record.sensorId;
  const auto high = static_cast<std::uint32_t>(record.highAlarm);
  const auto range = static_cast<std::uint32_t>(record.range);
  SensorUnitChoice choice;
  if (InstrumentId::IsCh4Sensor3B4B(id)) {
    // A decoded alarm of 2000 gives 4.0, hence unit 4 and variant 6; 2500 gives 5.0, hence unit 9
    // and variant 7, whose tables add the three-point and second span rows.
    const double v = ValueCodec::DecodePpm(static_cast<std::int32_t>(high)) / 500.0;
    // The conversion drops the fraction: a range of 1010 gives 50.
    choice.lelBase = static_cast<std::uint32_t>(range * 0.05);
    const bool lel = v < 5.0;
    choice.unit = lel ? kUnitLel : kUnitVol;
    choice.variant = lel ? 6 : 7;
    choice.unitRow = LoadSensorUnitRow(modelFamily, id, lelAsMethane);
    // Relies on the order {4, 9} in the unit table. HoldShownUnit must run after this, since it
    // compares the unit with the entry at this position.
    choice.unitPosition = lel ? 0 : 1;
    HoldShownUnit(choice, id);
    return choice;
  }
  if (InstrumentId::IsLel41Sensor(id)) {
    choice.variant = 5;
    // Only this exact range limits the sensor to ppm; the list is built here, so no second unit
    // can be picked.
    if (range == kLel41OnlyPpmRange) {
      choice.unit = kUnitPpm;
      choice.unitRow = SensorUnitList{id, {kUnitPpm}};
      choice.unitPosition = 0;
    } else {
      // The limit belongs to the LEL side: 7500000 gives unit 4 at position 1, 7499999 gives unit
      // 2 at position 0. The positions follow the order {2, 4} in the unit table.
      const bool lel = high >= kLel41LelFromHigh;
      choice.unit = lel ? kUnitLel : kUnitPpm;
      choice.unitRow = SensorUnitLists::GetSensorUnitList(static_cast<std::uint8_t>(modelFamily), id);
      choice.unitPosition = lel ? 1 : 0;
    }
    HoldShownUnit(choice, id);
    return choice;
  }
  // From here on the recorded unit is kept even if the row does not offer it, in which case the
  // position ends up as -1.
  choice.unit = record.unit;
  const std::uint32_t bare = id & InstrumentId::kLookupMask;
  if (InstrumentId::IsCo2Sensor(id)) {
    // An empty version counts as older, and the comparison is then skipped.
    const bool older = sensorVersion.empty() || CompareDottedVersions(sensorVersion, kFirmwareThreshold);
    choice.variant = older ? 1 : 2;
  } else if (InstrumentId::IsThtSensor(id) && modelFamily == 8) {
    // Variant 3 has a table on family 8 only, so on other families this sensor goes on to the
    // tests below.
    choice.variant = 3;
  } else if (InstrumentId::IsO2Sensor(id)) {
    choice.variant = 1;
  } else if (InstrumentId::IsLelSensor(bare)) {
    choice.variant = 5;
  } else if (InstrumentId::IsPidSensor(id)) {
    choice.variant = 4;
  } else if (InstrumentId::IsCo2Sensor1F49(id) || InstrumentId::IsCh4Sensor(id)) {
    choice.variant = 6;
  } else {
    choice.variant = 0;
  }
  choice.unitRow = LoadSensorUnitRow(modelFamily, id, lelAsMethane);
  // Must follow the loading of the row, because the methane option can change which units it
  // offers.
  choice.unitPosition = FindUnitIndex(choice.unitRow, choice.unit);
  return choice;
}
