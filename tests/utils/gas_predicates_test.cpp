// Gas-record and id predicates: lamp factors against the molecular weight, for the records of
// the gas library and for edge values of the weight.
#include "utils/kivrel/gas_predicates.h"

#include <gtest/gtest.h>

#include "protocol/gas_lib.h"

namespace {

TEST(GasPredicates, LampFactorsOfLibraryRecords) {
  const GasLib lib;
  const GasRecord none = lib.GetRecord(0);
  const GasRecord user = lib.GetRecord(1);
  const GasRecord ethyleneOxide = lib.GetRecord(lib.GetIndexById(0x0680));
  const GasRecord methane = lib.GetRecord(lib.GetIndexById(0x0990));
  for (int type = 1; type <= 4; ++type) {
    SCOPED_TRACE(type);
    EXPECT_FALSE(GasPredicates::GasHasLampFactor(none, type));
    EXPECT_TRUE(GasPredicates::CheckGasLampFactor(none, type));  // no factor: nothing to check
    EXPECT_TRUE(GasPredicates::GasHasLampFactor(user, type));
    EXPECT_TRUE(GasPredicates::GasHasLampFactor(ethyleneOxide, type));
    EXPECT_EQ(GasPredicates::GasHasLampFactor(methane, type), type == 4);
  }
  for (int type : {0, 5, -1}) {
    EXPECT_FALSE(GasPredicates::GasHasLampFactor(user, type)) << type;
    EXPECT_FALSE(GasPredicates::CheckGasLampFactor(user, type)) << type;
  }
}

TEST(GasPredicates, AFactorNeedsAMolecularWeight) {
  GasRecord gas{};
  gas.cf106 = 2.0f;
  EXPECT_FALSE(GasPredicates::GasHasLampFactor(gas, 2));
  EXPECT_FALSE(GasPredicates::CheckGasLampFactor(gas, 2));
  gas.molecularWeight = 0.0001f;  // enough for the check, not above the threshold
  EXPECT_FALSE(GasPredicates::GasHasLampFactor(gas, 2));
  EXPECT_TRUE(GasPredicates::CheckGasLampFactor(gas, 2));
  gas.molecularWeight = 78.1f;
  EXPECT_TRUE(GasPredicates::GasHasLampFactor(gas, 2));
}

TEST(GasPredicates, GasAndInstrumentIds) {
  EXPECT_TRUE(GasPredicates::IsMethaneGas(0x0990));
  EXPECT_TRUE(GasPredicates::IsMethaneGas(0x50990));  // low 16 bits
  EXPECT_FALSE(GasPredicates::IsMethaneGas(0x0991));
  EXPECT_TRUE(GasPredicates::IsThtGas(0x0D8C));
  EXPECT_FALSE(GasPredicates::IsThtGas(0x0D80));
  EXPECT_TRUE(GasPredicates::IsPidVocInstrument(0x000A0006));
  EXPECT_TRUE(GasPredicates::IsPidVocInstrument(0x000A2006));
  EXPECT_TRUE(GasPredicates::IsPidVocInstrument(0x00110001));
  EXPECT_FALSE(GasPredicates::IsPidVocInstrument(0x00110002));
}

}  // namespace
