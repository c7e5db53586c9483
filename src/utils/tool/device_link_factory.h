#pragma once

#include <memory>
#include <string>
#include <vector>

#include "communication/hid_device_info.h"
#include "communication/serial_transport.h"
#include "communication/udisk_info.h"
#include "communication/usb_transport.h"

// Where CommonCom gets its links and lists from. The system one enumerates the machine's
// ports, HID devices and disks; tests give CommonCom their own so that scripted links stand in
// for instruments.
class DeviceLinkFactory {
 public:
  virtual ~DeviceLinkFactory() = default;

  // Serial port device paths, ascending, only those that open exclusively now.
  virtual std::vector<std::string> EnumSerialPorts() = 0;
  // The instruments' HID devices with their serial numbers; false when the system's device
  // list cannot be had.
  virtual bool EnumHid(std::vector<HidDeviceInfo>& found) = 0;
  // Appends the removable disks; 1 when one was appended, else 0.
  virtual int EnumRemovableDisks(std::vector<UDiskInfo>& disks) = 0;

  // A closed serial transport without software flow control.
  virtual std::unique_ptr<SerialTransport> CreateSerial() = 0;
  // A closed USB transport on the device path.
  virtual std::unique_ptr<UsbTransport> CreateUsb(const std::string& devicePath) = 0;
};

// Real ports, HID devices (vendor 0x0483, product 0x5750) and mounted removable disks.
std::shared_ptr<DeviceLinkFactory> SystemDeviceLinkFactory();
