/*
 * Connects the DeviceLinkFactory interface to the system's real serial ports, HID devices and
 * removable disks by forwarding each call.
 */
#include "communication/hidapi_backend.h"
#include "communication/serialex.h"
#include "communication/udisk_enum.h"
#include "communication/usb.h"
#include "utils/tool/device_link_factory.h"

namespace {

class SystemFactory final : public DeviceLinkFactory {
 public:
  std::vector<std::string> EnumSerialPorts() override { return CSerialEx::EnumPorts(false); }

  bool EnumHid(std::vector<HidDeviceInfo>& found) override {
    return CUsb::EnumHid(CUsb::kVendorId, CUsb::kProductId, found, *hid_) == 1;
  }

  int EnumRemovableDisks(std::vector<UDiskInfo>& disks) override {
    // The leading :: selects the free function; without it this method would call itself without
    // end.
    return ::EnumRemovableDisks(disks);
  }

  std::unique_ptr<SerialTransport> CreateSerial() override {
    return std::make_unique<CSerialEx>(false);
  }

  std::unique_ptr<UsbTransport> CreateUsb(const std::string& devicePath) override {
    return std::make_unique<CUsb>(devicePath, hid_);
  }

 private:
  // One backend per factory, used for enumeration and passed to every USB link it creates.
  std::shared_ptr<HidBackend> hid_ = HidApiBackend();
};

}  // namespace

std::shared_ptr<DeviceLinkFactory> SystemDeviceLinkFactory() {
  return std::make_shared<SystemFactory>();
}
