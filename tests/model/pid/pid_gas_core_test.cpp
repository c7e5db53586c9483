// The photo-ionisation model's command machinery: its lists after copies, how list results
// are formed, commands it does not know, and its search.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/log_lines.h"
#include "model/pid/pid_gas_fixture.h"

namespace {

// Drives the photo-ionisation model through scripted exchanges and checks its step lists, command
// results and search. A step list goes on after a wrong reply but ends at an unanswered step or an
// unknown uid, and the last failure becomes its result. The search reports through a sink that
// must be set beforehand, and this one records what it is given. The requests a test queues have
// to match exactly what the model sends, since leftovers show up in the script's Done check.
class RecordingSink final : public SearchSink {
 public:
  void OnDeviceFound(DeviceRecord& record) override {
    // The copy is taken before the pointer is cleared, so the stored record keeps the model it was
    // given while the caller's record is left with null.
    found.push_back(record);
    record.model = nullptr;
  }
  void OnNoAnswer() override { ++noAnswer; }
  std::vector<DeviceRecord> found;
  int noAnswer = 0;
};

Bytes Text(std::uint8_t code, const char* text) {
  Bytes reply = {0x00, code};
  for (const char* c = text; *c != '\0'; ++c) reply.push_back(static_cast<std::uint8_t>(*c));
  // The zero ends the text within the reply, so "GX681" makes 2 + 5 + 1 = 8 bytes.
  reply.push_back(0);
  return reply;
}

TEST_F(PidGasTest, ReadListHoldsEachStepOnceAfterCopies) {
  const auto check = [](const PidGas& g) {
    const auto& steps = g.GetReadSteps();
    // A failed ASSERT leaves just this lambda, so the checks of the other objects still run.
    ASSERT_EQ(steps.size(), 26u);
    // This uid is the exception to one entry per step: it belongs in the list twice, and removing
    // duplicates by uid would break that.
    EXPECT_EQ(std::count_if(steps.begin(), steps.end(), [](const CommandStep& s) { return s.uid == 0x10011100; }), 2);
  };
  check(gas);
  PidGas copy;
  copy.Assign(gas);
  check(copy);
  // Assigning again to an object that already has its steps must replace them. Appending would
  // give 52 instead of 26.
  copy.Assign(gas);
  check(copy);
}

TEST_F(PidGasTest, StepsRunToTheEndAndReportTheLastFailure) {
  const Bytes busy = {0x00, 0x00};
  const Bytes idle = {0x00, 0x01, 0x00};
  const Bytes productId = {0x00, 0x15};
  const Bytes idReply = Join({{0x00, 0x16}, BeU32(kPidId)});
  // A wrong reply is still an answer: the step fails with 3, but the run goes on to the next one.
  const Bytes refused = {0x00, 0x99};  // no reply code of either request
  enum class Answer { kAnswers, kRefused, kSilent };
  struct Case {
    const char* name;
    std::vector<CommandStep> steps;
    Answer first, second;
    std::uint8_t result;
  };
  const Case cases[] = {
      {"first fails", {{0x10000000, "a"}, {0x10001500, "b"}}, Answer::kRefused, Answer::kAnswers, 3},
      {"second fails", {{0x10000000, "a"}, {0x10001500, "b"}}, Answer::kAnswers, Answer::kSilent, 3},
      {"missing uid ends the run", {{0x10000000, "a"}, {0x10ABCD00, "missing"}}, Answer::kAnswers,
       Answer::kAnswers, 5},
      // Nothing after an unanswered step can be trusted: the run ends there.
      {"first unanswered ends the run", {{0x10000000, "a"}, {0x10001500, "b"}}, Answer::kSilent,
       Answer::kAnswers, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    switch (c.first) {
      case Answer::kAnswers: Exchange(busy, idle); break;
      case Answer::kRefused: Exchange(busy, refused); break;
      case Answer::kSilent: Silence(busy); break;
    }
    // The second exchange is queued only if the run gets that far. After a silent first step or
    // before an unknown uid nothing more is sent, and a leftover exchange would fail the Done
    // check.
    if (c.first != Answer::kSilent && c.steps[1].uid == 0x10001500) {
      c.second == Answer::kAnswers ? Exchange(productId, idReply) : Silence(productId);
    }
    EXPECT_EQ(gas.ExecuteCommandSteps(c.steps), c.result);
    EXPECT_TRUE(script->Done());
  }
}

TEST_F(PidGasTest, UnknownCommandsFailBeforeAnythingIsSent) {
  LogLines log;
  EXPECT_EQ(gas.ExecuteCommand(0x10FFF90A, FindCommandIndex(0x10FFF90A)), 5);
  EXPECT_TRUE(log.Contains("not be assigned in the table"));
  // Both calls give 5, the first for a command without an assignment and the second for a uid that
  // is not in the table. Only the messages differ.
  EXPECT_EQ(gas.ExecuteCommandById(0x10ABCD00), 5);
  EXPECT_TRUE(log.Contains("can't be found in Product::CommandDataSet[]"));
  EXPECT_TRUE(script->writes.empty());
}

TEST_F(PidGasTest, NotSupportedFollowsTheTableRow) {
  // set sensor parameters: FF FF is an error for this row.
  gas.SetSetParameterMask(0x0001);
  // With just bit 0 in the mask, a single four-byte value follows it. The same FF FF answer gives
  // 2 here and 5 for the channel request below.
  Exchange(Join({{0x00, 0x1C, 0x00, 0x00, 0x01}, BeU32(0)}), {0xFF, 0xFF});
  EXPECT_EQ(gas.ExecuteCommandById(0x10001C00), 2);
  // get communication channel: FF FF only means the instrument lacks it.
  Exchange({0x00, 0x9C, 0x02, 0x00}, {0xFF, 0xFF});
  EXPECT_EQ(gas.ExecuteCommandById(0x10009C00), 5);
}

TEST_F(PidGasTest, SearchInBootLoaderSendsNothing) {
  RecordingSink sink;
  gas.SetSearchSink(&sink);
  ASSERT_TRUE(gas.Search(true));
  ASSERT_EQ(sink.found.size(), 1u);
  // rfind with position 0 tests for a prefix. The rest of the label is not fixed here, so the next
  // check only compares it with its own upper-case form.
  EXPECT_EQ(sink.found[0].label.rfind("GX681 - ", 0), 0u) << sink.found[0].label;
  EXPECT_EQ(sink.found[0].label, [&] {
    std::string upper = sink.found[0].label;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    return upper;
  }());
  // The serial number has to be asked for, and in the boot loader nothing is sent, so it stays
  // empty.
  EXPECT_EQ(sink.found[0].serialNumber[0], '\0');
  EXPECT_EQ(sink.found[0].bootloader, 1);
  EXPECT_TRUE(script->writes.empty());
}

TEST_F(PidGasTest, SearchIdentifiesAndReportsNameAndSerial) {
  RecordingSink sink;
  gas.SetSearchSink(&sink);
  Exchange({0x00, 0x00}, {0x00, 0x01, 0x00});
  Exchange({0x00, 0x15}, Join({{0x00, 0x16}, BeU32(kPidId)}));
  Exchange({0x00, 0x1F}, Text(0x20, "GX681"));
  // The label is built from this text and not from the name in the exchange before it, and is put
  // in upper case.
  Exchange({0x00, 0x21}, Text(0x22, "Voc meter"));
  Exchange({0x00, 0x17}, Join({{0x00, 0x18}, Bytes{'P', 'I', 'D', '0', '0', '0', '0', '0', '0', '0', '0', '1'}}));
  Exchange({0xFF, 0xF5, 0x00}, {0xFF, 0xF6, 0x00, 0x00, 0x00});
  // The last reply ends right after its third byte, and the search still succeeds.
  Exchange({0xFF, 0xF5, 0x03}, {0xFF, 0xF6, 0x03});
  ASSERT_TRUE(gas.Search(false));
  ASSERT_EQ(sink.found.size(), 1u);
  EXPECT_EQ(sink.found[0].label, "VOC METER - PID000000001");
  // The reply holds twelve characters and no zero, so the terminator this comparison needs comes
  // from the record.
  EXPECT_STREQ(sink.found[0].serialNumber.data(), "PID000000001");
  EXPECT_EQ(sink.found[0].modelFamily, 10);
}

TEST_F(PidGasTest, SearchThatIsNotAnsweredReportsNoAnswer) {
  RecordingSink sink;
  gas.SetSearchSink(&sink);
  // One unanswered request is enough to end the search. The sink hears of it exactly once and gets
  // no record.
  Silence({0x00, 0x00});
  EXPECT_FALSE(gas.Search(false));
  EXPECT_EQ(sink.noAnswer, 1);
  EXPECT_TRUE(sink.found.empty());
}

}  // namespace
