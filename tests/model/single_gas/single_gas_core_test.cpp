// The single-gas command map and list runners, and the wake-up of a sleeping serial
// instrument, over a scripted link with the fake clock.
#include <gtest/gtest.h>

#include "model/log_lines.h"
#include "model/single_gas/single_gas_fixture.h"

namespace {

using std::chrono::milliseconds;

constexpr std::uint32_t kGetSilenceMode = 0x10012100;
constexpr std::uint32_t kGetAlarmDevice = 0x10003300;
constexpr std::uint32_t kAlarmEvents = 0x10001100;
// One burst is 1440 bytes; the wake-up test counts bursts by dividing the bytes sent in this way.
constexpr std::size_t kBurstBytes = 8 * 180;

// A subclass that answers the alarm-event query itself and overrides one action, to show
// that the map runs overrides and repeats the event query.
class EventGas : public SingleGas {
 public:
  // While the SingleGas constructor runs, a virtual call reaches SingleGas's own version and not
  // the one below. The map is therefore registered again here, once the EventGas part exists.
  EventGas() { EventGas::RegisterCommands(); }
  void RegisterCommands() override {
    // The base map goes in first, so that the pair bound after it is the one that stands for the
    // event query.
    SingleGas::RegisterCommands();
    Bind(kAlarmEvents, &EventGas::SendEventQuery, &EventGas::ParseEvent);
  }
  std::uint8_t SendEventQuery(int index) {
    // Only the low byte of the index is sent, which is enough for the four queries of the test.
    std::uint8_t data[6] = {0, 0, 0, static_cast<std::uint8_t>(alarmEventIndex_), 0, 1};
    return Transact(index, data, sizeof data);
  }
  std::uint8_t ParseEvent(const std::uint8_t* payload, std::uint16_t length) {
    // The length is tested first so that payload[3] exists. A count of zero sets the flag that
    // ends the repetition; any other answer leaves it alone and the query is sent again. The index
    // and the event count are advanced outside this method.
    if (length == 4 && payload[3] == 0) alarmEventsComplete_ = 1;
    return 0;
  }
  // Stores nothing, so the device value staying at 0 after a reply of 09 shows that this version
  // ran and the base one did not.
  std::uint8_t ParseAlarmDevice(const std::uint8_t*, std::uint16_t) override {
    ++overrideCalls;
    return 0;
  }
  std::uint16_t EventCount() const { return alarmEventCount_; }
  int overrideCalls = 0;
};

TEST_F(SingleGasTest, OptionalCommandAnsweredNotSupportedIsListedAndTheRunGoesOn) {
  Exchange({0x01, 0x21, 0x00}, kNotSupported);
  Exchange(kBusyRequest, kBusyIdle);
  // The busy query comes second to show that the run goes on after FF FF.
  const CommandStep list[] = {{kGetSilenceMode, "get silence mode"},
                              {0x10000000, "query busy status"}};
  EXPECT_EQ(gas.ExecuteCommandList(list), kProductOk);
  EXPECT_TRUE(gas.IsCommandUnsupported(kGetSilenceMode));
  EXPECT_FALSE(gas.IsSilenceModeSupported());
  // Only the feature behind the refused command is switched off; its neighbours stay on.
  EXPECT_TRUE(gas.IsBumpCalIntervalSupported());
}

TEST_F(SingleGasTest, RequiredCommandAnsweredNotSupportedStopsTheRunWithTwo) {
  LogLines log;
  Exchange({0x00, 0x33}, kNotSupported);
  // The busy query has no scripted exchange, because the run must stop before reaching it.
  const CommandStep list[] = {{kGetAlarmDevice, "get alarm device"},
                              {0x10000000, "query busy status"}};
  EXPECT_EQ(gas.ExecuteCommandList(list), kProductBrokenByUnsupported);
  EXPECT_TRUE(gas.GetUnsupportedCommands().empty());
  EXPECT_TRUE(log.Contains("uid of command list 0x10003300 not be assigned in the unnecessaryTable"));
}

TEST_F(SingleGasTest, ExcludedCommandIsNeitherSentNorListed) {
  gas.ExcludeCommand(kGetSilenceMode);
  // Excluding the same uid twice must work like excluding it once.
  gas.ExcludeCommand(kGetSilenceMode);
  Exchange(kBusyRequest, kBusyIdle);
  const CommandStep list[] = {{kGetSilenceMode, "get silence mode"},
                              {0x10000000, "query busy status"}};
  EXPECT_EQ(gas.ExecuteCommandList(list), kProductOk);
  EXPECT_TRUE(gas.GetUnsupportedCommands().empty());
}

TEST_F(SingleGasTest, ListStopsAtUnknownUidAndAtAFailingCommand) {
  LogLines log;
  // 0x10000200 is 268435968, the decimal form in which the log line gives it.
  const CommandStep unknown[] = {{0x10000200, "no such command"}};
  EXPECT_EQ(gas.ExecuteCommandList(unknown), kProductCommandUndefined);
  EXPECT_TRUE(log.Contains("uid of command list 268435968 can't be found in Product::CommandDataSet[]"));

  // A rejected reply fails the command with 3 and ends the list there.
  Exchange({0x01, 0x21, 0x00}, {0x01, 0x22, 0x07});
  const CommandStep list[] = {{kGetSilenceMode, "get silence mode"},
                              {0x10000000, "query busy status"}};
  EXPECT_EQ(gas.ExecuteCommandList(list), kProductSendOrRespFailed);
}

TEST_F(SingleGasTest, StepsRunToTheEndAndReportTheLastFailure) {
  // Setters called with false leave their change pending, so both writes go out together in
  // ExecuteCommandSteps.
  gas.SetFeature(0x11, false);
  gas.SetAlarmDevice(3, false);
  Exchange({0x00, 0x3C, 0x00, 0x00, 0x00, 0x11}, {0x00, 0x3D, 0x00});  // refused
  Exchange({0x00, 0x34, 0x03}, {0x00, 0x35, 0x01});
  // Unlike ExecuteCommandList, this runner goes on after a failure. The refused first write still
  // decides the result although the second succeeds, and only the accepted one is listed as
  // written.
  EXPECT_EQ(gas.ExecuteCommandSteps(gas.GetPendingCommands()), kProductSendOrRespFailed);
  EXPECT_EQ(gas.GetWrittenCommands(), (std::vector<std::uint32_t>{0x10003400}));
}

TEST_F(SingleGasTest, ResponseOfUnmappedUidIsFiveAndMappedOverrideRuns) {
  LogLines log;
  const Bytes reply = {0x01, 0x12, 0x00};
  // FindCommandIndex is given a uid that has no action in the map; the reply and the request by id
  // must both end in the same code.
  EXPECT_EQ(gas.DispatchResponse(0x10011100, reply.data(), 3, FindCommandIndex(0x10011100)),
            kProductCommandUndefined);
  EXPECT_TRUE(log.Contains("uid of command list 268505344 not be assigned in the table"));
  EXPECT_EQ(gas.ExecuteCommandById(0x10011100), kProductCommandUndefined);

  EventGas events;
  // A second product object needs its own binding and open port before it can use the script.
  Bind(events);
  ASSERT_TRUE(events.OpenPort());
  script->Expect(Pkt({0x00, 0x33}), Pkt({0x00, 0x34, 0x09}));
  EXPECT_EQ(events.ExecuteCommandById(kGetAlarmDevice), kProductOk);
  EXPECT_EQ(events.overrideCalls, 1);
  EXPECT_EQ(events.GetAlarmDevice(), 0);
}

TEST_F(SingleGasTest, AlarmEventQueryRepeatsUntilNone) {
  EventGas events;
  Bind(events);
  ASSERT_TRUE(events.OpenPort());
  // Three answers with count 1 and a fourth with count 0 make four queries but three events. No
  // records are attached, since ParseEvent looks only at the count.
  for (std::uint8_t i = 0; i < 3; ++i) {
    script->Expect(Pkt({0x00, 0x11, 0, 0, 0, i, 0, 1}), Pkt({0x00, 0x12, 0x00, 0x01}));
  }
  script->Expect(Pkt({0x00, 0x11, 0, 0, 0, 3, 0, 1}), Pkt({0x00, 0x12, 0x00, 0x00}));
  EXPECT_EQ(events.ExecuteCommandById(kAlarmEvents), kProductOk);
  EXPECT_EQ(events.EventCount(), 3);

  // An instrument that never says "no more": the event-log tests.
}

TEST_F(SingleGasTest, UsbLinkNeedsNoWakeUp) {
  // On a USB link not even the busy query is sent, as the empty list of writes shows.
  gas.GetDeviceEntry()->kind = DeviceKind::kUsbHid;
  EXPECT_EQ(gas.GetPortType(), 1);
  EXPECT_TRUE(gas.EnsureConnection());
  EXPECT_TRUE(script->writes.empty());
}

TEST_F(SingleGasTest, SleepyInstrumentIsWokenOnlyAfterItsIdleWindow) {
  gas.SetInstrumentId(kLongIdleGasId);
  ASSERT_TRUE(gas.IsSerialSingleGasLink());

  // 4 s after the last exchange: the busy query fails, but no burst is sent.
  sleeper.Advance(milliseconds(4000));
  Silence(kBusyRequest);
  // Within the idle window the result is true even though the query went unanswered.
  EXPECT_TRUE(gas.EnsureConnection());
  EXPECT_EQ(script->wakeUpBytes, 0u);

  // 5 s after: up to three bursts, each followed by a busy query.
  gas.SetLastActivityTick(gas.CurrentTick());
  sleeper.Advance(milliseconds(5000));
  // One query before the first burst and one after each of the three bursts make four.
  for (int i = 0; i < 4; ++i) Silence(kBusyRequest);
  EXPECT_FALSE(gas.EnsureConnection());
  EXPECT_EQ(script->wakeUpBytes, 3 * kBurstBytes);

  // Other families wait 3 s and try five times; an answer after the burst succeeds.
  gas.SetInstrumentId(kSingleGasId);
  // The counter adds up over the whole test, so the bursts above have to be cleared first.
  script->wakeUpBytes = 0;
  gas.SetLastActivityTick(gas.CurrentTick());
  sleeper.Advance(milliseconds(3000));
  // The first silence is the query before any burst and the second follows burst one; the answer
  // follows burst two, which gives 2 * 1440 = 2880 bytes.
  Silence(kBusyRequest);
  Silence(kBusyRequest);
  Exchange(kBusyRequest, kBusyIdle);
  EXPECT_TRUE(gas.EnsureConnection());
  EXPECT_EQ(script->wakeUpBytes, 2 * kBurstBytes);
  // The successful exchange counts as activity and starts the idle window anew.
  EXPECT_FALSE(gas.IsIdleTimeoutElapsed());
}

TEST_F(SingleGasTest, IdentifyListsDifferByFamily) {
  // The four bytes after 00 16 are the instrument id, here 0x00010001; the later reply with 00 14
  // 00 03 gives the long-idle id.
  const Bytes id = {0x00, 0x16, 0x00, 0x01, 0x00, 0x01};
  const Bytes name = {0x00, 0x22, 'G', 'X', '6', '0', '0', 0x00};
  const Bytes sn = {0x00, 0x18, 'S', 'N', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1'};
  Exchange(kBusyRequest, kBusyIdle);
  Exchange(kBusyRequest, kBusyIdle);
  Exchange({0x00, 0x15}, id);
  Exchange({0x00, 0x21}, name);
  Exchange({0x00, 0x17}, sn);
  // Only this family is asked 01 2B. The refusal does not fail Identify; it just marks the current
  // user as unsupported.
  Exchange({0x01, 0x2B}, kNotSupported);
  EXPECT_TRUE(gas.Identify());
  EXPECT_FALSE(gas.IsCurrentUserSupported());
  EXPECT_STREQ(gas.GetProductSn(), "SN0000000001");

  // The second list ends after the serial number, so no 01 2B exchange is scripted.
  gas.SetInstrumentId(kLongIdleGasId);
  const Bytes longIdleId = {0x00, 0x16, 0x00, 0x14, 0x00, 0x03};
  Exchange(kBusyRequest, kBusyIdle);
  Exchange(kBusyRequest, kBusyIdle);
  Exchange({0x00, 0x15}, longIdleId);
  Exchange({0x00, 0x21}, name);
  Exchange({0x00, 0x17}, sn);
  EXPECT_TRUE(gas.Identify());
}

TEST_F(SingleGasTest, AssignCopiesTheConfigurationButNotTheEdits) {
  gas.SetHighAlarm(100, false);
  // The second edit replaces the first, and the copy must take 120 although it is still pending in
  // the source.
  gas.SetHighAlarm(120, false);
  SingleGas copy;
  copy.Assign(gas);
  EXPECT_EQ(copy.GetHighAlarm(), 120u);
  EXPECT_TRUE(copy.GetPendingCommands().empty());
  // Both objects point to the same device entry; it is not duplicated.
  EXPECT_EQ(copy.GetDeviceEntry(), gas.GetDeviceEntry());
  EXPECT_EQ(copy.GetGasLibraryType(), 14);
}

}  // namespace
