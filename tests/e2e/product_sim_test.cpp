// Product against dorod-instrument-sim on a pseudo-terminal, through the real serial
// transport and CommonCom: identification, reconnection, the boot loader, the compressed,
// multi-packet and stream transfers, and the simulator's faults.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/product/product.h"
#include "sim_process.h"
#include "support/glog_capture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kResetCode[] = "RST-CODE";
constexpr std::uint32_t kBurstUid = 0x10FFF303;

// A model stand-in that reads datalog records in one burst, as one reply or as a stream.
class BurstProduct : public Product {
 public:
  BurstProduct() { RegisterCommands(); }
  void RegisterCommands() override {
    Product::RegisterCommands();
    RegisterHandler(kBurstUid, static_cast<CommandHandlers::SendAction>(&BurstProduct::SendBurst),
                    static_cast<CommandHandlers::ResponseAction>(&BurstProduct::Record));
  }
  std::uint8_t SendBurst(int index) {
    // Log type 1, first record 0, three records.
    const std::uint8_t data[] = {1, 0, 0, 0, 0, 0, 3};
    return stream ? TransactStream(index, data, sizeof data)
                  : TransactMultiPacket(index, data, sizeof data);
  }
  std::uint8_t Record(const std::uint8_t* payload, std::uint16_t length) {
    records.push_back(length > 7 ? payload[7] : 0xFF);
    recordTimes.push_back(Clock::now());
    return 0;
  }
  bool stream = false;
  std::vector<int> records;
  std::vector<Clock::time_point> recordTimes;
};

class ProductSimTest : public ::testing::Test {
 protected:
  // Starts the simulator and binds the product to its link at the given rate.
  void Start(std::vector<std::string> options, std::uint32_t baudRate = 115200) {
    sim = std::make_unique<SimProcess>(std::move(options));
    ASSERT_TRUE(sim->Running());
    com = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim->Link()));
    ASSERT_EQ(com->EnumerateDevices(), 1);
    product.SetDeviceManager(com.get());
    product.SetDeviceIndex(0);
    product.BindDeviceEntry();
    product.SetBaudRate(baudRate);
    product.SetInstrumentCodes(InstrumentCodes{kAccessCode, kResetCode});
  }

  void TearDown() override {
    product.ClosePort();
    product.ResetState();
    com.reset();
    sim.reset();
  }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<CommonCom> com;
  BurstProduct product;
};

TEST_F(ProductSimTest, IdentifyAt9600AfterWakeUpBurst) {
  Start({"--asleep", "--baud-only", "9600", "--product-id", "0x00010001"}, 9600);
  EXPECT_TRUE(product.Identify());
  EXPECT_EQ(product.GetInstrumentId(), 0x00010001u);
  EXPECT_STREQ(product.GetProductName(), "Simulated instrument");
  const auto wakeUps = sim->JournalLines("wake-up");
  ASSERT_FALSE(wakeUps.empty());
  EXPECT_EQ(wakeUps.front(), "wake-up 1440 baud 9600");
  EXPECT_FALSE(sim->JournalLines("ignored 0000 asleep").empty());
}

TEST_F(ProductSimTest, ReconnectSendsResetFramesAtThreeRates) {
  Start({"--baud-reset-code", kResetCode});
  GlogCapture log;
  EXPECT_TRUE(product.Reconnect());
  EXPECT_EQ(sim->JournalLines("baud-reset"),
            (std::vector<std::string>{"baud-reset accepted baud 19200",
                                      "baud-reset accepted baud 9600",
                                      "baud-reset accepted baud 4800"}));
  EXPECT_FALSE(sim->JournalLines("request 0015 ").empty());
  EXPECT_EQ(log.All().find(kResetCode), std::string::npos);
}

TEST_F(ProductSimTest, TryBootloaderFindsWaitingBootLoader) {
  Start({"--bootloader"});
  EXPECT_FALSE(product.IsReady());
  EXPECT_TRUE(product.TryBootloader());
  EXPECT_STREQ(product.GetBootloaderVersion(), "BL1.02");
}

TEST_F(ProductSimTest, EnterBootloaderNeverLogsTheAccessCode) {
  Start({"--access-code", kAccessCode});
  GlogCapture log;
  ASSERT_NE(product.EnterBootloader(), nullptr);
  EXPECT_STREQ(product.GetBootloaderVersion(), "BL1.02");
  const std::string text = log.All();
  EXPECT_EQ(text.find(kAccessCode), std::string::npos);
  EXPECT_EQ(text.find("51 57 45 52"), std::string::npos) << text;  // "QWER" in hex
  EXPECT_FALSE(sim->JournalLines("request FFFB00 (8 secret bytes)").empty());
}

TEST_F(ProductSimTest, CompressedProductId) {
  Start({"--product-id", "0x00040001"});
  product.SetCommandResult(1);
  EXPECT_EQ(product.ExecuteCommandById(0x10001500), kProductOk);
  EXPECT_EQ(product.GetInstrumentId(), 0x00040001u);
  EXPECT_FALSE(sim->JournalLines("request FFF2 ").empty());
}

TEST_F(ProductSimTest, MultiPacketSkipsTheDamagedPacket) {
  Start({"--fault", "crc@2"});
  EXPECT_EQ(product.ExecuteCommandById(kBurstUid), kProductOk);
  EXPECT_EQ(product.records, (std::vector<int>{0, 2}));
}

// A reply packet that stalls half way, as on a loaded machine, for longer than the port's read
// interval but within its command's reply wait: it is read whole the first time, alone and as
// each packet of a burst.
TEST_F(ProductSimTest, PacketPausedHalfWayIsReadWholeTheFirstTime) {
  Start({"--packet-pause", "250", "--sn", "SIMPAUSE01"});
  EXPECT_EQ(product.ExecuteCommandById(0x10001700), kProductOk);
  EXPECT_STREQ(product.GetProductSn(), "SIMPAUSE01");
  EXPECT_EQ(product.ExecuteCommandById(kBurstUid), kProductOk);
  EXPECT_EQ(product.records, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(sim->JournalLines("request 0017").size(), 1u);
  EXPECT_EQ(sim->JournalLines("request FFF303").size(), 1u);
}

TEST_F(ProductSimTest, StreamEndsAfterThreeSecondsOfSilence) {
  Start({"--burst-gap", "300"});
  product.stream = true;
  EXPECT_EQ(product.ExecuteCommandById(kBurstUid), kProductOk);
  const auto end = Clock::now();
  ASSERT_EQ(product.records, (std::vector<int>{0, 1, 2}));
  // Three budgets of 1 s after the last burst. The peeks never wait on the port, so only a
  // 1 ms poll and scheduling delays lie beyond the window.
  const auto silence = std::chrono::duration_cast<milliseconds>(end - product.recordTimes.back());
  EXPECT_GE(silence.count(), 3000);
  EXPECT_LT(silence.count(), 3200);
}

struct FaultCase {
  const char* name;
  const char* fault;
  std::uint8_t want;
  std::size_t requests;  // "get product id" requests the simulator saw
};

// A damaged reply to a query is asked for once more; silence and a dropped link are not.
TEST_F(ProductSimTest, FaultsTable) {
  const FaultCase cases[] = {
      {"silence", "silence@1", kProductRespTimeout, 1},
      {"damaged CRC, then whole", "crc@1", kProductOk, 2},
      {"short reply, then whole", "short@1", kProductOk, 2},
      {"every reply damaged", "crc", kProductParseFailed, 2},
      {"every reply short", "short", kProductParseFailed, 2},
      {"dropped link", "drop@1", kProductRespTimeout, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start({"--product-id", "0x00040001", "--fault", c.fault});
    EXPECT_EQ(product.Transact(FindCommandIndex(0x10001500), nullptr, 0), c.want);
    EXPECT_EQ(sim->JournalLines("request 0015 ").size(), c.requests);
    if (c.want == kProductOk) {
      EXPECT_EQ(product.GetInstrumentId(), 0x00040001u);
    }
    TearDown();
  }
}

// The instrument may have carried out a set whose reply came damaged: it is not sent again.
TEST_F(ProductSimTest, DamagedReplyToASetFailsWithoutSendingItTwice) {
  Start({"--fault", "crc@1"});
  GlogCapture log;
  const std::uint8_t sn[] = {'N', 'E', 'W', 'S', 'N'};
  EXPECT_EQ(product.Transact(FindCommandIndex(0x10001800), sn, sizeof sn), kProductParseFailed);
  EXPECT_EQ(sim->JournalLines("request 0018 ").size(), 1u);
  EXPECT_FALSE(log.Contains("asking again"));
}

}  // namespace
