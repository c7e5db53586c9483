/*
 * Picks the bump or calibration records that belong with a focused one: those of the same day,
 * thinned to one per gas or one per sensor and type. DayNewestFirst filters and sorts first, and
 * the collectors depend on that order to meet the newest candidate first. Times are compared
 * through EventTimeKey, so a record with an invalid time sorts after the valid ones.
 */
#include "datalog/event_certificate_group.h"

#include <algorithm>

namespace {

// Year (both bytes), month and day.
bool SameDay(const DatalogRawTime& a, const DatalogRawTime& b) { return std::equal(a.begin(), a.begin() + 4, b.begin()); }

// The records of the day of records[focused], newest first.
template <typename Record>
std::vector<Record> DayNewestFirst(const std::vector<Record>& records, std::size_t focused) {
  if (focused >= records.size()) return {};
  const DatalogRawTime day = records[focused].CopyDate();
  std::vector<Record> sorted;
  for (const Record& record : records) {
    if (SameDay(record.CopyDate(), day)) sorted.push_back(record);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Record& a, const Record& b) { return IsNewerEvent(a.CopyDate(), b.CopyDate()); });
  return sorted;
}

}  // namespace

std::optional<std::int64_t> EventTimeKey(const DatalogRawTime& raw) {
  if (CheckRtcRecord(raw) != 0) return std::nullopt;
  const DatalogDateTime t = ToDateTime(raw);
  // Packs the fields as decimal digits so that comparing numbers compares times: 2024-03-05
  // 14:07:09 becomes 20240305140709, which needs 64 bits.
  return ((((std::int64_t{t.year} * 100 + t.month) * 100 + t.day) * 100 + t.hour) * 100 + t.minute) * 100 + t.second;
}

bool IsNewerEvent(const DatalogRawTime& a, const DatalogRawTime& b) {
  const auto x = EventTimeKey(a);
  if (!x) return false;
  const auto y = EventTimeKey(b);
  // A valid time beats an invalid one, and two invalid ones count as equal, which keeps this the
  // strict ordering that std::stable_sort requires.
  return !y || *x > *y;
}

bool CompareEventTimestamps(const DatalogBumpRecord& a, const DatalogBumpRecord& b) {
  return IsNewerEvent(a.CopyDate(), b.CopyDate());
}

bool CompareBumpCalTimestamps(const DatalogCalibrationRecord& a, const DatalogCalibrationRecord& b) {
  return IsNewerEvent(a.CopyDate(), b.CopyDate());
}

bool CompareCalibrationType(const DatalogCalibrationRecord& a, const DatalogCalibrationRecord& b) {
  return a.GetType() > b.GetType();
}

std::vector<DatalogBumpRecord> CollectBumpGroup(const std::vector<DatalogBumpRecord>& records, std::size_t focused) {
  std::vector<DatalogBumpRecord> group;
  for (const DatalogBumpRecord& record : DayNewestFirst(records, focused)) {
    const bool gasTaken = std::any_of(group.begin(), group.end(), [&](const DatalogBumpRecord& taken) {
      return taken.GetGasId() == record.GetGasId();
    });
    if (!gasTaken) group.push_back(record);
  }
  return group;
}

std::vector<DatalogCalibrationRecord> CollectCalibrationGroup(const std::vector<DatalogCalibrationRecord>& records,
                                                              std::size_t focused) {
  std::vector<DatalogCalibrationRecord> group;
  for (const DatalogCalibrationRecord& record : DayNewestFirst(records, focused)) {
    const auto same = std::find_if(group.begin(), group.end(), [&](const DatalogCalibrationRecord& taken) {
      return taken.GetSensorId() == record.GetSensorId() && taken.GetType() == record.GetType();
    });
    if (same == group.end()) {
      group.push_back(record);
    } else if (!same->IsPassed() && record.IsPassed()) {
      // A pass replaces a newer failure of the same sensor and type, but an older pass does not
      // replace a kept pass. With fail 15:00, pass 14:00 and pass 13:00, the 14:00 record stays.
      group.erase(same);
      group.push_back(record);
    }
  }
  // Highest type first; stability keeps the collected order within a type.
  std::stable_sort(group.begin(), group.end(), CompareCalibrationType);
  return group;
}
