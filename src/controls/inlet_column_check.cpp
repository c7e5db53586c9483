/*
 * Checks the texts of a gas-inlet column and turns them into a record with raw values. A
 * concentration is trimmed, parsed as a number, encoded by a codec set to its unit and compared
 * with the limit of the gas found by name. The read of a whole column and the checks of single
 * cells share these helpers. The column read runs from top to bottom and ends at the first fault,
 * so what it has filled in by then stays in the result.
 */
#include "controls/inlet_column_check.h"

#include <algorithm>
#include <charconv>

#include "controls/inlet_gas_table.h"
#include "platform/utf16_text.h"
#include "protocol/check_valid.h"
#include "protocol/convert_helper.h"
#include "protocol/measurement_unit.h"
#include "protocol/value_codec.h"
#include "utils/kivrel/sensor_value_display.h"

namespace {

constexpr std::size_t kMaxLotLength = 15;
constexpr double kMaxTypedValue = 1'000'000.0;

// Works in UTF-16, so the lot limit counts UTF-16 units and not UTF-8 bytes.
std::u16string Trimmed(const std::string& text) {
  const std::u16string wide = Utf8ToUtf16(text);
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  const auto first = std::find_if_not(wide.begin(), wide.end(), blank);
  // The backward search stops at first, so a text of blanks alone gives an empty string instead of
  // crossed iterators.
  const auto last = std::find_if_not(wide.rbegin(), std::make_reverse_iterator(first), blank).base();
  return std::u16string(first, last);
}

// A typed concentration: a decimal number from 0 to 1 000 000.
std::optional<double> TypedValue(const std::string& text) {
  const std::string trimmed = Utf16ToUtf8(Trimmed(text));
  if (trimmed.empty() || CheckDecimalText(trimmed) != check_code::kValid) return std::nullopt;
  double value = 0.0;
  // The result of from_chars is not looked at, and it would accept a number followed by other
  // characters, so CheckDecimalText has to pass the whole text beforehand.
  std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  if (value < 0.0 || value > kMaxTypedValue) return std::nullopt;
  return value;
}

// The codec of a unit, with the molecular weight the program set last.
ValueCodec CodecOf(std::uint32_t unitId) {
  // The unit is set on a local copy, which still carries the molecular weight.
  ValueCodec codec = GetValueCodec();
  codec.SetUnitType(unitId);
  return codec;
}

// The gas's maximum, and above 0 unless the gas is O2.
bool RawInRange(const InletGasInfo& gas, std::optional<std::uint32_t> raw) {
  // An empty raw value, from a number that could not be encoded, fails just like one above the
  // maximum.
  if (!raw || *raw > gas.maxConcentration) return false;
  return gas.gasId == kGasIdO2 || *raw != 0;
}

}  // namespace

int ExpiryFault(const OleDateTime& expiry, LocalTime now) {
  const std::optional<LocalTime> date = expiry.ToLocalTime();
  // An emptied or damaged date must never reach a bottle record.
  if (!date) return inlet_text::kExpiryInvalid;
  // The length code stands for an expired date here; a code without a case of its own lets the
  // date pass.
  switch (CheckExpiryDate(*date, now)) {
    case check_code::kLength:
      return inlet_text::kExpired;
    case check_code::kTooFarAhead:
      return inlet_text::kExpiryInvalid;
    default:
      return 0;
  }
}

int LotFault(const std::string& lot) {
  switch (CheckPrintableText15(Utf16ToUtf8(Trimmed(lot)))) {
    case check_code::kValid:
      return 0;
    case check_code::kLength:
      return inlet_text::kLotTooLongBox;
    default:
      return inlet_text::kLotNotPrintable;
  }
}

std::string InletConcentrationText(const InletGasEntry& entry) {
  // Only the low byte of the stored unit id selects the unit; the higher bits are ignored.
  const ValueCodec codec = CodecOf(static_cast<std::uint32_t>(entry.unitId) & 0xFF);
  return sensor_value_display::DecodedDisplay(codec, entry.decimals).text(entry.concentration);
}

std::optional<std::uint32_t> EncodeInletConcentration(double value, std::uint32_t unitId, int decimals) {
  return sensor_value_display::EncodeShown(value, sensor_value_display::DecodedDisplay(CodecOf(unitId), decimals));
}

bool LotFits(const std::string& lot) { return Trimmed(lot).size() <= kMaxLotLength; }

ConcentrationState CheckConcentration(const std::string& name, const std::string& concentration,
                                      const std::string& unit) {
  const std::optional<double> value = TypedValue(concentration);
  if (!value) return ConcentrationState::kInvalid;
  InletGasInfo gas;
  if (!FindGasByName(name, gas)) return ConcentrationState::kUnknownGas;
  // The decimals come from the text as typed, because the raw value is chosen to show that same
  // text again.
  const int decimals = static_cast<int>(CountDecimals(Utf16ToUtf8(Trimmed(concentration))));
  return RawInRange(gas, EncodeInletConcentration(*value, MeasurementUnit::FindIdByName(unit), decimals))
             ? ConcentrationState::kValid
             : ConcentrationState::kInvalid;
}

InletColumnRead ReadInletColumn(const InletColumnTexts& column, bool checkDuplicates,
                                std::vector<std::uint16_t>& seenGasIds, LocalTime now) {
  InletColumnRead read;
  GasInletRecord& record = read.record;
  ResetInletRecord(record, now);
  // Marks the record as unusable and returns the read as it stands, with the rows passed so far.
  const auto fail = [&](int row, int textId) {
    read.fault = InletCellFault{row, textId};
    record.gasCount = -1;
    return read;
  };

  const std::u16string lot = Trimmed(column.lot);
  if (lot.size() > kMaxLotLength) return fail(1, inlet_text::kLotTooLong);
  read.passedRows.push_back(1);
  SetLotText(record, lot);

  record.expiry = column.expiry;
  if (const int fault = ExpiryFault(column.expiry, now); fault != 0) return fail(2, fault);
  read.passedRows.push_back(2);

  // Groups beyond kMaxGases are not read, which keeps g within the record's gases.
  const int count = std::min(static_cast<int>(column.gases.size()), GasInletRecord::kMaxGases);
  for (int g = 0; g < count; ++g) {
    const GasRowTexts& texts = column.gases[static_cast<std::size_t>(g)];
    InletGasEntry& entry = record.gases[static_cast<std::size_t>(g)];
    // Rows 1 and 2 hold the lot and expiry, and each gas takes four rows from row 4 on: the second
    // gas (g = 1) has its name in row 8 and its concentration in row 9.
    const int nameRow = 4 + 4 * g;
    const int valueRow = nameRow + 1;
    InletGasInfo gas;
    if (!FindGasByName(texts.name, gas)) return fail(nameRow, inlet_text::kGasNameInvalid);
    if (checkDuplicates) {
      // The list belongs to the caller, so one list passed for several columns also finds a gas
      // repeated between them.
      if (std::find(seenGasIds.begin(), seenGasIds.end(), gas.gasId) != seenGasIds.end()) {
        return fail(nameRow, inlet_text::kGasAlreadySelected);
      }
      seenGasIds.push_back(gas.gasId);
    }
    read.passedRows.push_back(nameRow);
    entry.gasId = gas.gasId;

    const std::optional<double> value = TypedValue(texts.concentration);
    if (!value) return fail(valueRow, inlet_text::kConcentrationInvalid);
    const std::string typed = Utf16ToUtf8(Trimmed(texts.concentration));
    const auto unitId = MeasurementUnit::FindIdByName(texts.unit);
    // A shown record with gasCount -1 has no earlier entry for any group.
    const InletGasEntry* before = column.shown && g < column.shown->gasCount ? &column.shown->gases[static_cast<std::size_t>(g)] : nullptr;
    std::optional<std::uint32_t> raw;
    // An untouched cell keeps its raw value, since its text may show fewer digits: a raw 12345 in
    // ppm x 1000 shows as 12.3 with one decimal, and encoding that text again could give 12300.
    // The unit id is copied whole, with the bits that the comparison masks off.
    if (before != nullptr && before->gasId == entry.gasId && (static_cast<std::uint32_t>(before->unitId) & 0xFF) == unitId &&
        InletConcentrationText(*before) == typed) {
      entry.unitId = before->unitId;
      entry.decimals = before->decimals;
      raw = before->concentration;
    } else {
      entry.unitId = static_cast<std::int32_t>(unitId);
      entry.decimals = CountDecimals(typed);
      raw = EncodeInletConcentration(*value, unitId, entry.decimals);
    }
    // Applies to a kept raw value too, so an unchanged cell can still fail.
    if (!RawInRange(gas, raw)) return fail(valueRow, inlet_text::kConcentrationInvalid);
    entry.concentration = *raw;
    read.passedRows.push_back(valueRow);
  }
  // Set last, so a record carries a gas count only when all the groups read have passed.
  record.gasCount = static_cast<std::int8_t>(count);
  return read;
}
