#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>

#include "protocol/check_valid.h"

// Field conventions shared by every log-record kind: the 7-byte date-time, BCD digit texts,
// raw values decoded by measurement unit and the number texts built from them. Everything here
// is pure; texts are returned by value and use the C conventions whatever the user's locale.

// Year (big-endian u16), month, day, hour, minute, second, as the instrument stores them.
using DatalogRawTime = std::array<std::uint8_t, 7>;

struct DatalogDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

DatalogRawTime ReadRawTime(const std::uint8_t* bytes);
DatalogDateTime ToDateTime(const DatalogRawTime& raw);

// Date-times are checked with CheckRtcRecord (the 6-byte form: CheckShortDateRecord).

// "MM/DD/YYYY hh:mm:ss", or "YYYY/MM/DD hh:mm:ss" year first; empty when CheckRtcRecord fails.
std::string DateTimeText(const DatalogRawTime& raw, bool yearFirst);
// "%d/%d/%d" month, day, year and "%02d:%02d:%02d".
std::string DateText(const DatalogRawTime& raw);
std::string TimeText(const DatalogRawTime& raw);

// Stop minus start in whole seconds of the calendar (no zone); 0 when stop lies before start.
std::uint32_t ElapsedSeconds(const DatalogRawTime& start, const DatalogRawTime& stop);
// "%d:%02d:%02d" of total hours, minutes and seconds.
std::string HoursMinutesSeconds(std::uint32_t seconds);

// The date-time read as local time of the machine's zone (daylight saving decided by the C
// library), as seconds since 1970 UTC.
std::int64_t LocalTimeToSeconds(const DatalogDateTime& dt);
// Local calendar date of a time as year * 10000 + month * 100 + day.
int LocalDateKey(std::int64_t secondsSince1970);
// LocalDateKey of start + step * k for every k below keys.size(), with one zone look-up per day
// of span rather than one per time: a session block holds up to 255 samples.
void LocalDateKeys(std::int64_t start, std::int64_t step, std::span<int> keys);

// The digits of the 5 packed BCD bytes at bytes (ConvertHelper::BcdToDigits).
std::string BcdDigits(const std::uint8_t* bytes);

std::string UnsignedText(std::uint32_t value);
// printf "%.Nf" in the C locale.
std::string FixedText(double value, int decimals);
// Cuts a UTF-8 text to at most maxChars characters.
std::string CutToChars(std::string text, std::size_t maxChars);

// Measurement units the decoders treat apart.
namespace datalog_unit {
inline constexpr std::uint32_t kLel = 4;
inline constexpr std::uint32_t kMgPerM3 = 5;
inline constexpr std::uint32_t kPpb = 7;
inline constexpr std::uint32_t kUgPerM3 = 8;
}  // namespace datalog_unit

// Instrument integer to value by unit through ValueCodec: unknown units give the raw value;
// mass units need a molecular weight above 0, else -1.
float CodecDecode(std::uint32_t unitId, std::int32_t raw, float molecularWeight);
// The bump and calibration decoding: as CodecDecode, but units 0 and 10 or above give -1.
float DecodeByUnit(std::uint32_t unitId, std::int32_t raw, float molecularWeight);

// x with dp decimals, truncated; a negative x keeps its sign. Empty when dp > 7 or |exp| > 7.
std::string FloatNumberText(float value, unsigned dp, int exp);
