#pragma once

#include <cstdint>
#include <string>

// What the sensor summary page tells the configuration page that holds it; each call returns
// after the configuration page has acted on it.
class SensorSummaryHost {
 public:
  // Interval kinds of OnSensorCheckClicked.
  static constexpr int kBump = 0;
  static constexpr int kCalibration = 1;
  // Flags of OnIntervalFlags: an interval is zero or not.
  static constexpr std::uint8_t kBumpNotZero = 0x01;
  static constexpr std::uint8_t kBumpZero = 0xFE;
  static constexpr std::uint8_t kCalibrationNotZero = 0x02;
  static constexpr std::uint8_t kCalibrationZero = 0xFD;

  virtual ~SensorSummaryHost() = default;
  // A row's bump (kind 0) or calibration (kind 1) box was clicked.
  virtual void OnSensorCheckClicked(int row, int kind, bool checked) = 0;
  // The apply-to-all state or an interval changed (days).
  virtual void OnIntervalsChanged(int bumpDays, int calibrationDays, bool applyToAll) = 0;
  // A row's display name changed to a valid, non-empty one: trimmed, in the 8-bit code page.
  virtual void OnDisplayNameChanged(int row, std::string name) = 0;
  // An interval edit holds a valid value.
  virtual void OnIntervalFlags(std::uint8_t flags) = 0;
};
