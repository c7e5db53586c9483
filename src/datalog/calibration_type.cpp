/*
 * Infers how a sensor was calibrated from its id and raw value, and maps a type byte to a text id.
 * The classifier picks its rule by sensor family, tries the fresh-air window before the zero-gas
 * test, and falls back to span. The caller supplies the zero-gas tests, and nothing is kept
 * between calls.
 */
#include "datalog/calibration_type.h"

#include "protocol/instrument_id.h"
#include "protocol/value_codec.h"

namespace {

constexpr float kCo2FreshAirPpm = 400.0f;
constexpr float kCo2Tolerance = 50.0f;
constexpr float kO2FreshAirPercent = 20.9f;
constexpr float kO2Tolerance = 0.2f;
constexpr float kO2ZeroPercent = 0.0f;
constexpr float kO2ZeroTolerance = 0.1f;
constexpr std::uint32_t kLowestSpanRaw = 11;

// The sensor-family checks are given a full instrument id, so the base bits are set over the
// 16-bit sensor id.
std::uint32_t FullId(std::uint16_t sensorId) { return InstrumentId::kBareSensorBase | sensorId; }

bool Passes(const ZeroGasTest& test, std::uint16_t sensorId, std::uint32_t raw) {
  // Calling an empty std::function throws, so it is checked first.
  return test && test(sensorId, raw);
}

}  // namespace

CalibrationType ClassifyCalibrationType(std::uint16_t sensorId, std::uint32_t raw, const ZeroGasTest& co2ZeroTest,
                                        const ZeroGasTest& o2ZeroTest) {
  const std::uint32_t id = FullId(sensorId);
  if (InstrumentId::IsCo2Sensor(id)) {
    const float ppm = ValueCodec::DecodePpm(static_cast<std::int32_t>(raw));
    // 400 ppm is fresh air; exactly 350 or 450 goes on to the zero-gas test.
    if (ppm > kCo2FreshAirPpm - kCo2Tolerance && ppm < kCo2FreshAirPpm + kCo2Tolerance) return CalibrationType::kFreshAir;
    return Passes(co2ZeroTest, sensorId, raw) ? CalibrationType::kZeroGas : CalibrationType::kSpan;
  }
  if (InstrumentId::IsO2Sensor(id)) {
    const float percent = ValueCodec::DecodePercent(static_cast<std::int32_t>(raw));
    if (percent > kO2FreshAirPercent - kO2Tolerance && percent < kO2FreshAirPercent + kO2Tolerance) {
      return CalibrationType::kFreshAir;
    }
    // Both conditions must hold: 0.05 % that the test rejects is span.
    if (percent < kO2ZeroPercent + kO2ZeroTolerance && Passes(o2ZeroTest, sensorId, raw)) return CalibrationType::kZeroGas;
    return CalibrationType::kSpan;
  }
  return raw < kLowestSpanRaw ? CalibrationType::kFreshAir : CalibrationType::kSpan;
}

int CalibrationTypeTextId(std::uint8_t type, std::uint16_t sensorId) {
  switch (type) {
    case static_cast<std::uint8_t>(CalibrationType::kSpan):
      return 687;
    case static_cast<std::uint8_t>(CalibrationType::kZeroGas): {
      const std::uint32_t id = FullId(sensorId);
      return InstrumentId::IsO2Sensor(id) || InstrumentId::IsCo2Sensor(id) ? 285 : 855;
    }
    default:
      return 856;
  }
}
