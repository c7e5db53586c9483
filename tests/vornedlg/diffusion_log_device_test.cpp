// Download Log and Clear Log of diffusion multi-gas detectors through the program's log
// devices: the running-mode switch in place of a plain open, the relay sequence of a docked
// detector, the datalog condition by family and setting, and the code a clear reports.
#include <gtest/gtest.h>

#include "fake_model_operations.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "vornedlg/item_data.h"
#include "vornedlg/product_log_devices.h"
#include "vornedlg/selected_device.h"

namespace {

// A detector whose two link-dependent operations only count their calls. The tests can make the
// mode switch fail through switchResult, while clearing succeeds each time.
class ScriptedDiffusion : public MulDiffuGas {
 public:
  bool SwitchRunningMode() override {
    ++switches;
    return switchResult;
  }
  bool ClearDatalog() override {
    ++clears;
    return true;
  }
  int switches = 0;
  int clears = 0;
  bool switchResult = true;
};

// Holds the detector, its station and the recording operations. The selections it hands out point
// at its members, so it must outlive them and the log devices made from them.
struct Fixture {
  Fixture() {
    models.Name(&diffusion, "dg");
    models.Name(&station, "st");
  }
  SelectedDevice Direct(std::uint32_t id) {
    diffusion.SetInstrumentId(id);
    SelectedDevice device;
    // The upper 16 bits of the id decide the family: 0x00170001 gives 0x17 and so family 22, while
    // 0x00120001 gives 0x12 and the diffusion view. The view code and the pointer that is filled
    // must agree, so the next line chooses by the same code.
    device.viewCode = id >> 16 == 0x17 ? ViewCode::kFamily22 : ViewCode::kDiffusionMultiGas;
    (device.viewCode == ViewCode::kFamily22 ? device.family22 : device.diffusionMultiGas) = &diffusion;
    return device;
  }
  // The same family 14 detector, now with a station around it. Channel 2 is what later appears as
  // the argument of SetRelayOn.
  SelectedDevice Docked() {
    SelectedDevice device = Direct(0x00120001);
    device.station = &station;
    device.parentStationFamily = 15;
    device.channel = 2;
    return device;
  }
  FakeModelOperations models;
  ScriptedDiffusion diffusion;
  Product station;
};

TEST(DiffusionLogDeviceTest, DatalogIsReadForFamily22OrWithTheIntraModeSetting) {
  struct Case {
    const char* name;
    std::uint32_t id;
    bool intraMode;
    bool hasDatalog;
  };
  const Case cases[] = {{"family 14", 0x00120001, false, false},
                        {"family 14, intra mode", 0x00120001, true, true},
                        {"family 22", 0x00170001, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    ProductLogDevices devices(f.models);
    // Answers true for this one setting name only, so the intra mode row would fail if another
    // setting were consulted. Capturing c by reference is fine because the cases outlive the
    // devices made in each round.
    devices.SetSysParaFlagReader([&c](std::string_view name) { return c.intraMode && name == "GX920IntraMode"; });
    const auto download = devices.DownloadDevice(f.Direct(c.id));
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(download->OpenLink());
    EXPECT_EQ(f.diffusion.switches, 1) << "the switch opens the link";
    EXPECT_EQ(download->HasDatalog(), c.hasDatalog);
    // The kind of notice is the same in all three rows, including those that do have a datalog.
    EXPECT_EQ(download->Notice(), DatalogDownloadDevice::NoDatalogNotice::kMessageBox);
  }
}

TEST(DiffusionLogDeviceTest, ADockedDetectorIsReachedThroughItsStationsRelay) {
  Fixture f;
  ProductLogDevices devices(f.models);
  const auto download = devices.DownloadDevice(f.Docked());
  ASSERT_NE(download, nullptr);
  ASSERT_TRUE(download->OpenLink());
  EXPECT_EQ(download->OpenFailureText(), 0);
  download->FinishDownload();
  // The list spans both OpenLink and FinishDownload. Every port and relay call names the station
  // and none names the detector, whose own part is the mode switch counted below.
  EXPECT_EQ(f.models.Texts(), (std::vector<std::string>{"OpenPort st", "SetRelayOff st", "Wait 200",
                                                        "SetRelayOn st 2", "SetRelayOff st", "ClosePort st"}));
  EXPECT_EQ(f.diffusion.switches, 1);

  // A relay that does not switch ends the attempt with the station released.
  f.models.ClearCalls();
  f.models.relayOnAnswer = 0;
  EXPECT_FALSE(download->OpenLink());
  // The same six calls as before, but this time OpenLink alone makes them, since FinishDownload is
  // not called after the failure.
  EXPECT_EQ(f.models.Texts(), (std::vector<std::string>{"OpenPort st", "SetRelayOff st", "Wait 200",
                                                        "SetRelayOn st 2", "SetRelayOff st", "ClosePort st"}));
  // The count is still the 1 from the successful opening above.
  EXPECT_EQ(f.diffusion.switches, 1) << "nothing is sent to a detector that is not on the link";
  EXPECT_EQ(download->OpenFailureText(), 660) << "Can't communicate with sub device.";

  // A detector that does not take the running mode is on the link: no text of its own.
  f.models.relayOnAnswer = 1;
  f.diffusion.switchResult = false;
  EXPECT_FALSE(download->OpenLink());
  // The previous attempt left 660 here, so this also checks that the text belongs to the latest
  // attempt and is not carried over.
  EXPECT_EQ(download->OpenFailureText(), 0);
}

TEST(DiffusionLogDeviceTest, ClearReportsTheFamilysViewAndNeedsTheSwitch) {
  struct Case {
    const char* name;
    std::uint32_t id;
    std::uint32_t code;
  };
  for (const Case& c : {Case{"family 14", 0x00120001, ViewCode::kDiffusionMultiGas},
                        Case{"family 22", 0x00170001, ViewCode::kFamily22}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    ProductLogDevices devices(f.models);
    const auto clear = devices.ClearDevice(f.Direct(c.id));
    ASSERT_NE(clear, nullptr);
    // The code is already known before the link is opened.
    EXPECT_EQ(clear->StartedCode(), c.code);
    // The same device object first fails to open and then succeeds, so a refused switch must not
    // stop a later try.
    f.diffusion.switchResult = false;
    EXPECT_FALSE(clear->OpenLink());
    f.diffusion.switchResult = true;
    EXPECT_TRUE(clear->OpenLink());
    EXPECT_TRUE(clear->ClearDatalog());
    clear->CloseLink();
    EXPECT_EQ(f.diffusion.clears, 1);
    // No OpenPort appears because the mode switch opens the link itself. Over the failed and the
    // successful attempt together, the port is closed exactly once.
    EXPECT_EQ(f.models.Texts(), (std::vector<std::string>{"ClosePort dg"}));
  }
}

}  // namespace
