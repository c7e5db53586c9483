// CalStation against dorod-instrument-sim as a docking station, through the real serial
// transport: a test log of a thousand records arrives whole and in order and decodes, the
// clear empties it, and the gas channels written are read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "model/station/cal_station.h"
#include "sim_process.h"
#include "support/sim_station_records.h"

namespace {

// Collects what CalStation::Search reports so that a test can inspect it after the call. The
// records are copies, but their docked models are raw pointers that this sink owns, so a record's
// models are valid only while the sink lives.
class Sink final : public SearchSink {
 public:
  void OnDeviceFound(DeviceRecord& record) override {
    records.push_back(record);
    // Takes ownership of each docked model here; nothing else in these tests may delete one.
    for (auto& docked : record.subDevices) owned.emplace_back(docked.model);
  }
  void OnNoAnswer() override {}
  std::vector<DeviceRecord> records;
  std::vector<std::unique_ptr<Product>> owned;
};

// Members are destroyed in reverse order: the station first, then the CommonCom it points to, then
// the simulator behind the link. Keep the declarations in this order.
class StationSimTest : public ::testing::Test {
 protected:
  // Returns void because the ASSERT macros need it. A test may call it again: each new simulator
  // is built before the assignment destroys the old one.
  void Start(std::vector<std::string> options) {
    sim = std::make_unique<SimProcess>(std::move(options));
    ASSERT_TRUE(sim->Running());
    com = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim->Link()));
    // Exactly one device must be listed, which makes index 0 below the simulator.
    ASSERT_EQ(com->EnumerateDevices(), 1);
    station.SetDeviceManager(com.get());
    station.SetDeviceIndex(0);
    station.BindDeviceEntry();
    station.SetBaudRate(115200);
  }
  // Runs before the members are destroyed, so the port closes while the CommonCom and the
  // simulator still exist.
  void TearDown() override { station.ClosePort(); }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<CommonCom> com;
  CalStation station;
};

TEST_F(StationSimTest, ThousandsOfTestRecordsArriveWholeAndInOrder) {
  constexpr std::size_t kRecords = 1000;
  // Taken once and used both for the simulator's option and for the expected names, so the two
  // sides cannot differ on the date.
  const std::string recordDate = SimRecordDate();
  Start({"--family", "5", "--station-records", std::to_string(kRecords), "--record-date", recordDate});
  ASSERT_TRUE(station.ReadDatalog());
  ASSERT_EQ(station.GetTestRecordCount(), kRecords);
  DefaultDatalogTables tables;
  DatalogParser parser(tables);
  std::vector<DatalogTextLine> lines;
  for (std::size_t i = 0; i < kRecords; ++i) {
    // Record numbers start at 0 and must equal the position, so a lost, repeated or swapped record
    // stops the test at the first mismatch.
    ASSERT_EQ(station.GetTestRecord(i)->number, i);
    ASSERT_EQ(parser.ParseRecord(station.GetTestRecordData(i), station.GetTestRecordLength(i), 5), 0) << i;
    parser.GetTextRecord().ReadLine(lines);
    ASSERT_EQ(lines.back().header, SimStationRecordName(i, recordDate));
  }

  // The log is read again after the clear, so the zero count reflects what the station now holds;
  // reading an empty log must still succeed.
  ASSERT_TRUE(station.ClearDatalog());
  ASSERT_TRUE(station.ReadDatalog());
  EXPECT_EQ(station.GetTestRecordCount(), 0u);
}

TEST_F(StationSimTest, IdentifyReadWriteAndReadBack) {
  Start({"--family", "7", "--sn", "STN000000007"});
  ASSERT_TRUE(station.Identify());
  EXPECT_EQ(station.GetSubDeviceCount(), 0);
  ASSERT_TRUE(station.ReadProductInfo());
  // Bit n stands for channel n: 0x0002 has only bit 1 set, which is the channel 1 written below.
  EXPECT_EQ(station.GetGasChannelBitmap(), 0x0002) << "a family-7 station has one gas inlet";
  station.SetChannelBottleLot(1, "LOT-NEW", 7);
  station.SetChannelGasConcentration(1, 0, 180000000);
  station.SetHibernateTimeout(120);
  ASSERT_TRUE(station.WriteProductIdentity());

  // A second CalStation has none of the values set above, so what it returns must have come from
  // the simulator.
  CalStation fresh;
  fresh.SetDeviceManager(com.get());
  fresh.SetDeviceIndex(0);
  fresh.BindDeviceEntry();
  ASSERT_TRUE(fresh.ReadProductInfo());
  EXPECT_EQ(fresh.GetChannelBottleLot(1), "LOT-NEW");
  EXPECT_EQ(fresh.GetChannelGasConcentration(1, 0), 180000000u);
  EXPECT_EQ(fresh.GetHibernateTimeout(), 120);
  // TearDown closes only the fixture's station, so this one is closed here.
  fresh.ClosePort();
}

TEST_F(StationSimTest, FourInletStationListsItsLogFiles) {
  Start({"--family", "16", "--station-records", "120"});
  ASSERT_TRUE(station.ReadLogFileNames());
  ASSERT_EQ(station.GetLogFileNameCount(), 120u);
  // Indexes start at 0, so the last of 120 files is number 119.
  EXPECT_STREQ(station.GetLogFileName(119), "LOG119.TXT");
  ASSERT_TRUE(station.ReadLogFile(7));
  EXPECT_STREQ(station.GetLogFileBuffer(), "Inlet test 7 passed");
}

TEST_F(StationSimTest, SearchListsTheDockedDetectorsAndLeavesTheRelayOff) {
  Start({"--family", "7", "--docked", "2", "--sn", "STN000000007"});
  Sink sink;
  station.SetSearchSink(&sink);
  ASSERT_TRUE(station.Search(false));
  ASSERT_EQ(sink.records.size(), 1u);
  // A reference into the sink's vector, valid as long as no further record is added.
  const DeviceRecord& record = sink.records[0];
  EXPECT_EQ(record.label, "SIMULATED INSTRUMENT - BENCH");
  ASSERT_EQ(record.subDevices.size(), 2u);
  // The position after @ counts from 1, while subDevices counts from 0.
  EXPECT_EQ(record.subDevices[0].label, "DOCKED GAS - DOCKED000001 @1");
  EXPECT_EQ(record.subDevices[1].label, "DOCKED GAS - DOCKED000002 @2");
  EXPECT_EQ(record.subDevices[1].modelFamily, 1);
  EXPECT_STREQ(record.subDevices[1].serialNumber.data(), "DOCKED000002");
  // Two docked detectors with two requests each make four.
  EXPECT_EQ(sim->JournalLines("request FFF502").size(), 4u);  // off before and after each
  const auto requests = sim->JournalLines("request ");
  ASSERT_FALSE(requests.empty());
  // rfind with position 0 matches only at the start of the line, so this checks that the very last
  // request is the relay one.
  EXPECT_EQ(requests.back().rfind("request FFF502", 0), 0u) << requests.back();
}

// Stations of the families that dock multi-gas and diffusion instruments probe each position
// with that family's model: the label carries the position where the family's rule says so.
TEST_F(StationSimTest, StationsListTheirDockedMultiGasAndDiffusionInstruments) {
  // Each case checks both docked entries: the label of the first, and the family and serial of the
  // second.
  struct Case {
    const char* family;
    const char* firstLabel;
    int dockedFamily;
    const char* serial;
  };
  const Case cases[] = {
      {"12", "DOCKED MULTI - DOCKMG000001 @1", 11, "DOCKMG000002"},
      {"15", "DOCKED DIFFUSION - DOCKDF000001", 14, "DOCKDF000002"},
      {"16", "DOCKED DIFFUSION - DOCKDF000001 @1", 14, "DOCKDF000002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    // The port must close before Start replaces the CommonCom and simulator that the previous
    // round used.
    station.ClosePort();
    Start({"--family", c.family, "--docked", "2", "--sn", "STN000000012"});
    Sink sink;
    station.SetSearchSink(&sink);
    ASSERT_TRUE(station.Search(false));
    ASSERT_EQ(sink.records.size(), 1u);
    const DeviceRecord& record = sink.records[0];
    ASSERT_EQ(record.subDevices.size(), 2u);
    EXPECT_EQ(record.subDevices[0].label, c.firstLabel);
    EXPECT_EQ(record.subDevices[1].modelFamily, c.dockedFamily);
    EXPECT_EQ(record.subDevices[1].bootloader, 0);
    EXPECT_STREQ(record.subDevices[1].serialNumber.data(), c.serial);
    EXPECT_EQ(sim->JournalLines("request FFF502").size(), 4u);
    const auto requests = sim->JournalLines("request ");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().rfind("request FFF502", 0), 0u) << requests.back();
  }
}

// The diagnostic mode against the simulated station: refused while locked and with a wrong
// code; once unlocked the switches, LEDs, key switch, TF test, ADC channels and memory blocks
// answer what the station holds.
TEST_F(StationSimTest, DiagnosticCommandsDriveAndReadTheStation) {
  Start({"--family", "5", "--access-code", "DIAGNOSE"});
  station.SetSwitches(1, 0, 0);
  EXPECT_NE(station.SetValve(), 0) << "switched while locked";
  station.SetInstrumentCodes(InstrumentCodes{"WRONGONE", std::nullopt});
  EXPECT_FALSE(station.UnlockDiagnostic());
  station.SetInstrumentCodes(InstrumentCodes{"DIAGNOSE", std::nullopt});
  ASSERT_TRUE(station.UnlockDiagnostic());

  station.SetSwitches(1, 1, 0);
  EXPECT_EQ(station.SetValve(), 0);
  EXPECT_EQ(station.SetPump(), 0);
  // The local switches are set to the opposite of what was sent, so the 1, 1 and 0 expected below
  // can only come from the station's answers.
  station.SetSwitches(0, 0, 1);
  EXPECT_EQ(station.ExecuteCommandById(0x10FFF984), 0);
  EXPECT_EQ(station.ExecuteCommandById(0x10FFF986), 0);
  EXPECT_EQ(station.ExecuteCommandById(0x10FFF988), 0);
  EXPECT_EQ(station.GetValveState(), 1);
  EXPECT_EQ(station.GetPumpState(), 1);
  EXPECT_EQ(station.GetBuzzerState(), 0);

  station.SetLeds(2, 1, 3, 1);
  EXPECT_EQ(station.SetRedLed(), 0);
  // Clears the local LED values after the red one was sent, so a red state of 1 must have been
  // read back.
  station.SetLeds(2, 0, 3, 0);
  EXPECT_EQ(station.ExecuteCommandById(0x10FFF980), 0);
  EXPECT_EQ(station.ExecuteCommandById(0x10FFF982), 0);
  EXPECT_EQ(station.GetRedLedState(), 1);
  EXPECT_EQ(station.GetGreenLedState(), 0) << "the green LED was never switched";

  station.SetKeySwitchSelector(2);
  EXPECT_EQ(station.ReadKeySwitchStatus(), 0);
  EXPECT_EQ(station.GetKeySwitchState(), 1);
  EXPECT_EQ(station.ReadTfTestResult(), 0);

  // Bits 0 and 15 of the mask select channels 0 and 15, the two values checked below.
  station.SetAdcChannelMask(0x8001);
  EXPECT_EQ(station.ReadAdc(), 0);
  EXPECT_EQ(station.GetAdcValue(0), 7);
  EXPECT_EQ(station.GetAdcValue(15), 1507);

  EXPECT_EQ(station.ExecuteCommandById(0x10FFF902), 0);
  EXPECT_EQ(station.GetMemoryBlockCount(), 2);
  // Index 1 is the second of the two blocks just counted.
  station.SetMemoryBlockIndex(1);
  EXPECT_EQ(station.ExecuteCommandById(0x10FFF903), 0);
  station.SetMemoryRange(0x1100, 8);
  EXPECT_EQ(station.ExecuteCommandById(0x10FFF904), 0);
  EXPECT_EQ(station.ExecuteCommandById(0x10FFF905), 0);
  // Equals the length of 8 given to SetMemoryRange.
  EXPECT_EQ(station.GetWriteDataResult(), 8u);

  ASSERT_TRUE(station.LockDiagnostic());
  // The same refusal as before the unlock: a nonzero result means the valve command was not
  // accepted.
  station.SetSwitches(0, 0, 0);
  EXPECT_NE(station.SetValve(), 0) << "switched after the lock";
}

}  // namespace

