// Local edits of a single-gas configuration, the write of the edited settings and the undo
// of what was not written, the power off and the firmware version check.
#include <gtest/gtest.h>

#include "model/log_lines.h"
#include "model/single_gas/single_gas_fixture.h"

namespace {

using std::chrono::milliseconds;

constexpr std::uint32_t kSetSensorParameters = 0x10001C00;
constexpr std::uint32_t kSetFeature = 0x10003C00;
constexpr std::uint32_t kSetRtc = 0x10001000;

// Keeps the order and any repeats, so a comparison also shows a command that was queued twice.
std::vector<std::uint32_t> Uids(const std::vector<CommandStep>& steps) {
  std::vector<std::uint32_t> uids;
  for (const auto& s : steps) uids.push_back(s.uid);
  return uids;
}

// The set sensor parameters request of the default set mask with these alarm values and
// unit (range and parameter 7 zero).
Bytes SetParameters(std::uint32_t high, std::uint32_t unit) {
  // Mask 0x019F selects seven values: high, low, STEL, TWA, span, parameter 7 and unit. Its bit 5
  // is clear, so the sensor range has no place in the request.
  return Concat({{0x00, 0x1C, 0x00, 0x01, 0x9F}, U32(high), U32(0), U32(0), U32(0), U32(0),
                 U32(0), U32(unit)});
}

// Six edits end in three commands. The alarms and the unit travel in one request and both
// intervals in another, so a later edit finds its command already queued. The first call changes
// nothing and queues nothing, and the second queues only because it is forced.
TEST_F(SingleGasTest, SettersQueueOnceAndOnlyOnChange) {
  gas.SetLowAlarm(0, false);
  EXPECT_TRUE(gas.GetPendingCommands().empty());
  gas.SetLowAlarm(0, true);
  gas.SetHighAlarm(10, false);
  gas.SetMeasurementUnit(3, false);
  gas.SetFeature(1, false);
  gas.SetBumpInterval(5, false);
  gas.SetCalInterval(6, false);
  EXPECT_EQ(Uids(gas.GetPendingCommands()),
            (std::vector<std::uint32_t>{kSetSensorParameters, kSetFeature, 0x10012400}));
  EXPECT_STREQ(gas.GetPendingCommands()[0].name, "set sensor parameters");
}

// Each edit saves the value it replaces. After 100 and then 120 the saved value is 100, so a
// refused write goes back to 100 and not to the original 0.
TEST_F(SingleGasTest, FailedWriteRestoresTheValueBeforeTheLastEdit) {
  gas.SetHighAlarm(100, false);
  gas.SetHighAlarm(120, false);
  gas.SetMeasurementUnit(3, false);
  gas.SetMeasurementUnit(4, false);
  Exchange(kBusyRequest, kBusyIdle);
  // The request carries the latest edits, 120 and 4. Result byte 0 refuses them.
  Exchange(SetParameters(120, 4), {0x00, 0x1D, 0x00});
  EXPECT_FALSE(gas.WriteProductIdentity());
  EXPECT_EQ(gas.GetHighAlarm(), 100u);
  EXPECT_EQ(gas.GetMeasurementUnit(), 3u);  // written by the same command, so restored too
  // The refused command stays queued, so a later write would try again with the restored values.
  EXPECT_EQ(Uids(gas.GetPendingCommands()), (std::vector<std::uint32_t>{kSetSensorParameters}));
}

// The refused feature command does not stop the write: the alarm device is still sent and
// accepted. Restoring has to touch the feature alone, because undoing the alarm device would leave
// the local value different from the instrument's.
TEST_F(SingleGasTest, FailedWriteKeepsWhatWasWritten) {
  gas.SetFeature(0x11, false);
  gas.SetFeature(0x22, false);
  gas.SetAlarmDevice(3, false);
  Exchange(kBusyRequest, kBusyIdle);
  Exchange({0x00, 0x3C, 0x00, 0x00, 0x00, 0x22}, {0x00, 0x3D, 0x00});
  Exchange({0x00, 0x34, 0x03}, {0x00, 0x35, 0x01});
  EXPECT_FALSE(gas.WriteProductIdentity());
  EXPECT_EQ(gas.GetFeature(), 0x11u);
  EXPECT_EQ(gas.GetAlarmDevice(), 3);
  // The accepted command has left the queue and the refused one remains.
  EXPECT_EQ(Uids(gas.GetPendingCommands()), (std::vector<std::uint32_t>{kSetFeature}));
}

TEST_F(SingleGasTest, PasswordEditsAndTheirRestore) {
  LogLines log;
  // Without force the length must be below 10, so a ten-character password is refused before
  // anything is stored or queued. The message gives the length and not the text.
  gas.SetPassword("ABCDEFGHIJ", 10, false);
  EXPECT_TRUE(log.Contains("failed to set password because password length 10 not less than "
                           "password buffer size 10 in local set password"));
  EXPECT_FALSE(log.Contains("ABCDEFGHIJ"));
  EXPECT_TRUE(gas.GetPendingCommands().empty());

  gas.SetPassword("1234", 4, false);
  gas.SetPassword("1234", 4, false);  // unchanged
  EXPECT_EQ(gas.GetPendingCommands().size(), 1u);
  // Force lifts the limit to take ten characters. The command is already queued and is not added
  // again, and "1234" with its length 4 becomes the value to restore.
  gas.SetPassword("ABCDEFGHIJ", 10, true);
  EXPECT_EQ(gas.GetPasswordText(), "ABCDEFGHIJ");

  // The failed write puts back the text and its length.
  Exchange(kBusyRequest, kBusyIdle);
  Exchange({0x00, 0x36, 10, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}, {0x00, 0x37, 0x00});
  EXPECT_FALSE(gas.WriteProductIdentity());
  EXPECT_EQ(gas.GetPasswordText(), "1234");
  EXPECT_EQ(gas.GetPasswordLength(), 4);
  Exchange(kBusyRequest, kBusyIdle);
  // No new edit was made: the command left in the queue sends the restored password this time.
  Exchange({0x00, 0x36, 4, '1', '2', '3', '4'}, {0x00, 0x37, 0x01});
  EXPECT_TRUE(gas.WriteProductIdentity());
}

// Unlike the other setters, a forced clock edit adds a command even when one is already queued, so
// two equal requests are sent. The first two bytes are the year, 0x07E8 = 2024.
TEST_F(SingleGasTest, ForcedClockIsQueuedEveryTimeAndWrittenEachTime) {
  const Product::Clock7 clock = {0x07, 0xE8, 3, 4, 5, 6, 7};
  gas.SetRtc(clock, true);
  gas.SetRtc(clock, true);
  EXPECT_EQ(Uids(gas.GetPendingCommands()), (std::vector<std::uint32_t>{kSetRtc, kSetRtc}));
  Exchange(kBusyRequest, kBusyIdle);
  Exchange({0x00, 0x10, 0x07, 0xE8, 3, 4, 5, 6, 7}, {0x00, 0x11, 0x01});
  Exchange({0x00, 0x10, 0x07, 0xE8, 3, 4, 5, 6, 7}, {0x00, 0x11, 0x01});
  EXPECT_TRUE(gas.WriteProductIdentity());
  // The written list holds the same id twice, once for each request that was accepted.
  EXPECT_EQ(gas.GetWrittenCommands(), (std::vector<std::uint32_t>{kSetRtc, kSetRtc}));

  gas.ClearPendingCommands();
  gas.SetRtc(clock, false);  // same as the current clock
  EXPECT_TRUE(gas.GetPendingCommands().empty());
}

TEST_F(SingleGasTest, EditsOfEveryKindAreUndone) {
  gas.SetUserName("OLDNAME", false);
  gas.SetUserId("1", false);
  gas.SetSilenceMode(1, false);
  gas.SetBumpInterval(30, false);
  gas.SetCalInterval(90, false);
  // The first round of edits becomes the state to return to. With the queue empty, each edit of
  // the second round queues its command again and saves the first round's value.
  gas.ClearPendingCommands();
  gas.SetUserName("NEWNAME", false);
  gas.SetUserId("2", false);
  gas.SetSilenceMode(0, false);
  gas.SetBumpInterval(31, false);
  gas.SetCalInterval(91, false);
  // The restore is called directly and no request is scripted, so it has to work from the saved
  // values alone.
  gas.RestoreUnwrittenSettings();
  EXPECT_STREQ(gas.GetEditedUserName(), "OLDNAME");
  EXPECT_STREQ(gas.GetEditedUserId(), "1");
  EXPECT_EQ(gas.GetSilenceMode(), 1);
  EXPECT_EQ(gas.GetBumpInterval(), 30);
  EXPECT_EQ(gas.GetCalInterval(), 90);
}

// There are two ways to power off. The run-mode command is tried first, and if it succeeds the
// diagnostic one is not sent and the activity tick stays as it was.
TEST_F(SingleGasTest, PowerOffByRunModeOrByDiagnostic) {
  Exchange(kBusyRequest, kBusyIdle);
  Exchange({0x00, 0x1E, 0x05}, {0x00, 0x1F, 0x01});
  const std::uint32_t before = gas.GetLastActivityTick();
  EXPECT_TRUE(gas.PowerOff());
  EXPECT_EQ(gas.GetLastActivityTick(), before);

  // Run mode answered "not done": the diagnostic power off, then the instrument counts as
  // idle.
  Exchange(kBusyRequest, kBusyIdle);
  Exchange({0x00, 0x1E, 0x05}, {0x00, 0x1F, 0x00});
  // The diagnostic power off is sent after the access code has been accepted, so the two requests
  // must come in this order.
  Exchange(Concat({{0xFF, 0xF9, 0x00}, Bytes(codes.accessCode->begin(), codes.accessCode->end())}),
           {0xFF, 0xFA, 0x00, 0x01});
  Exchange({0xFF, 0xF9, 0x08}, {0xFF, 0xFA, 0x08, 0x01});
  EXPECT_TRUE(gas.PowerOff());
  EXPECT_TRUE(gas.IsIdleTimeoutElapsed());
}

TEST_F(SingleGasTest, FirmwareVersionCheck) {
  struct Case {
    const char* version;
    bool above;
  };
  for (const Case c : {Case{"0.3.6.0", false}, Case{"0.3.6.9", false}, Case{"0.3.7.0", false},
                       Case{"0.3.7.1", true}, Case{"0.4.0.0", true}}) {
    Bytes reply = {0x00, 0x24};
    // The extra one copies the string's terminating zero into the reply too.
    reply.insert(reply.end(), c.version, c.version + std::strlen(c.version) + 1);
    ASSERT_EQ(Reply(0x10002300, reply), kProductOk) << c.version;
    EXPECT_EQ(gas.CheckFirmwareVersion(), c.above) << c.version;
  }
}

TEST_F(SingleGasTest, ReadsFailWithoutChangingTheReadFlagToTrue) {
  // The configuration read stops at the first failing command.
  Exchange(kBusyRequest, kBusyIdle);
  // The first busy check reports idle and the second reports busy, so the read ends before any
  // identity request is sent.
  Exchange(kBusyRequest, {0x00, 0x01, 0x01});  // busy
  EXPECT_FALSE(gas.ReadProductInfo());
  EXPECT_FALSE(gas.IsInfoRead());
}

}  // namespace

namespace {

TEST_F(SingleGasTest, ShortOperationsWakeTheInstrumentByTheirOwnRules) {
  // The idle time is simulated by moving the fixture's clock forward 3000 ms. The burst is counted
  // apart from the scripted requests, in wakeUpBytes, and comes to 8 * 180 = 1440 bytes.
  const Bytes sn = {0x00, 0x18, 'S', 'N', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1'};
  // Serial number on a sleepy serial link: the burst first once idle, then busy and sn.
  sleeper.Advance(std::chrono::milliseconds(3000));
  Exchange(kBusyRequest, kBusyIdle);  // the readiness check after the burst
  Exchange(kBusyRequest, kBusyIdle);
  Exchange({0x00, 0x17}, sn);
  EXPECT_TRUE(gas.ReadSerialNumber());
  EXPECT_EQ(script->wakeUpBytes, 8u * 180u);

  // Where no sleepy single-gas detector is on the line (here a station of the GX600 line):
  // busy, product id and sn, no burst.
  gas.SetInstrumentId(0x00010F00);
  // The counter is set back so that the check below sees this read alone and not the burst of the
  // first one.
  script->wakeUpBytes = 0;
  sleeper.Advance(std::chrono::milliseconds(3000));
  Exchange(kBusyRequest, kBusyIdle);
  Exchange({0x00, 0x15}, {0x00, 0x16, 0x00, 0x01, 0x0F, 0x00});
  Exchange({0x00, 0x17}, sn);
  EXPECT_TRUE(gas.ReadSerialNumber());
  EXPECT_EQ(script->wakeUpBytes, 0u);

  // Clock and sensor parameters: the burst once idle on any link, then both set commands.
  gas.SetRtcValue({0x07, 0xE8, 1, 2, 3, 4, 5});
  sleeper.Advance(std::chrono::milliseconds(3000));
  Exchange(kBusyRequest, kBusyIdle);
  // The clock must go out before the sensor parameters. Nothing has been read or edited in this
  // object, so the parameters are all zero.
  Exchange({0x00, 0x10, 0x07, 0xE8, 1, 2, 3, 4, 5}, {0x00, 0x11, 0x01});
  Exchange(SetParameters(0, 0), {0x00, 0x1D, 0x01});
  EXPECT_TRUE(gas.WriteRtcAndSensorParameters());
  EXPECT_EQ(script->wakeUpBytes, 8u * 180u);

  // No busy check is scripted ahead of this command; it is sent on its own.
  Exchange({0x00, 0x5A}, {0x00, 0x5B, 0x01});
  EXPECT_TRUE(gas.WriteDefaultConfiguration());
  Exchange(kBusyRequest, {0x00, 0x01, 0x01});  // busy
  // False here means that the instrument answered busy, so the result tells whether it is ready
  // and not whether it replied.
  EXPECT_FALSE(gas.QueryBusyStatus());
}

// The low half of the id gives sub-type 1, which selects this list. The script fixes its order:
// access code, socket count and ids, then busy, identity, clock, serial number and sensor
// parameters.
TEST_F(SingleGasTest, SummaryOfTheFirstSubTypesIsTheShortList) {
  gas.SetInstrumentId(0x00140001);
  ASSERT_EQ(gas.GetModelSubType(), 1);
  const Bytes code(codes.accessCode->begin(), codes.accessCode->end());
  Exchange(Concat({{0xFF, 0xF9, 0x00}, code}), {0xFF, 0xFA, 0x00, 0x01});
  // A count of 1 lets the next reply pass with a single two-byte id.
  Exchange({0xFF, 0xF9, 0x0A}, {0xFF, 0xFA, 0x0A, 0x01});
  Exchange({0xFF, 0xF9, 0x0C}, {0xFF, 0xFA, 0x0C, 0x00, 0x13});
  Exchange({0xFF, 0xF9, 0x01}, {0xFF, 0xFA, 0x01, 0x01});
  Exchange(kBusyRequest, kBusyIdle);
  Exchange({0x00, 0x15}, {0x00, 0x16, 0x00, 0x14, 0x00, 0x01});
  Exchange({0x00, 0x1F}, {0x00, 0x20, 'G', 'X', 0x00});
  Exchange({0x00, 0x21}, {0x00, 0x22, 'G', 'X', 0x00});
  Exchange({0x00, 0x23}, {0x00, 0x24, '1', 0x00});
  Exchange({0x00, 0x25}, {0x00, 0x26, 'd', 0x00});
  Exchange({0x00, 0x27}, {0x00, 0x28, 't', 0x00});
  Exchange({0x00, 0x0F}, {0x00, 0x10, 0x07, 0xE8, 1, 2, 3, 4, 5});
  Exchange({0x00, 0x17}, Concat({{0x00, 0x18}, Bytes(12, '1')}));
  // The reply answers one parameter of the eight requested. That is accepted, so the summary still
  // succeeds.
  Exchange({0x00, 0x1B, 0x00, 0x01, 0xBF}, Concat({{0x00, 0x1C, 0x00, 0x01}, U32(5)}));
  EXPECT_TRUE(gas.ReadSummary());
  EXPECT_TRUE(gas.IsInfoRead());
  EXPECT_EQ(gas.GetSocketSensorId(0), 0xFFFE0013u);
  EXPECT_EQ(gas.GetIdleBase(), 5000u);
}

}  // namespace
