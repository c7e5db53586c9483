// Nexbo against dorod-instrument-sim as a wireless gateway (family 24) through the real serial
// transport: search, normally and in its boot loader, and the firmware upgrade's sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "e2e/sim_process.h"
#include "model/gateway/nexbo.h"
#include "support/fake_sleeper.h"

namespace {

// Takes a Nexbo through a gateway's search and firmware upgrade against a simulator process. Start
// connects the gateway to the simulator's link and to a sink that keeps the records a search
// reports. The upgrade test then enters the boot loader, erases, writes and reads back one segment
// in each flash block, and returns to the application. The second test starts with the boot loader
// already running.
constexpr char kAccessCode[] = "QWERTYUI";

class Sink final : public SearchSink {
 public:
  // Keeps a copy of the whole record, so a test can check its fields after the search has
  // returned.
  void OnDeviceFound(DeviceRecord& record) override { records.push_back(record); }
  void OnNoAnswer() override { ++noAnswers; }
  std::vector<DeviceRecord> records;
  int noAnswers = 0;
};

class GatewaySimTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--family", "24", "--sn", "GWSIM0000024", "--access-code", kAccessCode});
    sim = std::make_unique<SimProcess>(std::move(options));
    ASSERT_TRUE(sim->Running());
    com = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim->Link()));
    ASSERT_EQ(com->EnumerateDevices(), 1);
    gateway.SetDeviceManager(com.get());
    gateway.SetDeviceIndex(0);
    gateway.BindDeviceEntry();
    gateway.SetBaudRate(115200);
    gateway.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
    gateway.SetSleeper(&sleeper);
    gateway.SetSearchSink(&sink);
    ASSERT_TRUE(gateway.OpenPort());
  }
  // The port is closed first because the gateway still points to com, and com is released before
  // the simulator that serves its link.
  void TearDown() override {
    gateway.ClosePort();
    com.reset();
    sim.reset();
  }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<CommonCom> com;
  FakeSleeper sleeper;
  Sink sink;
  Nexbo gateway;
};

TEST_F(GatewaySimTest, SearchThenTheUpgradeSequence) {
  Start();
  ASSERT_TRUE(gateway.Search(false));
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].label, "SIMULATED INSTRUMENT - GWSIM0000024");
  // The search leaves this field empty: the serial number stands only in the label at this stage.
  EXPECT_EQ(sink.records[0].serialNumber[0], '\0');
  EXPECT_EQ(sink.records[0].modelFamily, 24);
  ASSERT_TRUE(gateway.CheckLink());

  ASSERT_NE(gateway.ReadBootloaderVersion(), nullptr);
  ASSERT_TRUE(gateway.EnterBootloader());
  ASSERT_EQ(gateway.GetFlashBlockCount(), 2u);
  // The start address is set before the command because the request carries it: the journal must
  // show FFFB0B followed by 00000000.
  gateway.SetStartAddress(gateway.GetFlashStartAddress());
  ASSERT_EQ(gateway.ExecuteCommandById(0x10FFFB0B), kProductOk);
  EXPECT_EQ(static_cast<std::uint32_t>(gateway.GetTransferIndex()), 0x20240115u);
  EXPECT_EQ(sim->JournalLines("request FFFB0B 00000000").size(), 1u);  // the start address went

  // A test image over both blocks' first segments.
  for (std::size_t block = 0; block < gateway.GetFlashBlockCount(); ++block) {
    const std::uint32_t address = gateway.GetFlashBlockStart(block);
    const auto size = static_cast<std::uint16_t>(gateway.GetFlashBlockSegmentSize(block));
    std::vector<std::uint8_t> sector(size);
    // Block 0 counts up from 0 and block 1 from 16, so data read back from the wrong block would
    // not match.
    std::iota(sector.begin(), sector.end(), static_cast<std::uint8_t>(block * 16));
    ASSERT_TRUE(gateway.EraseBootloaderData(address, size));
    ASSERT_TRUE(gateway.WriteSector(address, size, sector.data()));
    ASSERT_TRUE(gateway.ReadBootloaderData(address, size));
    const auto back = gateway.GetBootLoader().GetData();
    EXPECT_TRUE(std::equal(back.begin(), back.end(), sector.begin(), sector.end())) << block;
  }
  ASSERT_TRUE(gateway.RunApp());
  // Answering with its serial number shows that the instrument is reachable again after it left
  // the boot loader.
  EXPECT_TRUE(gateway.Identify());
  EXPECT_STREQ(gateway.GetProductSn(), "GWSIM0000024");
}

TEST_F(GatewaySimTest, SearchInTheBootLoader) {
  Start({"--bootloader"});
  // The id is set by hand, with no identity read before the search. The expected label has a model
  // name and no serial number.
  gateway.SetInstrumentId(0x00020002);
  ASSERT_TRUE(gateway.Search(true));
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].label, "GX790 - IN BOOTLOADER");
  // Entering must also succeed when the boot loader is already running.
  ASSERT_TRUE(gateway.EnterBootloader());
  EXPECT_TRUE(gateway.RunApp());
}

}  // namespace
