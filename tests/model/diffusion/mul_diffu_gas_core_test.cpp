// The diffusion multi-gas model's core and search over a scripted link: the command map, the
// list runners, copies, the running-mode switch with its two link speeds, the search record.
#include <gtest/gtest.h>

#include "model/log_lines.h"
#include "model/diffusion/mul_diffu_gas_fixture.h"
#include "utils/tool/common_com.h"

namespace {

// Drives the gas model through a scripted link and checks what it sends, returns and records. Each
// test queues the expected requests with their replies or silences, calls the model, then compares
// result codes, opened baud rates, log lines or what reached the search sink. The order of the
// queued exchanges is part of each expectation, so a change in the number of retries or in the
// step order shows up here. The sink keeps found devices and counts unanswered searches.
struct FoundSink final : SearchSink {
  // Stored by value, so the tests can inspect the record after the search has returned.
  void OnDeviceFound(DeviceRecord& r) override { records.push_back(r); }
  void OnNoAnswer() override { ++noAnswers; }
  std::vector<DeviceRecord> records;
  int noAnswers = 0;
};

TEST_F(MulDiffuGasTest, MapHoldsTheDiffusionCommandsAndTheReadListIsNotDoubled) {
  EXPECT_EQ(gas.GetHandlerMap().size(), 97u);
  EXPECT_EQ(gas.GetHandlerMap().count(0x10001100), 0u) << "no alarm-event command on this model";
  gas.ResetState();
  // The second reset is the real check: a list that was appended to instead of rebuilt would now
  // hold more than 19 steps.
  gas.ResetState();
  EXPECT_EQ(gas.GetReadSteps().size(), 19u);
}

TEST_F(MulDiffuGasTest, ListsRunEveryStepAndReportTheLastFailure) {
  const std::vector<CommandStep> busyThenId = {{0x10000000, "busy"}, {0x10001500, "id"}};
  // The first step fails, the second is still sent; the result is the first's code.
  Exchange({0x00, 0x00}, {0x00, 0x99});
  // Commands map to request bytes by their middle digits: 0x10001500 goes out as 00 15, and its
  // answer starts with 00 16, the second byte plus one.
  Exchange({0x00, 0x15}, Join({{0x00, 0x16}, BeU32(kDiffusionId)}));
  EXPECT_EQ(gas.ExecuteCommandList(busyThenId), 3);
  // An unanswered step ends the list: nothing after it can be trusted.
  Silence({0x00, 0x00});
  EXPECT_EQ(gas.ExecuteCommandList(busyThenId), 3);
  EXPECT_TRUE(script->Done());

  LogLines log;
  const std::vector<CommandStep> missing = {{0x10ABCD00, "missing"}, {0x10000000, "busy"}};
  // Code 5 marks a command absent from the map, as opposed to 3 for a failed exchange. The busy
  // step behind it has no exchange scripted.
  EXPECT_EQ(gas.ExecuteCommandList(missing), 5);
  EXPECT_TRUE(log.Contains("can't be found in Product::CommandDataSet[]"));
}

// A step run this way is asked at most twice: silence then an answer gives 0, two silences give 3.
// ExecuteCommandList above ends on its first silence instead.
TEST_F(MulDiffuGasTest, StepsRetryOnceAfterAPause) {
  Silence({0x00, 0x00});
  Exchange({0x00, 0x00}, {0x00, 0x01, 0x00});
  EXPECT_EQ(gas.ExecuteCommandSteps({{0x10000000, "busy"}}), 0);
  Silence({0x00, 0x00});
  Silence({0x00, 0x00});
  EXPECT_EQ(gas.ExecuteCommandSteps({{0x10000000, "busy"}}), 3);
}

TEST_F(MulDiffuGasTest, CopiesOwnTheirDatalogBlocks) {
  const Bytes block(100, 0xAB);
  gas.StoreDatalogBlock(3, block.data(), block.size());
  MulDiffuGas copy;
  copy.Assign(gas);
  const Bytes other(10, 0x11);
  // Overwriting the source after the copy is what exposes shared storage: a shared block would
  // make the copy report 10 bytes of 0x11 instead of 100 of 0xAB.
  gas.StoreDatalogBlock(3, other.data(), other.size());
  ASSERT_EQ(copy.GetDatalogBlockLength(3), 100);
  EXPECT_EQ(copy.GetDatalogBlockData(3)[0], 0xAB);
  EXPECT_EQ(gas.GetDatalogBlockLength(3), 10);
}

// ---- running mode and link speed ----

class SwitchTest : public MulDiffuGasTest {
 protected:
  // Sets the speed with the base class's SetBaudRate, named explicitly so that no override in the
  // model runs. The recorded rates are cleared last, so only openings made by the test itself are
  // counted.
  void StartClosedAt(std::uint32_t baud) {
    gas.ClosePort();
    gas.Product::SetBaudRate(baud);
    script->openRates.clear();
  }
};

// Mode 8 is the wanted mode, so no write is scripted and the port is opened just once.
TEST_F(SwitchTest, ConfigurationModeAtTheFastSpeedIsUsedAsItIs) {
  StartClosedAt(115200);
  ModeRead(8);
  EXPECT_TRUE(gas.SwitchRunningMode());
  EXPECT_TRUE(gas.IsLinkOpen());
  EXPECT_EQ(script->openRates, (std::vector<std::uint32_t>{115200}));
}

TEST_F(SwitchTest, AnInstrumentAtTheSlowSpeedIsFoundSwitchedAndMovedToTheFastSpeed) {
  StartClosedAt(115200);
  Silence({0x00, 0x1D});  // nothing at 115200, asked twice
  Silence({0x00, 0x1D});
  ModeRead(1);            // found at 19200 in mode 1
  ModeWrite(8);
  EXPECT_TRUE(gas.SwitchRunningMode());
  EXPECT_TRUE(gas.IsLinkOpen());
  EXPECT_EQ(gas.GetBaudRate(), 115200u);
  // The third opening matters: after mode 8 is written at 19200, the link has to be reopened at
  // 115200.
  EXPECT_EQ(script->openRates, (std::vector<std::uint32_t>{115200, 19200, 115200}));
}

TEST_F(SwitchTest, NoAnswerAtEitherSpeedGivesUpAfterTwoSwitches) {
  StartClosedAt(115200);
  for (int i = 0; i < 4; ++i) Silence({0x00, 0x1D});  // twice at each speed
  EXPECT_FALSE(gas.SwitchRunningMode());
  EXPECT_FALSE(gas.IsLinkOpen());
  // The last asks went out at 19200, yet the stored speed must be back at 115200, so a later
  // attempt starts from the fast speed again.
  EXPECT_EQ(gas.GetBaudRate(), 115200u);
}

TEST_F(SwitchTest, RefusedOrLockedInstrumentsLeaveThePortClosed) {
  struct Case {
    const char* name;
    std::uint32_t baud;
    std::uint8_t mode;
    // Has an effect only where the mode is not 7, since no write is scripted for a locked
    // instrument.
    bool writeAnswered;
  };
  const Case cases[] = {{"locked at fast", 115200, 7, false},
                        {"locked at slow", 19200, 7, false},
                        {"refuses mode 8 at slow", 19200, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartClosedAt(c.baud);
    ModeRead(c.mode);
    if (c.mode != 7) ModeWrite(8, c.writeAnswered);
    EXPECT_FALSE(gas.SwitchRunningMode());
    EXPECT_FALSE(gas.IsLinkOpen());
  }
}

// At the fast speed a lost write is tolerated for this family, while the slow-speed case above
// fails on the same loss.
TEST_F(SwitchTest, Family22IsSwitchedAtTheFastSpeedEvenWhenTheWriteIsLost) {
  gas.SetInstrumentId(kFamily22Id);
  StartClosedAt(115200);
  ModeRead(3);
  ModeWrite(8, false);
  EXPECT_TRUE(gas.SwitchRunningMode());
  EXPECT_TRUE(gas.IsLinkOpen());
  // Family 14 in another mode at the fast speed is used without a write.
  gas.SetInstrumentId(kDiffusionId);
  StartClosedAt(115200);
  ModeRead(3);
  EXPECT_TRUE(gas.SwitchRunningMode());
}

TEST_F(SwitchTest, ALinkAtAnotherSpeedEndsAfterBoundedReads) {
  StartClosedAt(9600);
  for (int i = 0; i < 8; ++i) Silence({0x00, 0x1D});  // four reads of two asks
  EXPECT_FALSE(gas.SwitchRunningMode());
  EXPECT_FALSE(gas.IsLinkOpen());
}

TEST_F(SwitchTest, BootLoaderVersionMovesASlowSerialLinkFirst) {
  gas.Product::SetBaudRate(19200);
  script->openRates.clear();
  Exchange({0xFF, 0xFB, 0x03}, Join({{0xFF, 0xFC, 0x03, 0x01}, Bytes{'1', '.', '0', 0}}));
  (void)gas.ExecuteCommandList(std::vector<CommandStep>{{0x10FFFB03, "get version"}});
  // The list's result is discarded above because only the speed counts: the link was set to 19200,
  // and a single opening at 115200 is expected.
  EXPECT_EQ(script->openRates, (std::vector<std::uint32_t>{115200}));
}

TEST_F(SwitchTest, RunningModeReadsAreRetriedFiveTimes) {
  for (int i = 0; i < 5; ++i) Silence({0x00, 0x1D});
  // Five unanswered reads give 2. The write below loses its first attempt and succeeds on the
  // second, so it is repeated as well.
  EXPECT_EQ(gas.ReadRunningMode(), 2);
  ModeWrite(8, false);
  ModeWrite(8, true);
  EXPECT_TRUE(gas.WriteRunningMode(8));
}

// ---- search ----

TEST_F(MulDiffuGasTest, SearchInTheBootLoaderSendsNothing) {
  FoundSink sink;
  gas.SetSearchSink(&sink);
  EXPECT_TRUE(gas.Search(true));
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].bootloader, 1);
  // The record points at the searching object itself, not at a copy.
  EXPECT_EQ(sink.records[0].model, &gas);
  EXPECT_TRUE(script->writes.empty());
}

// The replies are queued in the order the search asks: busy state, id, model text, serial number,
// current user. The model text arrives as gx920, and the label shows GX920.
TEST_F(MulDiffuGasTest, SearchReportsIdentityAndTheCurrentUser) {
  FoundSink sink;
  gas.SetSearchSink(&sink);
  Exchange({0x00, 0x00}, {0x00, 0x01, 0x00});
  Exchange({0x00, 0x15}, Join({{0x00, 0x16}, BeU32(kDiffusionId)}));
  Exchange({0x00, 0x21}, Join({{0x00, 0x22}, Bytes{'g', 'x', '9', '2', '0', 0}}));
  Exchange({0x00, 0x17}, Join({{0x00, 0x18}, Bytes{'D', 'F', '0', '0', '0', '0', '0', '0', '0', '0', '0', '7'}}));
  // The name fills eight bytes padded with zeros, then five bytes carry the user id with two
  // decimal digits each: 00 00 01 23 45 reads as 0000012345.
  Exchange({0x01, 0x2B}, Join({{0x01, 0x2C}, Bytes{'A', 'n', 'n', 'a', 0, 0, 0, 0}, {0x00, 0x00, 0x01, 0x23, 0x45}}));
  ASSERT_TRUE(gas.Search(false));
  ASSERT_EQ(sink.records.size(), 1u);
  const DeviceRecord& r = sink.records[0];
  EXPECT_EQ(r.label, "GX920 - DF0000000007");
  EXPECT_STREQ(r.serialNumber.data(), "DF0000000007");
  EXPECT_STREQ(r.userId.data(), "0000012345");
  EXPECT_STREQ(r.userName.data(), "Anna");
  // The record keeps all ten digits, while this text drops the leading zeros.
  EXPECT_STREQ(gas.GetUserIdText(), "12345");
}

TEST_F(MulDiffuGasTest, AFailedSearchSaysSoOnce) {
  FoundSink sink;
  gas.SetSearchSink(&sink);
  LogLines log;
  Silence({0x00, 0x00});  // the identity list ends at the first unanswered step
  EXPECT_FALSE(gas.Search(false));
  EXPECT_EQ(sink.noAnswers, 1);
  EXPECT_TRUE(sink.records.empty());
  EXPECT_TRUE(log.Contains("failed to search kora  at 0"));
}

}  // namespace
