// The one command runner under each family's rules: the same situations, and what each
// family's rules make of them. One row a family; a column a rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "model/diffusion/mul_diffu_gas.h"
#include "model/fixed/fixed_gas.h"
#include "model/gateway/nexbo.h"
#include "model/hcho/hcho_gas.h"
#include "model/log_lines.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "model/product/link_operation.h"
#include "model/scripted_link.h"
#include "model/single_gas/single_gas.h"
#include "model/station/cal_station.h"

namespace {

using std::chrono::milliseconds;

constexpr std::uint32_t kBusy = 0x10000000;
constexpr std::uint32_t kProductId = 0x10001500;  // "not supported" is an error in its row
constexpr std::uint32_t kOptional = 0x10012D00;   // "not supported" is no error in its row
constexpr std::uint32_t kUnbound = 0x10FFFE00;    // in the table, not in the map
constexpr std::uint32_t kNotInTable = 0x10000200;
constexpr std::uint8_t kSendFailed = kProductSendFailed;
// A reply the response action refused: the instrument answered, the link held.
constexpr std::uint8_t kRefused = kProductRespWrong;
// Asked of an instrument that left a command unanswered, and its answer.
Bytes BusyRequest() { return Pkt({0x00, 0x00}); }
Bytes BusyReply() { return Pkt({0x00, 0x01, 0x00}); }

// A product whose send actions give scripted results, so that the runner is seen alone under
// the rules of the family it is given.
class RuleProduct : public Product {
 public:
  explicit RuleProduct(const CommandRules& rules) {
    Rules() = rules;
    RuleProduct::RegisterCommands();
  }

  void RegisterCommands() override {
    Product::RegisterCommands();
    HandlerMap().erase(kUnbound);
    const auto send = static_cast<CommandHandlers::SendAction>(&RuleProduct::Scripted);
    for (const std::uint32_t uid : {kBusy, kProductId, kOptional}) {
      RegisterHandler(uid, send, nullptr);
    }
  }
  void ClearMap() { HandlerMap().clear(); }
  using Product::ProbeLink;

  // Stands in for a transaction on the link: the request begins the wait on the instrument, and
  // a reply (anything but a missed one) ends its silence.
  std::uint8_t Scripted(int index) {
    const std::uint32_t uid = CommandRow(index).uid;
    ++sends[uid];
    NoteRequest();
    auto& queue = results[uid];
    const std::uint8_t result = queue.empty() ? std::uint8_t{kProductOk} : queue.front();
    if (!queue.empty()) queue.pop_front();
    if (result == kProductRespTimeout) (void)GetSleeper().SleepFor(replyWait, nullptr);
    if (result != kProductRespTimeout && result != kSendFailed) NoteReplyCame();
    return result;
  }

  std::map<std::uint32_t, std::deque<std::uint8_t>> results;  // by uid; 0 once used up
  std::map<std::uint32_t, int> sends;
  milliseconds replyWait{0};  // what each unanswered request waits on the clock
};

struct FamilyRow {
  const char* family;
  CommandRules rules;
  std::uint8_t optionalUnsupported;  // ExecuteCommand of a row where FF FF is no error
  std::uint8_t listMissingRow;       // a list naming a uid the table lacks
  std::uint8_t listAfterFailure;     // a list whose first step fails
  bool listGoesOnAfterFailure;
  std::uint8_t listAfterUnsupported;  // a list whose first step is an optional "not supported"
  bool listGoesOnAfterUnsupported;
  int sendsOfFailingCommand;  // ExecuteCommandById of a command that always fails
  milliseconds pauseBetweenTries;
  int sendsOfFailingWriteStep;  // ExecuteCommandSteps of a step that always fails
  std::uint8_t emptyMap;
  bool uidInHex;
  std::uint8_t errorRowUnsupported = kProductBrokenByUnsupported;  // FF FF where the row says error
};

template <class Model>
CommandRules RulesOf() {
  return Model().GetCommandRules();
}

class CommandRulesTest : public ScriptedProductTest {
 protected:
  static std::vector<FamilyRow> Rows() {
    const milliseconds none{0};
    // clang-format off
    return {
      // family       rules                   optional list missing after failure  after unsupported  byId pause           steps empty  hex
      {"product",     Product().GetCommandRules(), 0, kProductRespWrong, kProductSendOrRespFailed, false,
                                                                         0, true,   1, none,                1, 5,  true},
      {"single gas",  RulesOf<SingleGas>(),   5, 5, kProductSendOrRespFailed, false, 0, true,   1, none,    1, 5,  false},
      {"hcho",        RulesOf<HchoGas>(),     5, 5, kProductSendOrRespFailed, false, 5, false,  1, none,    1, 5,  false},
      {"pid",         RulesOf<PidGas>(),      5, 5, kProductSendOrRespFailed, false, 5, false,  1, none,    1, 5,  false},
      {"station",     RulesOf<CalStation>(),  0, kProductRespWrong, kProductRespWrong, false,
                                                                         0, true,   1, none,                1, 5,  false},
      {"multi gas",   RulesOf<MultiGas>(),    0, 5, kProductSendOrRespFailed, true,  0, true,   4, milliseconds(20),
                                                                                                            1, 5,  false},
      {"diffusion",   RulesOf<MulDiffuGas>(), 0, 5, kProductSendOrRespFailed, true,  0, true,   1, none,    2, 16, false},
      {"fixed",       RulesOf<FixedGas>(),    5, 5, kProductSendOrRespFailed, false, 5, false,  1, none,    1, 5,  false},
      {"gateway",     RulesOf<Nexbo>(),       5, 5, kProductSendOrRespFailed, false, 5, false,  1, none,    1, 5,  false, 5},
    };
    // clang-format on
  }

  void Prepare(RuleProduct& p) {
    Bind(p);
    ASSERT_TRUE(p.OpenPort());
  }
};

TEST_F(CommandRulesTest, NotSupportedBySingleCommand) {
  for (const FamilyRow& row : Rows()) {
    SCOPED_TRACE(row.family);
    RuleProduct p(row.rules);
    Prepare(p);
    p.results[kOptional] = {kProductNotSupported};
    EXPECT_EQ(p.ExecuteCommand(kOptional, Index(kOptional)), row.optionalUnsupported);
    // Where the row makes it an error, every family but the gateway reports it as one.
    p.results[kProductId] = {kProductNotSupported};
    EXPECT_EQ(p.ExecuteCommand(kProductId, Index(kProductId)), row.errorRowUnsupported);
    // A failed send is a failure everywhere.
    p.results[kBusy] = {kSendFailed};
    EXPECT_EQ(p.ExecuteCommand(kBusy, Index(kBusy)), kProductSendOrRespFailed);
  }
}

TEST_F(CommandRulesTest, ListStopRules) {
  for (const FamilyRow& row : Rows()) {
    SCOPED_TRACE(row.family);
    {
      RuleProduct p(row.rules);
      Prepare(p);
      const CommandStep list[] = {{kNotInTable, "no such"}, {kBusy, "query busy status"}};
      EXPECT_EQ(p.ExecuteCommandList(list), row.listMissingRow);
      EXPECT_EQ(p.sends[kBusy], 0);
    }
    {
      RuleProduct p(row.rules);
      Prepare(p);
      p.results[kProductId] = {kRefused, kRefused, kRefused, kRefused};
      const CommandStep list[] = {{kProductId, "get product id"}, {kBusy, "query busy status"}};
      EXPECT_EQ(p.ExecuteCommandList(list), row.listAfterFailure);
      EXPECT_EQ(p.sends[kBusy], row.listGoesOnAfterFailure ? 1 : 0);
    }
    {
      RuleProduct p(row.rules);
      Prepare(p);
      p.results[kOptional] = {kProductNotSupported};
      const CommandStep list[] = {{kOptional, "wireless type"}, {kBusy, "query busy status"}};
      EXPECT_EQ(p.ExecuteCommandList(list), row.listAfterUnsupported);
      EXPECT_EQ(p.sends[kBusy], row.listGoesOnAfterUnsupported ? 1 : 0);
    }
  }
}

TEST_F(CommandRulesTest, RetriesOfSingleCommandsAndWriteSteps) {
  for (const FamilyRow& row : Rows()) {
    SCOPED_TRACE(row.family);
    {
      RuleProduct p(row.rules);
      Prepare(p);
      p.results[kBusy] = std::deque<std::uint8_t>(8, kRefused);
      const std::size_t sleepsBefore = sleeper.Sleeps().size();
      EXPECT_EQ(p.ExecuteCommandById(kBusy), kProductSendOrRespFailed);
      EXPECT_EQ(p.sends[kBusy], row.sendsOfFailingCommand);
      const auto sleeps = sleeper.Sleeps();
      const std::vector<milliseconds> pauses(sleeps.begin() + sleepsBefore, sleeps.end());
      if (row.pauseBetweenTries.count() > 0) {
        EXPECT_EQ(pauses, std::vector<milliseconds>(row.sendsOfFailingCommand,
                                                    row.pauseBetweenTries));
      } else {
        EXPECT_TRUE(pauses.empty());
      }
    }
    {
      RuleProduct p(row.rules);
      Prepare(p);
      p.results[kBusy] = std::deque<std::uint8_t>(8, kRefused);
      const std::vector<CommandStep> steps = {{kBusy, "query busy status"}};
      EXPECT_EQ(p.ExecuteCommandSteps(steps), kProductSendOrRespFailed);
      EXPECT_EQ(p.sends[kBusy], row.sendsOfFailingWriteStep);
    }
  }
}

// A request not sent, no reply and a reply still damaged after it was asked again end every
// family's lists and write lists at once, whatever the family does with other failures.
TEST_F(CommandRulesTest, LinkFailuresEndEveryList) {
  for (const FamilyRow& row : Rows()) {
    for (const std::uint8_t failure : {kSendFailed, std::uint8_t{kProductRespTimeout},
                                       std::uint8_t{kProductParseFailed}}) {
      SCOPED_TRACE(std::string(row.family) + ", result " + std::to_string(failure));
      {
        RuleProduct p(row.rules);
        Prepare(p);
        p.results[kProductId] = std::deque<std::uint8_t>(8, failure);
        const CommandStep list[] = {{kProductId, "get product id"}, {kBusy, "query busy status"}};
        EXPECT_EQ(p.ExecuteCommandList(list), kProductSendOrRespFailed);
        EXPECT_EQ(p.sends[kBusy], 0);
      }
      {
        RuleProduct p(row.rules);
        Prepare(p);
        p.results[kProductId] = std::deque<std::uint8_t>(8, failure);
        const std::vector<CommandStep> steps = {{kProductId, "get product id"},
                                                {kBusy, "query busy status"}};
        EXPECT_EQ(p.ExecuteCommandSteps(steps), kProductSendOrRespFailed);
        EXPECT_EQ(p.sends[kBusy], 0);
      }
    }
  }
}

// Within an operation a command none of whose tries is answered, while the instrument still
// answers, is a failed step like a refused one: each family's list goes on or stops as it does
// after a failed step, and the operation does not lose the instrument.
TEST_F(CommandRulesTest, AnUnansweredCommandIsAFailedStepWhileTheInstrumentAnswers) {
  for (const FamilyRow& row : Rows()) {
    SCOPED_TRACE(row.family);
    RuleProduct p(row.rules);
    Prepare(p);
    const LinkOperation operation(p);
    script->Expect(BusyRequest(), BusyReply());
    p.results[kProductId] = std::deque<std::uint8_t>(20, kProductRespTimeout);
    const CommandStep list[] = {{kProductId, "get product id"}, {kBusy, "query busy status"}};
    EXPECT_EQ(p.ExecuteCommandList(list), row.listAfterFailure);
    EXPECT_EQ(p.sends[kBusy], row.listGoesOnAfterFailure ? 1 : 0);
    EXPECT_EQ(operation.Fault(), 0);
    EXPECT_TRUE(operation.Result(true));
  }
}

// Within an operation a missed or damaged reply is asked again (each family's own tries where
// it has them, else Product::kMissedReplyAsks in all) and an answer makes up for it; the
// instrument is lost only once its link failed or it has sent nothing for kSilenceLimit, and
// then nothing more is asked. Outside an operation a silence costs no second try: a search tries
// rate after rate.
TEST_F(CommandRulesTest, MissedRepliesAreAskedAgainUntilTheInstrumentIsLost) {
  for (const FamilyRow& row : Rows()) {
    SCOPED_TRACE(row.family);
    const int tries = std::max(row.sendsOfFailingCommand, Product::kMissedReplyAsks);
    for (const std::uint8_t missed : {std::uint8_t{kProductRespTimeout}, std::uint8_t{kProductParseFailed}}) {
      SCOPED_TRACE(int{missed});
      RuleProduct p(row.rules);
      Prepare(p);
      const LinkOperation operation(p);
      p.results[kBusy] = {missed, kProductOk};
      EXPECT_EQ(p.ExecuteCommandById(kBusy), kProductOk);
      EXPECT_EQ(p.sends[kBusy], 2);
      p.results[kProductId] = {missed, kProductOk};
      const CommandStep list[] = {{kProductId, "get product id"}, {kBusy, "query busy status"}};
      EXPECT_EQ(p.ExecuteCommandList(list), kProductOk);
      EXPECT_EQ(p.sends[kProductId], 2);
      EXPECT_EQ(p.sends[kBusy], 3);
      p.results[kProductId] = {missed, missed, missed, kProductOk};
      EXPECT_EQ(p.ExecuteCommandSteps({{kProductId, "get product id"}}), kProductOk);
      EXPECT_TRUE(operation.Result(true));
    }
    {
      // Quick silences: every try is used. Damaged replies do not lose the instrument: it is
      // still talking. Nor does a command none of whose tries was answered while the instrument
      // answers the query busy status asked then: a failed step. An instrument that answers
      // nothing is asked until it has been silent for the limit, and is lost then.
      RuleProduct p(row.rules);
      Prepare(p);
      const LinkOperation operation(p);
      p.results[kProductId] = std::deque<std::uint8_t>(20, kProductParseFailed);
      EXPECT_EQ(p.ExecuteCommandById(kProductId), kProductSendOrRespFailed);
      EXPECT_EQ(p.sends[kProductId], tries);
      EXPECT_EQ(operation.Fault(), 0);
      script->Expect(BusyRequest(), BusyReply());
      p.results[kProductId] = std::deque<std::uint8_t>(20, kProductRespTimeout);
      EXPECT_EQ(p.ExecuteCommandById(kProductId), kProductSendOrRespFailed);
      EXPECT_EQ(p.sends[kProductId], 2 * tries);
      EXPECT_EQ(operation.Fault(), 0);
      script->unanswered = BusyRequest();
      const auto silentFrom = sleeper.Now();
      p.results[kBusy] = std::deque<std::uint8_t>(20, kProductRespTimeout);
      EXPECT_EQ(p.ExecuteCommandById(kBusy), kProductSendOrRespFailed);
      EXPECT_EQ(p.sends[kBusy], tries);
      EXPECT_EQ(operation.Fault(), kProductRespTimeout);
      EXPECT_GE(sleeper.Now() - silentFrom, LinkOperation::kSilenceLimit);
      EXPECT_LT(sleeper.Now() - silentFrom, LinkOperation::kSilenceLimit + std::chrono::seconds(1));
    }
    {
      // Each silence waits 2 s: the third passes the limit, and nothing is asked after it.
      RuleProduct p(row.rules);
      Prepare(p);
      const LinkOperation operation(p);
      p.replyWait = milliseconds(2000);
      p.results[kBusy] = std::deque<std::uint8_t>(20, kProductRespTimeout);
      EXPECT_EQ(p.ExecuteCommandById(kBusy), kProductSendOrRespFailed);
      EXPECT_EQ(p.sends[kBusy], 3);
      EXPECT_EQ(operation.Fault(), kProductRespTimeout);
      EXPECT_NE(p.ExecuteCommandById(kProductId), kProductOk);
      EXPECT_EQ(p.sends[kProductId], 0);
    }
    {
      // An answer between two silences starts the count again.
      RuleProduct p(row.rules);
      Prepare(p);
      const LinkOperation operation(p);
      p.replyWait = milliseconds(2000);
      p.results[kBusy] = {kProductRespTimeout, kProductRespTimeout, kProductOk};
      p.results[kProductId] = {kProductRespTimeout, kProductRespTimeout, kProductOk};
      EXPECT_EQ(p.ExecuteCommandById(kBusy), kProductOk);
      EXPECT_EQ(p.ExecuteCommandById(kProductId), kProductOk);
      EXPECT_EQ(operation.Fault(), 0);
    }
    {
      // A request that could not be sent is a lost link: not asked again.
      RuleProduct p(row.rules);
      Prepare(p);
      const LinkOperation operation(p);
      p.results[kBusy] = std::deque<std::uint8_t>(8, kSendFailed);
      EXPECT_EQ(p.ExecuteCommandById(kBusy), kProductSendOrRespFailed);
      EXPECT_EQ(p.sends[kBusy], 1);
      EXPECT_EQ(operation.Fault(), kSendFailed);
    }
    {
      RuleProduct p(row.rules);
      Prepare(p);
      p.results[kBusy] = {kProductRespTimeout, kProductOk};
      (void)p.ExecuteCommand(kBusy, Index(kBusy));
      EXPECT_EQ(p.sends[kBusy], 1);
    }
  }
}

// Inside an operation the failure that lost the instrument is kept: nothing more is sent, and the
// operation fails whatever its steps made of their results. "Not supported" answers are no link
// failure.
TEST_F(CommandRulesTest, OperationEndsWhenTheInstrumentIsLost) {
  for (const FamilyRow& row : Rows()) {
    SCOPED_TRACE(row.family);
    {
      RuleProduct p(row.rules);
      Prepare(p);
      auto operation = std::make_unique<LinkOperation>(p);
      p.results[kOptional] = {kProductNotSupported};
      (void)p.ExecuteCommandById(kOptional);
      EXPECT_EQ(operation->Fault(), 0);
      EXPECT_TRUE(operation->Result(true));
      p.replyWait = milliseconds(6000);
      p.results[kBusy] = std::deque<std::uint8_t>(8, kProductRespTimeout);
      (void)p.ExecuteCommandById(kBusy);
      EXPECT_EQ(operation->Fault(), kProductRespTimeout);
      EXPECT_EQ(p.sends[kBusy], 1);
      {
        // A nested operation keeps the outer one's failure and sends nothing either.
        const LinkOperation inner(p);
        EXPECT_EQ(inner.Fault(), kProductRespTimeout);
        const CommandStep list[] = {{kProductId, "get product id"}};
        EXPECT_NE(p.ExecuteCommandList(list), kProductOk);
        EXPECT_NE(p.ExecuteCommandById(kBusy), kProductOk);
        EXPECT_NE(p.ExecuteCommandSteps({{kOptional, "wireless type"}}), kProductOk);
      }
      EXPECT_EQ(p.sends[kProductId], 0);
      EXPECT_EQ(p.sends[kOptional], 1);
      EXPECT_EQ(p.sends[kBusy], 1);
      EXPECT_FALSE(operation->Result(true));
      operation.reset();
      EXPECT_EQ(p.GetLinkFault(), kProductRespTimeout);  // still there for the status
      // The next operation starts afresh.
      const LinkOperation next(p);
      EXPECT_EQ(next.Fault(), 0);
    }
    {
      // The silences of a probe are not asked again and count only when the probe fails, and
      // then only as any silence does.
      RuleProduct p(row.rules);
      Prepare(p);
      const LinkOperation operation(p);
      p.results[kBusy] = {kProductRespTimeout, kProductRespTimeout};
      EXPECT_TRUE(p.ProbeLink([&] {
        (void)p.ExecuteCommand(kBusy, Index(kBusy));
        (void)p.ExecuteCommand(kBusy, Index(kBusy));
        return p.ExecuteCommand(kBusy, Index(kBusy)) == kProductOk;
      }));
      EXPECT_EQ(p.sends[kBusy], 3);
      EXPECT_EQ(operation.Fault(), 0);
      p.replyWait = milliseconds(6000);
      p.results[kBusy] = {kProductRespTimeout};
      EXPECT_FALSE(p.ProbeLink([&] { return p.ExecuteCommand(kBusy, Index(kBusy)) == kProductOk; }));
      EXPECT_EQ(operation.Fault(), kProductRespTimeout);
    }
  }
}

TEST_F(CommandRulesTest, EmptyMapAndUidInLogLines) {
  for (const FamilyRow& row : Rows()) {
    SCOPED_TRACE(row.family);
    {
      LogLines log;
      RuleProduct p(row.rules);
      Prepare(p);
      EXPECT_EQ(p.ExecuteCommand(kUnbound, Index(kUnbound)), kProductCommandUndefined);
      const std::string uid = row.uidInHex ? CommandUidText(kUnbound) : std::to_string(kUnbound);
      EXPECT_TRUE(log.Contains("uid of command list " + uid + " not be assigned in the table"));
    }
    RuleProduct p(row.rules);
    Prepare(p);
    p.ClearMap();
    EXPECT_EQ(p.ExecuteCommand(kBusy, Index(kBusy)), row.emptyMap);
  }
}

}  // namespace
