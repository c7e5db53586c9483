#pragma once

#include <cstdint>
#include <vector>

class Product;

// The selected tree item turned back into model objects and codes. Built afresh for each use;
// the model objects belong to the main window's device list.
struct SelectedDevice {
  Product* station = nullptr;  // the station item itself, or the station holding the device
  Product* singleGas = nullptr;
  Product* multiGas = nullptr;
  Product* diffusionMultiGas = nullptr;
  Product* family22 = nullptr;
  Product* pid = nullptr;
  Product* formaldehyde = nullptr;
  Product* fixed = nullptr;
  Product* gateway = nullptr;
  std::uint32_t viewCode = 0;
  int parentStationFamily = 0;
  std::uint32_t channel = 0;  // its link, a docked instrument's station position, a disk's drive
  bool inBootLoader = false;
  bool isUsbDisk = false;
  bool diskDoxa = false;   // 0xDDDD
  bool diskGX810 = false;  // 0x9999
  bool diskGX811 = false;  // 0xAAAA
  bool diskTfCard = false; // 0xBBBB
  bool diskSdCard = false; // 0xCCCC
};

// The device's model objects that are set, its station first.
inline std::vector<Product*> ProductsOf(const SelectedDevice& device) {
  std::vector<Product*> products;
  for (Product* product : {device.station, device.singleGas, device.multiGas, device.diffusionMultiGas,
                           device.family22, device.pid, device.formaldehyde, device.fixed, device.gateway}) {
    if (product != nullptr) products.push_back(product);
  }
  return products;
}
