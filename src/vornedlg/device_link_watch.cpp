#include "vornedlg/device_link_watch.h"

#include "model/product/product.h"
#include "vornedlg/selected_device.h"

DeviceLinkWatch::DeviceLinkWatch(const SelectedDevice& device) {
  for (Product* product : {device.station, device.singleGas, device.multiGas, device.diffusionMultiGas,
                           device.family22, device.pid, device.formaldehyde, device.fixed, device.gateway}) {
    if (product != nullptr) operations_.push_back(std::make_unique<LinkOperation>(*product));
  }
}

bool DeviceLinkWatch::LinkFailed() const {
  for (const auto& operation : operations_) {
    if (operation->Fault() != 0) return true;
  }
  return false;
}
