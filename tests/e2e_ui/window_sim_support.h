#pragma once

// What the main-window tests against the simulator share: one application object for the
// program, and links that list the simulators' ports and open them through the real serial code.
#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "communication/serialex.h"
#include "utils/tool/device_link_factory.h"

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_e2e_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class Links final : public DeviceLinkFactory {
 public:
  std::vector<std::string> ports;
  std::vector<std::string> EnumSerialPorts() override { return ports; }
  bool EnumHid(std::vector<HidDeviceInfo>&) override { return true; }
  int EnumRemovableDisks(std::vector<UDiskInfo>&) override { return 0; }
  std::unique_ptr<SerialTransport> CreateSerial() override { return std::make_unique<CSerialEx>(false); }
  std::unique_ptr<UsbTransport> CreateUsb(const std::string&) override { return nullptr; }
};
