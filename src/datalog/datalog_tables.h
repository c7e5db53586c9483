#pragma once

#include <cstdint>
#include <string>

// What the log-record decoders need from the gas library. Kept as an interface so that a
// decoder can be given any edition (or a test's own rows).
class DatalogGasLibrary {
 public:
  virtual ~DatalogGasLibrary() = default;
  virtual bool IsGasIdDefined(std::uint16_t gasId) const = 0;
  // Grams per mole; 0 or below when the gas is unknown.
  virtual float GetMolecularWeightById(std::uint16_t gasId) const = 0;
  virtual std::string GetNameById(std::uint16_t gasId) const = 0;
};

// The constant tables and user-interface texts the decoders show: sensor-type names, unit
// names, translated event words and the date order of the user's language. All texts UTF-8.
class DatalogTables {
 public:
  virtual ~DatalogTables() = default;
  // Both take the sensor type as stored in a record (bits 12-15 are ignored by the table).
  virtual bool IsSensorDefined(std::uint16_t sensorType) const = 0;
  virtual std::string SensorName(std::uint16_t sensorType) const = 0;
  // Name of a measurement unit id (compared by its low 8 bits); empty when unknown.
  virtual std::string UnitName(std::uint32_t unitId) const = 0;
  // User-interface text by string id; empty when unknown.
  virtual std::string UiText(int stringId) const = 0;
  // True where the user's language writes dates year first ("2024/03/05"), else month first.
  virtual bool DatesYearFirst() const = 0;
  // The gas library of the default edition, used where a record names a gas but the caller's
  // library is not consulted (peak readings, sample-block gas names).
  virtual const DatalogGasLibrary& DefaultGasLibrary() const = 0;
};

// Measurement unit ids of the unit table that event readings are formatted by.
namespace datalog_unit {
inline constexpr std::uint8_t kPpm = 2;
inline constexpr std::uint8_t kPercent = 3;
inline constexpr std::uint8_t kPercentLel = 4;
}  // namespace datalog_unit

// String ids of the words the decoders take from the user-interface texts.
namespace datalog_text {
inline constexpr int kStel = 429;
inline constexpr int kTwa = 430;
inline constexpr int kPassed = 436;
inline constexpr int kFailed = 437;
inline constexpr int kLow = 444;
inline constexpr int kHigh = 445;
}  // namespace datalog_text
