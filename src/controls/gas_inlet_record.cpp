/*
 * Reads, fills and resets the fixed-size fields of a gas inlet record, keeping text and gas count
 * within their arrays.
 */
#include "controls/gas_inlet_record.h"

#include <algorithm>

namespace {

constexpr std::int32_t kPpm = 2;

}  // namespace

std::u16string LotText(const GasInletRecord& record) {
  const auto end = std::find(record.lot.begin(), record.lot.end(), u'\0');
  return std::u16string(record.lot.begin(), end);
}

void SetLotText(GasInletRecord& record, std::u16string_view text) {
  record.lot.fill(u'\0');
  // One unit is held back for the terminator: of 20 units 15 are copied, and the last stays zero
  // from the fill.
  const std::size_t count = std::min(text.size(), GasInletRecord::kLotUnits - 1);
  std::copy_n(text.begin(), count, record.lot.begin());
}

int UsableGasCount(const GasInletRecord& record) {
  // A stored -1 becomes 0, and 7 becomes 5.
  return std::clamp<int>(record.gasCount, 0, GasInletRecord::kMaxGases);
}

void ResetInletRecord(GasInletRecord& record, LocalTime now) {
  record.lot.fill(u'\0');
  OleDateTime nowValue = OleDateTime::FromLocalTime(now);
  // If now has no valid fields, the default ones are used.
  LocalDateTimeFields expiry = nowValue.ToFields().value_or(LocalDateTimeFields{});
  ++expiry.year;
  // The same day next year does not exist from 29 February.
  if (expiry.month == 2 && expiry.day == 29) expiry.day = 28;
  record.expiry = OleDateTime::FromFields(expiry);
  record.soakTime = 0;
  record.gasCount = 0;
  for (InletGasEntry& entry : record.gases) entry = InletGasEntry{0, 0, 0, kPpm};
}
