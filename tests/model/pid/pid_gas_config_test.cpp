// The photo-ionisation model's small configuration operations and local setters: learning
// whether the temperature unit is writable, custom gas slots that do not answer, run-mode
// retries, the relay bounds, and the ranges the setters keep.
#include <gtest/gtest.h>

#include "model/log_lines.h"
#include "model/pid/pid_gas_fixture.h"

namespace {

TEST_F(PidGasTest, TemperatureUnitThatCannotBeWrittenIsNotMarkedChanged) {
  Exchange({0x00, 0x49}, {0x00, 0x4A, 10});
  Exchange({0x00, 0x4A, 11}, {0x00, 0x4B, 0x01});
  Exchange({0x00, 0x49}, {0x00, 0x4A, 10});  // the instrument kept its unit
  gas.ReadTemperatureUnit();
  EXPECT_TRUE(gas.IsTemperatureUnitRead());
  EXPECT_FALSE(gas.IsTemperatureUnitChanged());
  EXPECT_EQ(gas.GetTemperatureUnit(), 10);
}

TEST_F(PidGasTest, TemperatureUnitThatChangesIsPutBack) {
  Exchange({0x00, 0x49}, {0x00, 0x4A, 11});
  Exchange({0x00, 0x4A, 10}, {0x00, 0x4B, 0x01});
  Exchange({0x00, 0x49}, {0x00, 0x4A, 10});
  Exchange({0x00, 0x4A, 11}, {0x00, 0x4B, 0x01});
  gas.ReadTemperatureUnit();
  EXPECT_TRUE(gas.IsTemperatureUnitChanged());
  EXPECT_EQ(gas.GetTemperatureUnit(), 11);
}

TEST_F(PidGasTest, CustomGasSlotsThatDoNotAnswerAreSkipped) {
  for (std::uint8_t slot = 0; slot < 15; ++slot) {
    const Bytes request = {0x01, 0x57, slot};
    if (slot == 3 || slot == 7) {
      Silence(request);
      continue;
    }
    Bytes reply(69, 0);
    reply[0] = 0x01;
    reply[1] = 0x58;
    reply[5] = 'G';
    Exchange(request, reply);
  }
  EXPECT_TRUE(gas.ReadCustomGasParameter());
  ASSERT_EQ(gas.GetCustomGasCount(), 13);
  const std::uint16_t ids[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};
  for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(gas.GetCustomGas(i).gasId, ids[i]) << i;
}

TEST_F(PidGasTest, RunModeRetriesFiveTimesThenAssumesTwo) {
  for (int i = 0; i < 5; ++i) Silence({0x00, 0x1D});
  EXPECT_EQ(gas.ReadRunModeWithRetry(), 2);
  EXPECT_EQ(sleeper.Sleeps().size(), 5u);
  EXPECT_EQ(sleeper.Sleeps().front(), std::chrono::milliseconds(200));
}

TEST_F(PidGasTest, RelayOnChecksTheIndexFirst) {
  ASSERT_EQ(Reply(0x10FFF500, {0xFF, 0xF6, 0x00, 0x00, 0x02}), 0);
  EXPECT_FALSE(gas.SetRelayOn(2));
  EXPECT_FALSE(gas.SetRelayOn(301));
  EXPECT_TRUE(script->writes.empty());
  Exchange({0xFF, 0xF5, 0x01, 0x00, 0x01}, {0xFF, 0xF6, 0x01, 0x01});
  EXPECT_TRUE(gas.SetRelayOn(1));
}

TEST_F(PidGasTest, LocalSettersKeepTheirRanges) {
  struct Case {
    const char* name;
    bool (PidGas::*set)(std::uint8_t);
    std::uint8_t (PidGas::*get)() const;
    std::uint8_t highest;
  };
  const Case cases[] = {
      {"alarm model", &PidGas::SetAlarmModel, &PidGas::GetAlarmModel, 1},
      {"backlight", &PidGas::SetBacklight, &PidGas::GetBacklight, 2},
      {"language", &PidGas::SetLanguage, &PidGas::GetLanguage, 2},
      {"lcd contrast", &PidGas::SetLcdContrast, &PidGas::GetLcdContrast, 100},
      {"man down", &PidGas::SetManDownAlarm, &PidGas::GetManDownAlarm, 1},
      {"pump speed", &PidGas::SetPumpSpeed, &PidGas::GetPumpSpeed, 2},
      {"sensitivity", &PidGas::SetSensitivityLevel, &PidGas::GetSensitivityLevel, 2},
  };
  LogLines log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE((gas.*c.set)(c.highest));
    EXPECT_FALSE((gas.*c.set)(static_cast<std::uint8_t>(c.highest + 1)));
    EXPECT_EQ((gas.*c.get)(), c.highest) << "a refused value keeps the old one";
  }
  EXPECT_TRUE(log.Contains("failed to set LCD contrast because set LCD contrast 101"));
  EXPECT_FALSE(gas.SetTemperatureUnit(12));
  EXPECT_TRUE(gas.SetTemperatureUnit(11));
  EXPECT_TRUE(gas.SetComfortBeep(1));
  EXPECT_FALSE(gas.SetComfortBeep(2));
  EXPECT_EQ(gas.GetOptionFlags(), 0x08u);
  EXPECT_FALSE(gas.SetPassword("0123456789", 10));
  EXPECT_TRUE(gas.SetPassword("012345678", 9));
  EXPECT_EQ(PidGas::GetAlarmSettingIndex(0x02), 2);
  EXPECT_EQ(PidGas::GetMeasurementUnitIndex(7), 5);
  EXPECT_EQ(PidGas::GetMeasurementUnitIndex(3), 0xFF);
}

TEST_F(PidGasTest, WriteLeavesTheGasOutWhenTheOptionSaysSo) {
  gas.SetGasResponseLength(0);
  ASSERT_EQ(Reply(0x10011100, {0x01, 0x12, 0x04, 0x00, 0x0C, 0x00, 0x02}), 0);  // option 2
  script->failWrites = true;  // every set command fails: the write must say so
  EXPECT_FALSE(gas.WriteProductIdentity());
  const auto& steps = gas.GetWriteSteps();
  EXPECT_EQ(steps.size(), 15u);
  for (const CommandStep& step : steps) EXPECT_NE(step.uid, 0x10011200u) << step.name;
}

}  // namespace
