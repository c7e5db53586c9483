/*
 * Answers the decoder's lookups from fixed in-memory rows, through the two datalog table
 * interfaces. One class resolves gases by id; the other resolves sensors, units and interface
 * words, and lends out its own gas library by reference, so it must outlive that reference. A
 * lookup that misses yields false, zero or an empty string.
 */
#pragma once

// Small tables for the decoder tests: a few sensor types, every unit name, the interface words
// and a three-gas library. tests/scripts/datalog_fixtures.py holds the same rows.
#include <cstdint>
#include <map>
#include <string>

#include "datalog/datalog_tables.h"

class FakeGasLibrary : public DatalogGasLibrary {
 public:
  bool IsGasIdDefined(std::uint16_t gasId) const override { return Find(gasId) != nullptr; }
  float GetMolecularWeightById(std::uint16_t gasId) const override {
    const Gas* gas = Find(gasId);
    return gas ? gas->weight : 0.0f;
  }
  std::string GetNameById(std::uint16_t gasId) const override {
    const Gas* gas = Find(gasId);
    return gas ? gas->name : std::string();
  }

 private:
  struct Gas {
    const char* name;
    float weight;
  };
  const Gas* Find(std::uint16_t gasId) const {
    // Static, so the pointers handed out stay valid after the call returns.
    static const std::map<std::uint16_t, Gas> kGases = {
        {1, {"CO", 28.01f}}, {2, {"H2S", 34.08f}}, {40, {"Methane", 16.04f}}};
    const auto it = kGases.find(gasId);
    return it == kGases.end() ? nullptr : &it->second;
  }
};

class FakeTables : public DatalogTables {
 public:
  // Follows from the name switch: a new case there also makes its type defined.
  bool IsSensorDefined(std::uint16_t type) const override { return !SensorName(type).empty(); }
  std::string SensorName(std::uint16_t type) const override {
    // The top four bits are ignored: 0x1001 masks to 0x001 and gives "CO".
    switch (type & 0x0FFF) {
      case 0x01: return "CO";
      case 0x02: return "H2S";
      case 0x03: return "O2";
      case 0x19: return "LEL";
      default: return {};
    }
  }
  std::string UnitName(std::uint32_t unitId) const override {
    static const char* const kNames[] = {"",    "10^-6",          "ppm", "%",
                                         "%LEL", "mg/m\u00b3",    "\u03bcmol/mol", "ppb",
                                         "\u03bcg/m\u00b3", "%VOL", "\u00baC",      "\u00baF"};
    // Only the low byte selects the row: 0x0102 gives 2, "ppm". The bound below must match the row
    // count.
    const std::uint32_t low = unitId & 0xFF;
    return low < 12 ? kNames[low] : "";
  }
  std::string UiText(int id) const override {
    switch (id) {
      case 429: return "STEL";
      case 430: return "TWA";
      case 436: return "Passed";
      case 437: return "Failed";
      case 444: return "Low";
      case 445: return "High";
      default: return {};
    }
  }
  bool DatesYearFirst() const override { return yearFirst; }
  const DatalogGasLibrary& DefaultGasLibrary() const override { return gases; }

  // Read on each call, so a change applies from the next query.
  bool yearFirst = false;
  FakeGasLibrary gases;
};
