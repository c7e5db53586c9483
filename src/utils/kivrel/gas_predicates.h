#pragma once

#include <cstdint>

struct GasRecord;

// Small yes/no tests over gas records, gas ids and instrument ids. Stateless.
class GasPredicates {
 public:
  // Factor types: 1 the 9.8 eV factor, 2 the 10.6 eV factor, 3 the 11.7 eV factor, 4 the LEL
  // factor; both tests are false for any other type.
  // The factor is above 0 and the gas has a molecular weight.
  static bool GasHasLampFactor(const GasRecord& gas, int factorType);
  // A gas without the factor passes; one with it needs a molecular weight.
  static bool CheckGasLampFactor(const GasRecord& gas, int factorType);

  static bool IsMethaneGas(std::uint32_t gasId);
  static bool IsThtGas(std::uint32_t gasId);
  // GX686 or GX670, variant nibble ignored.
  static bool IsPidVocInstrument(std::uint32_t instrumentId);
};
