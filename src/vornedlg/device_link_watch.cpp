/*
 * Brackets one operation over all links of a device: the constructor begins it on each product,
 * the destructor ends it, and the queries in between report a failure as soon as one product has
 * it.
 */
#include "vornedlg/device_link_watch.h"

#include "vornedlg/model_operations.h"
#include "vornedlg/selected_device.h"

DeviceLinkWatch::DeviceLinkWatch(ModelOperations& models, const SelectedDevice& device)
    : models_(models), products_(ProductsOf(device)) {
  for (Product* product : products_) models_.BeginLinkOperation(*product);
}

DeviceLinkWatch::~DeviceLinkWatch() {
  for (auto it = products_.rbegin(); it != products_.rend(); ++it) models_.EndLinkOperation(**it);
}

void DeviceLinkWatch::Restart() {
  for (auto it = products_.rbegin(); it != products_.rend(); ++it) models_.RestartLinkOperation(**it);
}

bool DeviceLinkWatch::LinkFailed() const {
  for (const Product* product : products_) {
    if (models_.LinkFailed(*product)) return true;
  }
  return false;
}

bool DeviceLinkWatch::InstrumentLost() const {
  for (const Product* product : products_) {
    if (models_.LinkFailed(*product) && !models_.LinkNotOpened(*product)) return true;
  }
  return false;
}

std::shared_ptr<const void> DeviceLinkWatch::HoldWait() const {
  // The list is returned as an opaque pointer: when its last copy goes, the vector is destroyed
  // and lets go of every product's hold together.
  auto holds = std::make_shared<std::vector<std::shared_ptr<const void>>>();
  for (Product* product : products_) holds->push_back(models_.HoldLinkWait(*product));
  return holds;
}
