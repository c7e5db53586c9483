/*
 * Supplies the date, number and text conversions that the log records build on. Raw seven-byte
 * times are split into calendar fields, then printed or turned into seconds; durations use plain
 * calendar arithmetic, while date keys of UTC seconds go through the local time zone. Raw readings
 * are decoded by unit to a float, which FloatNumberText then prints. The functions share no state
 * of their own, and several signal bad input by an empty text, a 0 key or -1.
 */
#include "datalog/datalog_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/local_zone.h"
#include "protocol/byte_reader.h"
#include "protocol/convert_helper.h"
#include "protocol/value_codec.h"

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date; any month or day is carried over.
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Brings the month into 1 to 12 and moves the year along: month 14 of 2023 becomes February
  // 2024. Division truncates toward zero, so month 0 needs the branch below, which makes it
  // December of the year before.
  y += (m - 1) / 12;
  m = (m - 1) % 12 + 1;
  if (m <= 0) {
    m += 12;
    y -= 1;
  }
  // Years are counted from March, which puts the leap day last; January and February therefore
  // belong to the previous year.
  y -= m <= 2;
  // Rounds down for negative years too, so the year within the 400-year era stays 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Day of the March-based year: 1 March gives 0 and 1 April (153 + 2) / 5 = 31.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, so that
  // 1970-01-01 comes out as 0.
  return era * 146097 + doe - 719468;
}

std::int64_t CalendarSeconds(const DatalogDateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

struct LocalDay {
  bool valid = false;
  long utcOffset = 0;  // seconds east of UTC
  int key = 0;
};

LocalDay LocalDayOf(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // The default result has key 0, which is what callers see for a time that cannot be converted.
  if (!localtime_r(&t, &tm)) return {};
  return {true, tm.tm_gmtoff, (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday};
}

// Date key of a local time given as seconds since 1970 of the local wall clock.
int DateKeyOfLocalSeconds(std::int64_t localSeconds) {
  // The inverse of DaysFromCivil, starting with a division that rounds down: second -1 belongs to
  // day -1, not day 0.
  const std::int64_t z = (localSeconds >= 0 ? localSeconds : localSeconds - 86399) / 86400 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  // Packed as decimal digits, so 5 March 2024 is 20240305 and keys sort by date.
  return static_cast<int>(year * 10000 + month * 100 + day);
}

}  // namespace

DatalogRawTime ReadRawTime(const std::uint8_t* bytes) {
  DatalogRawTime raw;
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = bytes[i];
  return raw;
}

DatalogDateTime ToDateTime(const DatalogRawTime& raw) {
  return {ReadU16Be(raw.data()), raw[2], raw[3], raw[4], raw[5], raw[6]};
}

std::string DateTimeText(const DatalogRawTime& raw, bool yearFirst) {
  // Only this text checks the time first; DateText and TimeText print whatever the bytes hold.
  if (CheckRtcRecord(raw) != 0) return {};
  const DatalogDateTime t = ToDateTime(raw);
  char text[48];
  if (yearFirst) {
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
  } else {
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", t.month, t.day, t.year,
                  t.hour, t.minute, t.second);
  }
  return text;
}

std::string DateText(const DatalogRawTime& raw) {
  const DatalogDateTime t = ToDateTime(raw);
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d/%d", t.month, t.day, t.year);
  return text;
}

std::string TimeText(const DatalogRawTime& raw) {
  const DatalogDateTime t = ToDateTime(raw);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

std::uint32_t ElapsedSeconds(const DatalogRawTime& start, const DatalogRawTime& stop) {
  // Both times are wall-clock readings and no zone is applied, so a daylight-saving change in
  // between counts as clock difference. From 23:59:50 to 00:00:05 the next day is 15.
  const std::int64_t diff = CalendarSeconds(ToDateTime(stop)) - CalendarSeconds(ToDateTime(start));
  if (diff <= 0) return 0;  // a stop logged before its start is no duration
  // Capped before narrowing, since a longer span would otherwise wrap to a short one.
  return static_cast<std::uint32_t>(std::min<std::int64_t>(diff, 0xFFFFFFFF));
}

std::string HoursMinutesSeconds(std::uint32_t seconds) {
  char text[32];
  // Hours are not folded into days: 90061 seconds give "25:01:01".
  std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds % 3600 / 60,
                seconds % 60);
  return text;
}

std::int64_t LocalTimeToSeconds(const DatalogDateTime& dt) {
  return LocalToUtcSeconds(dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second);
}

int LocalDateKey(std::int64_t secondsSince1970) { return LocalDayOf(secondsSince1970).key; }

// Fills keys[i] with the local date of start + i * step, looking up the zone only at block ends
// where it can. Hourly steps give a reach of 24, so 48 keys take three lookups when the offset
// stays the same.
void LocalDateKeys(std::int64_t start, std::int64_t step, std::span<int> keys) {
  if (keys.empty()) return;
  const std::size_t last = keys.size() - 1;
  // Times this close share the zone's offset when both ends do: no zone changes its offset
  // twice within a day.
  const std::size_t reach = step > 0 ? static_cast<std::size_t>(86400 / step) : last;
  std::size_t k = 0;
  LocalDay at = LocalDayOf(start);
  keys[0] = at.key;
  while (k < last) {
    // A step longer than a day makes reach 0; moving on by at least one keeps the loop advancing,
    // with a lookup for each key.
    const std::size_t b = std::min(last, k + std::max<std::size_t>(reach, 1));
    const LocalDay end = LocalDayOf(start + step * static_cast<std::int64_t>(b));
    if (at.valid && end.valid && at.utcOffset == end.utcOffset) {
      for (std::size_t j = k + 1; j < b; ++j) {
        // Adding the offset turns UTC into wall-clock seconds, so plain arithmetic yields the
        // date.
        keys[j] = DateKeyOfLocalSeconds(start + step * static_cast<std::int64_t>(j) + at.utcOffset);
      }
    } else {
      // The offsets differ or an end could not be converted, so each time between is looked up by
      // itself.
      for (std::size_t j = k + 1; j < b; ++j) keys[j] = LocalDayOf(start + step * static_cast<std::int64_t>(j)).key;
    }
    keys[b] = end.key;
    k = b;
    // The block's end serves as the next block's start and is not looked up twice.
    at = end;
  }
}

std::string BcdDigits(const std::uint8_t* bytes) {
  // Two digits are packed in a byte, so the caller must provide half of kBcdDigits bytes.
  return GetConvertHelper().BcdToDigits({bytes, ConvertHelper::kBcdDigits / 2});
}

std::string UnsignedText(std::uint32_t value) { return std::to_string(value); }

std::string FixedText(double value, int decimals) {
  // Instrument-supplied decimal counts can be large; the texts are cut far below this anyway.
  decimals = std::clamp(decimals, 0, 40);
  // Room for the largest double: a sign, 309 digits, the point and 40 decimals make 351
  // characters.
  char text[400];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return {};
  return std::string(text, result.ptr);
}

std::string CutToChars(std::string text, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // continuation byte
    if (chars == maxChars) {
      // Cuts just before a character's first byte, so UTF-8 sequences stay whole: "µg" cut to 1
      // keeps both bytes of "µ".
      text.resize(i);
      break;
    }
    ++chars;
  }
  return text;
}

float CodecDecode(std::uint32_t unitId, std::int32_t raw, float molecularWeight) {
  // A new codec for each call, so no unit or weight carries over from an earlier reading.
  ValueCodec codec;
  codec.SetUnitType(unitId);
  codec.SetMolecularWeight(molecularWeight);
  return codec.Decode(raw);
}

float DecodeByUnit(std::uint32_t unitId, std::int32_t raw, float molecularWeight) {
  if (unitId == 0 || unitId >= 10) return -1.0f;
  // Read as unsigned, so a raw value above 0x7FFFFFFF stays positive; the other units pass the
  // signed value to the codec.
  if (unitId == datalog_unit::kPpb) return static_cast<float>(static_cast<std::uint32_t>(raw));
  return CodecDecode(unitId, raw, molecularWeight);
}

std::string FloatNumberText(float value, unsigned dp, int exp) {
  // exp is only checked for range and does not scale the value, which must already be in the shown
  // unit.
  if (dp > 7 || exp > 7 || exp < -7) return {};
  // Decoders give -1 on purpose for unknown units: show the sign, then the magnitude.
  const bool negative = value < 0.0f;
  double x = std::fabs(static_cast<double>(value));
  // NaN has no integer conversion, so it is shown as 0.
  if (std::isnan(x)) x = 0.0;
  const std::uint32_t n = x >= 4294967295.0 ? 0xFFFFFFFF : static_cast<std::uint32_t>(x);
  char text[48];
  if (dp > 0) {
    // Decimals are cut, not rounded, and padded with zeros to dp places: with two decimals 12.349
    // gives "12.34" and 5.05 gives "5.05".
    const double f = (x - n) * std::pow(10.0, dp);
    std::snprintf(text, sizeof text, "%s%u.%0*u", negative ? "-" : "", n, static_cast<int>(dp),
                  static_cast<std::uint32_t>(f));
  } else {
    std::snprintf(text, sizeof text, "%s%u", negative ? "-" : "", n);
  }
  return text;
}
