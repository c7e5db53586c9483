// The multi-gas model's command machinery: retries, "not supported" by table row, how list
// results are formed, the default lists across resets and the configuration copy.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "log_lines.h"
#include "multi_gas_fixture.h"

namespace {

// Runs the model's commands singly and in lists against scripted answers, then checks its reset
// and its copy. A single command is retried until it is answered or its four attempts are used up.
// A list carries on past a failed step and keeps the last failure as its result, but a uid that is
// not in the command table ends it. The lists and fields that these commands work from are
// restored by ResetState and duplicated by AssignFrom.
const Bytes kBusy = {0x00, 0x00};
const Bytes kIdle = {0x00, 0x01, 0x00};
const Bytes kGetProductId = {0x00, 0x15};

TEST_F(MultiGasTest, FailingCommandIsSentFourTimesWithPausesBetween) {
  Silence(kBusy, 4);
  // Measured from here so that just the pauses of this command count towards the 80 ms.
  const auto before = sleeper.Elapsed();
  EXPECT_EQ(gas.ExecuteCommandById(0x10000000), 3);
  EXPECT_EQ(script->writes.size(), 4u);
  EXPECT_GE(sleeper.Elapsed() - before, std::chrono::milliseconds(80));
}

TEST_F(MultiGasTest, RetryStopsAtTheFirstAnswer) {
  // Two unanswered attempts and one answered give three writes. A fourth would mean that the retry
  // loop does not stop on success.
  Silence(kBusy, 2);
  Exchange(kBusy, kIdle);
  EXPECT_EQ(gas.ExecuteCommandById(0x10000000), 0);
  EXPECT_EQ(script->writes.size(), 3u);
}

TEST_F(MultiGasTest, ListRunsEveryStepAndReportsTheLastFailure) {
  const Bytes idReply = Concat({{0x00, 0x16}, MgBeU32(kMultiGasId)});
  const CommandStep list[] = {{0x10000000, "a"}, {0x10001500, "b"}, {0x10000000, "c"}};
  struct Case {
    const char* name;
    int firstSilent;  // 0 answers, 4 never answers
    bool thirdNotSupported;
    bool secondFails;
    std::uint8_t result;
  };
  // The last case has two different failures, 3 and then 2, so it tells "last failure" apart from
  // "first failure" and from "highest code".
  const Case cases[] = {
      {"all succeed", 0, false, false, 0},
      {"only the middle one fails", 0, false, true, 3},
      {"first fails with 3, third with 2", 4, true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.firstSilent > 0) Silence(kBusy); else Exchange(kBusy, kIdle);
    if (c.secondFails) Silence(kGetProductId); else Exchange(kGetProductId, idReply);
    if (c.thirdNotSupported) {
      // An FF FF answer is retried like silence, so it has to be queued once for each of the four
      // attempts.
      for (int i = 0; i < 4; ++i) Exchange(kBusy, {0xFF, 0xFF});
    } else {
      Exchange(kBusy, kIdle);
    }
    EXPECT_EQ(gas.ExecuteCommandList(list), c.result);
    // An empty script proves that the steps after a failed one were sent too.
    EXPECT_TRUE(script->Done());
  }
}

TEST_F(MultiGasTest, MissingUidStopsTheListAfterTheStepsBeforeIt) {
  LogLines log;
  const CommandStep list[] = {{0x10000000, "busy"}, {0x10ABCD00, "missing"}, {0x10000000, "busy"}};
  Exchange(kBusy, kIdle);
  EXPECT_EQ(gas.ExecuteCommandList(list), 5);
  EXPECT_TRUE(log.Contains("can't be found in Product::CommandDataSet[]"));
  Exchange(kBusy, kIdle);
  // The same steps give 7 here instead of 5. The write count of 2 covers both runs: one request
  // each, and the step behind the missing uid never goes out.
  EXPECT_EQ(gas.RunSteps({list[0], list[1], list[2]}), 7);
  EXPECT_EQ(script->writes.size(), 2u);
}

TEST_F(MultiGasTest, UnknownCommandFailsBeforeAnythingIsSent) {
  LogLines log;
  // A uid missing from the table gives 5 as well, so the log text is what tells the two cases
  // apart.
  EXPECT_EQ(gas.ExecuteCommand(0x10FFF90A, FindCommandIndex(0x10FFF90A)), 5);
  EXPECT_TRUE(log.Contains("not be assigned in the table"));
  EXPECT_TRUE(script->writes.empty());
}

TEST_F(MultiGasTest, ResetKeepsEachDefaultStepOnceAndRestoresDefaults) {
  // Values other than the defaults are set first, as otherwise the checks would pass even if the
  // reset did nothing.
  gas.m_nParameterRequestMask = 1;
  gas.m_nSetParameterMask = 2;
  gas.m_nGasLibraryVersion = 7;
  gas.m_nDatalogClearResult = 0;
  gas.m_bCapabilityFlag2 = 0;
  gas.ResetState();
  // The second reset catches steps being appended to a list that was not emptied: 19 read steps
  // would become 38.
  gas.ResetState();
  EXPECT_EQ(gas.GetReadSteps().size(), 19u);
  EXPECT_EQ(gas.GetSettingsWriteSteps().size(), 15u);
  EXPECT_EQ(gas.GetSensorWriteSteps().size(), 3u);
  EXPECT_EQ(gas.GetReadSteps().back().uid, 0x10FFF304u);
  EXPECT_EQ(gas.m_nParameterRequestMask, 0x3BF);
  EXPECT_EQ(gas.m_nSetParameterMask, 0x19F);
  EXPECT_EQ(gas.m_nGasLibraryVersion, 14);
  EXPECT_EQ(gas.m_nDatalogClearResult, 0xFF);
  EXPECT_EQ(gas.m_nEventLogClearResult, 0xFF);
  EXPECT_EQ(gas.GetStelTwaWorker().GetComputingSession(), -1);
  EXPECT_EQ(gas.m_bCapabilityFlag2, 1);
  // Custom slots start as library gases 16-30 renumbered 1-15.
  EXPECT_EQ(gas.m_astCustomGases[0].gasId, 1);
  EXPECT_EQ(gas.m_astCustomGases[14].gasId, 15);
}

TEST_F(MultiGasTest, PairListRemoveOfAMissingUidChangesNothing) {
  // This is a copy, so the removals below leave the model's own list alone.
  std::vector<CommandStep> steps = gas.GetSensorWriteSteps();
  gas.PairListRemove(steps, 0x10ABCD00, "none");
  EXPECT_EQ(steps.size(), 3u);
  // The uid alone decides which step goes. The name does not match and the step is removed all the
  // same.
  gas.PairListRemove(steps, 0x10012400, "other name");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].uid, 0x10011200u);
}

TEST_F(MultiGasTest, ConfigurationCopyOwnsItsOwnLists) {
  gas.m_pLogBlocks.resize(2);
  gas.m_pLogBlocks[1].length = 5;
  gas.m_pFlashBlocks.push_back(FlashBlockNode{0x1000, 0x1FFF, 0x200});
  gas.m_nFeature = 0x210;
  std::snprintf(gas.m_szCurrentUser.data(), gas.m_szCurrentUser.size(), "ANNA");
  auto copy = std::make_unique<MultiGas>();
  copy->AssignFrom(gas);
  EXPECT_EQ(copy->GetInstrumentId(), kMultiGasId);
  EXPECT_EQ(copy->GetFeature(), 0x210u);
  // The signed-on user is left out of the copy, although the feature word and the block lists are
  // taken over.
  EXPECT_EQ(copy->m_szCurrentUser[0], '\0');
  ASSERT_EQ(copy->m_pLogBlocks.size(), 2u);
  ASSERT_EQ(copy->m_pFlashBlocks.size(), 1u);
  // Destroying the copy before reading the source again would expose list storage shared between
  // the two.
  copy.reset();
  EXPECT_EQ(gas.m_pLogBlocks[1].length, 5);
  EXPECT_EQ(gas.m_pFlashBlocks[0].end, 0x1FFFu);
}

}  // namespace
