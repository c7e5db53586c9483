#pragma once

// What the main-window tests against the simulator share: one application object for the
// program, and links that list the simulators' ports and open them through the real serial code.
#include <memory>
#include <string>
#include <vector>

#include "communication/serialex.h"
#include "support/widget_test_app.h"
#include "utils/tool/device_link_factory.h"

inline QApplication& App() { return TestApp(); }

class Links final : public DeviceLinkFactory {
 public:
  std::vector<std::string> ports;
  std::vector<std::string> EnumSerialPorts() override { return ports; }
  bool EnumHid(std::vector<HidDeviceInfo>&) override { return true; }
  int EnumRemovableDisks(std::vector<UDiskInfo>&) override { return 0; }
  std::unique_ptr<SerialTransport> CreateSerial() override { return std::make_unique<CSerialEx>(false); }
  std::unique_ptr<UsbTransport> CreateUsb(const std::string&) override { return nullptr; }
};
