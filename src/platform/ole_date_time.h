#pragma once

#include <cstdint>
#include <optional>

#include "platform/local_time.h"

// A local date and time of day, split into its calendar fields.
struct LocalDateTimeFields {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const LocalDateTimeFields&) const = default;
};

// A date and time in the OLE automation form that records and files exchange: days since
// 30 December 1899 00:00 as a double, the fraction being the time of day, and a status. For a
// negative value the whole days count the date back while the fraction still counts the time
// forward: -1.25 is 29 December 1899 06:00. Years 100 to 9999 can be held; times are kept to
// the second.
class OleDateTime {
 public:
  enum class Status : std::int32_t { kValid = 0, kInvalid = 1, kNull = 2 };

  static constexpr int kMinYear = 100;
  static constexpr int kMaxYear = 9999;

  // The zero date, 30 December 1899 00:00, valid.
  OleDateTime() = default;
  OleDateTime(double days, Status status) : days_(days), status_(status) {}

  // Status invalid (value 0) when a field is out of range or the day does not exist.
  static OleDateTime FromFields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
  static OleDateTime FromFields(const LocalDateTimeFields& fields);
  // Milliseconds round to the nearest second.
  static OleDateTime FromLocalTime(LocalTime time);

  // Empty when the status is not valid or the value lies outside years 100 to 9999. The time
  // rounds to the nearest second.
  std::optional<LocalDateTimeFields> ToFields() const;
  std::optional<LocalTime> ToLocalTime() const;

  double Days() const { return days_; }
  Status GetStatus() const { return status_; }
  bool IsValid() const { return status_ == Status::kValid; }

 private:
  double days_ = 0.0;
  Status status_ = Status::kValid;
};
