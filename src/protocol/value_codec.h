#pragma once

#include <cstdint>
#include <string_view>

// Converts between the instruments' 32-bit integers and the values the user reads, by
// measurement unit: thousandths for the ppm-like units, ten-millionths for the percentage
// units, 1/500000 steps for %LEL, and mass concentrations through the gas's molecular weight.
// Encoding multiplies in single precision and truncates toward zero.
class ValueCodec {
 public:
  static constexpr float kMolarVolume = 24.4651f;  // litres per mole

  void SetUnitType(std::uint32_t unitId) { unitType_ = unitId; }
  std::uint32_t GetUnitType() const { return unitType_; }
  // Grams per mole; needed by mg/m3 and ug/m3.
  void SetMolecularWeight(float grams) { molecularWeight_ = grams; }

  // By the current unit type; an unknown unit encodes to -1 and decodes to the raw value.
  std::int32_t Encode(float value) const;
  float Decode(std::int32_t raw) const;

  static std::int32_t EncodePpm(float value);
  static std::int32_t EncodePercent(float value);
  static std::int32_t EncodeLel(float value);
  // -1 when the molecular weight is not above 0.
  std::int32_t EncodeMgPerM3(float value) const;
  std::int32_t EncodeUgPerM3(float value) const;

  static float DecodePpm(std::int32_t raw);
  static float DecodePercent(std::int32_t raw);
  static float DecodeLel(std::int32_t raw);
  // -1.0 when the molecular weight is not above 0.
  float DecodeMgPerM3(std::int32_t raw) const;
  float DecodeUgPerM3(std::int32_t raw) const;

  static float ScaleDown10000(float value) { return value / 10000.0f; }

  // Hex digits in either case; any other character still shifts in a zero nibble. Reads up
  // to the end of the text or its first NUL; digits beyond 32 bits fall off the top.
  static std::int32_t HexTextToInt(std::string_view text);

 private:
  std::uint32_t unitType_ = 0;
  float molecularWeight_ = 0.0f;
};

// The calling thread's codec. Each thread has its own, so a worker that sets a unit and
// converts cannot be disturbed by another thread doing the same.
ValueCodec& GetValueCodec();
