// The photo-ionisation model's small configuration operations and local setters: learning
// whether the temperature unit is writable, custom gas slots that do not answer, run-mode
// retries, the relay bounds, and the ranges the setters keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/log_lines.h"
#include "model/pid/pid_gas_fixture.h"
#include "support/glog_capture.h"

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
  EXPECT_TRUE(gas.ReadTemperatureUnit());
  EXPECT_TRUE(gas.IsTemperatureUnitChanged());
  EXPECT_EQ(gas.GetTemperatureUnit(), 11);
}

// The other unit may be on the instrument once it was written: a read-back that goes unanswered
// (a lost reply, or Stop cutting the wait) does not keep the unit from going back.
TEST_F(PidGasTest, TemperatureUnitGoesBackWhenItsReadBackIsNotAnswered) {
  Exchange({0x00, 0x49}, {0x00, 0x4A, 10});
  Exchange({0x00, 0x4A, 11}, {0x00, 0x4B, 0x01});
  Silence({0x00, 0x49});
  Exchange({0x00, 0x4A, 10}, {0x00, 0x4B, 0x01});
  EXPECT_TRUE(gas.ReadTemperatureUnit());
  EXPECT_EQ(gas.GetTemperatureUnit(), 10);
  EXPECT_TRUE(script->Done()) << "the unit was not written back";
}

// The reply to an unanswered read-back may still come, late, after the put-back's request went
// out (a Stop cut the wait, a loaded instrument answered slowly): it is not the put-back's reply,
// which follows it. A reply of any other code still fails the command at once.
TEST_F(PidGasTest, ALateReplyOfAnUnansweredRequestIsNotTakenForTheNext) {
  GlogCapture log;
  Exchange({0x00, 0x49}, {0x00, 0x4A, 10});
  Exchange({0x00, 0x4A, 11}, {0x00, 0x4B, 0x01});
  Silence({0x00, 0x49});
  script->ExpectChunks(Pkt({0x00, 0x4A, 10}), {Pkt({0x00, 0x4A, 11}), Pkt({0x00, 0x4B, 0x01})});
  EXPECT_TRUE(gas.ReadTemperatureUnit());
  EXPECT_EQ(gas.GetTemperatureUnit(), 10);
  EXPECT_TRUE(script->Done());
  EXPECT_TRUE(log.Contains("skips the late reply of an earlier request"));

  Exchange({0x00, 0x49}, {0x00, 0x4A, 10});
  Exchange({0x00, 0x4A, 11}, {0x00, 0x4B, 0x01});
  Exchange({0x00, 0x49}, {0x00, 0x4A, 11});
  script->ExpectChunks(Pkt({0x00, 0x4A, 10}), {Pkt({0x00, 0x16, 0x00}), Pkt({0x00, 0x4B, 0x01})});
  EXPECT_FALSE(gas.ReadTemperatureUnit()) << "a reply nobody waits for is a wrong reply";
  script->pending.clear();
}

// The unit is put back by the last write; when that write is refused or not answered the
// instrument keeps the other unit, the object shows it and the check fails.
TEST_F(PidGasTest, TemperatureUnitRestoreThatFailsIsReported) {
  struct Case {
    const char* name;
    bool restoreAnswered;
    std::uint8_t restoreResult;
    bool kept;
    std::uint8_t unitAfter;
  };
  const Case cases[] = {{"written back", true, 0x01, true, 11},
                        {"refused", true, 0x00, false, 10},
                        {"not answered", false, 0, false, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exchange({0x00, 0x49}, {0x00, 0x4A, 11});
    Exchange({0x00, 0x4A, 10}, {0x00, 0x4B, 0x01});
    Exchange({0x00, 0x49}, {0x00, 0x4A, 10});
    if (c.restoreAnswered) {
      Exchange({0x00, 0x4A, 11}, {0x00, 0x4B, c.restoreResult});
    } else {
      Silence({0x00, 0x4A, 11});
    }
    EXPECT_EQ(gas.ReadTemperatureUnit(), c.kept);
    EXPECT_TRUE(gas.IsTemperatureUnitChanged());
    EXPECT_EQ(gas.GetTemperatureUnit(), c.unitAfter);
    EXPECT_TRUE(script->Done());
  }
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

// Each gas goes back to the slot it was read from, whichever slots stayed silent before it;
// a refused slot fails the write after every gas was sent.
TEST_F(PidGasTest, CustomGasesAreWrittenToTheSlotsTheyCameFrom) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> silent;
    int refusedSlot;
    bool written;
  };
  const Case cases[] = {{"every slot answered", {}, -1, true},
                        {"slots 3 and 7 silent", {3, 7}, -1, true},
                        {"slot 0 silent, slot 9 refuses", {0}, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> answered;
    for (std::uint8_t slot = 0; slot < 15; ++slot) {
      const Bytes request = {0x01, 0x57, slot};
      if (std::find(c.silent.begin(), c.silent.end(), slot) != c.silent.end()) {
        Silence(request);
        continue;
      }
      Bytes reply(69, 0);
      reply[0] = 0x01;
      reply[1] = 0x58;
      reply[5] = static_cast<std::uint8_t>('A' + slot);
      Exchange(request, reply);
      answered.push_back(slot);
    }
    ASSERT_TRUE(gas.ReadCustomGasParameter());
    ASSERT_EQ(gas.GetCustomGasCount(), answered.size());
    for (std::uint8_t slot : answered) {
      Bytes request(69, 0);
      request[0] = 0x01;
      request[1] = 0x58;
      request[2] = slot;
      request[5] = static_cast<std::uint8_t>('A' + slot);
      Exchange(request, {0x01, 0x59, static_cast<std::uint8_t>(slot == c.refusedSlot ? 0x00 : 0x01)});
    }
    EXPECT_EQ(gas.WriteCustomGasParameter(), c.written);
    EXPECT_TRUE(script->Done());
  }
}

// Without the access code the diagnostic setting is neither read nor written and the
// configuration write fails before its first command; with it the unlock goes out.
TEST_F(PidGasTest, WithoutAnAccessCodeNothingBehindTheUnlockIsSent) {
  struct Case {
    const char* name;
    bool code;
  };
  for (const Case c : {Case{"code set", true}, Case{"no code", false}}) {
    SCOPED_TRACE(c.name);
    LogLines logs;
    const std::size_t sentBefore = script->writes.size();
    gas.SetInstrumentCodes(c.code ? codes : InstrumentCodes{});
    if (c.code) {
      Exchange({0xFF, 0xF9, 0x00, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I'}, {0xFF, 0xFA, 0x00, 0x01});
      Exchange({0xFF, 0xF9, 0x07}, {0xFF, 0xFA, 0x07, 0x01});
      Exchange({0xFF, 0xF9, 0x01}, {0xFF, 0xFA, 0x01, 0x01});
    }
    EXPECT_EQ(gas.ReadDiagnosticEnable() == 0, c.code);
    if (!c.code) {
      EXPECT_FALSE(gas.WriteProductIdentity());
      EXPECT_NE(gas.WriteDiagnosticEnable(), 0);
      EXPECT_TRUE(logs.Contains("no instrument access code is configured (Instrument/AccessCode)"));
      EXPECT_EQ(script->writes.size(), sentBefore);
    }
    EXPECT_TRUE(script->Done());
  }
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
  // The option bits become the feature word's; its other bits stay as read.
  gas.SetFeatureBits(0x100 | 0x01 | 0x10);
  gas.SetFeature();
  EXPECT_EQ(gas.GetFeature(), 0x100u | 0x08u);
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
