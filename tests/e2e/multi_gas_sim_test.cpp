// MultiGas against dorod-instrument-sim as a pumped multi-gas detector, through the real serial
// transport: identity, the firmware flags, settings written and read back, the running mode,
// the diagnostic state, and sensor modules reached through the relay.
#include <gtest/gtest.h>

#include "model/multi_gas/multi_gas.h"
#include "protocol/instrument_id.h"
#include "sim_process.h"

namespace {

// Runs a real MultiGas object against a simulator process started anew for each test. The fixture
// starts the simulator, finds its link through CommonCom, hands that manager to the model and
// opens the port, so a test body begins with a connected detector. Replies land in the model's own
// fields, which is why the tests issue a read first and check a getter afterwards.
constexpr char kAccessCode[] = "QWERTYUI";

class MultiGasSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulator must be running before its link can be enumerated. It gets the same access
    // code as the model does below, and its single link makes 0 the only device index.
    sim = std::make_unique<SimProcess>(std::vector<std::string>{
        "--family", "11", "--sn", "MG0000000001", "--access-code", kAccessCode});
    ASSERT_TRUE(sim->Running());
    com = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim->Link()));
    ASSERT_EQ(com->EnumerateDevices(), 1);
    gas.SetDeviceManager(com.get());
    gas.SetDeviceIndex(0);
    gas.BindDeviceEntry();
    gas.SetBaudRate(115200);
    gas.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
    gas.SetSettingsFlags(false, false);
    ASSERT_TRUE(gas.OpenPort());
  }
  // googletest runs this even when an ASSERT in SetUp failed. The model holds a bare pointer to
  // com, so it closes its port and resets before com goes, and the simulator at the far end stops
  // last.
  void TearDown() override {
    gas.ClosePort();
    gas.ResetState();
    com.reset();
    sim.reset();
  }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<CommonCom> com;
  MultiGas gas;
};

TEST_F(MultiGasSimTest, IdentityAndFirmwareFlags) {
  ASSERT_TRUE(gas.ReadBusyAndProductId());
  EXPECT_EQ(InstrumentIdToFamily(gas.GetInstrumentId()), 11);
  ASSERT_TRUE(gas.ReadIdentity());
  EXPECT_STREQ(gas.GetProductSn(), "MG0000000001");
  ASSERT_TRUE(gas.ReadVersionAndFeatures());
  EXPECT_EQ(gas.GetWirelessState(), 1);
  EXPECT_EQ(gas.GetCapabilityFlagB(), 1);
  EXPECT_TRUE(gas.ReadGasLibraryVersion());
  EXPECT_EQ(gas.GetGasLibraryVersion(), 14);
}

TEST_F(MultiGasSimTest, SettingsWrittenAreReadBack) {
  ASSERT_TRUE(gas.WriteRunningMode(8));
  EXPECT_EQ(gas.ReadRunningMode(), 8);
  ASSERT_TRUE(gas.SetBacklightMode(2));
  ASSERT_TRUE(gas.SetLcdContrast(77));
  ASSERT_TRUE(gas.SetLanguage(5));
  // These three calls return nothing to check here; the values reach the instrument through the
  // commands and writes that follow, where 0 means success.
  gas.SetConfidenceLedIntervalValue(12);
  gas.SetDiagnosticUiStateValue(1);
  gas.SetFeatureBits(0x201);
  EXPECT_EQ(gas.ExecuteCommandById(0x10010C00), 0);
  EXPECT_EQ(gas.ExecuteCommandById(0x10010E00), 0);
  EXPECT_EQ(gas.ExecuteCommandById(0x10011000), 0);
  EXPECT_EQ(gas.ExecuteCommandById(0x10003C00), 0);
  EXPECT_TRUE(gas.WriteConfidenceLedInterval());
  EXPECT_EQ(gas.WriteDiagnosticUiState(), 0);

  MultiGas fresh;
  fresh.AssignFrom(gas);
  // AssignFrom does not bring the backlight mode along: it is still 0 here, so the 2 seen after
  // the next command must have come from the instrument.
  EXPECT_EQ(fresh.GetBacklightMode(), 0);
  EXPECT_EQ(fresh.ExecuteCommandById(0x10010B00), 0);
  EXPECT_EQ(fresh.GetBacklightMode(), 2);
  EXPECT_EQ(fresh.ExecuteCommandById(0x10010D00), 0);
  EXPECT_EQ(fresh.GetLcdContrast(), 77);
  ASSERT_TRUE(fresh.ReadLanguage());
  EXPECT_EQ(fresh.GetLanguage(), 5);
  EXPECT_EQ(fresh.GetLanguageList(), (std::vector<std::uint8_t>{0, 1, 2, 5}));
  ASSERT_TRUE(fresh.ReadFeature());
  // The 0x201 written through the first object contains bit 0x200 (0x201 & 0x200 = 0x200).
  EXPECT_TRUE(fresh.IsFeatureBit200Set());
  ASSERT_TRUE(fresh.ReadConfidenceLedInterval());
  EXPECT_EQ(fresh.GetConfidenceLedInterval(), 12);
  EXPECT_EQ(fresh.ReadDiagnosticUiState(), 0);
  EXPECT_EQ(fresh.GetDiagnosticUiState(), 1);
  // A value the instrument refuses is reported, not taken as written.
  fresh.temperatureUnit_ = 12;
  EXPECT_NE(fresh.ExecuteCommandById(0x10004A00), 0);
}

TEST_F(MultiGasSimTest, SensorModulesThroughTheRelay) {
  ASSERT_TRUE(gas.ReadSensorModuleCount());
  ASSERT_EQ(gas.GetSubDeviceCount(), 4);
  // Indexes start at 0, so with four modules 4 is the first one out of range.
  EXPECT_FALSE(gas.SelectSensorModule(4));
  ASSERT_TRUE(gas.SelectSensorModule(2));
  // The command below takes no module argument; the index is set on the model beforehand, and the
  // version is then read from slot 2. The sensor index works likewise.
  gas.SetCurrentSubDevice(2);
  EXPECT_EQ(gas.ExecuteCommandById(0x10015900), 0);
  EXPECT_STREQ(gas.GetSensorModuleVersion(2), "1.0.2");
  gas.SetCurrentSensor(1);
  EXPECT_EQ(gas.ExecuteCommandById(0x10002900), 0);
  EXPECT_STREQ(gas.GetSensorSerialNumber(1), "SNS1001");
  EXPECT_EQ(gas.SetRelayOff(), 0);
  EXPECT_TRUE(gas.RestoreDefaultConfiguration());
}

}  // namespace
