#pragma once

// The photo-ionisation model object the GX680 view tests fill their pages from: the identity
// texts a Read fills, and settings in ppm that the page's checks accept.
#include <cstdint>
#include <cstring>

#include "model/pid/pid_gas.h"
#include "protocol/value_codec.h"
#include "support/model_read_state.h"

namespace pid_read_model {

inline constexpr std::uint32_t kPpm = 2;

// The raw value of a ppm reading.
inline std::uint32_t Raw(float ppm) {
  ValueCodec codec;
  codec.SetUnitType(kPpm);
  return static_cast<std::uint32_t>(codec.Encode(ppm));
}

// The identity texts a Read fills.
struct TestPid : PidGas {
  void SetIdentityTexts(const char* serial, const char* version) {
    std::strcpy(MutableProductSn(), serial);
    std::strcpy(MutableVersionNumber(), version);
  }
};

// Man-down 45 s and 30 s, datalog 60 s, password 1234, range 1000 ppm, alarms 100, 50, 50 and
// 10 ppm, span 100 ppm, the wide intervals with bump 30 and calibration 180 days.
inline void SetAcceptedSettings(TestPid& gas, PidGasReadState& state) {
  state.MotionlessTime() = 45;
  state.WarningTime() = 30;
  state.DatalogInterval() = 60;
  state.Password("1234");
  state.Range(Raw(1000.0f));
  gas.SetMeasurementUnit(kPpm);
  gas.SetHighAlarm(Raw(100.0f), true);
  gas.SetLowAlarm(Raw(50.0f), true);
  gas.SetStelAlarm(Raw(50.0f), true);
  gas.SetTwaAlarm(Raw(10.0f), true);
  gas.SetSpanConcentration(Raw(100.0f), true);
  gas.SetWideIntervals(true);
  gas.SetBumpInterval(30);
  gas.SetCalInterval(180);
}

}  // namespace pid_read_model
