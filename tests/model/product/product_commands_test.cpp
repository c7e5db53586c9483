// Command execution over a scripted link: the handler map, the command lists and their
// result codes, and the checks a plain transaction makes on its reply.
#include <gtest/gtest.h>

#include <thread>

#include "model/scripted_link.h"
#include "model/log_lines.h"

namespace {

using std::chrono::milliseconds;

// The frame is written out byte by byte, so the product's framing is compared with fixed bytes and
// not with the output of the Pkt helper. The length 00 02 covers the two code bytes 00 00; the
// last two bytes are the checksum.
const Bytes kBusyRequest = {0xAC, 0x35, 0x00, 0x02, 0x00, 0x00, 0x1D, 0x0F};
// FF FF alone is a refusal of the request. Only as the answer to FF FE is the same code an
// ordinary reply, as the reply table below shows.
const Bytes kNotSupported = Pkt({0xFF, 0xFF});

// GoogleTest builds a new fixture for each test, so scripted replies, recorded writes and sleeps
// start afresh per test but add up within one.
class ProductCommandsTest : public ScriptedProductTest {};

// A reply carries the request's code plus one, here 00 01 for 00 00. The command opens the link by
// itself and leaves it open afterwards.
TEST_F(ProductCommandsTest, BusyQueryIsFramedAndAnswered) {
  script->Expect(kBusyRequest, Pkt({0x00, 0x01, 0x00}));
  EXPECT_EQ(product.ExecuteCommandById(0x10000000), kProductOk);
  EXPECT_TRUE(product.IsLinkOpen());
}

// The uid is looked up only when its step is reached, so the first step is still sent. The third
// has no scripted exchange because the list ends before it. The log prints the uid in decimal:
// 0x10000200 is 268435968.
TEST_F(ProductCommandsTest, ListStopsAtUidMissingFromTableWithSeven) {
  LogLines log;
  script->Expect(kBusyRequest, Pkt({0x00, 0x01, 0x00}));
  const CommandStep list[] = {{0x10000000, "query busy status"}, {0x10000200, "no such"},
                              {0x10001500, "get product id"}};
  EXPECT_EQ(product.ExecuteCommandList(list), kProductRespWrong);
  EXPECT_TRUE(log.Contains("uid of command list 268435968 can't be found in CommandDataSet[]"));
}

TEST_F(ProductCommandsTest, ListResultsByStoppingCause) {
  // Write failed three times: the transaction gives 9, ExecuteCommand 3, the list 3.
  script->failWrites = true;
  // Each of the three failed writes is followed by a 50 ms pause, the last one included, hence
  // three writes and three sleeps.
  const CommandStep busy[] = {{0x10000000, "query busy status"}};
  EXPECT_EQ(product.ExecuteCommandList(busy), kProductSendOrRespFailed);
  EXPECT_EQ(script->writes.size(), 3u);
  EXPECT_EQ(sleeper.Sleeps(), (std::vector<milliseconds>{milliseconds(50), milliseconds(50),
                                                         milliseconds(50)}));
  script->failWrites = false;
  script->writes.clear();

  // "Not supported" where the table makes it an error: ExecuteCommand 2, the list 7.
  script->Expect(Pkt({0x00, 0x15}), kNotSupported);
  const CommandStep productId[] = {{0x10001500, "get product id"}};
  EXPECT_EQ(product.ExecuteCommandList(productId), kProductRespWrong);

  // Where it is not an error the list goes on.
  const int wireless = Index(RecordingProduct::kWirelessModuleType);
  // Each scripted exchange serves one request, so it is queued again before every call. Transact
  // reports the refusal as it is; ExecuteCommand turns it into success for this command, which is
  // what lets the list reach its second step.
  script->Expect(Pkt({0x01, 0x2D}), kNotSupported);
  EXPECT_EQ(product.Transact(wireless, nullptr, 0), kProductNotSupported);
  script->Expect(Pkt({0x01, 0x2D}), kNotSupported);
  EXPECT_EQ(product.ExecuteCommand(RecordingProduct::kWirelessModuleType, wireless), kProductOk);
  script->Expect(Pkt({0x01, 0x2D}), kNotSupported);
  script->Expect(kBusyRequest, Pkt({0x00, 0x01, 0x00}));
  const CommandStep optional[] = {{RecordingProduct::kWirelessModuleType, "wireless type"},
                                  {0x10000000, "query busy status"}};
  EXPECT_EQ(product.ExecuteCommandList(optional), kProductOk);
  // A "not supported" reply ends the transaction before the response action, so nothing was
  // recorded.
  EXPECT_TRUE(product.replies.empty());
}

// The first two commands are in the table but fail before sending, so no exchange is scripted for
// them. The third is sent and gets its reply, yet still fails. The last uid is not in the table:
// run by id it gives "undefined", whereas a list gives 7 for the same uid.
TEST_F(ProductCommandsTest, HandlerMapFailures) {
  EXPECT_EQ(product.ExecuteCommand(0x10003500, Index(0x10003500)), kProductCommandUndefined);
  EXPECT_EQ(product.ExecuteCommand(RecordingProduct::kSetSn, Index(RecordingProduct::kSetSn)),
            kProductSendActionEmpty);
  script->Expect(Pkt({0x00, 0x1A}), Pkt({0x00, 0x1B, 0x01}));
  EXPECT_EQ(product.ExecuteCommandById(RecordingProduct::kSetSensorPid), kProductSendOrRespFailed);
  EXPECT_EQ(product.ExecuteCommandById(0x10000200), kProductCommandUndefined);
}

// kUidWaitDeviceUpdate sends nothing: in ExecuteCommandList it stands for a pause of 4000 ms and a
// reopened link.
TEST_F(ProductCommandsTest, VirtualPauseReopensInListButNotInRunAll) {
  script->Expect(kBusyRequest, Pkt({0x00, 0x01, 0x00}));
  const CommandStep list[] = {{kUidWaitDeviceUpdate, "wait device update"},
                              {0x10000000, "query busy status"}};
  EXPECT_EQ(product.ExecuteCommandList(list), kProductOk);
  EXPECT_EQ(sleeper.Sleeps().front(), milliseconds(4000));
  // Opened by the list, then reopened after the pause.
  EXPECT_EQ(script->openRates.size(), 2u);

  // Sleeps add up over both runs, so a count still at one shows that ExecuteCommandListAll passed
  // over the pause.
  script->Expect(kBusyRequest, Pkt({0x00, 0x01, 0x00}));
  EXPECT_EQ(product.ExecuteCommandListAll(list), kProductOk);
  EXPECT_EQ(sleeper.Sleeps().size(), 1u);
}

TEST_F(ProductCommandsTest, MissingReplyIsSuccessOnlyForRelayOff) {
  LogLines log;
  // An expectation without a reply makes the link stay silent after the request.
  script->Expect(Pkt({0xFF, 0xF5, 0x02}));
  EXPECT_EQ(product.SetRelayOff(), kProductOk);
  EXPECT_TRUE(log.Contains("command 0x10fff502 has no response, continue next command"));
  // The same silence is a timeout for a query. It also leaves a reply outstanding, which the next
  // exchange delivers late.
  script->Expect(kBusyRequest);
  EXPECT_EQ(product.Transact(Index(0x10000000), nullptr, 0), kProductRespTimeout);
  // That query's reply may still come, late: a relay-off that hears only it heard nothing of its
  // own, and is done as a silent one.
  script->ExpectChunks(Pkt({0xFF, 0xF5, 0x02}), {Pkt({0x00, 0x01, 0x00})});
  EXPECT_EQ(product.SetRelayOff(), kProductOk);
  EXPECT_TRUE(log.Contains("skips the late reply of an earlier request"));
  EXPECT_TRUE(script->Done());
}

struct ReplyCase {
  const char* name;
  // Looks up the table row from which the request is built.
  std::uint32_t uid;
  Bytes reply;  // framed as it stands
  std::uint8_t want;
  std::size_t dispatched;  // replies handed to the response action
};

// Reply checks in the order a transaction makes them.
TEST_F(ProductCommandsTest, ReplyChecksTable) {
  // Serial number lengths count the two code bytes: 2 + 11 = 13 and 2 + 13 = 15, and both are
  // refused. The wrong code and the rejected reply both give kProductRespWrong; the dispatched
  // count tells them apart, 0 when the check stops the reply and 1 when the action does.
  const ReplyCase cases[] = {
      {"sn of 13 bytes", 0x10001700, Pkt(Concat({{0x00, 0x18}, Bytes(11, 0x30)})),
       kProductRespLengthWrong, 0},
      {"sn of 15 bytes", 0x10001700, Pkt(Concat({{0x00, 0x18}, Bytes(13, 0x30)})),
       kProductRespLengthWrong, 0},
      {"sensor list of any length", RecordingProduct::kInstalledSensors,
       Pkt({0x00, 0x02, 1, 2, 3, 4, 5, 6, 7}), kProductOk, 1},
      {"sub-command differs", 0x10FFF502, Pkt({0xFF, 0xF6, 0x03, 0x01}),
       kProductSubCommandDiffers, 0},
      {"sub-command missing", 0x10FFF502, Pkt({0xFF, 0xF6}), kProductSubCommandMissing, 0},
      {"FF FF answers FF FE", RecordingProduct::kLastErrorCode, Pkt({0xFF, 0xFF, 0x00, 0x07}),
       kProductOk, 1},
      {"not supported", 0x10001500, kNotSupported, kProductNotSupported, 0},
      {"other code", 0x10001500, Pkt({0x00, 0x17, 0, 0, 0, 0}), kProductRespWrong, 0},
      {"rejected by response action", RecordingProduct::kInstalledSensors, Pkt({0x00, 0x02}),
       kProductRespWrong, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One product serves every row, so replies recorded for the previous row must go before the
    // count is compared.
    product.replies.clear();
    // The row's name switches the rejection on, so renaming that row means changing this string
    // too.
    product.rejectReplies = std::string(c.name) == "rejected by response action";
    const auto& row = kCommandDataSet[static_cast<std::size_t>(Index(c.uid))];
    Bytes request = {row.code[0], row.code[1]};
    // The sub-command follows the code as a third byte: 0x10FFF502 goes out as FF F5 02.
    if (row.hasSubCommand) request.push_back(row.subCommand);
    script->Expect(Pkt(request), c.reply);
    EXPECT_EQ(product.Transact(Index(c.uid), nullptr, 0), c.want);
    EXPECT_EQ(product.replies.size(), c.dispatched);
  }
}

// A query whose reply is damaged on the line is asked once more; a set never, since the
// instrument may have carried it out; silence is not damage.
TEST_F(ProductCommandsTest, DamagedReplyToAQueryIsAskedOnceMore) {
  const Bytes good = Pkt({0x00, 0x16, 0, 1, 0, 1});
  Bytes badCrc = good;
  // Flipping one bit of the last byte breaks the checksum and leaves code and data intact.
  badCrc.back() ^= 1;
  // The whole frame has 12 bytes, so seven end it inside the data.
  const Bytes cut(good.begin(), good.begin() + 7);
  // These bytes never contain the AC 35 that opens a frame.
  const Bytes noise = {0x13, 0x57, 0x9B, 0xDF, 0x13, 0x57, 0x9B, 0xDF};
  const Bytes setSnReply = Pkt({0x00, 0x19, 0x01});
  Bytes badSetSn = setSnReply;
  badSetSn.back() ^= 1;
  struct Case {
    const char* name;
    std::uint32_t uid;
    std::vector<Bytes> replies;  // one per request the product is expected to send
    std::uint8_t want;
  };
  const Case cases[] = {
      {"get: bad CRC, then whole", 0x10001500, {badCrc, good}, kProductOk},
      {"get: cut short, then whole", 0x10001500, {cut, good}, kProductOk},
      {"get: noise only, then whole", 0x10001500, {noise, good}, kProductOk},
      {"get: damaged twice", 0x10001500, {badCrc, badCrc}, kProductParseFailed},
      {"get: no reply is not asked again", 0x10001500, {{}}, kProductRespTimeout},
      {"set: damaged reply is never sent twice", 0x10001800, {badSetSn}, kProductParseFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogLines log;
    const auto& row = CommandRow(Index(c.uid));
    // Every expectation holds the same request, so a repeated query must go out unchanged.
    for (const Bytes& reply : c.replies) script->Expect(Pkt({row.code[0], row.code[1]}), reply);
    // The script keeps its writes from row to row, so each row counts only those it added.
    const std::size_t writesBefore = script->writes.size();
    EXPECT_EQ(product.Transact(Index(c.uid), nullptr, 0), c.want);
    EXPECT_EQ(script->writes.size() - writesBefore, c.replies.size());
    // The damage line goes with asking again: the set's damaged reply, with its single request,
    // does not log it.
    EXPECT_EQ(log.Contains("command " + CommandUidText(c.uid) + " reply damaged"),
              c.replies.size() > 1);
    EXPECT_TRUE(script->Done());
  }
}

// This decides which commands may be sent again after a damaged reply. 0x10FFF500 and 0x10FFF502
// differ only in their last byte and still fall on opposite sides, so the sub-command counts as
// well.
TEST(CommandDataSetQueries, OnlyReadingCommandsAreQueries) {
  for (const std::uint32_t uid : {0x10001500u, 0x10000000u, 0x10FFFB05u, 0x10FFF500u}) {
    EXPECT_TRUE(IsQueryCommand(CommandRow(FindCommandIndex(uid)))) << CommandUidText(uid);
  }
  for (const std::uint32_t uid : {0x10001800u, 0x10FFF502u, 0x10FFFB07u, 0x10FFFE00u,
                                  0x10000600u}) {
    EXPECT_FALSE(IsQueryCommand(CommandRow(FindCommandIndex(uid)))) << CommandUidText(uid);
  }
}

// For this family the length set on the product replaces the table's, and counts the two code
// bytes. With 9 set, 9 bytes pass and 7 do not; 0 turns the check off, so 12 pass.
TEST_F(ProductCommandsTest, MeasurementGasLengthComesFromModelFamilyTen) {
  product.SetInstrumentId(0x000A0001);
  const int index = Index(RecordingProduct::kMeasurementGas);
  const Bytes request = Pkt({0x01, 0x11});
  const struct {
    std::uint8_t gasLength;
    std::size_t replyLength;
    std::uint8_t want;
  } cases[] = {{9, 9, kProductOk}, {9, 7, kProductRespLengthWrong}, {0, 12, kProductOk}};
  for (const auto& c : cases) {
    product.SetGasResponseLength(c.gasLength);
    Bytes reply(c.replyLength, 0);
    reply[1] = 0x12;
    reply[0] = 0x01;
    script->Expect(request, Pkt(reply));
    EXPECT_EQ(product.Transact(index, nullptr, 0), c.want) << int{c.gasLength};
  }
  // Other families keep the table's 7 bytes.
  product.SetInstrumentId(0x00010001);
  // The gas length is still 0 from the last case, which would let any length through in family
  // ten. Refusing these nine bytes shows that the setting is ignored here.
  script->Expect(request, Pkt({0x01, 0x12, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(product.Transact(index, nullptr, 0), kProductRespLengthWrong);
}

TEST_F(ProductCommandsTest, RequestBeyondPacketIsRefusedUnwritten) {
  const Bytes data(4095, 0x55);  // code + 4095 = 4097 bytes
  EXPECT_EQ(product.Transact(Index(0x10002000), data.data(), static_cast<std::uint16_t>(data.size())),
            kProductPackFailed);
  // Two code bytes and 4094 data bytes make 4096, the largest packet accepted. The single write
  // counted below is this one, so the longer request never reached the link.
  const Bytes fits(4094, 0x55);
  script->Expect(Pkt(Concat({{0x00, 0x20}, fits})), Pkt({0x00, 0x21, 0x01}));
  EXPECT_EQ(product.Transact(Index(0x10002000), fits.data(), static_cast<std::uint16_t>(fits.size())),
            kProductOk);
  EXPECT_EQ(script->writes.size(), 1u);
}

TEST_F(ProductCommandsTest, OpenPortWhenOpenTouchesNothing) {
  LogLines log;
  ASSERT_TRUE(product.OpenPort());
  ASSERT_EQ(script->openRates.size(), 1u);
  EXPECT_TRUE(product.OpenPort());
  EXPECT_EQ(script->openRates.size(), 1u);
  // The line is logged on every call, even when the port is already open; only openRates tells
  // whether the link was opened.
  EXPECT_EQ(log.Count("Open port scripted0"), 2u);
  EXPECT_TRUE(product.ClosePort());
  EXPECT_FALSE(product.IsLinkOpen());
}

// A station and the detector docked in it share one link. Once a worker has closed it through the
// station, it reads closed to the detector too, and the detector's next open opens it again.
TEST_F(ProductCommandsTest, ALinkClosedThroughOneProductReadsClosedToEveryProductOnIt) {
  // Sharing the device manager and the device entry is what puts both products on one link.
  RecordingProduct docked;
  docked.SetDeviceManager(&com);
  docked.SetDeviceEntry(product.GetDeviceEntry());
  docked.SetSleeper(&sleeper);
  // The join ends the worker before the state is read, so the two threads never touch the products
  // at once. A failing ASSERT in here leaves only the lambda, and the test body goes on.
  std::thread([&] {
    ASSERT_TRUE(product.OpenPort());
    ASSERT_TRUE(docked.OpenPort());
    EXPECT_TRUE(docked.IsLinkOpen());
    EXPECT_TRUE(product.ClosePort());
  }).join();
  EXPECT_FALSE(product.IsLinkOpen());
  EXPECT_FALSE(docked.IsLinkOpen()) << "the link the station closed reads open to the detector";
  const std::size_t opens = script->openRates.size();
  EXPECT_TRUE(docked.OpenPort());
  EXPECT_EQ(script->openRates.size(), opens + 1) << "not opened again";
  EXPECT_TRUE(docked.IsLinkOpen());
  // An open link is not enough: a product reads it as open only after its own OpenPort, so the
  // station stays closed.
  EXPECT_FALSE(product.IsLinkOpen()) << "the station did not open it again";
  EXPECT_TRUE(docked.ClosePort());
}

// Code 15 is the last with a text. 16 gets the fallback and is logged in hexadecimal, as 0x10.
TEST(ProductResultTextTest, KnownAndUnknownCodes) {
  EXPECT_EQ(ProductResultText(0), "The product acted successfully");
  EXPECT_EQ(ProductResultText(1), "The command is not supported");
  EXPECT_EQ(ProductResultText(15), "The communication can't access");
  LogLines log;
  EXPECT_EQ(ProductResultText(16), "Unknown code");
  EXPECT_TRUE(log.Contains("can't find code 0x10 is wrong from ProductResultDescription array"));
}

// Uses no scripted fixture, since that would supply a link. Without a device manager the port
// cannot open, and all three ways of running commands report it as kProductNoAccess.
TEST(ProductListTest, UnopenableLinkGivesFifteen) {
  RecordingProduct product;  // no device manager
  const CommandStep list[] = {{0x10000000, "query busy status"}};
  EXPECT_EQ(product.ExecuteCommandList(list), kProductNoAccess);
  EXPECT_EQ(product.ExecuteCommandListAll(list), kProductNoAccess);
  EXPECT_EQ(product.ExecuteCommandById(0x10000000), kProductNoAccess);
}

}  // namespace
