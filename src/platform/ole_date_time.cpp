/*
 * Converts between calendar fields and a count of days from 30 December 1899, with a whole day
 * number as the middle step. Fields become a value in FromFields, which checks them and lets
 * ToDays join day and time; FromLocalTime only rounds and splits before calling it. ToFields
 * undoes ToDays, and ToLocalTime builds on its result. Both directions rest on one sign rule: the
 * date part carries the sign and the time of day adds to its magnitude.
 */
#include "platform/ole_date_time.h"

#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono;

constexpr double kSecondsPerDay = 86400.0;
constexpr local_days kZeroDate = local_days(year(1899) / December / 30);
// 1 January 100 and 31 December 9999 as day numbers: the range the form can hold.
const double kFirstDay = static_cast<double>((local_days(year(OleDateTime::kMinYear) / January / 1) - kZeroDate).count());
const double kLastDay = static_cast<double>((local_days(year(OleDateTime::kMaxYear) / December / 31) - kZeroDate).count());

// The form's value of a date (as a day number) and a time of day in seconds.
double ToDays(long dayNumber, double secondsOfDay) {
  const double fraction = secondsOfDay / kSecondsPerDay;
  // Below zero the fraction must move away from zero: 28 December 1899 18:00 is day -2 and 0.75,
  // giving -2.75.
  return dayNumber < 0 ? static_cast<double>(dayNumber) - fraction : static_cast<double>(dayNumber) + fraction;
}

}  // namespace

OleDateTime OleDateTime::FromFields(int yearValue, int monthValue, int dayValue, int hour, int minute, int second) {
  const OleDateTime invalid(0.0, Status::kInvalid);
  if (yearValue < kMinYear || yearValue > kMaxYear || monthValue < 1 || monthValue > 12 || dayValue < 1 ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return invalid;
  }
  const year_month_day date = year(yearValue) / month(static_cast<unsigned>(monthValue)) /
                              day(static_cast<unsigned>(dayValue));
  // ok() knows month lengths and leap years: 29 February 1900 ends here as invalid.
  if (!date.ok()) return invalid;
  const long dayNumber = (local_days(date) - kZeroDate).count();
  return OleDateTime(ToDays(dayNumber, hour * 3600.0 + minute * 60.0 + second), Status::kValid);
}

OleDateTime OleDateTime::FromFields(const LocalDateTimeFields& f) {
  return FromFields(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

OleDateTime OleDateTime::FromLocalTime(LocalTime time) {
  // Rounding comes before the split, so that 23:59:59.600 carries into the next day's date as well
  // as its time.
  const local_seconds rounded = round<seconds>(time);
  const local_days date = floor<days>(rounded);
  const year_month_day ymd(date);
  const hh_mm_ss<seconds> clock(rounded - date);
  return FromFields(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                    static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(clock.hours().count()),
                    static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
}

std::optional<LocalDateTimeFields> OleDateTime::ToFields() const {
  // NaN would slip past both range comparisons below, so it has to stop here.
  if (status_ != Status::kValid || !std::isfinite(days_)) return std::nullopt;
  // The date part counts toward zero; the fraction is the time of day either way.
  const double whole = std::trunc(days_);
  if (whole < kFirstDay || whole > kLastDay) return std::nullopt;
  long dayNumber = static_cast<long>(whole);
  // The sign is dropped because the time runs forward on either side of zero: -0.25 and 0.25 both
  // give 21600 seconds, 06:00 on day 0.
  long secondsOfDay = std::lround(std::fabs(days_ - whole) * kSecondsPerDay);
  if (secondsOfDay >= static_cast<long>(kSecondsPerDay)) {
    // Rounded up to midnight: the next day begins.
    secondsOfDay = 0;
    // Adding one holds for negative days too: -2.999999 rounds to 86400 seconds of day -2 and
    // becomes day -1, 00:00.
    ++dayNumber;
    if (dayNumber > static_cast<long>(kLastDay)) return std::nullopt;
  }
  const year_month_day ymd(kZeroDate + days(dayNumber));
  LocalDateTimeFields fields;
  fields.year = static_cast<int>(ymd.year());
  fields.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  fields.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  fields.hour = static_cast<int>(secondsOfDay / 3600);
  fields.minute = static_cast<int>(secondsOfDay / 60 % 60);
  fields.second = static_cast<int>(secondsOfDay % 60);
  return fields;
}

std::optional<LocalTime> OleDateTime::ToLocalTime() const {
  const std::optional<LocalDateTimeFields> f = ToFields();
  if (!f) return std::nullopt;
  return MakeLocalTime(f->year, static_cast<unsigned>(f->month), static_cast<unsigned>(f->day),
                       static_cast<unsigned>(f->hour), static_cast<unsigned>(f->minute),
                       static_cast<unsigned>(f->second));
}
