#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "protocol/gas_record.h"

struct GasLibEdition;
struct GasRow;

// The built-in gas library. A GasLib is a one-byte value (the instrument's library type) that
// selects one of six constant editions; every lookup reads that edition. Positions 0 to 15 of
// every edition are the no-gas record and the fifteen user-gas slots. Names and formulas are
// UTF-8 and live for the whole program. Lookups that find nothing return a neutral value
// (0xFFFF, -1.0, 0.0, the empty text) that callers test.
class GasLib {
 public:
  static constexpr std::uint8_t kDefaultType = 14;
  static constexpr std::uint16_t kNotFound = 0xFFFF;
  static constexpr std::uint16_t kEthyleneOxideId = 0x0680;

  GasLib() = default;
  void SetDefaultType() { type_ = kDefaultType; }
  void SetType(std::uint8_t type) { type_ = type; }
  std::uint8_t GetType() const { return type_; }
  std::size_t GetGasCount() const;

  // A copy of the record at the position; the all-zero record (and a log line) beyond the
  // count.
  GasRecord GetRecord(std::size_t index) const;
  // The name at the position; empty (and a log line) beyond the count.
  std::string_view GetRecordByIndex(std::size_t index) const;

  // By gas id, first match over all records.
  std::uint16_t GetIndexById(std::uint16_t id) const;
  bool IsGasIdDefined(std::uint16_t id) const;
  std::string_view GetNameById(std::uint16_t id) const;
  float GetMolecularWeightById(std::uint16_t id) const;
  float GetLelById(std::uint16_t id) const;

  // Last match over all records; 0xFFFF without a log line.
  std::uint16_t FindIdByName(std::string_view name) const;
  std::uint16_t FindIdByFormula(std::string_view formula) const;

  // By formula, first match; "ETO" names ethylene oxide (0x0680) in every edition.
  std::uint16_t GetIdByName(std::string_view formula) const;
  float GetLelByName(std::string_view formula) const;
  float GetValueByName(std::string_view formula) const;  // the molecular weight

  // Gases with a 9.8 eV factor (from position 16); n counts only those gases.
  std::size_t CountCf98Gases() const;
  float GetCf98ByIndex(std::size_t n) const;
  std::uint16_t GetCf98GasId(std::size_t n) const;
  // The gas's position among them, and its factor in `factor` (0 when absent).
  std::uint16_t GetCf98ById(std::uint16_t id, float& factor) const;
  void ListCf98Gases(std::vector<std::string_view>& list) const;

  // Gases with a 10.6 eV (PID) factor, likewise.
  std::size_t CountPidGases() const;
  float GetPidCfByIndex(std::size_t n) const;
  std::uint16_t GetPidGasId(std::size_t n) const;
  std::uint16_t GetPidCfById(std::uint16_t id, float& factor) const;
  void ListPidGases(std::vector<std::string_view>& list) const;
  float GetPidGasMolecularWeight(std::size_t n) const;

  // Gases with an LEL factor, likewise; neither lookup logs.
  std::uint16_t GetLelGasId(std::size_t n) const;
  int GetLelGasPosition(std::uint16_t id) const;
  void ListLelGases(std::vector<std::string_view>& list) const;

  static float GetGasFactor() { return 5.0f; }

 private:
  const GasLibEdition& Edition() const;
  const GasRow* FirstWithId(std::uint16_t id) const;
  const GasRow* FirstWithFormula(std::string_view formula) const;

  std::uint8_t type_ = kDefaultType;
};
