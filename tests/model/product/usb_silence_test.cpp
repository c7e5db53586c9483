// An instrument on a USB link that freezes half way through a reply packet, on a fake clock: the
// HID transport waits its whole reply wait for the rest of a begun packet, but the instrument's
// silence counts from the report that came, so it is lost at the silence limit of that report,
// not of the read's end.
#include <gtest/gtest.h>

#include <memory>

#include "communication/usb.h"
#include "model/product/link_operation.h"
#include "model/product/product_result.h"
#include "model/recording_product.h"
#include "platform/exit_event.h"
#include "support/fake_hid.h"
#include "support/fake_sleeper.h"
#include "utils/tool/common_com.h"
#include "utils/tool/device_link_factory.h"

namespace {

using std::chrono::milliseconds;

class FakeHidLinkFactory final : public DeviceLinkFactory {
 public:
  FakeHidLinkFactory(FakeHidState& state, FakeSleeper& clock) : state_(state), clock_(clock) {}
  std::vector<std::string> EnumSerialPorts() override { return {}; }
  bool EnumHid(std::vector<HidDeviceInfo>& found) override {
    found.push_back({"/dev/hidraw9", "HID000000001"});
    return true;
  }
  int EnumRemovableDisks(std::vector<UDiskInfo>&) override { return 0; }
  std::unique_ptr<SerialTransport> CreateSerial() override { return nullptr; }
  std::unique_ptr<UsbTransport> CreateUsb(const std::string& path) override {
    return std::make_unique<CUsb>(path, std::make_shared<FakeHidBackend>(state_), &clock_);
  }

 private:
  FakeHidState& state_;
  FakeSleeper& clock_;
};

// The first 64 bytes of a 200-byte reply to the busy query, in one input report.
std::vector<std::uint8_t> HalfReplyReport() {
  Bytes payload(194, 0x5A);
  payload[0] = 0x00;
  payload[1] = 0x01;
  const Bytes packet = Pkt(payload);
  std::vector<std::uint8_t> report(65, 0);
  std::copy_n(packet.begin(), 64, report.begin() + 1);
  return report;
}

TEST(UsbSilenceTest, AnInstrumentFrozenHalfWayThroughAPacketIsLostAtTheLimitOfItsLastReport) {
  FakeSleeper clock;
  FakeHidState state;
  state.clock = &clock;
  CommonCom com(std::make_shared<FakeHidLinkFactory>(state, clock));
  ASSERT_EQ(com.EnumerateDevices(), 1);
  RecordingProduct product;
  product.SetDeviceManager(&com);
  product.SetDeviceIndex(0);
  product.BindDeviceEntry();
  product.SetSleeper(&clock);

  const LinkOperation operation(product);
  clock.Advance(milliseconds(1200));  // the operation's own work before it asks
  state.input.push_back(HalfReplyReport());
  const auto reportCame = clock.Now();
  EXPECT_FALSE(product.IsReady());
  EXPECT_EQ(operation.Fault(), kProductRespTimeout);
  EXPECT_EQ(clock.Now() - reportCame, LinkOperation::kSilenceLimit);
  EXPECT_EQ(product.SilentFor(), LinkOperation::kSilenceLimit);
}

}  // namespace
