/*
 * Turns raw instrument numbers into decimal texts by unit, and UTC seconds into local date-time
 * texts. DatalogValueText picks a decoder by unit and gives an empty text for readings it cannot
 * represent, while the multi-gas functions work from a signed integer, which MultiGasReadingRaw
 * can make from a float. DatalogTimeFormatter remembers the last local minute it worked out, so
 * Append changes the object and one instance must not be used by two threads at once.
 */
#include "datalog/datalog_value_text.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "protocol/check_valid.h"
#include "protocol/convert_helper.h"
#include "protocol/text_append.h"
#include "protocol/value_codec.h"

namespace {

constexpr std::uint16_t kPercent = 3;
constexpr std::uint16_t kLel = 4;
constexpr std::uint16_t kMgPerM3 = 5;
constexpr std::uint16_t kPpb = 7;
constexpr std::uint16_t kUgPerM3 = 8;
constexpr std::uint16_t kVolPercent = 9;

bool FitsInt32(double value) {
  return value <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

std::string Decimal(float value, std::uint16_t decimals) { return GetConvertHelper().FormatFloat(value, decimals); }

}  // namespace

std::string DatalogValueText(double reading, std::uint16_t unit, std::uint16_t decimals, float molecularWeight) {
  // Rejected before the cast below, since converting NaN, -1 or lower, or 2^32 and above to
  // uint32_t is undefined.
  if (std::isnan(reading) || reading < 0 || reading >= 4294967296.0) return {};
  const auto whole = static_cast<std::uint32_t>(reading);
  // The decoders take the instrument's signed number; a reading beyond it has no value.
  const bool signedFits = FitsInt32(reading);
  // The 0 is a placeholder that is not shown: the branches that use raw test signedFits first. The
  // last branch prints whole instead, so 3000000000 has a text in ppb but none in ppm.
  const auto raw = static_cast<std::int32_t>(signedFits ? whole : 0);
  ValueCodec codec;
  codec.SetMolecularWeight(molecularWeight);
  switch (unit) {
    case kPercent: return signedFits ? Decimal(ValueCodec::DecodePercent(raw), decimals) : std::string{};
    case kLel: return signedFits ? Decimal(ValueCodec::DecodeLel(raw), decimals) : std::string{};
    case kMgPerM3: return signedFits ? Decimal(codec.DecodeMgPerM3(raw), decimals) : std::string{};
    case kUgPerM3: return signedFits ? Decimal(codec.DecodeUgPerM3(raw), decimals) : std::string{};
    case kVolPercent:
      return signedFits ? Decimal(ValueCodec::ScaleDown10000(ValueCodec::DecodePpm(raw)), decimals) : std::string{};
    case 1:
    case 2:
    case 6: return signedFits ? Decimal(ValueCodec::DecodePpm(raw), decimals) : std::string{};
    case kPpb:
    default: return std::to_string(whole);
  }
}

std::int32_t MultiGasReadingRaw(float reading) {
  // The bound is 2^31 because a float cannot hold 2147483647 exactly; from there up the cast would
  // be undefined.
  if (reading >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (reading <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(reading);
}

std::string MultiGasValueText(std::uint32_t unit, std::int32_t raw, int decimals) {
  std::string text;
  AppendMultiGasValueText(text, unit, raw, decimals);
  return text;
}

void AppendMultiGasValueText(std::string& out, std::uint32_t unit, std::int32_t raw, int decimals) {
  float value = 0;
  switch (unit) {
    case kPercent: value = ValueCodec::DecodePercent(raw); break;
    case kLel: value = ValueCodec::DecodeLel(raw); break;
    default: value = ValueCodec::DecodePpm(raw); break;
  }
  AppendFixed(out, value, decimals);
}

std::string DatalogTimeText(std::int64_t utcSeconds, std::string_view localeName) {
  std::string text;
  DatalogTimeFormatter(localeName).Append(text, utcSeconds);
  return text;
}

DatalogTimeFormatter::DatalogTimeFormatter(std::string_view localeName)
    : yearFirst_(IsChineseDateLocale(localeName.empty() ? DateLocaleFromEnvironment() : localeName)) {}

void DatalogTimeFormatter::Append(std::string& out, std::int64_t utcSeconds) {
  if (utcSeconds < from_ || utcSeconds >= until_) {
    // Emptied first, so that a failing conversion below leaves no stale minute and the next call
    // asks again.
    from_ = until_ = 0;
    if (utcSeconds < std::numeric_limits<std::time_t>::min() || utcSeconds > std::numeric_limits<std::time_t>::max()) {
      return;
    }
    const auto time = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return;
    const long long year = static_cast<long long>(local.tm_year) + 1900;
    if (year < 1 || year > 9999) return;
    year_ = static_cast<int>(year);
    month_ = local.tm_mon + 1;
    day_ = local.tm_mday;
    hour_ = local.tm_hour;
    minute_ = local.tm_min;
    second_ = local.tm_sec;
    // The range starts at the second asked for, matching second_. If that is 12:00:20, until_ is
    // normally 40 seconds later, and a row 5 seconds on prints 20 + 5 = 25 without asking the
    // zone; an earlier row in that minute does ask.
    from_ = utcSeconds;
    // The rest of this minute shares its fields when the zone's offset is whole minutes and its
    // seconds are the clock's (no leap seconds counted); zones change offset on whole minutes.
    const bool plainMinute = local.tm_gmtoff % 60 == 0 && local.tm_sec < 60 && (utcSeconds - local.tm_sec) % 60 == 0;
    until_ = plainMinute ? utcSeconds - local.tm_sec + 60 : utcSeconds + 1;
  }
  AppendDateTime(out, year_, month_, day_, hour_, minute_, second_ + static_cast<int>(utcSeconds - from_), yearFirst_);
}
