// FixedGas against dorod-instrument-sim as a fixed detector (family 26) through the real serial
// transport: search, the configuration read through the relay, both restore lists with what
// the simulator kept, the boot loader, and the controller's faults (an unrelated packet before
// every reply, a relay off left unanswered).
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "model/fixed/fixed_gas.h"
#include "sim_process.h"
#include "support/fake_sleeper.h"

namespace {

// Runs a FixedGas against a simulator process that each test starts for itself. Start wires the
// process, its link, CommonCom and gas in that order, and the tests then drive gas through its own
// calls. The results are checked from two sides: the values gas holds afterwards, and the requests
// and replies in the simulator's journal. The restore test has to read first, since the lists it
// then writes carry what that read left in gas.
constexpr char kAccessCode[] = "QWERTYUI";

class Sink final : public SearchSink {
 public:
  void OnDeviceFound(DeviceRecord& record) override { labels.push_back(record.label); }
  void OnNoAnswer() override { ++noAnswers; }
  std::vector<std::string> labels;
  int noAnswers = 0;
};

class FixedSimTest : public ::testing::Test {
 protected:
  // The same access code goes to the simulator and to gas, so the two agree. Index 0 is the one
  // device that the enumeration must have found.
  void Start(std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--sn", "FXSIM0000042", "--access-code", kAccessCode});
    sim = std::make_unique<SimProcess>(std::move(options));
    ASSERT_TRUE(sim->Running());
    com = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim->Link()));
    ASSERT_EQ(com->EnumerateDevices(), 1);
    gas.SetDeviceManager(com.get());
    gas.SetDeviceIndex(0);
    gas.BindDeviceEntry();
    gas.SetBaudRate(115200);
    gas.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
    gas.SetSleeper(&sleeper);
    ASSERT_TRUE(gas.OpenPort());
  }
  // Gas holds a raw pointer to com, so its port is closed while com still exists; the simulator,
  // whose link com uses, goes last.
  void TearDown() override {
    gas.ClosePort();
    com.reset();
    sim.reset();
  }

  // The requests the simulator got, in order, without their baud suffix.
  std::vector<std::string> Requests() const {
    std::vector<std::string> requests;
    for (std::string line : sim->JournalLines("request ")) {
      // "request " is 8 characters long. In "request 0016 00080002 baud..." the suffix starts at
      // 21, so 13 characters stay: "0016 00080002". A request without data keeps the space after
      // its code, as in "0000 ".
      requests.push_back(line.substr(8, line.find(" baud") - 8));
    }
    return requests;
  }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<CommonCom> com;
  FakeSleeper sleeper;
  FixedGas gas;
};

std::string HexText(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // The unsigned type keeps bytes from 0x80 up from becoming negative indexes into kDigits. 'G' is
  // 0x47 and gives "47".
  for (const unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0xF];
  }
  return hex;
}

TEST_F(FixedSimTest, ReadConfigurationThenBothRestoreListsWriteBackWhatWasRead) {
  Start({"--product-id", "0x00080002", "--unrelated-packet"});
  Sink sink;
  gas.SetSearchSink(&sink);
  ASSERT_TRUE(gas.Search(false));
  ASSERT_EQ(sink.labels.size(), 1u);
  EXPECT_EQ(sink.labels[0], "SIMULATED INSTRUMENT - FXSIM0000042");

  ASSERT_TRUE(gas.ReadConfiguration());
  EXPECT_STREQ(gas.GetDockedSn(), "UNIT00000001");
  EXPECT_EQ(gas.GetDockedInstrumentId(), 0xFFFE002Bu);
  EXPECT_EQ(gas.GetSetParameterMask(), 0x0133);
  EXPECT_FALSE(gas.IsRelayOn());
  auto requests = Requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests.back(), "FFF502 ");  // the relay is left off
  // The unit's serial number came through the relay, after the relay went on.
  const auto replies = sim->JournalLines("reply ");
  EXPECT_TRUE(std::any_of(replies.begin(), replies.end(), [](const std::string& line) {
    return line.find("0018" + HexText("UNIT00000001")) != std::string::npos;
  }));

  // Counts the requests of the search and the read, so that the comparison below starts at the
  // first write.
  const std::size_t before = Requests().size();
  ASSERT_TRUE(gas.WriteFactorySettings());
  ASSERT_TRUE(gas.SetRelayOn(0));
  ASSERT_TRUE(gas.WriteFactoryIdentity());
  ASSERT_EQ(gas.SetRelayOff(), 1);
  requests = Requests();
  const std::vector<std::string> restored(requests.begin() + static_cast<std::ptrdiff_t>(before),
                                          requests.end());
  // The serial number goes out as 31 bytes: 12 characters and 19 zero bytes, two hex digits each.
  std::string sn31 = HexText("FXSIM0000042") + std::string(2 * 19, '0');
  std::string unitSn31 = HexText("UNIT00000001") + std::string(2 * 19, '0');
  // The order matters as much as the content. The lines before FFF501 restore the detector itself;
  // those after it go through the relay to the unit, with the id and serial number read from it
  // earlier, until FFF502 ends the relay.
  const std::vector<std::string> want = {
      "0000 ",
      "0016 00080002",
      "0020 " + HexText("GX600") + "00",
      "0018 " + sn31,
      "001C 0001330000" + std::string("00C8") + "000000640000" + "01F4" + "000003E8" + "00000002",
      "0104 50323C",
      "0108 032003200320",
      "003C 00000041",
      "0160 00000BB8000007D0",
      "FFF900 (8 secret bytes)",
      "FFF9A0 01",
      "FFF9A2 1405",
      "FFF901 ",
      "FFF501 0000",
      "0000 ",
      "0016 FFFE002B",
      "0018 " + unitSn31,
      "FFF900 (8 secret bytes)",
      "FFF983 420800003F800000",
      "FFF901 ",
      "FFF502 ",
  };
  EXPECT_EQ(restored, want);
}

TEST_F(FixedSimTest, SilentRelayOffStillEndsTheRead) {
  Start({"--family", "26", "--silent-relay-off"});
  ASSERT_TRUE(gas.ReadConfiguration());
  EXPECT_FALSE(gas.IsRelayOn());
  // The relay off is sent twice without an answer, and the read still succeeds with the relay
  // counted as off.
  EXPECT_EQ(sim->JournalLines("unanswered FFF502").size(), 2u);
}

TEST_F(FixedSimTest, BootLoaderErasesWritesReadsBackAndRunsTheApplication) {
  Start({"--family", "26"});
  ASSERT_TRUE(gas.EnterBootloader());
  ASSERT_EQ(gas.GetFlashBlockCount(), 2u);
  const std::uint32_t address = gas.GetFlashBlockStart(1);
  const auto size = static_cast<std::uint16_t>(gas.GetFlashBlockSegmentSize(1));
  std::vector<std::uint8_t> sector(size);
  // The bytes count up from 7 and wrap after 255, so index 249 holds 0.
  std::iota(sector.begin(), sector.end(), std::uint8_t{7});
  ASSERT_TRUE(gas.EraseBootloaderData(address, size));
  ASSERT_TRUE(gas.WriteSector(address, size, sector.data()));
  ASSERT_TRUE(gas.ReadBootloaderData(address, size));
  const auto back = gas.GetBootLoader().GetData();
  EXPECT_TRUE(std::equal(back.begin(), back.end(), sector.begin(), sector.end()));
  EXPECT_TRUE(gas.RunApp());
  EXPECT_TRUE(gas.Identify());
}

}  // namespace
