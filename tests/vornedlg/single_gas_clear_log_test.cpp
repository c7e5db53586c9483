// The single-gas log operations and model operations the main window runs, against
// dorod-instrument-sim as a family-17 detector: the summary read brings the alarm events, the
// clear empties them, power off ends with the detector off; other detectors get no clear.
#include <gtest/gtest.h>

#include "e2e/sim_process.h"
#include "model/single_gas/single_gas.h"
#include "vornedlg/item_data.h"
#include "vornedlg/product_operations.h"
#include "vornedlg/selected_device.h"
#include "vornedlg/product_log_devices.h"

namespace {

class SingleGasClearLogTest : public ::testing::Test {
 protected:
  // The simulator must run before the link factory is built from its link. The event count given
  // here is the number the summary test expects, and the access code has to match the one handed
  // to the model below.
  void SetUp() override {
    sim = std::make_unique<SimProcess>(std::vector<std::string>{
        "--product-id", "0x00140003", "--events", "7", "--access-code", "QWERTYUI", "--sn", "SGSIM0000017"});
    ASSERT_TRUE(sim->Running());
    com = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim->Link()));
    // Exactly one device makes index 0 the right one.
    ASSERT_EQ(com->EnumerateDevices(), 1);
    gas.SetDeviceManager(com.get());
    gas.SetDeviceIndex(0);
    gas.BindDeviceEntry();
    gas.SetBaudRate(115200);
    gas.SetInstrumentId(0x00140003);
    gas.SetInstrumentCodes(InstrumentCodes{"QWERTYUI", std::nullopt});
    device.singleGas = &gas;
    device.viewCode = ViewCode::kSingleGas17;
  }
  // The port is closed while its manager still exists, and the simulator goes last because the
  // link leads to it.
  void TearDown() override {
    gas.ClosePort();
    com.reset();
    sim.reset();
  }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<CommonCom> com;
  SingleGas gas;
  SelectedDevice device;
  ProductOperations models;
  // Members are built in the order of declaration, so models has to stay above this one.
  ProductLogDevices devices{models};
};

TEST_F(SingleGasClearLogTest, SummaryReadsTheEventsAndClearLogEmptiesThem) {
  ASSERT_TRUE(models.OpenPort(gas));
  ASSERT_TRUE(models.ReadSummary(gas));
  EXPECT_EQ(gas.GetAlarmEventCount(), 7);
  // The port is released here because the clear device opens a link of its own.
  models.ClosePort(gas);

  auto clear = devices.ClearDevice(device);
  ASSERT_NE(clear, nullptr);
  // A single-gas clear has no started code, unlike a station's.
  EXPECT_EQ(clear->StartedCode(), 0u);
  ASSERT_TRUE(clear->OpenLink());
  EXPECT_TRUE(clear->ClearDatalog());
  clear->CloseLink();

  ASSERT_TRUE(models.OpenPort(gas));
  // The log is read again, so the zero below does not rest on the count from the first summary.
  ASSERT_TRUE(gas.ReadDatalog());
  EXPECT_EQ(gas.GetAlarmEventCount(), 0);
  models.ClosePort(gas);

  EXPECT_EQ(devices.PowerOff(device), DatalogDeviceProvider::PowerOffResult::kDone);
}

TEST_F(SingleGasClearLogTest, OtherCodesAndOtherClassesGetNoClear) {
  SelectedDevice other = device;
  other.viewCode = 0xB0000;
  EXPECT_EQ(devices.ClearDevice(other), nullptr);
  // The view code still fits here, so the refusal comes from the class of the object.
  Product plain;
  SelectedDevice notSingleGas = device;
  notSingleGas.singleGas = &plain;
  EXPECT_EQ(devices.ClearDevice(notSingleGas), nullptr);
}

}  // namespace
