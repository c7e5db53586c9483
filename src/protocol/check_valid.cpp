/*
 * Checks user-entered texts, clock records, dates and version texts, and formats dates for
 * display. The text checks convert UTF-8 to UTF-16 first, so lengths count UTF-16 units and not
 * bytes, and then return kValid or the code of the first rule broken. The order of the tests
 * therefore decides which code a text with several faults gets. The version functions split texts
 * into numeric components and build on CompareVersionText, up to the list check.
 */
#include "protocol/check_valid.h"
#include "protocol/rtc_years.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/legacy_code_page.h"
#include "platform/utf16_text.h"
#include "protocol/text_append.h"

namespace {

using namespace check_code;

// Classes test the whole UTF-16 unit: a character such as U+0131 must not pass as the digit
// '1' just because its low byte is 0x31.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsLetter(char16_t c) { return IsLower(c) || (c >= u'A' && c <= u'Z'); }
bool IsAlnum(char16_t c) { return IsLetter(c) || IsDigit(c); }
// ASCII from space to '~'; tabs and line breaks do not pass.
bool IsPrintable(char16_t c) { return c >= 0x20 && c <= 0x7E; }
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

template <class Predicate>
bool All(std::u16string_view text, Predicate predicate) {
  // True for an empty text, so a check that must refuse one has to do it by length.
  return std::all_of(text.begin(), text.end(), predicate);
}

// Returns a view into the caller's text. Callers keep the converted string in a named variable,
// since a temporary would leave the view dangling.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Digits of a text that holds only digits and points, the points skipped.
std::int64_t DigitValue(std::u16string_view text) {
  // "12.5" gives 125. There is no overflow test: the callers first limit the text to 11 characters
  // or fewer, which 64 bits hold easily.
  std::int64_t value = 0;
  for (char16_t c : text) {
    if (IsDigit(c)) value = value * 10 + (c - u'0');
  }
  return value;
}

// The digits-only check shared by the fixed and bounded digit fields.
std::uint8_t CheckDigitsText(std::string_view text, std::size_t maximum) {
  const std::u16string units = Utf8ToUtf16(text);
  // Length comes before content, so an overlong text gives kLength whatever it holds. An empty
  // text is valid.
  if (units.size() > maximum) return kLength;
  return All(units, IsDigit) ? kValid : kNotDigit;
}

// One version component read as a number; the digits before any other character count, and a
// value beyond 32 bits saturates so that long components still compare in order.
std::uint32_t ComponentValue(std::string_view component) {
  // "3b2" gives 3, while "b3" and an empty component give 0. Capping at every step keeps value *
  // 10 well inside 64 bits, however long the component is.
  std::uint64_t value = 0;
  for (char c : component) {
    if (c < '0' || c > '9') break;
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(c - '0'),
                                    std::numeric_limits<std::uint32_t>::max());
  }
  return static_cast<std::uint32_t>(value);
}

// Always yields at least one component: "" gives {0}, "1.2" gives {1, 2} and "1." gives {1, 0}.
std::vector<std::uint32_t> VersionComponents(std::string_view version) {
  std::vector<std::uint32_t> components;
  while (true) {
    const std::size_t dot = version.find('.');
    components.push_back(ComponentValue(version.substr(0, dot)));
    if (dot == std::string_view::npos) return components;
    version.remove_prefix(dot + 1);
  }
}

// Results of CompareVersionText, telling how the first version stands to the second.
constexpr std::uint8_t kVersionLower = 2;
constexpr std::uint8_t kVersionEqual = 3;
constexpr std::uint8_t kVersionHigher = 4;

}  // namespace

// Compares the language part before the territory, encoding or modifier: "zh_CN.UTF-8" and plain
// "zh" match. The test is case-sensitive.
bool IsChineseDateLocale(std::string_view localeName) {
  return localeName.substr(0, localeName.find_first_of("_.@")) == "zh";
}

// Follows the POSIX order of precedence, with an empty variable counting as unset. The view points
// into the environment's own storage, so use it before the environment changes.
std::string_view DateLocaleFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

// Both limits are inclusive and count UTF-16 units, so a character outside the basic plane counts
// as two.
std::uint8_t CheckPrintableText(std::string_view text, std::size_t minimum, std::size_t maximum) {
  const std::u16string units = Utf8ToUtf16(text);
  if (units.size() < minimum || units.size() > maximum) return kLength;
  return All(units, IsPrintable) ? kValid : kNotPrintable;
}

std::uint8_t CheckPrintableText15(std::string_view text) { return CheckPrintableText(text, 0, 15); }

std::uint8_t CheckPrintableText31(std::string_view text) { return CheckPrintableText(text, 0, 31); }

// Accepts 0 to 365. The three-character limit applies first, so "0005" gives kLength although its
// value is small; an empty text counts as 0.
std::uint8_t CheckDayCount(std::string_view text) {
  const std::uint8_t code = CheckDigitsText(text, 3);
  if (code != kValid) return code;
  return DigitValue(Utf8ToUtf16(text)) < 366 ? kValid : kTooLarge;
}

std::uint8_t CheckDigits10(std::string_view text) { return CheckDigitsText(text, 10); }

std::uint8_t CheckAsciiText10(std::string_view text) { return CheckDigitsText(text, 10); }

// Needs exactly four digits, so an empty text is refused here, unlike in the checks built on
// CheckDigitsText.
std::uint8_t CheckFourDigits(std::string_view text) {
  const std::u16string units = Utf8ToUtf16(text);
  if (units.size() != 4) return kLength;
  return All(units, IsDigit) ? kValid : kNotDigit;
}

std::uint8_t CheckNameText24(std::string_view text) {
  const std::u16string units = Utf8ToUtf16(text);
  if (units.size() > 24) return kLength;
  // Letters are the ASCII ones; an accented letter gives kOutsideSet.
  return All(units, [](char16_t c) { return IsAlnum(c) || c == u' ' || c == u'-' || c == u'_'; })
             ? kValid
             : kOutsideSet;
}

std::uint8_t CheckShortCode5(std::string_view text) {
  const std::u16string units = Utf8ToUtf16(text);
  if (units.size() > 5) return kLength;
  return All(units, [](char16_t c) { return IsAlnum(c) || c == u' '; }) ? kValid : kOutsideSet;
}

// Takes an unsigned decimal of up to 11 characters, the point included, after trimming spaces at
// both ends. The limit applies to the digits with the point left out: "214748364.7" reads as
// 2147483647 and passes, "214748364.8" gives kTooLarge.
std::uint8_t CheckDecimalText(std::string_view text) {
  const std::u16string whole = Utf8ToUtf16(text);
  const std::u16string_view units = Trim(whole);
  if (units.size() > 11) return kLength;
  bool seenPoint = false;
  for (char16_t c : units) {
    if (c >= 0x80 || (!IsDigit(c) && c != u'.')) return kNotDigit;
    if (c == u'.') {
      // The scan runs from left to right, so "1.2.x" reports the second point before it reaches
      // the letter.
      if (seenPoint) return kSecondPoint;
      seenPoint = true;
    }
  }
  // Up to 11 digits: read in 64 bits, so a value beyond 32 bits is refused rather than wrapped.
  return DigitValue(units) <= std::numeric_limits<std::int32_t>::max() ? kValid : kTooLarge;
}

// A full serial is four ASCII letters or digits followed by four digits, such as "AB123456". With
// partialAllowed a shorter text passes as well, for input that is still being typed.
std::uint8_t CheckSensorSerialText(std::string_view text, bool partialAllowed) {
  constexpr std::size_t kLength8 = 8;
  const std::u16string units = Utf8ToUtf16(text);
  if (partialAllowed ? units.size() > kLength8 : units.size() != kLength8) return kLength;
  // A partial text is judged by its length alone; its characters are checked once all eight are
  // there.
  if (units.size() < kLength8) return kValid;
  const std::u16string_view view(units);
  if (!All(view.substr(0, 4), IsAlnum)) return kNotPrintable;
  return All(view.substr(4), IsDigit) ? kValid : kNotDigit;
}

std::uint8_t CheckUpperAlnumText8(std::string_view text, bool partialAllowed) {
  constexpr std::size_t kLength8 = 8;
  const std::u16string units = Utf8ToUtf16(text);
  if (partialAllowed ? units.size() > kLength8 : units.size() != kLength8) return kLength;
  // Runs over the whole text before the loop, so a non-ASCII character gives kNotPrintable even
  // when a lower-case letter comes before it. Partial texts go through the character tests too.
  if (!All(units, [](char16_t c) { return c < 0x80; })) return kNotPrintable;
  for (char16_t c : units) {
    if (IsLower(c)) return kLowerCase;
    if (!IsAlnum(c)) return kNotPrintable;
  }
  return kValid;
}

// These four return true for a value to be refused; the limits named are themselves accepted. The
// 64-bit parameter lets callers pass a value before narrowing it.
bool IsOutside0To60(std::int64_t value) { return value < 0 || value > 60; }
bool IsOutside10To120(std::int64_t value) { return value < 10 || value > 120; }
bool IsOutside1To254(std::int64_t value) { return value <= 0 || value > 254; }
bool IsOutsideU16(std::int64_t value) { return value < 0 || value > 0xFFFF; }

namespace {

// Month, day, hour, minute and second of a clock record, codes 2 to 6.
std::uint8_t CheckTimeOfRecord(std::span<const std::uint8_t, 5> fields) {
  // The fields are tested in order and the first bad one sets the code. The day is held to 31
  // whatever the month.
  if (fields[0] < 1 || fields[0] > 12) return 2;
  if (fields[1] < 1 || fields[1] > 31) return 3;
  if (fields[2] > 23) return 4;
  if (fields[3] > 59) return 5;
  if (fields[4] >= 62) return 6;  // 60 and 61 are leap seconds
  return kValid;
}

}  // namespace

std::uint8_t CheckRtcRecord(std::span<const std::uint8_t, 7> record) {
  // The year is big-endian: bytes 0x07 and 0xE8 give 2024. A year out of range is code 1, ahead of
  // the codes for the other fields.
  const unsigned year = static_cast<unsigned>(record[0]) << 8 | record[1];
  if (year < kFirstRtcYear || year > kLastRtcYear) return 1;
  return CheckTimeOfRecord(record.subspan<2, 5>());
}

// Like CheckRtcRecord but with a one-byte year from 15 to 99, so the remaining five fields start
// at index 1.
std::uint8_t CheckShortDateRecord(std::span<const std::uint8_t, 6> record) {
  if (record[0] < 15 || record[0] > 99) return 1;
  return CheckTimeOfRecord(record.subspan<1, 5>());
}

// Accepts dates after today and before the same day two years on, with half a second of tolerance.
// With now on 10 March 2024 at any hour, midnight of 10 March 2024 gives 1, midnight of 11 March
// 2024 passes, and midnight of 10 March 2026 gives kTooFarAhead.
std::uint8_t CheckExpiryDate(LocalTime date, LocalTime now) {
  using namespace std::chrono;
  constexpr milliseconds kSameTime{500};
  // Today starts at midnight, so the time of day in now has no effect on the result.
  const local_days today = floor<days>(now);
  if (date - LocalTime(today) < kSameTime) return 1;
  const year_month_day ymd(today);
  year_month_day twoYearsAhead = (ymd.year() + years(2)) / ymd.month() / ymd.day();
  // From 29 February there is no such day two years ahead: 28 February is the limit then.
  if (!twoYearsAhead.ok()) twoYearsAhead = (ymd.year() + years(2)) / February / 28;
  if (LocalTime(local_days(twoYearsAhead)) - date < kSameTime) {
    return kTooFarAhead;
  }
  return kValid;
}

// Splits a decimal text into its digits and a decimal count: "12.50" gives value 1250 and decimals
// 2. On failure both outputs keep their old values.
bool check_concentration_valid(std::string_view text, std::int64_t& value,
                               std::uint8_t& decimals) {
  if (CheckDecimalText(text) != kValid) return false;
  const std::u16string whole = Utf8ToUtf16(text);
  const std::u16string_view units = Trim(whole);
  const std::size_t point = units.find(u'.');
  value = DigitValue(units);
  // CheckDecimalText has ensured a single point and at most 11 characters, so the count fits the
  // narrow type.
  decimals = point == std::u16string_view::npos
                 ? 0
                 : static_cast<std::uint8_t>(units.size() - point - 1);
  return true;
}

// Does not validate the text: whatever follows the first point counts, except further points, so
// "1.2.3" gives 2. The count stops at 255, the most the result type holds.
std::uint8_t CountDecimals(std::string_view text) {
  const std::u16string whole = Utf8ToUtf16(text);
  const std::u16string_view units = Trim(whole);
  const std::size_t point = units.find(u'.');
  if (point == std::u16string_view::npos) return 0;
  const auto count = std::count_if(units.begin() + static_cast<std::ptrdiff_t>(point) + 1,
                                   units.end(), [](char16_t c) { return c != u'.'; });
  return static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(count, 255));
}

// True unless first is higher at the first component that differs. Components beyond the shorter
// version are not compared, so "1.2" and "1.2.5" give true either way round.
bool CompareDottedVersions(std::string_view first, std::string_view second) {
  const std::vector<std::uint32_t> a = VersionComponents(first);
  const std::vector<std::uint32_t> b = VersionComponents(second);
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return true;
}

// Identical texts are the one case that gives kVersionEqual. Components are compared as numbers,
// so "1.10" against "1.9" gives kVersionHigher, where comparing the texts would not.
std::uint8_t CompareVersionText(std::string_view first, std::string_view second) {
  if (first == second) return kVersionEqual;
  const std::vector<std::uint32_t> a = VersionComponents(first);
  const std::vector<std::uint32_t> b = VersionComponents(second);
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? kVersionLower : kVersionHigher;
  }
  return a.size() >= b.size() ? kVersionLower : kVersionHigher;
}

// True when version is below low or above high; a version between them, or with the same text as
// either bound, gives false. "1.5" with the bounds "1.2" and "1.4" gives true, "1.3" gives false.
bool IsVersionInRange(std::string_view version, std::string_view low, std::string_view high) {
  return CompareVersionText(version, low) == kVersionLower ||
         CompareVersionText(version, high) == kVersionHigher;
}

bool VersionMatchesItem(std::string_view version, std::string_view item, bool lastItem) {
  std::size_t split = item.find('~');
  // '~' is looked for first, and '-' separates the bounds when the item has no '~'.
  if (split == std::string_view::npos) split = item.find('-');
  if (split != std::string_view::npos) {
    return IsVersionInRange(version, item.substr(0, split), item.substr(split + 1));
  }
  const std::uint8_t code = CompareVersionText(version, item);
  // A single version is treated by position: the last item demands that version be lower than it,
  // an earlier one that the texts differ.
  return lastItem ? code == kVersionLower : code != kVersionEqual;
}

// True when version passes every item of the comma-separated list; the first item that fails ends
// the search. For "1.0,1.2~1.4,2.0", version "1.5" passes all three, "1.3" fails at the range, and
// "2.0" fails at the last item because it is not lower. A null version or list gives true.
bool IsVersionInList(const char* version, const char* list) {
  if (!version || !list) return true;
  std::string_view rest(list);
  while (true) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return VersionMatchesItem(version, rest, true);
    if (!VersionMatchesItem(version, rest.substr(0, comma), false)) return false;
    rest.remove_prefix(comma + 1);
  }
}

// The locale has one effect here: whether AppendDateTime is told to use the Chinese form.
std::string FormatDateTimeByLocale(int year, int month, int day, int hour, int minute, int second,
                                   std::string_view localeName) {
  std::string text;
  AppendDateTime(text, year, month, day, hour, minute, second, IsChineseDateLocale(localeName));
  return text;
}

std::string FormatDateTimeByLocale(int year, int month, int day, int hour, int minute,
                                   int second) {
  // The environment is read again on every call, so a changed locale variable takes effect at the
  // next one.
  return FormatDateTimeByLocale(year, month, day, hour, minute, second,
                                DateLocaleFromEnvironment());
}

std::string WideToAnsi(std::string_view text) { return LegacyCodePage::Configured().FromUtf8(text); }
