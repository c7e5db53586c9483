#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/local_time.h"

// Checks of what a user typed or an instrument record holds, before it is written to an
// instrument. Texts are UTF-8 and are measured in UTF-16 units, as the edits count them. Each
// text check returns a code; 0 always means valid:
//   1 length out of range            2 more than one decimal point
//   3 a digit (ASCII) expected       4 number too large
//   5 character outside the set      6 not printable, or not a letter or digit where required
//   7 lower-case where upper-case required
//  10 date too far in the future
// Character classes are ASCII only: a character above 0x7F is never a digit, letter or
// printable character.
namespace check_code {
inline constexpr std::uint8_t kValid = 0;
inline constexpr std::uint8_t kLength = 1;
inline constexpr std::uint8_t kSecondPoint = 2;
inline constexpr std::uint8_t kNotDigit = 3;
inline constexpr std::uint8_t kTooLarge = 4;
inline constexpr std::uint8_t kOutsideSet = 5;
inline constexpr std::uint8_t kNotPrintable = 6;
inline constexpr std::uint8_t kLowerCase = 7;
inline constexpr std::uint8_t kTooFarAhead = 10;
}  // namespace check_code

std::uint8_t CheckPrintableText(std::string_view text, std::size_t minimum, std::size_t maximum);
// Gas bottle lot texts.
std::uint8_t CheckPrintableText15(std::string_view text);
// Text fields of the docking-box configuration.
std::uint8_t CheckPrintableText31(std::string_view text);
// Bump and calibration intervals: up to 3 digits, below 366; empty is valid.
std::uint8_t CheckDayCount(std::string_view text);
// Integer cells: up to 10 digits.
std::uint8_t CheckDigits10(std::string_view text);
// Numeric instrument user ids: up to 10 digits.
std::uint8_t CheckAsciiText10(std::string_view text);
// The instrument's four-digit password.
std::uint8_t CheckFourDigits(std::string_view text);
// Gas names: up to 24 letters, digits, blanks, '-' and '_'.
std::uint8_t CheckNameText24(std::string_view text);
// Up to 5 letters, digits and blanks.
std::uint8_t CheckShortCode5(std::string_view text);
// A decimal number of at most 11 characters after trimming white space, at most one point,
// whose digits without the point stay within a signed 32-bit value.
std::uint8_t CheckDecimalText(std::string_view text);
// Site ids: 8 characters, 4 letters or digits then 4 digits. With partialAllowed a shorter text
// is valid as it stands (it is still being typed).
std::uint8_t CheckSensorSerialText(std::string_view text, bool partialAllowed);
// Instrument user ids: 8 upper-case letters or digits (with partialAllowed: at most 8).
std::uint8_t CheckUpperAlnumText8(std::string_view text, bool partialAllowed);

// True when the value is NOT allowed.
bool IsOutside0To60(std::int64_t value);
bool IsOutside10To120(std::int64_t value);
bool IsOutside1To254(std::int64_t value);
bool IsOutsideU16(std::int64_t value);

// An instrument clock record: year (big-endian) 2015-2099, month, day, hour, minute, second.
// 0 when valid, else 1 (year) to 6 (second), the first field out of range.
std::uint8_t CheckRtcRecord(std::span<const std::uint8_t, 7> record);
// The same with a two-digit year 15-99.
std::uint8_t CheckShortDateRecord(std::span<const std::uint8_t, 6> record);
// 1 when the date is on or before today 00:00, 10 when it is on or after the same day two years
// ahead 00:00 (28 February when that day does not exist), else 0. Times less than half a
// second apart count as equal.
std::uint8_t CheckExpiryDate(LocalTime date, LocalTime now = LocalNow());

// Splits a text that CheckDecimalText accepts into an integer and its number of decimals
// ("12.50" gives 1250 and 2). False, with the outputs untouched, for any other text.
bool check_concentration_valid(std::string_view text, std::int64_t& value,
                               std::uint8_t& decimals);
// Characters after the first point of the trimmed text, points not counted.
std::uint8_t CountDecimals(std::string_view text);

// Version texts: dot-separated decimal components (without a leading 'V'), compared as
// numbers of any length.
//
// True when the first is not above the second; the comparison stops at the shorter text's
// last component ("1.2" and "1.2.5" each count as not above the other).
bool CompareDottedVersions(std::string_view first, std::string_view second);
// 3 when the texts are identical, 2 when the first counts as lower, 4 when higher. With equal
// leading components the text with fewer components counts as higher ("1.2" against "1.2.3"
// gives 4), and equal components in different spellings count as lower ("1.02" against "1.2").
std::uint8_t CompareVersionText(std::string_view first, std::string_view second);
// True when the version lies OUTSIDE [low, high].
bool IsVersionInRange(std::string_view version, std::string_view low, std::string_view high);
// One item of a version list: a range "a~b" or "a-b", or a single version. True when the
// version is not covered by it: outside the range; for a single last item, below it; for a
// single item before the last, different from it.
bool VersionMatchesItem(std::string_view version, std::string_view item, bool lastItem);
// True when the version is not covered by the comma-separated list, or when either is null.
// "1.0.0,1.2.0~1.3.0,2.0.0" covers 1.0.0, 1.2.0 to 1.3.0, and 2.0.0 and above.
bool IsVersionInList(const char* version, const char* list);

// "YYYY/MM/DD hh:mm:ss" for a Chinese locale, else "MM/DD/YYYY hh:mm:ss". The locale name is
// POSIX style ("zh_CN.UTF-8"); without one, the first non-empty of LC_ALL, LC_TIME and LANG.
std::string FormatDateTimeByLocale(int year, int month, int day, int hour, int minute, int second,
                                   std::string_view localeName);
// Whether dates are written year first for the POSIX locale name.
bool IsChineseDateLocale(std::string_view localeName);
// The locale name that decides the date order: the first non-empty of LC_ALL, LC_TIME and LANG.
std::string_view DateLocaleFromEnvironment();
std::string FormatDateTimeByLocale(int year, int month, int day, int hour, int minute,
                                   int second);

// The text in the legacy 8-bit code page; characters it cannot hold become '?'.
std::string WideToAnsi(std::string_view text);
