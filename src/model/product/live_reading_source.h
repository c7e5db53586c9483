#pragma once

#include <cstdint>
#include <optional>

#include "model/product/display_reading_record.h"

class MultiGas;
class PidGas;

// The instrument side of the live readings: the running mode around them and one display
// reading. Each call opens the product's link, exchanges and closes it under the product's
// link mutex. Called from the reading worker only.
class LiveReadingSource {
 public:
  virtual ~LiveReadingSource() = default;
  // Reads the running mode, sets mode 2 when it differs; the mode read, 0 when the read failed.
  virtual std::uint8_t EnterReadingMode() = 0;
  virtual void SetMode(std::uint8_t mode) = 0;
  // A copy of the reading just read; nothing when the exchange failed.
  virtual std::optional<DisplayReadingRecord> Read() = 0;
};

// The mode to give back after the readings: the mode read at their start, or 8 (measuring) when
// that read failed or already found the reading mode 2.
std::uint8_t ModeAfterReadings(std::uint8_t modeAtStart);

class MultiGasReadingSource final : public LiveReadingSource {
 public:
  explicit MultiGasReadingSource(MultiGas& product) : product_(product) {}
  std::uint8_t EnterReadingMode() override;
  void SetMode(std::uint8_t mode) override;
  std::optional<DisplayReadingRecord> Read() override;

 private:
  MultiGas& product_;
};

class PidGasReadingSource final : public LiveReadingSource {
 public:
  explicit PidGasReadingSource(PidGas& product) : product_(product) {}
  std::uint8_t EnterReadingMode() override;
  void SetMode(std::uint8_t mode) override;
  std::optional<DisplayReadingRecord> Read() override;

 private:
  PidGas& product_;
};
