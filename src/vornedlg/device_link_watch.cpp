#include "vornedlg/device_link_watch.h"

#include "vornedlg/model_operations.h"
#include "vornedlg/selected_device.h"

DeviceLinkWatch::DeviceLinkWatch(ModelOperations& models, const SelectedDevice& device) : models_(models) {
  for (Product* product : {device.station, device.singleGas, device.multiGas, device.diffusionMultiGas,
                           device.family22, device.pid, device.formaldehyde, device.fixed, device.gateway}) {
    if (product == nullptr) continue;
    models_.BeginLinkOperation(*product);
    products_.push_back(product);
  }
}

DeviceLinkWatch::~DeviceLinkWatch() {
  for (auto it = products_.rbegin(); it != products_.rend(); ++it) models_.EndLinkOperation(**it);
}

void DeviceLinkWatch::Restart() {
  for (auto it = products_.rbegin(); it != products_.rend(); ++it) models_.EndLinkOperation(**it);
  for (Product* product : products_) models_.BeginLinkOperation(*product);
}

bool DeviceLinkWatch::LinkFailed() const {
  for (const Product* product : products_) {
    if (models_.LinkFailed(*product)) return true;
  }
  return false;
}
