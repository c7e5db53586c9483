#pragma once

#include <cstdint>
#include <functional>

// The kind of gas a calibration used, for records whose type the instrument did not write:
// fresh air, span gas or zero gas (nitrogen for O2 and CO2 sensors).
enum class CalibrationType : std::uint8_t { kFreshAir = 0, kSpan = 1, kZeroGas = 2 };

// Whether the instrument counts a calibration value of the sensor as a zero-gas calibration.
using ZeroGasTest = std::function<bool(std::uint16_t sensorId, std::uint32_t raw)>;

// The type of a calibration of sensorId (low 16 bits) with the raw calibration value: CO2 within
// 50 ppm of 400 ppm and O2 within 0.2 % of 20.9 % (limits excluded) are fresh air; a CO2 value
// the CO2 zero test accepts, and an O2 value below 0.1 % the O2 zero test accepts, are zero gas;
// other sensors are fresh air below raw 11. Everything else is span. An empty test accepts
// nothing.
CalibrationType ClassifyCalibrationType(std::uint16_t sensorId, std::uint32_t raw, const ZeroGasTest& co2ZeroTest,
                                        const ZeroGasTest& o2ZeroTest);

// The user-interface text id of a type byte: 856 "Fresh Air", 687 "Span", for zero gas 285 "N2"
// on O2 and CO2 sensors and 855 "Span High" on others; any other byte "Fresh Air".
int CalibrationTypeTextId(std::uint8_t type, std::uint16_t sensorId);
