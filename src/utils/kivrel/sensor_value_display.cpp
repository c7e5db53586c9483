/*
 * Turns the raw numbers of a sensor record into field texts for a chosen unit, and typed numbers
 * back into raw ones. ShapeOf picks one display for the record and its context: a text function,
 * the raw steps per unit and the decimals. FormatLimits runs the record's fields through that
 * function, while EncodeLimit hands the same display to EncodeShown. A change to a display in
 * ShapeOf therefore has to keep its text function and its rawPerUnit in step. Nothing is stored
 * between calls.
 */
#include "utils/kivrel/sensor_value_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "model/multi_gas/multi_gas_record.h"
#include "protocol/convert_helper.h"
#include "protocol/instrument_id.h"
#include "protocol/measurement_unit.h"
#include "protocol/number_text.h"
#include "protocol/value_codec.h"

namespace sensor_value_display {
namespace {

// Bits of a record's parameterMask; a clear bit leaves the matching field without text in
// FormatLimits.
constexpr std::uint16_t kStelBit = 0x4;
constexpr std::uint16_t kTwaBit = 0x8;
constexpr std::uint16_t kSpanBit = 0x10;
constexpr std::uint16_t kSpan2Bit = 0x200;
constexpr std::uint32_t kLel19 = 0xFFFE0019;
// 2 to the power 32, the first value too large for the raw type; doubles below it are checked
// before the cast because an out-of-range conversion is undefined.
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

// Keeps the bits of a signed record field, so a raw value above 2147483647 is read as a large
// number and not as a negative one.
std::uint32_t Raw(std::int32_t field) { return static_cast<std::uint32_t>(field); }

}  // namespace

// Works on the integer so that no rounding creeps in. With an exponent of 3 and one decimal the
// step is 100, and raw 12399 becomes 12300 before it is formatted. When the decimals reach the
// exponent the step stays 1 and nothing is cut.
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

std::optional<std::uint32_t> EncodeShown(double value, const ShownValue& shown) {
  // How far from the nearest raw value the search for one that shows the typed text goes: the
  // displays that compute in single precision miss by a few steps at most.
  constexpr std::uint32_t kSearch = 4096;
  // The negated comparison also refuses a NaN scale. A display without a usable scale carries
  // rawPerUnit 0 and ends here.
  if (!(shown.rawPerUnit > 0.0) || !std::isfinite(shown.rawPerUnit) || !std::isfinite(value)) return std::nullopt;
  const double nearest = std::round(value * shown.rawPerUnit);
  if (!(nearest >= 0.0) || nearest >= kLimit32) return std::nullopt;
  const auto raw = static_cast<std::uint32_t>(nearest);
  const int d = std::clamp(shown.decimals, 0, 9);
  const double scaled = value * std::pow(10.0, d);
  // Tells whether the number fits the shown decimals, with a tolerance for binary fractions. At
  // one decimal 12.3 scales to 123 and passes, while 12.34 scales to 123.4, can match no text and
  // takes the nearest raw value.
  const bool onGrid = std::abs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, std::abs(scaled));
  if (!onGrid || !shown.text) return raw;
  const std::string wanted = Fixed(value, d);
  if (shown.text(raw) == wanted) return raw;
  // Widens outwards one step at a time and tries the lower neighbour first, so the closest match
  // wins and a tie goes to the smaller raw value. The two bounds keep the unsigned arithmetic from
  // wrapping at either end.
  for (std::uint32_t step = 1; step <= kSearch; ++step) {
    if (raw >= step && shown.text(raw - step) == wanted) return raw - step;
    if (raw <= 0xFFFFFFFFu - step && shown.text(raw + step) == wanted) return raw + step;
  }
  // No raw value in reach shows the typed text, so the arithmetic result stands.
  return raw;
}

ShownValue DecodedDisplay(const ValueCodec& codec, int decimals) {
  // The codec's scale read off one raw value exact in single precision; a mass unit without a
  // molecular weight decodes to -1 and so has none.
  constexpr std::int32_t kProbe = 10000000;
  // If the probe decodes to 10000, one unit is 1000 raw steps. A result of zero or below gives the
  // scale 0, which EncodeShown answers with nothing.
  const double unitsPerProbe = codec.Decode(kProbe);
  return {[codec, decimals](std::uint32_t raw) {
            return GetConvertHelper().FormatFloat(codec.Decode(static_cast<std::int32_t>(raw)), decimals);
          },
          unitsPerProbe > 0.0 ? kProbe / unitsPerProbe : 0.0, decimals};
}

// A base of 50000 and a value of 12.345 give 6172.5, cut to 6172 and then to 6100. Negative and
// NaN products fail the first test.
std::optional<std::uint32_t> EncodeLelSpan(double value, std::uint32_t base) {
  const double raw = static_cast<double>(base) * value / 100.0;
  if (!(raw >= 0.0) || raw >= kLimit32) return std::nullopt;
  const auto whole = static_cast<std::uint32_t>(raw);
  return whole - whole % 100;
}

namespace {

// A record's limits as FormatLimits shows them: the range text, each value's text and whether
// Span2 belongs to the display.
struct LimitShape {
  std::string range;
  ShownValue value;
  // Cleared for %LEL outside the CH4 sensors, for %VOL of sensor 0x19 and for the mass units.
  bool span2 = true;
};

// Builds text and scale together in each branch. The text functions capture copies, so the display
// outlives the record and the context it came from.
LimitShape ShapeOf(const MultiGasSensorRecord& record, const LimitContext& context) {
  LimitShape shape;
  const std::uint32_t id = record.sensorId;
  const int d = record.decimals;
  const std::uint32_t unit = context.unit;
  const bool ch4 = InstrumentId::IsCh4Sensor3B4B(id);
  const auto realRange = Raw(record.range);
  const bool lel19 = (id & InstrumentId::kLookupMask) == kLel19;
  ShownValue& value = shape.value;
  // The first matching case decides: CH4 sensors 0x3B/0x4B by their unit, then the unit.
  if (unit == kUnitVol && (ch4 || !lel19)) {
    // Ten million raw steps make one %VOL, so raw 25000000 shows as 2.50.
    value = {[](std::uint32_t raw) { return Fixed(ValueCodec::DecodePpm(static_cast<std::int32_t>(raw)) / 10000.0, 2); },
             10000000.0, 2};
    shape.range = value.text(realRange);
  } else if (ch4) {
    shape.range = Fixed(100.0, d);
    // Held as a double so that the division below keeps its fraction: with base 50000, raw 10000
    // shows as 20. A zero base shows 0 and leaves no scale to encode with.
    const double base = context.lelBase;
    value = {[base, d](std::uint32_t raw) { return Fixed(base > 0 ? raw / base * 100.0 : 0.0, d); }, base / 100.0, d};
  } else if (unit == kUnitLel) {
    // The record's range is itself the 100 % point here, so its text is fixed and limits are
    // shares of it.
    shape.range = "100";
    const double range = realRange;
    value = {[range, d](std::uint32_t raw) { return Fixed(range > 0 ? raw / range * 100.0 : 0.0, d); }, range / 100.0, d};
    shape.span2 = false;
  } else if (unit == kUnitVol) {  // the LEL sensor 0x19 in %VOL
    // The full range stands for factor %VOL: with range 100000 and factor 5, raw 50000 shows as
    // 2.50 and one %VOL is 20000 steps.
    const double factor = context.gasFactor;
    const double range = realRange;
    shape.range = Fixed(factor, 2);
    value = {[range, factor](std::uint32_t raw) { return Fixed(range > 0 ? raw / range * factor : 0.0, 2); },
             factor > 0.0 ? range / factor : 0.0, 2};
    shape.span2 = false;
  } else if (unit == kUnitMgPerM3 || unit == kUnitUgPerM3) {
    ValueCodec codec;
    // Has to come before the lambda below, which copies the codec together with its weight.
    codec.SetMolecularWeight(context.molecularWeight);
    const bool mg = unit == kUnitMgPerM3;
    const int places = mg ? 3 : 1;
    const auto decode = [codec, mg](std::uint32_t raw) {
      const auto r = static_cast<std::int32_t>(raw);
      return mg ? codec.DecodeMgPerM3(r) : codec.DecodeUgPerM3(r);
    };
    const double weight = context.molecularWeight;
    // Divided by the weight this gives the steps per shown unit; mg needs 1000 times those of ug.
    // Without a weight the scale is 0 and typed values are refused.
    const double rawPerGram = static_cast<double>(ValueCodec::kMolarVolume) * (mg ? 1000.0 : 1.0);
    value = {[decode, places](std::uint32_t raw) { return Fixed(decode(raw), places); },
             weight > 0.0 ? rawPerGram / weight : 0.0, places};
    shape.range = value.text(realRange);
    shape.span2 = false;
  } else {
    // Only the range text is fixed for this sensor in ppm; its limits still go through
    // FormatValue.
    const bool lel41Ppm = InstrumentId::IsLel41Sensor(id) && unit == kUnitPpm;
    value = {[unit, d](std::uint32_t raw) { return FormatValue(raw, unit, d); },
             std::pow(10.0, UnitConversionExponent(unit, kUnitPpb)), d};
    shape.range = lel41Ppm ? "10000" : value.text(realRange);
  }
  return shape;
}

}  // namespace

ShownValue LimitDisplay(const MultiGasSensorRecord& record, const LimitContext& context) {
  return ShapeOf(record, context).value;
}

// Uses the display FormatLimits uses, so both directions agree on unit, scale and decimals.
std::optional<std::uint32_t> EncodeLimit(double value, const MultiGasSensorRecord& record, const LimitContext& context) {
  return EncodeShown(value, LimitDisplay(record, context));
}

LimitTexts FormatLimits(const MultiGasSensorRecord& record, const LimitContext& context) {
  LimitTexts texts;
  const std::uint32_t id = record.sensorId;
  const std::uint32_t unit = context.unit;
  LimitShape shape = ShapeOf(record, context);
  texts.range = std::move(shape.range);
  // Refers into the local shape; only its range was moved out above, so the function is still
  // intact.
  const auto& value = shape.value.text;
  const bool span2 = shape.span2;
  texts.span2Shown = span2;
  const bool o2WithModes = InstrumentId::IsO2Sensor(id) && unit == kUnitPercent &&
                           (context.o2AlarmMode == 0 || context.o2AlarmMode == 1);
  if (InstrumentId::IsO2Sensor(id) && unit == kUnitPercent) {
    // In inert mode the STEL and TWA fields of an O2 record carry the High and Low limits, so
    // those two are shown instead.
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
  // The mask bit alone is not enough: the unit's display must include Span2 as well. Its raw value
  // sits in param9.
  texts.span2On = span2 && (record.parameterMask & kSpan2Bit) != 0;
  if (texts.span2On) texts.span2 = value(Raw(record.param9));
  return texts;
}

}  // namespace sensor_value_display
