// Sensor names and default gases: toxic rows before broad-range rows, first match, the
// variant nibble masked for names only.
#include "utils/kivrel/sensor_gas_table.h"

#include <gtest/gtest.h>

namespace {

TEST(SensorGasTable, SensorTypeName) {
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {0xFFFE1001, "CO"},   {0xFFFE0006, "PID"},    {0xFFFE0047, "NONE"}, {0xFFFE0021, "COSO2"},
      {0xFFFE0046, "N2O"},  {0xFFFE0051, "CH4"},    {0xFFFE004E, "CH4CO2"}, {0xFFFE0042, "O2"},
      {0x00010001, "NONE"}, {0xFFFE0000, "NONE"},
  };
  for (const auto& [id, name] : cases) {
    EXPECT_EQ(SensorGasTable::SensorTypeName(id), name) << std::hex << id;
  }
}

TEST(SensorGasTable, SensorTypeForGasTakesTheFirstRow) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0x0250, 0xFFFE0001},  // CO, not the later COSH row
      {0x0840, 0xFFFE0002},  {0x0BB0, 0xFFFE0003}, {0x0990, 0xFFFE0026},
      {0x0237, 0xFFFE001F},  {0x08A0, 0xFFFE0006}, {0x0B66, 0xFFFE0046},
      {0xFFFF, 0xFFFE0019},  // the first sensor without a default gas
      {0x1234, 0xFFFFFFFF},
  };
  for (const auto& [gas, sensor] : cases) {
    EXPECT_EQ(SensorGasTable::SensorTypeForGas(gas), sensor) << std::hex << gas;
  }
}

}  // namespace
