// The multi-gas model's command machinery: retries, "not supported" by table row, how list
// results are formed, the default lists across resets and the configuration copy.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <memory>
#include <set>

#include "model/log_lines.h"
#include "model/multi_gas/multi_gas_fixture.h"

namespace {

// Request and reply as payload bytes, before Pkt frames them. In the exchanges scripted here a
// good reply repeats the request code with its second byte one higher: 00 00 is answered by 00 01,
// and 00 15 by 00 16.
const Bytes kBusy = {0x00, 0x00};
const Bytes kIdle = {0x00, 0x01, 0x00};
const Bytes kGetProductId = {0x00, 0x15};

// Four sends is the whole budget of one command. Time is read from the fake clock, so the 80 ms
// lower bound shows that the runner pauses between its tries without slowing the test down.
TEST_F(MultiGasTest, FailingCommandIsSentFourTimesWithPausesBetween) {
  Silence(kBusy, 4);
  const auto before = sleeper.Elapsed();
  // Result 3 stands for a command that got no usable answer. The list cases below get the same 3
  // from a reply with a wrong code.
  EXPECT_EQ(gas.ExecuteCommandById(0x10000000), 3);
  EXPECT_EQ(script->writes.size(), 4u);
  EXPECT_GE(sleeper.Elapsed() - before, std::chrono::milliseconds(80));
}

// Two silent tries and then a good reply give result 0 after three writes. Earlier failed tries
// leave no trace in the result.
TEST_F(MultiGasTest, RetryStopsAtTheFirstAnswer) {
  Silence(kBusy, 2);
  Exchange(kBusy, kIdle);
  EXPECT_EQ(gas.ExecuteCommandById(0x10000000), 0);
  EXPECT_EQ(script->writes.size(), 3u);
}

// A step the instrument answers wrongly lets the list go on; a step it does not answer at all
// ends the list there, since nothing after it can be trusted.
TEST_F(MultiGasTest, ListRunsEveryStepAndReportsTheLastFailure) {
  const Bytes idReply = Concat({{0x00, 0x16}, MgBeU32(kMultiGasId)});
  const Bytes refused = {0x00, 0x99};  // no reply code of either request
  // The first and third step are the same command on purpose. The script can tell them apart by
  // order alone, so a step that is skipped or run twice shows up as a mismatch.
  const CommandStep list[] = {{0x10000000, "a"}, {0x10001500, "b"}, {0x10000000, "c"}};
  enum class Answer { kAnswers, kRefused, kSilent };
  struct Case {
    const char* name;
    Answer first;
    bool secondRefused;
    bool thirdNotSupported;
    std::uint8_t result;
  };
  // Each result follows from the rule that a later failure replaces an earlier one while a later
  // success does not erase it. A failing middle step gives 3 although the third succeeds; 3
  // followed by 2 gives 2.
  const Case cases[] = {
      {"all succeed", Answer::kAnswers, false, false, 0},
      {"only the middle one fails", Answer::kAnswers, true, false, 3},
      {"first fails with 3, third with 2", Answer::kRefused, false, true, 2},
      {"first unanswered ends the list", Answer::kSilent, false, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    switch (c.first) {
      case Answer::kAnswers: Exchange(kBusy, kIdle); break;
      // A wrong reply code is retried just like silence, so one refused step uses up four
      // exchanges.
      case Answer::kRefused: for (int i = 0; i < 4; ++i) Exchange(kBusy, refused); break;
      case Answer::kSilent: Silence(kBusy); break;
    }
    // With a silent first step nothing is scripted for the other two, so the list must stop by
    // itself after those four sends.
    if (c.first != Answer::kSilent) {
      if (c.secondRefused) {
        for (int i = 0; i < 4; ++i) Exchange(kGetProductId, refused);
      } else {
        Exchange(kGetProductId, idReply);
      }
      if (c.thirdNotSupported) {
        // The payload FF FF, repeated through all four tries, yields result 2 instead of the 3
        // that a wrong reply code yields.
        for (int i = 0; i < 4; ++i) Exchange(kBusy, {0xFF, 0xFF});
      } else {
        Exchange(kBusy, kIdle);
      }
    }
    EXPECT_EQ(gas.ExecuteCommandList(list), c.result);
    // Checked inside the loop because the cases share one script: exchanges left over from one
    // case would be matched against the next.
    EXPECT_TRUE(script->Done());
  }
}

TEST_F(MultiGasTest, MissingUidStopsTheListAfterTheStepsBeforeIt) {
  LogLines log;
  // The missing uid sits between two valid steps, which shows both that the step before it is sent
  // and that the one after it is not.
  const CommandStep list[] = {{0x10000000, "busy"}, {0x10ABCD00, "missing"}, {0x10000000, "busy"}};
  Exchange(kBusy, kIdle);
  EXPECT_EQ(gas.ExecuteCommandList(list), 5);
  EXPECT_TRUE(log.Contains("can't be found in Product::CommandDataSet[]"));
  Exchange(kBusy, kIdle);
  // RunSteps meets the same missing uid but reports 7 where ExecuteCommandList reports 5, so
  // callers cannot compare the two results. Each run sends the first step, which makes two writes
  // in all.
  EXPECT_EQ(gas.RunSteps({list[0], list[1], list[2]}), 7);
  EXPECT_EQ(script->writes.size(), 2u);
}

TEST_F(MultiGasTest, UnknownCommandFailsBeforeAnythingIsSent) {
  LogLines log;
  // The uid has no table entry, so the command ends with 5 before a request is built. No exchange
  // is scripted, and the write list must stay empty.
  EXPECT_EQ(gas.ExecuteCommand(0x10FFF90A, FindCommandIndex(0x10FFF90A)), 5);
  EXPECT_TRUE(log.Contains("not be assigned in the table"));
  EXPECT_TRUE(script->writes.empty());
}

TEST_F(MultiGasTest, ResetKeepsEachDefaultStepOnceAndRestoresDefaults) {
  // These values all differ from the defaults checked below, so a field that the reset forgets is
  // noticed.
  gas.parameterRequestMask_ = 1;
  gas.setParameterMask_ = 2;
  gas.gasLibraryVersion_ = 7;
  gas.datalogClearResult_ = 0;
  gas.capabilityFlag2_ = 0;
  // Reset runs twice because it has to rebuild the step lists, not append to them. Appending would
  // leave more than the 19, 15 and 3 steps expected below.
  gas.ResetState();
  gas.ResetState();
  EXPECT_EQ(gas.GetReadSteps().size(), 19u);
  EXPECT_EQ(gas.GetSettingsWriteSteps().size(), 15u);
  EXPECT_EQ(gas.GetSensorWriteSteps().size(), 3u);
  EXPECT_EQ(gas.GetReadSteps().back().uid, 0x10FFF304u);
  // 0x3BF is bits 0 to 9 without bit 6; 0x19F below is bits 0 to 4 plus 7 and 8. The request mask
  // and the set mask are separate defaults and must not be swapped.
  EXPECT_EQ(gas.parameterRequestMask_, 0x3BF);
  EXPECT_EQ(gas.setParameterMask_, 0x19F);
  EXPECT_EQ(gas.gasLibraryVersion_, 14);
  // 0xFF differs from the result byte 1 that a successful clear stores, so a clear cannot be taken
  // as done after a reset.
  EXPECT_EQ(gas.datalogClearResult_, 0xFF);
  EXPECT_EQ(gas.eventLogClearResult_, 0xFF);
  EXPECT_EQ(gas.GetStelTwaWorker().GetComputingSession(), -1);
  EXPECT_EQ(gas.capabilityFlag2_, 1);
  // Custom slots start as library gases 16-30 renumbered 1-15.
  EXPECT_EQ(gas.customGases_[0].gasId, 1);
  // The last slot, index 14, comes from library gas 30 and gets number 15.
  EXPECT_EQ(gas.customGases_[14].gasId, 15);
}

TEST_F(MultiGasTest, PairListRemoveOfAMissingUidChangesNothing) {
  // This is a copy of the list, so the removals below do not touch the steps held by the model.
  std::vector<CommandStep> steps = gas.GetSensorWriteSteps();
  gas.PairListRemove(steps, 0x10ABCD00, "none");
  EXPECT_EQ(steps.size(), 3u);
  // Removal matches by uid alone: the step goes although the name given differs from its own.
  gas.PairListRemove(steps, 0x10012400, "other name");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].uid, 0x10011200u);
}

TEST_F(MultiGasTest, ConfigurationCopyOwnsItsOwnLists) {
  const std::uint8_t fiveBytes[5] = {};
  // Storing block 1 also creates an empty block 0, hence the block count of 2 further down.
  gas.logReader_.SetDataBlock(1, fiveBytes, sizeof fiveBytes);
  gas.bootLoader_.GetOrAddFlashBlock(0) = FlashBlockNode{0x1000, 0x1FFF, 0x200};
  gas.feature_ = 0x210;
  std::snprintf(gas.currentUser_.data(), gas.currentUser_.size(), "ANNA");
  auto copy = std::make_unique<MultiGas>();
  copy->AssignFrom(gas);
  EXPECT_EQ(copy->GetInstrumentId(), kMultiGasId);
  EXPECT_EQ(copy->GetFeature(), 0x210u);
  // The current user is left out of the copy. ANNA was set above so that an empty name here can't
  // be a mere default on both sides.
  EXPECT_EQ(copy->currentUser_[0], '\0');
  ASSERT_EQ(copy->GetLogBlockCount(), 2u);
  ASSERT_EQ(copy->GetFlashBlockCount(), 1);
  // The copy is destroyed before the original is read again. If the two shared list storage, the
  // checks below would read freed memory or find the blocks gone.
  copy.reset();
  EXPECT_EQ(gas.GetLogBlockLength(1), 5);
  EXPECT_EQ(gas.GetFlashBlockEnd(0), 0x1FFFu);
}

// The instrument's 118 commands; every group registers only commands of this set.
const std::uint32_t kMapUids[] = {
    0x10000000, 0x10000100, 0x10000300, 0x10000500, 0x10000F00, 0x10001000,
    0x10001300, 0x10001400, 0x10001500, 0x10001600, 0x10001700, 0x10001800,
    0x10001B00, 0x10001C00, 0x10001D00, 0x10001E00, 0x10001F00, 0x10002000,
    0x10002100, 0x10002300, 0x10002500, 0x10002700, 0x10002900, 0x10003300,
    0x10003400, 0x10003500, 0x10003600, 0x10003C00, 0x10003900, 0x10003B00,
    0x10004500, 0x10004900, 0x10004A00, 0x10005A00, 0x10009B00, 0x10009C00,
    0x10010100, 0x10010200, 0x10010500, 0x10010600, 0x10010B00, 0x10010C00,
    0x10010D00, 0x10010E00, 0x10010F00, 0x10011000, 0x10011100, 0x10011200,
    0x10011300, 0x10011400, 0x10011500, 0x10011600, 0x10011700, 0x10011800,
    0x10011900, 0x10011A00, 0x10011B00, 0x10011C00, 0x10011D00, 0x10011E00,
    0x10012300, 0x10012400, 0x10012700, 0x10012800, 0x10012B00, 0x10012C00,
    0x10012D00, 0x10013E00, 0x10014300, 0x10014400, 0x10014500, 0x10014700,
    0x10014F00, 0x10015000, 0x10015100, 0x10015300, 0x10015400, 0x10015700,
    0x10015800, 0x10015900, 0x10015B00, 0x10015C00, 0x10015D00, 0x10015E00,
    0x10015F00, 0x10016100, 0x10016200, 0x10016500, 0x10016600, 0x10FFF200,
    0x10FFF300, 0x10FFF301, 0x10FFF302, 0x10FFF303, 0x10FFF304, 0x10FFF305,
    0x10FFF500, 0x10FFF502, 0x10FFF501, 0x10FFF503, 0x10FFF900, 0x10FFF901,
    0x10FFF906, 0x10FFF907, 0x10FFFB00, 0x10FFFB01, 0x10FFFB02, 0x10FFFB03,
    0x10FFFB04, 0x10FFFB05, 0x10FFFB06, 0x10FFFB07, 0x10FFFB08, 0x10FFFB09,
    0x10FFFB0A, 0x10FFFB0B, 0x10014100, 0x10014200,
};

TEST_F(MultiGasTest, MapHoldsOnlyTheInstrumentsCommandsAndEveryCoreOne) {
  const std::set<std::uint32_t> known(std::begin(kMapUids), std::end(kMapUids));
  // A uid entered twice in the table would make the set smaller than 118, so this guards the table
  // itself before it is used as the reference.
  ASSERT_EQ(known.size(), 118u);
  // The check runs one way: whatever is registered must be known and have both handlers, but a
  // known command may be unregistered. The ten uids listed after the loop are the ones that must
  // be present.
  for (const auto& [uid, handlers] : gas.GetHandlerMap()) {
    EXPECT_EQ(known.count(uid), 1u) << std::hex << uid;
    EXPECT_NE(handlers.send, nullptr) << std::hex << uid;
    EXPECT_NE(handlers.response, nullptr) << std::hex << uid;
  }
  for (const std::uint32_t uid : {0x10000000u, 0x10001500u, 0x10002300u, 0x10001700u, 0x10FFF501u,
                                  0x10FFF502u, 0x10FFF907u, 0x10011000u, 0x10016200u, 0x10015900u}) {
    EXPECT_EQ(gas.GetHandlerMap().count(uid), 1u) << std::hex << uid;
  }
}

}  // namespace
