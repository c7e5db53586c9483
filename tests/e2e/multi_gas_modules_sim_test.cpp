// MultiGas against dorod-instrument-sim as a pumped multi-gas detector with four sensor
// modules (the second a dual module): the module scan, per-module versions and calibration
// points, sensor settings, users, custom gases and radio written and read back, and the boot
// loader writing a sector that reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "model/multi_gas/multi_gas.h"
#include "sim_process.h"

namespace {

// Drives a MultiGas against a simulated detector whose sensor modules are reached through a relay.
// SetUp starts a new simulator for each test, so settings written in one test do not reach the
// next. The round-trip tests write with one object, close its port and read back with a second one
// opened on the same device. The derived fixture adds a relay delay and time stamps, and its test
// works out from the journal who answered each id request.
constexpr char kAccessCode[] = "QWERTYUI";

class MultiGasModulesSimTest : public ::testing::Test {
 protected:
  // The simulator's options beyond the detector itself.
  virtual std::vector<std::string> MoreOptions() const { return {}; }

  // MoreOptions is virtual and SetUp runs after the whole fixture is built, so a derived fixture's
  // options are the ones that arrive here.
  void SetUp() override {
    std::vector<std::string> options = {"--family", "11", "--sn", "MG0000000001", "--access-code", kAccessCode};
    const std::vector<std::string> more = MoreOptions();
    options.insert(options.end(), more.begin(), more.end());
    sim = std::make_unique<SimProcess>(std::move(options));
    ASSERT_TRUE(sim->Running());
    com = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim->Link()));
    ASSERT_EQ(com->EnumerateDevices(), 1);
    Open(gas);
  }
  // Some tests have already closed gas themselves, so this close may be the second one. Com has to
  // outlive it, because gas keeps a raw pointer to com.
  void TearDown() override {
    gas.ClosePort();
    com.reset();
    sim.reset();
  }
  // Also used for a second object in the round-trip tests. They close gas first, since both
  // objects use device 0 of the same com.
  void Open(MultiGas& g) {
    g.SetDeviceManager(com.get());
    g.SetDeviceIndex(0);
    g.BindDeviceEntry();
    g.SetBaudRate(115200);
    g.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
    g.SetSettingsFlags(false, false);
    ASSERT_TRUE(g.OpenPort());
  }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<CommonCom> com;
  MultiGas gas;
};

TEST_F(MultiGasModulesSimTest, ScanFillsPositionsAndKeepsTheInstrumentIdentity) {
  ASSERT_TRUE(gas.ReadIdentity());
  ASSERT_TRUE(gas.ReadSensorModuleCount());
  ASSERT_EQ(gas.GetSubDeviceCount(), 4);
  const std::uint32_t instrumentId = gas.GetInstrumentId();

  ASSERT_TRUE(gas.ScanSensorModules());
  // Four modules give five positions, because the dual module takes two: module 0 is position 0,
  // module 1 is positions 1 and 2, module 2 is position 3 and module 3 is position 4.
  EXPECT_EQ(gas.GetSensorModuleCount(), 5);
  const std::uint32_t sensors[] = {0xFFFE0001, 0xFFFE0001, 0xFFFE0002, 0xFFFE0003, 0xFFFE0026};
  const char* serials[] = {"MODCO0000001", "HALFCO000001", "HALFH2S00001", "MODO20000001",
                           "MODLEL000001"};
  for (std::size_t p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(gas.sensors_[p].sensorId, sensors[p]);
    EXPECT_STREQ(gas.sensors_[p].serialNumber.data(), serials[p]);
  }
  // A half of the dual module has its own sensor id, 0xFFFE0001 here, and keeps the id of the
  // module beside it.
  EXPECT_EQ(gas.sensors_[1].moduleId, 0xFFFE0020u);
  // The scan asks the modules for their identities too; the detector's own id and serial number
  // must survive that.
  EXPECT_EQ(gas.GetInstrumentId(), instrumentId);
  EXPECT_STREQ(gas.GetProductSn(), "MG0000000001");

  // Calibration points: two per sensor, three for oxygen, the dual module half by half.
  ASSERT_TRUE(gas.ReadModuleCalibrationPoints());
  // Indexes are position, then point: [3][2] is the third point of the oxygen sensor, and [2][1]
  // the second point of the dual module's second half.
  EXPECT_EQ(gas.calibrationPoints_[3][2].second, 1002u);
  EXPECT_EQ(gas.calibrationPoints_[2][1].second, 1001u);
  // This stays the number of modules, not the five positions.
  EXPECT_EQ(gas.GetSubDeviceCount(), 4);
}

TEST_F(MultiGasModulesSimTest, SensorSettingsWrittenAreReadBack) {
  ASSERT_EQ(gas.ExecuteCommandById(0x10000100), 0);
  ASSERT_EQ(gas.GetSensorCount(), 4);
  EXPECT_EQ(gas.hasO2Sensor_, 1);
  // Picks the sensor that the commands below work on; the reading object has to pick the same one.
  gas.currentSensor_ = 1;
  auto& sensor = gas.sensors_[1];
  sensor.highAlarm = 150;
  sensor.lowAlarm = 75;
  sensor.unit = 2;
  sensor.bumpInterval = 14;
  sensor.calibrationInterval = 90;
  sensor.calibrationGasId = 0x21;
  sensor.measurementGasId = 0x22;
  sensor.calibrationYear = 2026;
  sensor.calibrationMonth = 3;
  sensor.calibrationDay = 4;
  // The same mask is set as parameterRequestMask_ on the reading object, so the read asks for the
  // parameters that were written.
  gas.setParameterMask_ = 0x0103;
  gas.wideIntervals_ = 1;
  // Each of these write ids is 0x100 above its read id in the second loop, for example 0x10001C00
  // and 0x10001B00.
  for (const std::uint32_t uid : {0x10001C00u, 0x10012400u, 0x10011200u, 0x10010200u}) {
    EXPECT_EQ(gas.ExecuteCommandById(uid), 0) << std::hex << uid;
  }

  // A new object holds none of the values set above, so a match proves they went through the
  // instrument.
  MultiGas fresh;
  gas.ClosePort();
  Open(fresh);
  fresh.currentSensor_ = 1;
  fresh.parameterRequestMask_ = 0x0103;
  for (const std::uint32_t uid : {0x10001B00u, 0x10012300u, 0x10011100u, 0x10010100u}) {
    EXPECT_EQ(fresh.ExecuteCommandById(uid), 0) << std::hex << uid;
  }
  const auto& back = fresh.sensors_[1];
  EXPECT_EQ(back.highAlarm, 150);
  EXPECT_EQ(back.lowAlarm, 75);
  EXPECT_EQ(back.unit, 2);
  EXPECT_EQ(back.bumpInterval, 14);
  EXPECT_EQ(back.calibrationInterval, 90);
  EXPECT_EQ(back.measurementGasId, 0x22);
  EXPECT_EQ(back.calibrationYear, 2026);
  EXPECT_EQ(back.calibrationDay, 4);
  fresh.ClosePort();
}

TEST_F(MultiGasModulesSimTest, UsersCustomGasesAndRadioRoundTrip) {
  ASSERT_EQ(gas.ExecuteCommandById(0x10003500), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gas.GetPassword()), gas.GetPasswordLength()),
            "1234");
  // The length is set with the characters, as copy_n adds no terminator and readers take exactly
  // that many bytes.
  gas.passwordLength_ = 6;
  std::copy_n("A1B2C3", 6, gas.password_.begin());
  EXPECT_EQ(gas.ExecuteCommandById(0x10003600), 0);

  ASSERT_EQ(gas.ExecuteCommandById(0x10014100), 0);
  ASSERT_EQ(gas.teamUsers_.size(), 16u);
  EXPECT_EQ(gas.teamUsers_[1], "BOB");
  // Ten characters on purpose: only the first eight, "CAROLINE", come back below.
  gas.teamUsers_[2] = "CAROLINE-X";
  // WriteTeamUsers is called with the port closed, and the port is opened again for the commands
  // that follow.
  gas.ClosePort();
  ASSERT_TRUE(gas.WriteTeamUsers());
  ASSERT_TRUE(gas.OpenPort());

  // Custom gases: the read stops at the first slot the instrument does not hold.
  gas.customGasCount_ = 0;
  for (std::uint8_t slot = 0; slot < 3; ++slot) {
    gas.currentCustomGas_ = slot;
    // Slots 0 and 1 are read and slot 2 fails, which ends the loop. The command itself does the
    // counting, from the 0 set above to 2.
    if (gas.ExecuteCommandById(0x10015700) != 0) break;
  }
  ASSERT_EQ(gas.customGasCount_, 2);
  EXPECT_EQ(std::u16string(gas.customGases_[1].name), u"Custom gas B");
  EXPECT_FLOAT_EQ(gas.customGases_[0].molecularWeight, 44.0f);
  gas.customGases_[1].high = 12345;
  ASSERT_TRUE(gas.WriteCustomGas());

  ASSERT_TRUE(gas.ReadWirelessSettings());
  EXPECT_EQ(gas.wirelessModuleCount_, 1);
  EXPECT_EQ(gas.wirelessChannels_[0], 5);
  EXPECT_EQ(gas.GetCommunicationChannel(), 11);
  gas.communicationChannel_ = 13;
  EXPECT_EQ(gas.ExecuteCommandById(0x10009B00), 0);

  MultiGas fresh;
  gas.ClosePort();
  Open(fresh);
  ASSERT_EQ(fresh.ExecuteCommandById(0x10003500), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fresh.GetPassword()),
                        fresh.GetPasswordLength()),
            "A1B2C3");
  ASSERT_EQ(fresh.ExecuteCommandById(0x10014100), 0);
  EXPECT_EQ(fresh.teamUsers_[2], "CAROLINE");
  // Only slot 1 is read here, so the count is set as if slot 0 had been read before.
  fresh.customGasCount_ = 1;
  fresh.currentCustomGas_ = 1;
  ASSERT_EQ(fresh.ExecuteCommandById(0x10015700), 0);
  EXPECT_EQ(fresh.customGases_[1].high, 12345u);
  ASSERT_TRUE(fresh.ReadWirelessSettings());
  EXPECT_EQ(fresh.GetCommunicationChannel(), 13);
  fresh.ClosePort();
}

TEST_F(MultiGasModulesSimTest, BootLoaderWritesASectorThatReadsBack) {
  ASSERT_TRUE(gas.ReadBusyAndProductId());
  // Kept to check at the end that the boot loader exchanges leave the instrument id alone.
  const std::uint32_t instrumentId = gas.GetInstrumentId();
  ASSERT_TRUE(gas.EnterBootloader());
  ASSERT_EQ(gas.GetFlashBlockCount(), 2);
  EXPECT_EQ(gas.GetFlashHighestEnd(), 0x1FFFFu);
  EXPECT_STREQ(gas.GetBootloaderVersionText(), "BL1.02");
  const std::uint32_t address = gas.GetFlashBlockStart(1);
  const auto size = static_cast<std::uint16_t>(gas.GetFlashBlockSegmentSize(1));
  std::vector<std::uint8_t> sector(size);
  // The values rise from 7 and wrap past 255, so a shifted read would not match.
  std::iota(sector.begin(), sector.end(), std::uint8_t{7});
  ASSERT_TRUE(gas.EraseBootloaderData(address, size));
  ASSERT_TRUE(gas.WriteSector(address, size, sector.data()));
  ASSERT_TRUE(gas.ReadBootloaderData(address, size));
  const auto back = gas.GetBootLoader().GetData();
  EXPECT_TRUE(std::equal(back.begin(), back.end(), sector.begin(), sector.end()));
  ASSERT_TRUE(gas.ReadDeviceInformation());
  EXPECT_EQ(static_cast<std::uint32_t>(gas.GetTransferIndex()), 0x20240115u);
  EXPECT_EQ(gas.GetInstrumentId(), instrumentId);
}

// --module-relay-wait: the relay needs the wait after it let a sensor module go before it switches
// another through; a module selected sooner is answered for by the detector until then. The first
// selection, with no module let go before it, is switched through at once. The times are the
// simulator's own stamps of each request.
class MultiGasModuleRelaySimTest : public MultiGasModulesSimTest {
 protected:
  // Used both as the simulator's option and in the check of the stamps, so the two cannot drift
  // apart.
  static constexpr std::chrono::milliseconds kWait{800};
  std::vector<std::string> MoreOptions() const override {
    // LineTime needs the stamps that --journal-times adds to the journal.
    return {"--module-relay-wait", std::to_string(kWait.count()), "--journal-times"};
  }
};

TEST_F(MultiGasModuleRelaySimTest, AModuleSelectedBeforeTheRelayLetsGoIsAnsweredForByTheDetector) {
  ASSERT_TRUE(gas.ReadProductId());
  const std::uint32_t detector = gas.GetInstrumentId();
  ASSERT_TRUE(gas.ReadSensorModuleCount());
  // No module was let go before this one, so the very next id read must already reach the module.
  ASSERT_TRUE(gas.SelectSensorModule(0));
  ASSERT_TRUE(gas.ReadProductId());
  EXPECT_NE(gas.GetInstrumentId(), detector);
  EXPECT_TRUE(sim->JournalLines("relay not yet switched").empty());
  ASSERT_EQ(gas.SetRelayOff(), kProductOk);
  // Selected straight after the relay off, normally well inside the 800 ms.
  ASSERT_TRUE(gas.SelectSensorModule(2));
  // Asked until the module answers for itself.
  for (int read = 0; read < 1000; ++read) {
    ASSERT_TRUE(gas.ReadProductId());
    if (gas.GetInstrumentId() != detector) break;
    // A thousand rounds of at least 5 ms leave 5 s or more for the 800 ms wait, so a relay that
    // never switches ends in a failed check and not in an endless loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(gas.GetInstrumentId(), detector);

  // Each id request after the relay off: answered for by the detector while the relay lets go,
  // by the module from the end of that wait on.
  const std::vector<std::string> journal = sim->Journal();
  // Searches from the end to find the last relay off. The base() of that reverse iterator is the
  // line after it, where the loop below starts.
  const auto off = std::find_if(journal.rbegin(), journal.rend(),
                                [](const std::string& l) { return l.rfind("request FFF502", 0) == 0; });
  ASSERT_NE(off, journal.rend());
  const auto letGo = *SimProcess::LineTime(*off) + kWait;
  int early = 0;
  int late = 0;
  for (auto line = off.base(); line != journal.end(); ++line) {
    if (line->rfind("request 0015", 0) != 0) continue;
    // The simulator's note stands directly after a request that came too soon. A request on the
    // last line has no note and counts as the module's.
    const bool forTheModule = line + 1 == journal.end() || (line + 1)->rfind("relay not yet switched", 0) != 0;
    const auto at = *SimProcess::LineTime(*line);
    // Checks both directions. With the relay off at 10.000 s, a request at 10.795 s must have the
    // note and one at 10.800 s must not.
    EXPECT_EQ(forTheModule, at >= letGo) << *line;
    ++(forTheModule ? late : early);
  }
  EXPECT_GE(late, 1);
  // The early reads are printed and not required, since on a slow machine the first read may come
  // after the wait has ended.
  std::cout << "[ relay wait ] " << early << " id reads answered by the detector\n";
}

}  // namespace
