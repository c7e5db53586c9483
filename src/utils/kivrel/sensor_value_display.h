#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct MultiGasSensorRecord;
class ValueCodec;

// How the sensor page turns a sensor record's raw values (parts per billion as the instrument
// keeps them) into the texts of its fields and back. Every text uses '.' whatever the locale.
namespace sensor_value_display {

inline constexpr std::uint32_t kUnitPpm = 2;
inline constexpr std::uint32_t kUnitPercent = 3;
inline constexpr std::uint32_t kUnitLel = 4;
inline constexpr std::uint32_t kUnitMgPerM3 = 5;
inline constexpr std::uint32_t kUnitPpb = 7;
inline constexpr std::uint32_t kUnitUgPerM3 = 8;
inline constexpr std::uint32_t kUnitVol = 9;

// The raw value in the unit with the given decimals, cut (not rounded) to the unit's step.
std::string FormatValue(std::uint32_t raw, std::uint32_t unit, int decimals);

// How a field shows raw values: the text of a raw value, the raw steps in one shown unit and
// the decimals of the text.
struct ShownValue {
  std::function<std::string(std::uint32_t)> text;
  double rawPerUnit = 0;
  int decimals = 0;
};

// The raw value a number typed into such a field is written as: the number times rawPerUnit in
// double precision, rounded to the nearest raw value; when the number has no more decimals than
// the field shows, the raw value nearest to that whose text is the number's, so that any text
// the field shows, typed back, reads back the same. Nothing when it is not a number, negative
// or beyond 32 bits.
std::optional<std::uint32_t> EncodeShown(double value, const ShownValue& shown);

// A field that shows the codec's decoding (its unit type and molecular weight) of a raw value
// with the decimals.
ShownValue DecodedDisplay(const ValueCodec& codec, int decimals);

// A %LEL span as raw: base x value / 100, cut to an integer and down to a multiple of 100;
// nothing when it does not fit 32 bits.
std::optional<std::uint32_t> EncodeLelSpan(double value, std::uint32_t base);

// What the page shows of a record in a unit.
struct LimitContext {
  std::uint32_t unit = 0;
  float molecularWeight = 0;
  std::uint32_t lelBase = 0;   // the 100 %LEL point of the CH4 sensors 0x3B and 0x4B
  int o2AlarmMode = -1;        // 0 normal, 1 inert, anything else none
  float gasFactor = 5.0f;      // the LEL sensor 0x19's %VOL factor of its measurement gas
};

struct LimitTexts {
  std::string range, high, low, stel, twa, span, span2;
  // Optional fields by the record's field mask: clear ones are empty and disabled.
  bool stelOn = false, twaOn = false, spanOn = false, span2On = false;
  // Whether Span2 is part of this unit's display at all.
  bool span2Shown = false;
  // O2 limits of both modes (normal High, normal Low, inert High, inert Low) when the sensor
  // has alarm modes.
  std::optional<std::array<std::string, 4>> o2ModeTexts;
  // STEL and TWA keep their texts (the O2 case with modes carries the inert limits there).
  bool stelTwaKept = false;
};

LimitTexts FormatLimits(const MultiGasSensorRecord& record, const LimitContext& context);

// How FormatLimits shows the record's limits in the context's unit.
ShownValue LimitDisplay(const MultiGasSensorRecord& record, const LimitContext& context);

// A High, Low, STEL, TWA or Span2 typed in the context's unit as the raw value the page's
// display of that record turns back into the same text: the inverse of FormatLimits, so that a
// %LEL limit scales by the record's range (or the CH4 sensors' LelBase) and not by a fixed
// factor. Nothing when it does not fit 32 bits.
std::optional<std::uint32_t> EncodeLimit(double value, const MultiGasSensorRecord& record, const LimitContext& context);

}  // namespace sensor_value_display
