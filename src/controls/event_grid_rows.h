#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ole_date_time.h"

// One event of an instrument's disk event log, as the owner passes it to the event grid.
struct EventGridRecord {
  std::int32_t code = 0;       // 18 to 29
  OleDateTime time;            // when it happened, local time; not valid shows no date
  std::int32_t channel = 0;    // 0 to 2
  std::int32_t alarmType = 0;  // 0 to 3
  float reading = 0;
  std::string serialNumber;  // UTF-8
  std::string notes;         // UTF-8
};

// The events of an event grid in 16-byte rows: a row holds its time and reading, and the index of
// its detail (code, channel, alarm type, serial number and note), each distinct detail and text
// kept once for all rows: a disk's log holds a million events of a few instruments and codes.
// Plain data, so that a loader may fill it away from the user-interface thread and hand it over
// whole.
class EventGridRows {
 public:
  struct Row {
    double days;  // the OLE date value; NaN when the event has no valid date
    float reading;
    std::uint32_t detail;  // index of a Detail
  };
  struct Detail {
    std::int32_t code;
    std::int32_t channel;
    std::int32_t alarmType;
    std::uint32_t serialNumber;  // index of a text
    std::uint32_t notes;
    bool operator==(const Detail&) const = default;
  };

  void Reserve(std::size_t rows) { rows_.reserve(rows); }
  void Append(const EventGridRecord& record);
  // A row whose detail is an index from DetailIndex.
  void Append(const Row& row) { rows_.push_back(row); }
  // The index of a UTF-8 text, stored on its first use.
  std::uint32_t TextIndex(std::string_view text);
  // The index of a detail whose texts are indexes from TextIndex, stored on its first use.
  std::uint32_t DetailIndex(const Detail& detail);
  void Clear();

  std::size_t Size() const { return rows_.size(); }
  const Row& operator[](std::size_t row) const { return rows_[row]; }
  const Detail& DetailOf(const Row& row) const { return details_[row.detail]; }
  const std::string& Text(std::uint32_t index) const { return texts_[index]; }
  static double DaysOf(const OleDateTime& time);
  static OleDateTime TimeOf(const Row& row);

 private:
  struct DetailHash {
    std::size_t operator()(const Detail& d) const;
  };

  std::vector<Row> rows_;
  std::vector<Detail> details_;
  std::unordered_map<Detail, std::uint32_t, DetailHash> detailIndex_;
  std::deque<std::string> texts_;  // never moved, so that the index may view them
  std::unordered_map<std::string_view, std::uint32_t> textIndex_;
};
