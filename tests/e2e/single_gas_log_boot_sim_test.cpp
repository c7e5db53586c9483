// SingleGas against dorod-instrument-sim through the real serial transport: the alarm-event
// loop and the event log with more events than the table holds, the clear, and the boot
// loader erasing, writing and reading back a sector of its flash image, and a reply of the
// largest packet size.
#include <gtest/gtest.h>

#include <numeric>

#include "model/single_gas/single_gas.h"
#include "sim_process.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";

class SingleGasLogBootSimTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> options) {
    options.insert(options.end(), {"--family", "1", "--access-code", kAccessCode});
    sim = std::make_unique<SimProcess>(std::move(options));
    ASSERT_TRUE(sim->Running());
    com = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim->Link()));
    ASSERT_EQ(com->EnumerateDevices(), 1);
    gas.SetDeviceManager(com.get());
    gas.SetDeviceIndex(0);
    gas.BindDeviceEntry();
    gas.SetBaudRate(115200);
    gas.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
    gas.SetFlashWaitLimit(std::chrono::milliseconds(100));
    ASSERT_TRUE(gas.OpenPort());
    gas.SetInstrumentId(0x00010001);
  }
  void TearDown() override {
    gas.ClosePort();
    com.reset();
    sim.reset();
  }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<CommonCom> com;
  SingleGas gas;
};

TEST_F(SingleGasLogBootSimTest, EventsBeyondTheTableAreCountedToFiftyAndTheClearEmptiesTheLog) {
  Start({"--events", "60"});
  ASSERT_EQ(gas.ExecuteCommandById(0x10001100), kProductOk);
  EXPECT_EQ(gas.GetAlarmEventCount(), 50);
  std::array<std::uint8_t, 32> first{};
  gas.GetAlarmEvent(0, first.data());
  EXPECT_EQ(first[0], 1);  // the alarm kind

  ASSERT_TRUE(gas.ReadDatalog());
  EXPECT_EQ(gas.GetAlarmEventCount(), 50);
  std::array<std::uint8_t, 32> again{};
  gas.GetAlarmEvent(0, again.data());
  EXPECT_EQ(again, first);

  ASSERT_TRUE(gas.ClearDatalog());
  ASSERT_TRUE(gas.ReadDatalog());
  EXPECT_EQ(gas.GetAlarmEventCount(), 0);
}

TEST_F(SingleGasLogBootSimTest, ThousandsOfEventsReadAsTheFiftyTheTableHolds) {
  Start({"--events", "5000"});
  ASSERT_TRUE(gas.ReadDatalog());
  EXPECT_EQ(gas.GetAlarmEventCount(), 50);
}

TEST_F(SingleGasLogBootSimTest, BootLoaderWritesASectorThatReadsBack) {
  Start({});
  ASSERT_TRUE(gas.EnterBootloader());
  ASSERT_EQ(gas.GetBootLoader().GetFlashBlockCount(), 2u);
  EXPECT_EQ(gas.GetFlashEndAddress(), 0x1FFFFu);
  EXPECT_STREQ(gas.GetBootloaderVersionText(), "BL1.02");

  const std::uint32_t address = gas.GetFlashBlockStart(1);
  const auto size = static_cast<std::uint16_t>(gas.GetFlashBlockSegmentSize(1));
  std::vector<std::uint8_t> sector(size);
  std::iota(sector.begin(), sector.end(), std::uint8_t{3});
  ASSERT_TRUE(gas.EraseBootloaderData(address, size));
  ASSERT_TRUE(gas.WriteSector(address, size, sector.data()));
  ASSERT_TRUE(gas.ReadBootloaderData(address, size));
  const auto back = gas.GetBootLoader().GetData();
  EXPECT_TRUE(std::equal(back.begin(), back.end(), sector.begin(), sector.end()));

  ASSERT_TRUE(gas.ReadMcuId(true));
  EXPECT_EQ(static_cast<std::uint32_t>(gas.GetTransferIndex()), 0x20240115u);

  // A sector past the image is refused by the boot loader, not written somewhere else.
  EXPECT_FALSE(gas.WriteSector(0xFFFFF800, size, sector.data()));
}

// Get data of 4090 bytes is answered by a packet of 4102 bytes, the largest the protocol
// allows; it must arrive whole through the link's receive buffer.
TEST_F(SingleGasLogBootSimTest, TheLargestReplyPacketIsReceivedWhole) {
  Start({});
  ASSERT_TRUE(gas.EnterBootloader());
  const std::uint32_t address = gas.GetFlashBlockStart(1);
  const auto size = static_cast<std::uint16_t>(gas.GetFlashBlockSegmentSize(1));
  constexpr std::uint16_t kLength = 4090;  // code, sub command, result, length: 4096 payload bytes
  std::vector<std::uint8_t> image(3 * size);
  std::iota(image.begin(), image.end(), std::uint8_t{7});
  for (std::uint32_t at = 0; at < image.size(); at += size) {
    ASSERT_TRUE(gas.EraseBootloaderData(address + at, size));
    ASSERT_TRUE(gas.WriteSector(address + at, size, image.data() + at));
  }
  ASSERT_TRUE(gas.ReadBootloaderData(address, kLength));
  const auto back = gas.GetBootLoader().GetData();
  ASSERT_EQ(back.size(), kLength);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), image.begin()));
}

}  // namespace
