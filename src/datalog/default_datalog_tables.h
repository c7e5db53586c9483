#pragma once

#include <cstdint>
#include <string>

#include "datalog/datalog_tables.h"
#include "protocol/gas_lib.h"

// A gas library edition seen through the decoders' interface. GasLib is a one-byte value, so
// the adapter keeps its own copy.
class DatalogGasLib : public DatalogGasLibrary {
 public:
  explicit DatalogGasLib(GasLib library = GasLib()) : library_(library) {}
  bool IsGasIdDefined(std::uint16_t gasId) const override { return library_.IsGasIdDefined(gasId); }
  float GetMolecularWeightById(std::uint16_t gasId) const override {
    return library_.GetMolecularWeightById(gasId);
  }
  std::string GetNameById(std::uint16_t gasId) const override {
    return std::string(library_.GetNameById(gasId));
  }

 private:
  GasLib library_;
};

// The program's own tables: sensor types, measurement units, the user-interface texts of the
// chosen language and its date order, and the default gas library edition.
class DefaultDatalogTables : public DatalogTables {
 public:
  bool IsSensorDefined(std::uint16_t sensorType) const override;
  std::string SensorName(std::uint16_t sensorType) const override;
  std::string UnitName(std::uint32_t unitId) const override;
  std::string UiText(int stringId) const override;
  bool DatesYearFirst() const override;
  const DatalogGasLibrary& DefaultGasLibrary() const override { return defaultLibrary_; }

 private:
  DatalogGasLib defaultLibrary_;
};
