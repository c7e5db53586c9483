// Readiness, identification with the wake-up burst, reconnection with the baud-rate reset,
// the boot-loader probe, and copying one object into another.
#include <gtest/gtest.h>

#include "model/log_lines.h"
#include "model/scripted_link.h"

namespace {

using std::chrono::milliseconds;

// Checks how a Product finds, wakes and identifies an instrument, using a scripted link in place
// of a serial port. Each Expect queues one request and its answer, and an Expect without an answer
// stands for a silent instrument. Identification runs in a fixed order: the busy query must come
// back idle, then the id is read, then the name. The scripted link records wake-up bytes and open
// rates, and the sleeper records pauses, so timing is compared exactly. The last three tests use
// plain Product objects with no link.
const Bytes kBusy = Pkt({0x00, 0x00});
const Bytes kIdle = Pkt({0x00, 0x01, 0x00});
const Bytes kGetId = Pkt({0x00, 0x15});
const Bytes kIdReply = Pkt({0x00, 0x16, 0x00, 0x01, 0x00, 0x01});
const Bytes kGetName = Pkt({0x00, 0x21});
const Bytes kNameReply = Pkt({0x00, 0x22, 'G', 'X', 0});
const Bytes kGetBootVersion = Pkt({0xFF, 0xFB, 0x03});

class ProductConnectionTest : public ScriptedProductTest {};

TEST_F(ProductConnectionTest, FastSerialLinkGetsNoWakeUpBurst) {
  script->Expect(kBusy);
  EXPECT_FALSE(product.Identify());
  EXPECT_EQ(script->wakeUpBytes, 0u);
}

TEST_F(ProductConnectionTest, SlowSerialLinkSendsUpToFiveBursts) {
  product.SetBaudRate(9600);
  // Six busy queries frame five bursts: one goes out before the first burst and one after each
  // burst.
  for (int i = 0; i < 6; ++i) script->Expect(kBusy);
  EXPECT_FALSE(product.Identify());
  EXPECT_EQ(script->wakeUpBytes, 5u * 1440u);
  std::vector<milliseconds> pauses;
  for (int i = 0; i < 5; ++i) {
    // Each burst costs two pauses, 10 ms then 300 ms, so five failed bursts add up to 1550 ms. The
    // list is compared whole, so an extra or reordered pause fails the test.
    pauses.push_back(milliseconds(10));
    pauses.push_back(milliseconds(300));
  }
  EXPECT_EQ(sleeper.Sleeps(), pauses);
}

TEST_F(ProductConnectionTest, SlowSerialLinkAnswersAfterSecondBurst) {
  product.SetBaudRate(9600);
  script->Expect(kBusy);
  script->Expect(kBusy);
  // The third query is the first to get an idle answer, so only two bursts, 2880 bytes, have gone
  // out.
  script->Expect(kBusy, kIdle);
  script->Expect(kGetId, kIdReply);
  script->Expect(kGetName, kNameReply);
  EXPECT_TRUE(product.Identify());
  EXPECT_EQ(script->wakeUpBytes, 2u * 1440u);
  // The four bytes after the two code bytes are read high byte first: 00 01 00 01 gives
  // 0x00010001.
  EXPECT_EQ(product.GetInstrumentId(), 0x00010001u);
  EXPECT_STREQ(product.GetProductName(), "GX");
}

TEST_F(ProductConnectionTest, ReconnectResetsBaudRateThenIdentifies) {
  // This frame is expected raw, without the Pkt wrapping the other requests have.
  const Bytes frame = {0x00, 0x10, 0x02, 0x00, 0x00, 0x03, 0x06,
                       'R',  'S',  'T',  '-',  'C',  'O',  'D', 'E'};
  // Three frames match the three slow opens at 19200, 9600 and 4800. The fourth open, at 115200,
  // carries the identification.
  for (int i = 0; i < 3; ++i) script->Expect(frame);
  script->Expect(kBusy, kIdle);
  script->Expect(kGetId, kIdReply);
  script->Expect(kGetName, kNameReply);
  LogLines log;
  EXPECT_TRUE(product.Reconnect());
  EXPECT_EQ(script->openRates, (std::vector<std::uint32_t>{19200, 9600, 4800, 115200}));
  EXPECT_EQ(product.GetBaudRate(), 115200u);
  // The code is part of the bytes sent, but its text must not reach the log.
  EXPECT_EQ(log.All().find("RST-CODE"), std::string::npos);
}

TEST_F(ProductConnectionTest, ReconnectTriesIdentifyThreeTimes) {
  product.SetInstrumentCodes(InstrumentCodes{});  // no frames without a code
  for (int i = 0; i < 3; ++i) script->Expect(kBusy);
  EXPECT_FALSE(product.Reconnect());
  // Three attempts give three pauses, so the 100 ms wait belongs to each attempt and not just to
  // the gaps between them.
  EXPECT_EQ(sleeper.Sleeps(), (std::vector<milliseconds>(3, milliseconds(100))));
}

TEST_F(ProductConnectionTest, TryBootloaderNeverAsksProductIdWhenSilent) {
  // Three unanswered version queries use up the attempts, and no id request is queued after them.
  for (int i = 0; i < 3; ++i) script->Expect(kGetBootVersion);
  EXPECT_FALSE(product.TryBootloader());

  script->Expect(kGetBootVersion);
  // An answer to the second query ends the retries. The text starts after three code bytes here,
  // and the id request follows.
  script->Expect(kGetBootVersion, Pkt({0xFF, 0xFC, 0x03, 'B', 'L', '1', 0}));
  script->Expect(kGetId, kIdReply);
  EXPECT_TRUE(product.TryBootloader());
  EXPECT_STREQ(product.GetBootloaderVersion(), "BL1");
}

TEST_F(ProductConnectionTest, EnterBootloaderAndVersionNumberGiveTextOrNull) {
  // The instrument answers, but with status 0, and that refusal is what yields the null pointer.
  script->Expect(Pkt({0xFF, 0xFB, 0x00, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I'}),
                 Pkt({0xFF, 0xFC, 0x00, 0x00}));
  EXPECT_EQ(product.EnterBootloader(), nullptr);
  // Reading the version asks for readiness first, so the idle answer has to be queued ahead of it.
  script->Expect(kBusy, kIdle);
  script->Expect(Pkt({0x00, 0x23}), Pkt({0x00, 0x24, 'V', '2', 0}));
  const char* version = product.ReadVersionNumber();
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version, "V2");
}

TEST(ProductIdTest, FamilyPredicates) {
  // The upper half alone marks a station (0x000B to 0x000D, whatever follows). For four-gas models
  // the lower half counts too: 0x00040004 matches and 0x00040005 does not.
  const struct {
    std::uint32_t id;
    bool station;
    bool fourGas;
  } cases[] = {
      {0x000B0001, true, false},  {0x000CFFFF, true, false}, {0x000D0000, true, false},
      {0x00010001, false, false}, {0x00040004, false, true}, {0x0004F084, false, true},
      {0x00047004, false, true},  {0x00040005, false, false},
  };
  Product product;
  for (const auto& c : cases) {
    product.SetInstrumentId(c.id);
    EXPECT_EQ(product.IsStationFamily(), c.station) << std::hex << c.id;
    EXPECT_EQ(product.IsFourGasModel(), c.fourGas) << std::hex << c.id;
  }
}

TEST(ProductStateTest, CopyFromTakesIdentityAndLinkButNotFlags) {
  Product probe;
  probe.SetDeviceIndex(3);
  probe.SetInstrumentId(0x00040001);
  probe.SetTransferIndex(7);
  probe.SetProductModel("GX900");
  probe.SetUsePcTime(true);
  probe.SetLinkOpen(true);
  probe.SetInfoRead(true);
  probe.SetStartAddress(0x1234);

  Product model;
  model.SetRunMode(4);
  // These two are set on the target, so finding them cleared afterwards shows that Assign resets
  // the target as well as copying into it.
  model.SetLogDownloaded(true);
  model.AppendReceivedRecord({});
  model.Assign(probe);
  EXPECT_EQ(model.GetDeviceIndex(), 3);
  EXPECT_EQ(model.GetInstrumentId(), 0x00040001u);
  EXPECT_EQ(model.GetTransferIndex(), 7);
  EXPECT_STREQ(model.GetProductModel(), "GX900");
  EXPECT_TRUE(model.GetUsePcTime());
  EXPECT_FALSE(model.IsLinkOpen());
  EXPECT_FALSE(model.IsInfoRead());
  EXPECT_FALSE(model.IsLogDownloaded());
  EXPECT_TRUE(model.GetReceivedRecords().empty());
  EXPECT_EQ(model.GetStartAddress(), 0u);  // not copied, and kept by the reset
  EXPECT_EQ(model.GetRunMode(), 4);        // kept by the reset

  model.ResetState();
  // The reset value of the transfer index is -1, not 0.
  EXPECT_EQ(model.GetTransferIndex(), -1);
  EXPECT_EQ(model.GetInstrumentId(), 0u);
  EXPECT_STREQ(model.GetProductModel(), "");
  EXPECT_EQ(model.GetRunMode(), 4);
  EXPECT_EQ(model.GetHandlerMap().size(), 20u);
}

TEST(ProductPairListTest, ContainsAddRemove) {
  Product product;
  std::vector<CommandStep> list = {{0x10000000, "a"}, {0x10001500, "b"}, {0x10000000, "c"}};
  EXPECT_TRUE(product.PairListContains(list, 0x10001500));
  EXPECT_FALSE(product.PairListContains(list, 0x10001600));
  product.PairListAdd(list, {0x10001600, "d"});
  EXPECT_EQ(list.back().uid, 0x10001600u);
  // Removal goes by uid and takes the first match only: "a" goes, while "c" with the same uid
  // stays.
  product.PairListRemove(list, 0x10000000, "not compared");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_STREQ(list[0].name, "b");
  EXPECT_STREQ(list[1].name, "c");
  // Removing an absent uid leaves the list as it was.
  product.PairListRemove(list, 0x10009999, "");
  EXPECT_EQ(list.size(), 3u);
}

}  // namespace
