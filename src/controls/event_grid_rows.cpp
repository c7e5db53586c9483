/*
 * Stores events compactly: a row keeps its time, its reading and an index into a table of details,
 * which in turn hold indexes into a table of texts. Both tables keep equal entries once, through
 * lookup maps that must stay in step with them.
 */
#include "controls/event_grid_rows.h"

#include <cmath>
#include <limits>

static_assert(sizeof(EventGridRows::Row) == 16, "a row of a million-event log stays small");

void EventGridRows::Append(const EventGridRecord& record) {
  const std::uint32_t detail = DetailIndex(
      {record.code, record.channel, record.alarmType, TextIndex(record.serialNumber), TextIndex(record.notes)});
  rows_.push_back({DaysOf(record.time), record.reading, detail});
}

std::uint32_t EventGridRows::TextIndex(std::string_view text) {
  if (const auto found = textIndex_.find(text); found != textIndex_.end()) return found->second;
  const auto index = static_cast<std::uint32_t>(texts_.size());
  // The key is made from the stored copy, as the caller's text may not outlive the call.
  textIndex_.emplace(texts_.emplace_back(text), index);
  return index;
}

std::size_t EventGridRows::DetailHash::operator()(const Detail& d) const {
  std::uint64_t h = static_cast<std::uint32_t>(d.code);
  for (const std::uint32_t part :
       {static_cast<std::uint32_t>(d.channel), static_cast<std::uint32_t>(d.alarmType), d.serialNumber, d.notes}) {
    h = (h ^ part) * 0x100000001B3ull;
    h ^= h >> 29;
  }
  return static_cast<std::size_t>(h);
}

std::uint32_t EventGridRows::DetailIndex(const Detail& detail) {
  const auto [at, added] = detailIndex_.try_emplace(detail, static_cast<std::uint32_t>(details_.size()));
  if (added) details_.push_back(detail);
  return at->second;
}

void EventGridRows::Clear() {
  // All five are emptied together, since rows refer to details and details to texts by index.
  rows_ = {};
  details_.clear();
  detailIndex_.clear();
  texts_.clear();
  textIndex_.clear();
}

// NaN stands for any time that is not valid, and TimeOf turns it back into kInvalid.
double EventGridRows::DaysOf(const OleDateTime& time) {
  return time.IsValid() ? time.Days() : std::numeric_limits<double>::quiet_NaN();
}

OleDateTime EventGridRows::TimeOf(const Row& row) {
  return std::isnan(row.days) ? OleDateTime(0.0, OleDateTime::Status::kInvalid)
                              : OleDateTime(row.days, OleDateTime::Status::kValid);
}
