// SingleGas against dorod-instrument-sim through the real serial transport: the alarm-event
// loop and the event log with more events than the table holds, bump tests and calibrations
// after the alarms, the clear, and the boot
// loader erasing, writing and reading back a sector of its flash image, and a reply of the
// largest packet size.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <numeric>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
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

// The records a single-gas view sorts by kind: alarms to its Alarm page, bump tests and
// calibrations to its Bump/Calibration page.
TEST_F(SingleGasLogBootSimTest, BumpTestsAndCalibrationsFollowTheAlarmsAndDecode) {
  Start({"--events", "2", "--bump-cal-events", "3", "--sensor-id", "0x0003"});
  ASSERT_EQ(gas.ExecuteCommandById(0x10001100), kProductOk);
  const std::uint8_t kinds[] = {1, 1, 13, 14, 13};
  ASSERT_EQ(gas.GetAlarmEventCount(), std::size(kinds));
  DefaultDatalogTables tables;
  DatalogParser parser(tables);
  for (std::uint16_t i = 0; i < std::size(kinds); ++i) {
    SCOPED_TRACE(i);
    std::array<std::uint8_t, 32> record{};
    gas.GetAlarmEvent(i, record.data());
    ASSERT_EQ(parser.ParseRecord(record.data(), record.size(), 255), 0);
    EXPECT_EQ(parser.GetKind(), kinds[i]);
    if (kinds[i] == 13) {
      EXPECT_TRUE(parser.GetBumpRecord().IsPassed());
      EXPECT_EQ(parser.GetBumpRecord().GetSensorId(), 0x0003);
    }
    if (kinds[i] == 14) {
      EXPECT_TRUE(parser.GetCalibrationRecord().IsPassed());
      EXPECT_EQ(parser.GetCalibrationRecord().GetSensorId(), 0x0003);
    }
  }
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
