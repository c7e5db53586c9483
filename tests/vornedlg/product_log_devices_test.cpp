// Power off of single-gas detectors through the model seam: directly linked, and docked in a
// station whose relay must first be switched to the detector.
#include <gtest/gtest.h>

#include "fake_model_operations.h"
#include "model/single_gas/single_gas.h"
#include "vornedlg/product_log_devices.h"
#include "vornedlg/selected_device.h"

namespace {

// Counts its PowerOff calls and answers what the test sets, so a case can tell a detector that was
// not asked from one that was asked and did not confirm.
class ScriptedSingleGas : public SingleGas {
 public:
  bool PowerOff() override {
    ++powerOffs;
    return powerOffResult;
  }
  int powerOffs = 0;
  bool powerOffResult = true;
};

TEST(ProductLogDevicesTest, PowerOffDirectAndDocked) {
  using R = DatalogDeviceProvider::PowerOffResult;
  struct Case {
    const char* name;
    int stationFamily;  // 0: directly linked
    bool openFails;
    std::uint8_t relayAnswer;
    bool powerOffResult;
    R want;
    int powerOffs;
    std::vector<std::string> calls;
  };
  // Relay answer 2 shows that success is not tied to the value 1. With answer 0 the detector is
  // not asked and the relay gets no second SetRelayOff, yet the station's port is still closed. A
  // port that failed to open gets no ClosePort.
  const Case cases[] = {
      {"direct", 0, false, 1, true, R::kDone, 1, {"OpenPort sg", "ClosePort sg"}},
      {"direct, no answer", 0, false, 1, false, R::kFailed, 1, {"OpenPort sg", "ClosePort sg"}},
      {"direct, port fails", 0, true, 1, true, R::kOpenFailed, 0, {"OpenPort sg"}},
      {"docked, relay answers 2", 7, false, 2, true, R::kDone, 1,
       {"OpenPort st", "SetRelayOff st", "Wait 200", "SetRelayOn st 3", "SetRelayOff st", "ClosePort st"}},
      {"docked, relay refuses", 5, false, 0, true, R::kFailed, 0,
       {"OpenPort st", "SetRelayOff st", "Wait 200", "SetRelayOn st 3", "ClosePort st"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeModelOperations models;
    ScriptedSingleGas singleGas;
    singleGas.powerOffResult = c.powerOffResult;
    Product station;
    models.Name(&singleGas, "sg");
    models.Name(&station, "st");
    models.relayOnAnswer = c.relayAnswer;
    if (c.openFails) models.openFails.insert(&singleGas);
    SelectedDevice device;
    device.viewCode = 0x10000;
    device.singleGas = &singleGas;
    device.parentStationFamily = c.stationFamily;
    // Family 0 goes with a null station, so the direct cases have the detector's own port as their
    // one link.
    device.station = c.stationFamily != 0 ? &station : nullptr;
    device.channel = 3;
    ProductLogDevices devices(models);
    EXPECT_EQ(devices.PowerOff(device), c.want);
    EXPECT_EQ(singleGas.powerOffs, c.powerOffs);
    // Compares the whole list, so an extra, missing or reordered call fails the case. The 3 in
    // "SetRelayOn st 3" is device.channel.
    EXPECT_EQ(models.Texts(), c.calls);
  }
}

TEST(ProductLogDevicesTest, NoSingleGasObjectIsAFailureNotACrash) {
  FakeModelOperations models;
  Product notSingleGas;
  SelectedDevice device;
  device.viewCode = 0x10000;
  // A plain Product stands where a SingleGas is expected. The failure has to come before the port
  // is opened, hence the empty call list below.
  device.singleGas = &notSingleGas;
  ProductLogDevices devices(models);
  EXPECT_EQ(devices.PowerOff(device), DatalogDeviceProvider::PowerOffResult::kFailed);
  EXPECT_TRUE(models.Texts().empty());
}

}  // namespace
