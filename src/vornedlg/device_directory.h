#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "vornedlg/button_states.h"

class Product;

// A docked instrument's model object and the station position (relay channel) it was found at.
struct DockedDevice {
  Product* model = nullptr;
  std::uint16_t position = 0;
};

// What the main window asks of its list of found devices and their model objects. The search
// road provides it; until then the window has no devices.
class DeviceDirectory {
 public:
  virtual ~DeviceDirectory() = default;

  // The model object of the first device on that link (rebound to the link's entry), or none.
  virtual Product* FindProductByPort(std::uint32_t link) = 0;
  // The docked instrument at that ordinal of the station on that link, talking through the
  // station's link, with its position; no model when the ordinal is out of range. The ordinal
  // only finds it: the relay is switched to the position.
  virtual DockedDevice FindSubDevice(std::uint32_t link, std::uint32_t ordinal) = 0;

  // The USB-disk test of a tag (ViewCode::kDisk...) on a drive.
  virtual bool DiskTest(std::uint32_t /*tag*/, char /*drive*/) { return false; }
  // The mount folder of a drive letter; empty when the letter names no disk.
  virtual std::filesystem::path MountFolder(char /*drive*/) const { return {}; }

  // Facts about model objects that the selection and the button states depend on.
  virtual bool IsInfoRead(const Product& product) = 0;
  virtual int ModelSubType(const Product& product) = 0;
  virtual std::uint32_t InstrumentId(const Product& product) = 0;
  virtual std::optional<MultiGasFacts> MultiGasFactsOf(const Product& product) = 0;

  // Destroys every model object and empties the list.
  virtual void FreeDeviceRecords() = 0;
};
