/*
 * Answers yes/no questions about a gas record or an id without keeping state. FactorOf picks the
 * factor for both lamp tests; the id tests mask bits off and compare.
 */
#include "utils/kivrel/gas_predicates.h"

#include <optional>

#include "protocol/gas_record.h"

namespace {

constexpr float kMinMolecularWeight = 0.0001f;

std::optional<float> FactorOf(const GasRecord& gas, int factorType) {
  switch (factorType) {
    case 1: return gas.cf98;
    case 2: return gas.cf106;
    case 3: return gas.cf117;
    case 4: return gas.lelFactor;
    default: return std::nullopt;
  }
}

}  // namespace

bool GasPredicates::GasHasLampFactor(const GasRecord& gas, int factorType) {
  const auto factor = FactorOf(gas, factorType);
  return factor && *factor > 0.0f && gas.molecularWeight > kMinMolecularWeight;
}

bool GasPredicates::CheckGasLampFactor(const GasRecord& gas, int factorType) {
  const auto factor = FactorOf(gas, factorType);
  if (!factor) return false;
  // Written as a negation so that a NaN factor also counts as no factor.
  return !(*factor > 0.0f) || gas.molecularWeight >= kMinMolecularWeight;
}

bool GasPredicates::IsMethaneGas(std::uint32_t gasId) { return (gasId & 0xFFFF) == 0x0990; }

bool GasPredicates::IsThtGas(std::uint32_t gasId) { return (gasId & 0xFFFF) == 0x0D8C; }

bool GasPredicates::IsPidVocInstrument(std::uint32_t instrumentId) {
  // Clears bits 12 to 15, so 0x000A3006 becomes 0x000A0006 and matches.
  const std::uint32_t key = instrumentId & 0xFFFF0FFF;
  return key == 0x000A0006 || key == 0x00110001;
}
