#include "utils/kivrel/sensor_value_display.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "model/multi_gas/multi_gas_record.h"
#include "protocol/instrument_id.h"
#include "protocol/measurement_unit.h"
#include "protocol/number_text.h"
#include "protocol/value_codec.h"

namespace sensor_value_display {
namespace {

constexpr std::uint16_t kStelBit = 0x4;
constexpr std::uint16_t kTwaBit = 0x8;
constexpr std::uint16_t kSpanBit = 0x10;
constexpr std::uint16_t kSpan2Bit = 0x200;
constexpr std::uint32_t kLel19 = 0xFFFE0019;
constexpr double kLimit32 = 4294967296.0;

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 0 : decimals, value);
  // snprintf follows the C library's locale, which the program never changes from "C"; the
  // point is still forced so that no locale can put a comma in.
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  return text;
}

std::uint32_t Raw(std::int32_t field) { return static_cast<std::uint32_t>(field); }

}  // namespace

std::string FormatValue(std::uint32_t raw, std::uint32_t unit, int decimals) {
  const int exponent = UnitConversionExponent(unit, kUnitPpb);
  const int d = decimals < 0 ? 0 : decimals;
  // The step of the last decimal shown: the value is cut to it rather than rounded.
  std::uint64_t step = 1;
  for (int i = d; i < exponent; ++i) step *= 10;
  raw -= static_cast<std::uint32_t>(raw % step);
  NumberText text;
  return text.FromScaledInt(raw, static_cast<std::uint8_t>(d), static_cast<std::int8_t>(exponent));
}

std::optional<std::uint32_t> EncodeDisplayValue(float value, std::uint32_t unit, float molecularWeight) {
  float raw = 0;
  switch (unit) {
    case 1:
    case kUnitPpm:
    case 6:
      raw = value * 1000.0f;
      break;
    case kUnitPercent:
    case kUnitVol:
      raw = value * 10000000.0f;
      break;
    case kUnitLel:
      raw = value * 500000.0f;
      break;
    case kUnitMgPerM3:
      raw = value / molecularWeight * ValueCodec::kMolarVolume * 1000.0f;
      break;
    case kUnitPpb:
      raw = std::trunc(value);
      break;
    case kUnitUgPerM3:
      raw = value / molecularWeight * ValueCodec::kMolarVolume;
      break;
    default:
      return 0xFFFFFFFFu;
  }
  if (!(raw >= 0.0f) || static_cast<double>(raw) >= kLimit32) return std::nullopt;
  return static_cast<std::uint32_t>(raw);
}

std::optional<std::uint32_t> EncodeLelSpan(double value, std::uint32_t base) {
  const double raw = static_cast<double>(base) * value / 100.0;
  if (!(raw >= 0.0) || raw >= kLimit32) return std::nullopt;
  const auto whole = static_cast<std::uint32_t>(raw);
  return whole - whole % 100;
}

std::optional<std::uint32_t> EncodeLimit(double value, const MultiGasSensorRecord& record, const LimitContext& context) {
  const std::uint32_t id = record.sensorId;
  const std::uint32_t unit = context.unit;
  const bool ch4 = InstrumentId::IsCh4Sensor3B4B(id);
  const bool lel19 = (id & InstrumentId::kLookupMask) == kLel19;
  // Rounded to the nearest raw value: the text was cut from it, not rounded up.
  const auto scaled = [value](double factor) -> std::optional<std::uint32_t> {
    const double raw = std::round(value * factor);
    if (!(raw >= 0.0) || raw >= kLimit32) return std::nullopt;
    return static_cast<std::uint32_t>(raw);
  };
  // The cases in FormatLimits' order.
  if (unit == kUnitVol && (ch4 || !lel19)) return EncodeDisplayValue(static_cast<float>(value), unit, context.molecularWeight);
  if (ch4) return scaled(context.lelBase / 100.0);
  if (unit == kUnitLel) return scaled(static_cast<double>(Raw(record.range)) / 100.0);
  if (unit == kUnitVol) {
    if (!(context.gasFactor > 0.0f)) return std::nullopt;
    return scaled(static_cast<double>(Raw(record.range)) / context.gasFactor);
  }
  return EncodeDisplayValue(static_cast<float>(value), unit, context.molecularWeight);
}

LimitTexts FormatLimits(const MultiGasSensorRecord& record, const LimitContext& context) {
  LimitTexts texts;
  const std::uint32_t id = record.sensorId;
  const int d = record.decimals;
  const std::uint32_t unit = context.unit;
  const bool ch4 = InstrumentId::IsCh4Sensor3B4B(id);
  const auto realRange = Raw(record.range);
  std::function<std::string(std::uint32_t)> value;
  bool span2 = true;
  const bool lel19 = (id & InstrumentId::kLookupMask) == kLel19;
  // The first matching case decides: CH4 sensors 0x3B/0x4B by their unit, then the unit.
  if (unit == kUnitVol && (ch4 || !lel19)) {
    texts.range = Fixed(ValueCodec::DecodePpm(static_cast<std::int32_t>(realRange)) / 10000.0, 2);
    value = [](std::uint32_t raw) { return Fixed(ValueCodec::DecodePpm(static_cast<std::int32_t>(raw)) / 10000.0, 2); };
  } else if (ch4) {
    texts.range = Fixed(100.0, d);
    const double base = context.lelBase;
    value = [base, d](std::uint32_t raw) { return Fixed(base > 0 ? raw / base * 100.0 : 0.0, d); };
  } else if (unit == kUnitLel) {
    texts.range = "100";
    const double range = realRange;
    value = [range, d](std::uint32_t raw) { return Fixed(range > 0 ? raw / range * 100.0 : 0.0, d); };
    span2 = false;
  } else if (unit == kUnitVol) {  // the LEL sensor 0x19 in %VOL
    const double factor = context.gasFactor;
    const double range = realRange;
    texts.range = Fixed(factor, 2);
    value = [range, factor](std::uint32_t raw) { return Fixed(range > 0 ? raw / range * factor : 0.0, 2); };
    span2 = false;
  } else if (unit == kUnitMgPerM3 || unit == kUnitUgPerM3) {
    ValueCodec codec;
    codec.SetMolecularWeight(context.molecularWeight);
    const int places = unit == kUnitMgPerM3 ? 3 : 1;
    const auto decode = [codec, unit](std::uint32_t raw) {
      const auto r = static_cast<std::int32_t>(raw);
      return unit == kUnitMgPerM3 ? codec.DecodeMgPerM3(r) : codec.DecodeUgPerM3(r);
    };
    texts.range = Fixed(decode(realRange), places);
    value = [decode, places](std::uint32_t raw) { return Fixed(decode(raw), places); };
    span2 = false;
  } else {
    const bool lel41Ppm = InstrumentId::IsLel41Sensor(id) && unit == kUnitPpm;
    texts.range = lel41Ppm ? "10000" : FormatValue(realRange, unit, d);
    value = [unit, d](std::uint32_t raw) { return FormatValue(raw, unit, d); };
  }
  texts.span2Shown = span2;
  const bool o2WithModes = InstrumentId::IsO2Sensor(id) && unit == kUnitPercent &&
                           (context.o2AlarmMode == 0 || context.o2AlarmMode == 1);
  if (InstrumentId::IsO2Sensor(id) && unit == kUnitPercent) {
    const bool inert = context.o2AlarmMode == 1;
    texts.high = value(Raw(inert ? record.stelAlarm : record.highAlarm));
    texts.low = value(Raw(inert ? record.twaAlarm : record.lowAlarm));
    if (o2WithModes) {
      texts.o2ModeTexts = std::array<std::string, 4>{value(Raw(record.highAlarm)), value(Raw(record.lowAlarm)),
                                                     value(Raw(record.stelAlarm)), value(Raw(record.twaAlarm))};
    }
    texts.stelTwaKept = true;
  } else {
    texts.high = value(Raw(record.highAlarm));
    texts.low = value(Raw(record.lowAlarm));
    texts.stelOn = (record.parameterMask & kStelBit) != 0;
    texts.twaOn = (record.parameterMask & kTwaBit) != 0;
    if (texts.stelOn) texts.stel = value(Raw(record.stelAlarm));
    if (texts.twaOn) texts.twa = value(Raw(record.twaAlarm));
  }
  texts.spanOn = (record.parameterMask & kSpanBit) != 0;
  if (texts.spanOn) texts.span = value(Raw(record.span));
  texts.span2On = span2 && (record.parameterMask & kSpan2Bit) != 0;
  if (texts.span2On) texts.span2 = value(Raw(record.param9));
  return texts;
}

}  // namespace sensor_value_display
