#pragma once

#include <algorithm>
#include <cstdint>

#include "model/multi_gas/multi_gas_record.h"

// A sensor as a multi-gas Read leaves it for its sensor page: the high alarm and the others
// derived from it (low a half, STEL a quarter, TWA an eighth, span equal, span 2 double),
// 30 and 180 days, dates in 2026, serial SN-0001 and no gas chosen.
inline MultiGasSensorRecord SensorPageRecord(std::uint32_t id, std::int64_t high, std::int64_t range,
                                             std::uint16_t unit, std::uint16_t decimals, std::uint16_t mask) {
  MultiGasSensorRecord r;
  r.enabled = 1;
  r.moduleId = r.sensorId = id;
  r.highAlarm = static_cast<std::int32_t>(high);
  r.lowAlarm = static_cast<std::int32_t>(high / 2);
  r.stelAlarm = static_cast<std::int32_t>(high / 4);
  r.twaAlarm = static_cast<std::int32_t>(high / 8);
  r.span = static_cast<std::int32_t>(high);
  r.param9 = static_cast<std::int32_t>(high * 2);
  r.range = static_cast<std::int32_t>(range);
  r.unit = unit;
  r.decimals = decimals;
  r.parameterMask = mask;
  r.bumpInterval = 30;
  r.calibrationInterval = 180;
  r.calibrationYear = 2026;
  r.calibrationMonth = 3;
  r.calibrationDay = 1;
  r.bumpYear = 2026;
  r.bumpMonth = 6;
  r.bumpDay = 2;
  std::copy_n("SN-0001", 7, r.serialNumber.begin());
  r.measurementGasId = r.calibrationGasId = 0xFFFF;
  return r;
}
