// Calibration types of records whose type the instrument did not write: the fresh-air windows
// of CO2 and O2 (limits excluded), zero gas only where the instrument's test accepts it, and the
// texts of each type.
#include <gtest/gtest.h>

#include "datalog/calibration_type.h"
#include "protocol/value_codec.h"

namespace {

constexpr std::uint16_t kCo2 = 0x1F;
constexpr std::uint16_t kO2 = 0x03;
constexpr std::uint16_t kCo = 0x01;

TEST(CalibrationType, ClassifiedByGasWindowAndTheInstrumentsZeroTest) {
  const ZeroGasTest accepts = [](std::uint16_t, std::uint32_t) { return true; };
  const ZeroGasTest none;
  const auto ppm = [](float v) { return static_cast<std::uint32_t>(ValueCodec::EncodePpm(v)); };
  const auto percent = [](float v) { return static_cast<std::uint32_t>(ValueCodec::EncodePercent(v)); };
  struct Case {
    const char* what;
    std::uint16_t sensor;
    std::uint32_t raw;
    bool instrumentTests;
    CalibrationType expected;
  };
  const Case cases[] = {
      {"CO2 351 ppm", kCo2, ppm(351), false, CalibrationType::kFreshAir},
      {"CO2 449 ppm", kCo2, ppm(449), false, CalibrationType::kFreshAir},
      {"CO2 350 ppm", kCo2, ppm(350), false, CalibrationType::kSpan},
      {"CO2 450 ppm", kCo2, ppm(450), false, CalibrationType::kSpan},
      {"CO2 0 ppm on a zero-testing instrument", kCo2, ppm(0), true, CalibrationType::kZeroGas},
      {"O2 20.75 %", kO2, percent(20.75f), false, CalibrationType::kFreshAir},
      {"O2 20.6 %", kO2, percent(20.6f), false, CalibrationType::kSpan},
      {"O2 0.05 % on a zero-testing instrument", kO2, percent(0.05f), true, CalibrationType::kZeroGas},
      {"O2 0.05 % without an instrument", kO2, percent(0.05f), false, CalibrationType::kSpan},
      {"O2 0.5 % on a zero-testing instrument", kO2, percent(0.5f), true, CalibrationType::kSpan},
      {"CO raw 10", kCo, 10, false, CalibrationType::kFreshAir},
      {"CO raw 11", kCo, 11, true, CalibrationType::kSpan},
  };
  for (const Case& c : cases) {
    const ZeroGasTest& test = c.instrumentTests ? accepts : none;
    EXPECT_EQ(ClassifyCalibrationType(c.sensor, c.raw, test, test), c.expected) << c.what;
  }
  // The CO2 test is asked for CO2 only, the O2 test for O2 only.
  EXPECT_EQ(ClassifyCalibrationType(kCo2, ppm(0), none, accepts), CalibrationType::kSpan);
  EXPECT_EQ(ClassifyCalibrationType(kO2, percent(0.05f), accepts, none), CalibrationType::kSpan);
}

TEST(CalibrationType, TextsByTypeAndSensor) {
  struct Case {
    std::uint8_t type;
    std::uint16_t sensor;
    int text;
  };
  for (const Case& c : {Case{0, kCo, 856}, Case{1, kCo, 687}, Case{2, kO2, 285}, Case{2, kCo2, 285},
                        Case{2, kCo, 855}, Case{7, kCo, 856}}) {
    EXPECT_EQ(CalibrationTypeTextId(c.type, c.sensor), c.text) << int{c.type} << " " << c.sensor;
  }
}

}  // namespace
