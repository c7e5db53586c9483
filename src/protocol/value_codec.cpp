/*
 * Converts between readings and 32-bit instrument integers with one scale per unit. Encode and
 * Decode choose the conversion from the unit type stored in the object, and the mass
 * concentrations also use the stored molecular weight, so both must be set before converting. The
 * scaled encoders all end in Truncate, which settles range and NaN.
 */
#include "protocol/value_codec.h"

#include <glog/logging.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kPpmScale = 1000.0f;
constexpr float kPercentScale = 10000000.0f;
constexpr double kPercentScaleDouble = 10000000.0;
constexpr float kLelScale = 500000.0f;

// Truncation toward zero. A value beyond the 32-bit range saturates instead of wrapping (a
// plain cast would be undefined); NaN encodes as the failure value -1.
std::int32_t Truncate(float scaled) {
  // Tested first because NaN fails both range comparisons below and would reach the cast.
  if (std::isnan(scaled)) {
    LOG(INFO) << "the value to encode is not a number";
    return -1;
  }
  constexpr float kMax = 2147483648.0f;  // 2^31, the first float above INT32_MAX
  if (scaled >= kMax) {
    LOG(INFO) << "the value to encode " << scaled << " is beyond the instrument range";
    return std::numeric_limits<std::int32_t>::max();
  }
  // Strict, because -2^31 itself fits an int32; at the upper end 2^31 does not, hence the >=
  // there.
  if (scaled < -kMax) {
    LOG(INFO) << "the value to encode " << scaled << " is beyond the instrument range";
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(scaled);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

std::int32_t ValueCodec::Encode(float value) const {
  switch (unitType_) {
    case 1: case 2: case 6: return EncodePpm(value);
    case 3: case 9: return EncodePercent(value);
    case 4: return EncodeLel(value);
    case 5: return EncodeMgPerM3(value);
    case 7: return Truncate(value);
    case 8: return EncodeUgPerM3(value);
    default: return -1;
  }
}

// Unit 7 has no case of its own: Encode stores it unscaled, so the default already reverses it.
float ValueCodec::Decode(std::int32_t raw) const {
  switch (unitType_) {
    case 1: case 2: case 6: return DecodePpm(raw);
    case 3: case 9: return DecodePercent(raw);
    case 4: return DecodeLel(raw);
    case 5: return DecodeMgPerM3(raw);
    case 8: return DecodeUgPerM3(raw);
    default: return static_cast<float>(raw);
  }
}

// The fraction left after scaling is dropped: 1.2345 becomes 1234.5 and is stored as 1234.
std::int32_t ValueCodec::EncodePpm(float value) { return Truncate(value * kPpmScale); }

std::int32_t ValueCodec::EncodePercent(float value) { return Truncate(value * kPercentScale); }

std::int32_t ValueCodec::EncodeLel(float value) { return Truncate(value * kLelScale); }

std::int32_t ValueCodec::EncodeMgPerM3(float value) const {
  // Written as a negation so that a NaN weight is refused too, along with the initial 0 that would
  // divide by zero.
  if (!(molecularWeight_ > 0.0f)) return -1;
  // With a weight of 34, 34 mg/m3 gives 1 * 24.4651 * 1000, stored as 24465.
  return Truncate(value / molecularWeight_ * kMolarVolume * kPpmScale);
}

std::int32_t ValueCodec::EncodeUgPerM3(float value) const {
  if (!(molecularWeight_ > 0.0f)) return -1;
  // No kPpmScale here: a microgram is a thousandth of a milligram, which cancels that factor.
  return Truncate(value / molecularWeight_ * kMolarVolume);
}

float ValueCodec::DecodePpm(std::int32_t raw) { return static_cast<float>(raw) / kPpmScale; }

float ValueCodec::DecodePercent(std::int32_t raw) {
  // Divided in double because a float cannot hold every 32-bit integer; the only rounding is the
  // final one. 209000000 gives 20.9.
  return static_cast<float>(raw / kPercentScaleDouble);
}

float ValueCodec::DecodeLel(std::int32_t raw) { return static_cast<float>(raw) / kLelScale; }

float ValueCodec::DecodeMgPerM3(std::int32_t raw) const {
  if (!(molecularWeight_ > 0.0f)) return -1.0f;
  return static_cast<float>(raw) * molecularWeight_ / (kMolarVolume * kPpmScale);
}

float ValueCodec::DecodeUgPerM3(std::int32_t raw) const {
  if (!(molecularWeight_ > 0.0f)) return -1.0f;
  return static_cast<float>(raw) * molecularWeight_ / kMolarVolume;
}

std::int32_t ValueCodec::HexTextToInt(std::string_view text) {
  std::uint32_t result = 0;
  for (char c : text) {
    if (c == '\0') break;
    // Unsigned arithmetic lets high bits drop out without signed overflow. "FFFFFFFF" ends as -1,
    // and "1G" as 16.
    result = (result << 4) + static_cast<std::uint32_t>(HexDigitValue(c));
  }
  return static_cast<std::int32_t>(result);
}

ValueCodec& GetValueCodec() {
  // Unit and weight persist between calls on a thread, so a caller may find those of the previous
  // user.
  thread_local ValueCodec codec;
  return codec;
}
